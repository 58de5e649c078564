#pragma once
// The level builder's insides, shared by its files: geometry, the objects written out, and the
// Builder, whose elements are built in LevelBuild.cpp and whose buildings in Building.cpp and
// the files beside it. Not for use outside tools/levelbuild.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "LevelBuild.h"
#include "LevelFile.h"

namespace levelbuild {
namespace build {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEps = 1e-6;

inline double Rad(double deg) { return deg * kPi / 180.0; }
inline double Deg(double rad) { return rad * 180.0 / kPi; }

struct V3 {
  double x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }

// Euler degrees applied Z, then X, then Y, as the scene's transforms do.
inline V3 Rotate(V3 v, V3 euler) {
  double cz = std::cos(Rad(euler.z)), sz = std::sin(Rad(euler.z));
  V3 a{v.x * cz - v.y * sz, v.x * sz + v.y * cz, v.z};
  double cx = std::cos(Rad(euler.x)), sx = std::sin(Rad(euler.x));
  V3 b{a.x, a.y * cx - a.z * sx, a.y * sx + a.z * cx};
  double cy = std::cos(Rad(euler.y)), sy = std::sin(Rad(euler.y));
  return {b.x * cy + b.z * sy, b.y, -b.x * sy + b.z * cy};
}

struct Col {
  double r = 1, g = 1, b = 1, a = 1;
};

struct Rect {
  double x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  double W() const { return x1 - x0; }
  double D() const { return z1 - z0; }
  bool Empty() const { return x1 - x0 < 1e-4 || z1 - z0 < 1e-4; }
  bool Overlaps(const Rect& o) const {
    return x0 < o.x1 - kEps && o.x0 < x1 - kEps && z0 < o.z1 - kEps && o.z0 < z1 - kEps;
  }
};

// A rectangle minus holes, as few rectangles as a grid merge gives. Deterministic.
inline std::vector<Rect> Subtract(const Rect& r, const std::vector<Rect>& holes) {
  std::vector<double> xs{r.x0, r.x1}, zs{r.z0, r.z1};
  std::vector<Rect> hs;
  for (const Rect& h : holes) {
    if (!h.Overlaps(r)) continue;
    Rect c{std::max(h.x0, r.x0), std::max(h.z0, r.z0), std::min(h.x1, r.x1), std::min(h.z1, r.z1)};
    hs.push_back(c);
    xs.push_back(c.x0);
    xs.push_back(c.x1);
    zs.push_back(c.z0);
    zs.push_back(c.z1);
  }
  if (hs.empty()) return {r};
  auto uniq = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    std::vector<double> o;
    for (double d : v)
      if (o.empty() || d - o.back() > 1e-5) o.push_back(d);
    v = o;
  };
  uniq(xs);
  uniq(zs);
  size_t nx = xs.size() - 1, nz = zs.size() - 1;
  std::vector<char> solid(nx * nz, 1);
  for (size_t j = 0; j < nz; ++j)
    for (size_t i = 0; i < nx; ++i) {
      double cx = (xs[i] + xs[i + 1]) / 2, cz = (zs[j] + zs[j + 1]) / 2;
      for (const Rect& h : hs)
        if (cx > h.x0 && cx < h.x1 && cz > h.z0 && cz < h.z1) solid[j * nx + i] = 0;
    }
  // Runs along x per row, then runs of identical spans merged along z.
  struct Span {
    size_t i0, i1, j0, j1;
  };
  std::vector<Span> open;
  std::vector<Rect> out;
  for (size_t j = 0; j <= nz; ++j) {
    std::vector<std::pair<size_t, size_t>> runs;
    if (j < nz) {
      size_t i = 0;
      while (i < nx) {
        if (!solid[j * nx + i]) {
          ++i;
          continue;
        }
        size_t s = i;
        while (i < nx && solid[j * nx + i]) ++i;
        runs.push_back({s, i});
      }
    }
    std::vector<Span> next;
    for (Span& sp : open) {
      auto it = std::find(runs.begin(), runs.end(), std::make_pair(sp.i0, sp.i1));
      if (it != runs.end()) {
        sp.j1 = j + 1;
        next.push_back(sp);
        runs.erase(it);
      } else {
        out.push_back({xs[sp.i0], zs[sp.j0], xs[sp.i1], zs[sp.j1]});
      }
    }
    for (auto& run : runs) next.push_back({run.first, run.second, j, j + 1});
    open = next;
  }
  for (Span& sp : open) out.push_back({xs[sp.i0], zs[sp.j0], xs[sp.i1], zs[sp.j1]});
  std::sort(out.begin(), out.end(), [](const Rect& a, const Rect& b) {
    if (std::abs(a.z0 - b.z0) > 1e-6) return a.z0 < b.z0;
    return a.x0 < b.x0;
  });
  // Pieces that meet overlap a little, so that no ray or small item slips through a seam.
  const double lap = 0.004;
  for (Rect& o : out) {
    if (o.x0 > r.x0 + 1e-6) o.x0 -= lap;
    if (o.x1 < r.x1 - 1e-6) o.x1 += lap;
    if (o.z0 > r.z0 + 1e-6) o.z0 -= lap;
    if (o.z1 < r.z1 - 1e-6) o.z1 += lap;
  }
  return out;
}

inline std::string Num(double v) {
  if (std::abs(v) < 5e-5) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}
inline std::string Vec(V3 v) { return Num(v.x) + " " + Num(v.y) + " " + Num(v.z); }
inline std::string Hex(const Col& c) {
  auto b = [](double v) { return std::clamp(int(std::lround(v * 255.0)), 0, 255); };
  char buf[16];
  if (c.a < 1.0 - 1e-6)
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", b(c.r), b(c.g), b(c.b), b(c.a));
  else
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", b(c.r), b(c.g), b(c.b));
  return buf;
}

// ---- the objects written out -------------------------------------------------------------
struct Obj {
  std::string name;
  std::string tag;
  int layer = 0;
  bool active = true;
  V3 pos, rot;
  std::vector<std::string> comps;  // component blocks, unindented
  std::vector<std::unique_ptr<Obj>> kids;
  Obj* Add(const std::string& n) {
    kids.push_back(std::make_unique<Obj>());
    kids.back()->name = n;
    return kids.back().get();
  }
  Obj* FindChild(const std::string& n) {
    for (auto& k : kids)
      if (k->name == n) return k.get();
    return nullptr;
  }
};

// A component block from field lines ("size 1 2 3").
inline std::string Comp(const std::string& type, const std::vector<std::string>& fields, bool disabled = false) {
  std::string head = "component " + type + (disabled ? " disabled" : "") + " {";
  if (fields.empty()) return head + " }";
  if (fields.size() == 1) return head + " " + fields[0] + " }";
  std::string s = head + "\n";
  for (const auto& f : fields) s += "  " + f + "\n";
  return s + "}";
}

// Re-indents a raw block copied from the level file: its common indentation is removed.
inline std::string Unindent(const std::string& raw) {
  std::vector<std::string> lines;
  std::stringstream ss(raw);
  std::string l;
  while (std::getline(ss, l)) lines.push_back(l);
  size_t common = std::string::npos;
  for (size_t i = 1; i < lines.size(); ++i) {
    size_t p = lines[i].find_first_not_of(" \t");
    if (p == std::string::npos) continue;
    common = std::min(common, p);
  }
  if (common == std::string::npos) common = 0;
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string t = lines[i];
    if (i > 0) t = t.size() >= common ? t.substr(common) : "";
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    out += t;
    if (i + 1 < lines.size()) out += "\n";
  }
  return out;
}

// The fields of a block's body, one each: level files may put several on a line, two spaces
// apart (never inside a quoted string), and the scene format reads a value to its line's end.
inline std::vector<std::string> FieldsOf(const std::string& body) {
  std::vector<std::string> out;
  std::stringstream lines(body);
  std::string l;
  while (std::getline(lines, l)) {
    std::string cur;
    bool quoted = false;
    auto flush = [&] {
      size_t f = cur.find_first_not_of(" \t");
      if (f != std::string::npos) out.push_back(cur.substr(f, cur.find_last_not_of(" \t") - f + 1));
      cur.clear();
    };
    for (size_t i = 0; i < l.size(); ++i) {
      if (!quoted && l.compare(i, 2, "//") == 0) {
        cur += l.substr(i);  // a comment runs to the line's end as written
        break;
      }
      if (l[i] == '"' && (i == 0 || l[i - 1] != '\\')) quoted = !quoted;
      if (!quoted && l[i] == ' ' && i + 1 < l.size() && l[i + 1] == ' ') {
        flush();
        continue;
      }
      cur += l[i];
    }
    flush();
  }
  return out;
}

// A passthrough component block as the scene format reads it: a block whose lines each hold
// one field is kept as written; one with several fields on a line is written one a line.
inline std::string OneFieldALine(const std::string& block) {
  if (block.compare(0, 10, "component ") != 0) return block;
  size_t open = block.find('{'), close = block.rfind('}');
  if (open == std::string::npos || close == std::string::npos || close < open) return block;
  const std::string body = block.substr(open + 1, close - open - 1);
  const std::vector<std::string> fields = FieldsOf(body);
  size_t lines = 0;
  std::stringstream ss(body);
  for (std::string l; std::getline(ss, l);)
    if (l.find_first_not_of(" \t") != std::string::npos) ++lines;
  if (fields.size() <= lines) return block;
  std::string head = block.substr(0, open);
  head = head.substr(0, head.find_last_not_of(' ') + 1);
  std::string out = head + " {\n";
  for (const auto& f : fields) out += "  " + f + "\n";
  return out + "}";
}

// ---- properties of one element -----------------------------------------------------------
struct Prop {
  std::vector<Token> vals;
  int line = 0;
};

inline const std::map<std::string, int>& Arity() {
  static const std::map<std::string, int> a = {
      {"at", 3},          {"size", 3},         {"yaw", 1},          {"pitch", 1},       {"roll", 1},
      {"color", 1},       {"glow", 1},         {"rect", 4},         {"height", 1},      {"width", 1},
      {"tag", 1},         {"layer", 1},        {"active", 1},       {"solid", 1},       {"storey", 1},
      {"thickness", 1},   {"sill", 1},         {"hinge", 1},        {"leaf", 1},        {"keyhole", 0},
      {"moving", 0},      {"walkable", 0},     {"notwalkable", 0},  {"navignore", 0},   {"lamp", 0},
      {"lampRange", 1},   {"lampColor", 1},    {"lampIntensity", 1}, {"intensity", 1},  {"range", 1},
      {"type", 1},        {"angle", 1},        {"shadows", 1},      {"pit", 1},         {"nofloor", 0},
      {"wallColor", 1},   {"floorColor", 1},   {"roofColor", 1},    {"trimColor", 1},   {"ceilingColor", 1},
      {"doorColor", 1},   {"stairColor", 1},   {"glassColor", 1},   {"up", 1},          {"ridge", 1},
      {"rise", 1},        {"overhang", 1},     {"hatch", 4},        {"from", 1},        {"to", 1},
      {"parent", 1},      {"collider", 3},     {"colliderCenter", 3}, {"crown", 1},     {"kind", 1},
      {"y", 1},           {"base", 1},         {"storeyHeight", 1}, {"slab", 1},        {"wallThickness", 1},
      {"post", 1},        {"gap", 3},          {"notrigger", 0},    {"obstacle", 1},    {"hole", 4},
      {"open", 1},        {"shadowless", 0},   {"trigger", 0},      {"doorWidth", 1},   {"doorHeight", 1},
      {"windowWidth", 1}, {"windowHeight", 1}, {"windowSill", 1},   {"name", 1},        {"noframe", 0},
      {"invisible", 0},   {"style", 1},        {"spacing", 1},
  };
  return a;
}

inline const std::set<std::string>& ElementWords() {
  static const std::set<std::string> e = {"group", "box",    "cylinder", "sphere", "point", "zone",  "light",
                                          "door",  "window", "ladder",   "fence",  "tree",  "patch", "strip",
                                          "room",  "stairs", "shaft",    "roof",   "building", "ground", "rails",
                                          "path",  "points"};
  return e;
}

// Properties that may be given several times.
inline bool IsMulti(const std::string& k) { return k == "gap" || k == "hatch" || k == "hole" || k == "open"; }

// ---- buildings ----------------------------------------------------------------------------
enum Side { South, North, West, East };
inline bool SideOf(const std::string& s, Side& out) {
  if (s == "south") out = South;
  else if (s == "north") out = North;
  else if (s == "west") out = West;
  else if (s == "east") out = East;
  else return false;
  return true;
}

struct Opening {
  double u0 = 0, u1 = 0;        // along the wall line
  double bottom = 0, top = 2.1;  // above the storey's floor
  bool isDoor = true;
  const Node* node = nullptr;
  Side side = South;  // the side of the room that declared it
  std::string room;
};

struct WallLine {
  bool alongX = true;  // the wall runs along X (a south or north side)
  double c = 0;        // its z (along X) or x (along Z)
  std::vector<std::pair<double, double>> spans;
  std::vector<Opening> openings;
  Col color;
};

class Builder {
 public:
  explicit Builder(const std::string& file) : file_(file) {}

  bool Build(const Node& doc, std::string& out, BuildStats* stats);
  std::string error;

 private:
  // -- element property access --
  struct Elem {
    const Node* node = nullptr;
    std::string name;
    std::vector<Token> positional;  // words and numbers before the first property
    std::map<std::string, Prop> props;
    std::vector<std::pair<std::string, Prop>> multi;
    std::vector<const Node*> elems;
    std::vector<std::string> raws;
    std::map<std::string, Prop> lists;  // path, points, rails: free-form argument lists
  };

  bool Fail(int line, const std::string& m) {
    if (error.empty()) error = file_ + ":" + std::to_string(line) + ": " + m;
    return false;
  }

  bool ParseProps(const std::vector<Token>& toks, size_t from, int line, Elem& e) {
    const auto& ar = Arity();
    size_t i = from;
    while (i < toks.size()) {
      const Token& t = toks[i];
      if (t.kind != Token::Ident) return Fail(t.line, "expected a property name");
      auto it = ar.find(t.text);
      if (it == ar.end()) return Fail(t.line, "unknown property '" + t.text + "'");
      Prop p;
      p.line = t.line ? t.line : line;
      for (int k = 0; k < it->second; ++k) {
        if (i + 1 + size_t(k) >= toks.size()) return Fail(t.line, "'" + t.text + "' needs " + std::to_string(it->second) + " values");
        p.vals.push_back(toks[i + 1 + size_t(k)]);
      }
      i += 1 + size_t(it->second);
      if (IsMulti(t.text))
        e.multi.push_back({t.text, p});
      else
        e.props[t.text] = p;
    }
    return true;
  }

  // Reads an element: `kind ["Name"] [positional] [props...] { props, elements, raws }`.
  bool ReadElem(const Node& n, Elem& e, int positionalCount = 0) {
    e.node = &n;
    size_t i = 0;
    // Openings put their side and offset before the name.
    for (int k = 0; k < positionalCount && i < n.args.size(); ++k) e.positional.push_back(n.args[i++]);
    if (i < n.args.size() && n.args[i].kind == Token::String) e.name = n.args[i++].text;
    if (!ParseProps(n.args, i, n.line, e)) return false;
    for (const Node& c : n.children) {
      if (!c.raw.empty()) {
        e.raws.push_back(OneFieldALine(Unindent(c.raw)));
        continue;
      }
      if (c.keyword == "path" || c.keyword == "points" || c.keyword == "rails") {
        Prop p;
        p.line = c.line;
        p.vals = c.args;
        e.lists[c.keyword] = p;
        continue;
      }
      if (ElementWords().count(c.keyword)) {
        e.elems.push_back(&c);
        continue;
      }
      std::vector<Token> toks;
      Token k;
      k.kind = Token::Ident;
      k.text = c.keyword;
      k.line = c.line;
      toks.push_back(k);
      toks.insert(toks.end(), c.args.begin(), c.args.end());
      if (c.hasBlock) return Fail(c.line, "'" + c.keyword + "' takes no block");
      if (!ParseProps(toks, 0, c.line, e)) return false;
    }
    return true;
  }

  bool Has(const Elem& e, const std::string& k) const { return e.props.count(k) > 0; }
  double NumP(const Elem& e, const std::string& k, double def, int idx = 0) {
    auto it = e.props.find(k);
    if (it == e.props.end()) return def;
    const Token& t = it->second.vals[size_t(idx)];
    if (t.kind != Token::Number) {
      Fail(t.line, "'" + k + "' expects a number");
      return def;
    }
    return t.number;
  }
  V3 VecP(const Elem& e, const std::string& k, V3 def) {
    if (!Has(e, k)) return def;
    return {NumP(e, k, 0, 0), NumP(e, k, 0, 1), NumP(e, k, 0, 2)};
  }
  std::string StrP(const Elem& e, const std::string& k, const std::string& def) {
    auto it = e.props.find(k);
    if (it == e.props.end()) return def;
    const Token& t = it->second.vals[0];
    if (t.kind != Token::String && t.kind != Token::Ident) {
      Fail(t.line, "'" + k + "' expects a word or a \"string\"");
      return def;
    }
    return t.text;
  }
  bool BoolP(const Elem& e, const std::string& k, bool def) {
    auto it = e.props.find(k);
    if (it == e.props.end()) return def;
    const Token& t = it->second.vals[0];
    if (t.kind != Token::Ident || (t.text != "true" && t.text != "false")) {
      Fail(t.line, "'" + k + "' expects true or false");
      return def;
    }
    return t.text == "true";
  }
  bool ColTok(const Token& t, Col& out) {
    if (t.kind == Token::Color) {
      auto h = [&](size_t i) { return double(std::stoi(t.text.substr(i, 2), nullptr, 16)) / 255.0; };
      out = {h(0), h(2), h(4), t.text.size() == 8 ? h(6) : 1.0};
      return true;
    }
    if (t.kind == Token::Ident) {
      auto it = palette_.find(t.text);
      if (it == palette_.end()) return Fail(t.line, "no colour named '" + t.text + "' in the palette");
      out = it->second;
      return true;
    }
    return Fail(t.line, "expected a #colour or a palette name");
  }
  Col ColP(const Elem& e, const std::string& k, Col def) {
    auto it = e.props.find(k);
    if (it == e.props.end()) return def;
    Col c;
    if (!ColTok(it->second.vals[0], c)) return def;
    return c;
  }
  Rect RectP(const Elem& e, const std::string& k) {
    double x = NumP(e, k, 0, 0), z = NumP(e, k, 0, 1), w = NumP(e, k, 0, 2), d = NumP(e, k, 0, 3);
    return {x, z, x + w, z + d};
  }
  static Rect RectOf(const Prop& p) {
    double x = p.vals[0].number, z = p.vals[1].number, w = p.vals[2].number, d = p.vals[3].number;
    return {x, z, x + w, z + d};
  }
  // Numbers of a free-form list, commas allowed anywhere between them.
  bool ListNumbers(const Prop& p, std::vector<double>& out, size_t group) {
    out.clear();
    for (const Token& t : p.vals) {
      if (t.kind == Token::Comma) continue;
      if (t.kind != Token::Number) return Fail(t.line, "expected numbers in the list");
      out.push_back(t.number);
    }
    if (group && out.size() % group) return Fail(p.line, "the list needs groups of " + std::to_string(group) + " numbers");
    return true;
  }
  void Required(const Elem& e, const std::string& k) {
    if (!Has(e, k)) Fail(e.node->line, e.node->keyword + " needs '" + k + "'");
  }

  // -- what every element shares --
  struct Ctx {
    Obj* parent = nullptr;
    bool moving = false;  // renderers below are not static
  };

  void Common(Obj* o, const Elem& e) {
    if (Has(e, "tag")) o->tag = StrP(e, "tag", "");
    if (Has(e, "layer")) o->layer = int(NumP(e, "layer", 0));
    if (Has(e, "active")) o->active = BoolP(e, "active", true);
    if (Has(e, "notwalkable")) o->comps.push_back(Comp("NavMeshModifier", {"mode NotWalkable"}));
    if (Has(e, "walkable")) o->comps.push_back(Comp("NavMeshModifier", {"mode Include"}));
    if (Has(e, "navignore")) o->comps.push_back(Comp("NavMeshModifier", {"mode Ignore"}));
    for (const auto& r : e.raws) o->comps.push_back(r);
  }

  void Mesh(Obj* o, const std::string& shape, V3 size, const Col& c, bool isStatic, const Col* glow = nullptr,
            bool shadows = true) {
    std::vector<std::string> f = {"shape " + shape, "size " + Vec(size), "color " + Hex(c)};
    if (glow) f.push_back("emission " + Num(glow->r) + " " + Num(glow->g) + " " + Num(glow->b));
    if (isStatic) f.push_back("static true");
    if (!shadows) f.push_back("castShadows false");
    o->comps.push_back(Comp("MeshRenderer", f));
    ++stats_.renderers;
  }
  void BoxCol(Obj* o, V3 size, V3 center = {}, bool trigger = false) {
    std::vector<std::string> f = {"size " + Vec(size)};
    if (std::abs(center.x) + std::abs(center.y) + std::abs(center.z) > 1e-9) f.push_back("center " + Vec(center));
    if (trigger) f.push_back("isTrigger true");
    o->comps.push_back(Comp("BoxCollider", f));
    ++stats_.colliders;
  }
  // A solid box of level geometry, centred at `c` in the parent's frame.
  Obj* Block(Obj* parent, const std::string& name, V3 c, V3 size, const Col& col, bool collide = true,
             V3 rot = {}, bool isStatic = true, bool shadows = true) {
    Obj* o = parent->Add(name);
    o->pos = c;
    o->rot = rot;
    Mesh(o, "Box", size, col, isStatic, nullptr, shadows);
    if (collide) BoxCol(o, size);
    return o;
  }

  bool Element(const Node& n, Ctx ctx);
  bool Shape(const Elem& e, const std::string& shape, Ctx ctx);
  bool Group(const Elem& e, Ctx ctx);
  bool Point(const Elem& e, Ctx ctx);
  bool Zone(const Elem& e, Ctx ctx);
  bool LightEl(const Elem& e, Ctx ctx);
  bool FreeDoor(const Elem& e, Ctx ctx);
  bool Ladder(const Elem& e, Ctx ctx);
  bool Fence(const Elem& e, Ctx ctx);
  bool Tree(const Elem& e, Ctx ctx);
  bool Patch(const Elem& e, Ctx ctx);
  bool Strip(const Elem& e, Ctx ctx);
  bool Building(const Elem& e, Ctx ctx);
  bool Ground(const Elem& e);

  // A door leaf with its handles, key hole and obstacle, hinged at the object's origin.
  struct DoorShape {
    double w = 1.0, h = 2.1, t = 0.05;
    bool hingeRight = false, keyhole = false, trigger = true, obstacle = true, leaf = true, frame = true;
    Col color, trim;
    double wallT = 0.2;
  };
  void DoorObject(Obj* d, const DoorShape& s);

  // Lamp: a glowing shade and its light, hung from a ceiling.
  void Lamp(Obj* parent, const std::string& name, V3 at, const Col& c, double intensity, double range);

  // ---- buildings (Building.cpp, Rooms.cpp, Walls.cpp, Openings.cpp, Roofs.cpp) ----
  struct Room {
    Elem el;
    std::string name;
    int storey = 0;
    Rect r;
    bool open[4] = {false, false, false, false};
    Col wall, floor;
    const Node* node = nullptr;
  };
  struct StairsDef {
    Elem el;
    int storey;
    Rect r;
    Side up;
  };
  // A building as it is built: its frame and colours, its parts as read, and its object.
  struct Site {
    const Elem* el = nullptr;
    Obj* obj = nullptr;
    bool moving = false;
    V3 origin;
    double yaw = 0, base = 0.2, H = 3, slab = 0.2, t = 0.2;
    Col wallC, floorC, roofC, trimC, ceilC, doorC, stairC, glassC;
    std::vector<Room> rooms;
    std::vector<StairsDef> stairs;
    std::map<int, std::vector<Rect>> holes;  // per storey, cut from its floor slabs
    std::vector<Elem> roofs;
    std::vector<const Node*> generic;
    int wallNo = 0;  // numbers the walls, windows and their trims through the building
    double Elev(int s) const { return base + s * H; }            // floor level of a storey
    double FloorT(int s) const { return s == 0 ? base : slab; }  // its slab's thickness
    static std::string StoreyId(int s) { return s < 0 ? "B" + std::to_string(-s) : "F" + std::to_string(s); }
  };
  bool BuildingFrame(const Elem& e, Ctx ctx, Site& site);  // the building's object and measures
  bool BuildingParts(Site& site);                          // its rooms, stairs, shafts and roofs, read
  bool CutGround(const Site& site);                        // basements cut the ground
  bool Floors(Site& site);
  bool Walls(Site& site);  // wall lines, cut round their openings
  bool WallPieces(Site& site, int storey, WallLine& wl);
  bool Openings(Site& site, int storey, const WallLine& wl);  // doors, windows and frames
  bool Stairs(Site& site);
  bool Roofs(Site& site);
  bool RoomContents(Site& site);  // furniture, lamps and free elements of each room

  // ---- rooms and openings for the renderer's visibility (Cells.cpp) ----
  // The room of a storey whose rectangle holds the point (the smallest), other than `skip`.
  const Room* RoomAt(const Site& site, int storey, double x, double z, const Room* skip = nullptr) const;
  // A room's cell box on its object (the room's south-west corner at its floor).
  void CellOf(const Site& site, Obj* ro, const Room& rm);
  // An opening's portal component on `o`, whose frame holds the box; `up` is how many levels
  // up from `o` the rooms' objects sit; a null room is the outside.
  void PortalOf(Obj* o, V3 center, V3 size, const Room* front, const Room* back, int up, const std::string& door = "");
  bool Passages(Site& site);  // open sides, holes in floors (stairs, shafts), roof hatches

  std::string file_;
  BuildStats stats_;
  std::map<std::string, Col> palette_;
  std::unique_ptr<Obj> root_;
  std::vector<Rect> groundHoles_;  // world rectangles over basements
  const Node* groundNode_ = nullptr;
  int autoId_ = 0;

  // Defaults (`defaults { }`).
  double doorW_ = 1.0, doorH_ = 2.1, winW_ = 1.2, winH_ = 1.2, winSill_ = 0.9;
  Col glass_{0.55, 0.7, 0.8, 1}, metal_{0.3, 0.3, 0.32, 1}, dark_{0.08, 0.08, 0.08, 1};
  Col groundCol_{0.36, 0.5, 0.23, 1};
};

}  // namespace build
}  // namespace levelbuild
