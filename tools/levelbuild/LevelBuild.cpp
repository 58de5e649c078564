#include "LevelBuild.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "Expand.h"
#include "LevelFile.h"

namespace levelbuild {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEps = 1e-6;

double Rad(double deg) { return deg * kPi / 180.0; }
double Deg(double rad) { return rad * 180.0 / kPi; }

struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }

// Euler degrees applied Z, then X, then Y, as the scene's transforms do.
V3 Rotate(V3 v, V3 euler) {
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
std::vector<Rect> Subtract(const Rect& r, const std::vector<Rect>& holes) {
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

std::string Num(double v) {
  if (std::abs(v) < 5e-5) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}
std::string Vec(V3 v) { return Num(v.x) + " " + Num(v.y) + " " + Num(v.z); }
std::string Hex(const Col& c) {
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
std::string Comp(const std::string& type, const std::vector<std::string>& fields, bool disabled = false) {
  std::string head = "component " + type + (disabled ? " disabled" : "") + " {";
  if (fields.empty()) return head + " }";
  if (fields.size() == 1) return head + " " + fields[0] + " }";
  std::string s = head + "\n";
  for (const auto& f : fields) s += "  " + f + "\n";
  return s + "}";
}

// Re-indents a raw block copied from the level file: its common indentation is removed.
std::string Unindent(const std::string& raw) {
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
std::vector<std::string> FieldsOf(const std::string& body) {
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
std::string OneFieldALine(const std::string& block) {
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

const std::map<std::string, int>& Arity() {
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

const std::set<std::string>& ElementWords() {
  static const std::set<std::string> e = {"group", "box",    "cylinder", "sphere", "point", "zone",  "light",
                                          "door",  "window", "ladder",   "fence",  "tree",  "patch", "strip",
                                          "room",  "stairs", "shaft",    "roof",   "building", "ground", "rails",
                                          "path",  "points"};
  return e;
}

// Properties that may be given several times.
bool IsMulti(const std::string& k) { return k == "gap" || k == "hatch" || k == "hole" || k == "open"; }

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

// ---- shapes, groups, points ---------------------------------------------------------------
bool Builder::Shape(const Elem& e, const std::string& shape, Ctx ctx) {
  Required(e, "size");
  if (!error.empty()) return false;
  V3 at = VecP(e, "at", {});
  V3 size = VecP(e, "size", {1, 1, 1});
  V3 rot{NumP(e, "pitch", 0), NumP(e, "yaw", 0), NumP(e, "roll", 0)};
  bool moving = ctx.moving || Has(e, "moving");
  Obj* o = ctx.parent->Add(e.name.empty() ? shape : e.name);
  // `at` is the bottom centre; the object sits at the centre, where the mesh is.
  o->pos = at + Rotate({0, size.y / 2, 0}, rot);
  o->rot = rot;
  Col c = ColP(e, "color", {0.7, 0.7, 0.7, 1});
  Col glow;
  bool hasGlow = Has(e, "glow");
  if (hasGlow) glow = ColP(e, "glow", {});
  // An invisible shape is only its collider (a cage's bars are drawn thin, but stop as a wall).
  if (!Has(e, "invisible"))
    Mesh(o, shape == "box" ? "Box" : shape == "cylinder" ? "Cylinder" : "Sphere", size, c, !moving,
         hasGlow ? &glow : nullptr, !Has(e, "shadowless"));
  bool solid = BoolP(e, "solid", true);
  if (solid) {
    if (shape == "sphere") {
      o->comps.push_back(Comp("SphereCollider", {"radius " + Num(std::max({size.x, size.y, size.z}) / 2)}));
      ++stats_.colliders;
    } else {
      BoxCol(o, size, {}, Has(e, "trigger"));
    }
  }
  Common(o, e);
  // Children sit relative to the shape's centre (anchors on a boiler, a screen on a TV).
  Ctx inner{o, moving};
  for (const Node* n : e.elems)
    if (!Element(*n, inner)) return false;
  return error.empty();
}

bool Builder::Group(const Elem& e, Ctx ctx) {
  Obj* o = ctx.parent->Add(e.name.empty() ? "Group" : e.name);
  o->pos = VecP(e, "at", {});
  o->rot = {NumP(e, "pitch", 0), NumP(e, "yaw", 0), NumP(e, "roll", 0)};
  if (Has(e, "collider")) BoxCol(o, VecP(e, "collider", {1, 1, 1}), VecP(e, "colliderCenter", {}), Has(e, "trigger"));
  Common(o, e);
  Ctx c{o, ctx.moving || Has(e, "moving")};
  for (const Node* n : e.elems)
    if (!Element(*n, c)) return false;
  return error.empty();
}

bool Builder::Point(const Elem& e, Ctx ctx) {
  if (e.name.empty()) return Fail(e.node->line, "a point needs a name");
  Obj* o = ctx.parent->Add(e.name);
  o->pos = VecP(e, "at", {});
  o->rot = {NumP(e, "pitch", 0), NumP(e, "yaw", 0), NumP(e, "roll", 0)};
  Common(o, e);
  Ctx c{o, ctx.moving};
  for (const Node* n : e.elems)
    if (!Element(*n, c)) return false;
  return error.empty();
}

bool Builder::Zone(const Elem& e, Ctx ctx) {
  if (e.name.empty()) return Fail(e.node->line, "a zone needs a name");
  Required(e, "size");
  V3 size = VecP(e, "size", {1, 1, 1});
  Obj* o = ctx.parent->Add(e.name);
  o->pos = VecP(e, "at", {});
  o->rot = {0, NumP(e, "yaw", 0), 0};
  BoxCol(o, size, {0, size.y / 2, 0}, true);
  Common(o, e);
  Ctx c{o, ctx.moving};
  for (const Node* n : e.elems)
    if (!Element(*n, c)) return false;
  return error.empty();
}

bool Builder::LightEl(const Elem& e, Ctx ctx) {
  Obj* o = ctx.parent->Add(e.name.empty() ? "Light" : e.name);
  o->pos = VecP(e, "at", {});
  o->rot = {NumP(e, "pitch", 0), NumP(e, "yaw", 0), NumP(e, "roll", 0)};
  std::vector<std::string> f = {"type " + StrP(e, "type", "Point"), "color " + Hex(ColP(e, "color", {1, 0.9, 0.75, 1})),
                                "intensity " + Num(NumP(e, "intensity", 1)), "range " + Num(NumP(e, "range", 8))};
  if (Has(e, "angle")) f.push_back("spotAngle " + Num(NumP(e, "angle", 30)));
  if (Has(e, "shadows")) f.push_back(std::string("shadows ") + (BoolP(e, "shadows", false) ? "true" : "false"));
  o->comps.push_back(Comp("Light", f));
  Common(o, e);
  return error.empty();
}

void Builder::Lamp(Obj* parent, const std::string& name, V3 at, const Col& c, double intensity, double range) {
  Obj* shade = parent->Add(name);
  shade->pos = at;
  Col glow{c.r * 0.9, c.g * 0.9, c.b * 0.9, 1};
  Mesh(shade, "Box", {0.35, 0.12, 0.35}, {0.95, 0.92, 0.85, 1}, true, &glow, false);
  Obj* l = shade->Add("Light");
  l->pos = {0, -0.15, 0};
  l->comps.push_back(Comp("Light", {"type Point", "color " + Hex(c), "intensity " + Num(intensity), "range " + Num(range)}));
}

// ---- doors --------------------------------------------------------------------------------
// Degrees per second: a quarter turn in 0.75 s, quick enough that the neighbour's pause at a
// door reads as opening it, not as waiting.
constexpr double kDoorOpenSpeed = 120.0;

void Builder::DoorObject(Obj* d, const DoorShape& s) {
  double sg = s.hingeRight ? -1.0 : 1.0;  // the leaf runs along +X from a left hinge, along -X from a right one
  if (s.frame) {
    double ft = s.wallT + 0.04;
    Obj* f = d->Add("Frame");
    Block(f, "JambHinge", {-sg * 0.04, (s.h + 0.06) / 2, 0}, {0.08, s.h + 0.06, ft}, s.trim, false);
    Block(f, "JambLatch", {sg * (s.w + 0.04), (s.h + 0.06) / 2, 0}, {0.08, s.h + 0.06, ft}, s.trim, false);
    Block(f, "Head", {sg * s.w / 2, s.h + 0.04, 0}, {s.w + 0.16, 0.08, ft}, s.trim, false);
  }
  if (!s.leaf) return;
  if (s.trigger) BoxCol(d, {s.w + 0.2, s.h, 1.6}, {sg * s.w / 2, s.h / 2, 0}, true);
  // Every leaf is a working door; a passthrough DoorController block adds to these fields
  // (see MergeDoorScripts), and the door's uID comes from its place in the tree.
  d->comps.push_back(Comp("DoorController", {std::string("clockWiseOpen ") + (s.hingeRight ? "false" : "true"),
                                             "openSpeed " + Num(kDoorOpenSpeed),
                                             "closedSound \"audio/door_locked.wav\"",
                                             "openDoorSound \"audio/door_open.wav\"",
                                             "closeDoorSound \"audio/door_close.wav\"",
                                             "useKeySound \"audio/key_turn.wav\""}));
  if (s.trigger) d->comps.push_back(Comp("DoorTriggerController", {}));
  Obj* leaf = d->Add("Leaf");
  leaf->tag = "Door";
  double lw = s.w - 0.03, lh = s.h - 0.02;
  BoxCol(leaf, {lw, lh, s.t}, {sg * (0.015 + lw / 2), 0.01 + lh / 2, 0});
  if (s.obstacle) {
    // The carve starts a little out from the hinge: swung open, the leaf stands across the
    // room and its carve (grown by the agents' radius) must not reach into the doorway;
    // shut, it still covers every place an agent could pass.
    double from = std::min(0.5, s.w / 2);
    leaf->comps.push_back(Comp("NavMeshObstacle", {"size " + Vec({s.w - from, s.h, 0.02}),
                                                   "center " + Vec({sg * (from + (s.w - from) / 2), s.h / 2, 0})},
                               true));
  }
  Obj* mesh = leaf->Add("LeafMesh");
  mesh->pos = {sg * (0.015 + lw / 2), 0.01 + lh / 2, 0};
  Mesh(mesh, "Box", {lw, lh, s.t}, s.color, false);  // a leaf swings: never merged
  double hx = sg * (s.w - 0.1);
  // One handle and one key hole each, through the leaf and showing on both faces: a door
  // swings, so every renderer on it is a draw call of its own.
  Obj* h = leaf->Add("Handle");
  h->pos = {hx - sg * 0.04, 1.0, 0};
  Mesh(h, "Box", {0.13, 0.03, s.t + 0.08}, metal_, false, nullptr, false);
  if (s.keyhole) {
    Obj* k = leaf->Add("KeyHoleMark");
    k->pos = {hx, 0.88, 0};
    Mesh(k, "Box", {0.035, 0.07, s.t + 0.012}, dark_, false, nullptr, false);
    // The peephole camera: in the leaf's middle plane, looking into the room behind the
    // door. From there the leaf's own faces are back faces, so the view turned round for
    // the other side looks through the door as well.
    Obj* cam = leaf->Add("CameraPlace");
    cam->pos = {hx, 0.9, 0};
    cam->rot = {0, 180, 0};
  }
}

bool Builder::FreeDoor(const Elem& e, Ctx ctx) {
  if (e.name.empty()) return Fail(e.node->line, "a door needs a name");
  Obj* d = ctx.parent->Add(e.name);
  d->pos = VecP(e, "at", {});
  d->rot = {NumP(e, "pitch", 0), NumP(e, "yaw", 0), NumP(e, "roll", 0)};
  DoorShape s;
  V3 size = VecP(e, "size", {doorW_, doorH_, 0.05});
  s.w = size.x;
  s.h = size.y;
  s.t = size.z;
  s.hingeRight = StrP(e, "hinge", "left") == "right";
  s.keyhole = Has(e, "keyhole");
  s.trigger = !Has(e, "notrigger");
  s.obstacle = BoolP(e, "obstacle", true);
  s.frame = false;
  s.color = ColP(e, "color", {0.45, 0.3, 0.2, 1});
  s.trim = s.color;
  DoorObject(d, s);
  Common(d, e);
  Ctx c{d, true};
  for (const Node* n : e.elems)
    if (!Element(*n, c)) return false;
  return error.empty();
}

// ---- ladders, fences, trees, ground patches -----------------------------------------------
bool Builder::Ladder(const Elem& e, Ctx ctx) {
  if (e.name.empty()) return Fail(e.node->line, "a ladder needs a name");
  double h = NumP(e, "height", 3), w = NumP(e, "width", 0.6);
  Col c = ColP(e, "color", {0.55, 0.4, 0.25, 1});
  Obj* o = ctx.parent->Add(e.name);
  o->pos = VecP(e, "at", {});
  o->rot = {0, NumP(e, "yaw", 0), 0};
  o->tag = "Ladder";
  double top = h + 0.9;  // rails reach past the upper floor, to hold on to
  BoxCol(o, {w + 0.1, top, 0.12}, {0, top / 2, 0});
  for (int side : {-1, 1}) Block(o, side < 0 ? "RailL" : "RailR", {side * w / 2, top / 2, 0}, {0.06, top, 0.08}, c, false);
  int rungs = int(std::floor(h / 0.3));
  for (int i = 1; i <= rungs; ++i) Block(o, "Rung" + std::to_string(i), {0, i * 0.3, 0}, {w, 0.04, 0.05}, c, false);
  // The climber stands on the -Z side facing +Z; at the top they step over onto the floor.
  Obj* up = o->Add("PointUp");
  up->pos = {0, 0, -0.35};
  Obj* down = o->Add("PointDown");
  down->pos = {0, std::max(0.0, h - 1.4), -0.35};
  Obj* desc = o->Add("PointToDescend");
  desc->pos = {0, h, 0.7};
  desc->rot = {0, 180, 0};
  Common(o, e);
  return error.empty();
}

bool Builder::Fence(const Elem& e, Ctx ctx) {
  auto it = e.lists.find("path");
  if (it == e.lists.end()) return Fail(e.node->line, "a fence needs a path");
  std::vector<double> p;
  if (!ListNumbers(it->second, p, 2)) return false;
  if (p.size() < 4) return Fail(e.node->line, "a fence path needs two points or more");
  double h = NumP(e, "height", 1.2), t = NumP(e, "thickness", 0.06), spacing = NumP(e, "spacing", 0.2);
  std::string style = StrP(e, "style", "solid");
  if (style != "solid" && style != "bars" && style != "mesh") return Fail(e.node->line, "fence style is solid, bars or mesh");
  Col c = ColP(e, "color", {0.55, 0.42, 0.3, 1});
  Col pc = ColP(e, "post", c);
  Obj* o = ctx.parent->Add(e.name.empty() ? "Fence" : e.name);
  o->pos = {0, NumP(e, "y", 0), 0};
  Common(o, e);
  size_t segs = p.size() / 2 - 1;
  for (size_t s = 0; s < segs; ++s) {
    double ax = p[2 * s], az = p[2 * s + 1], bx = p[2 * s + 2], bz = p[2 * s + 3];
    double dx = bx - ax, dz = bz - az, len = std::sqrt(dx * dx + dz * dz);
    if (len < 1e-3) continue;
    double yaw = Deg(std::atan2(dx, dz));
    // Gaps on this segment, as [from, to] along it.
    std::vector<std::pair<double, double>> gaps;
    for (const auto& [k, pr] : e.multi)
      if (k == "gap" && size_t(pr.vals[0].number) == s)
        gaps.push_back({pr.vals[1].number - pr.vals[2].number / 2, pr.vals[1].number + pr.vals[2].number / 2});
    std::sort(gaps.begin(), gaps.end());
    std::vector<std::pair<double, double>> pieces;
    double cur = 0;
    for (auto& g : gaps) {
      if (g.first > cur + 1e-3) pieces.push_back({cur, g.first});
      cur = std::max(cur, g.second);
    }
    if (len > cur + 1e-3) pieces.push_back({cur, len});
    int k = 0;
    auto along = [&](double at, double y) { return V3{ax + dx / len * at, y, az + dz / len * at}; };
    for (auto& pc2 : pieces) {
      double m = (pc2.first + pc2.second) / 2, l = pc2.second - pc2.first;
      std::string pn = "Panel" + std::to_string(s) + "_" + std::to_string(k++);
      if (style == "solid") {
        Block(o, pn, along(m, h / 2), {t, h, l}, c, true, {0, yaw, 0});
      } else {
        // Bars or a see-through mesh: drawn light, stopping like a wall all the same.
        Obj* panel = o->Add(pn);
        panel->pos = along(m, h / 2);
        panel->rot = {0, yaw, 0};
        if (style == "mesh") {
          Col mc = c;
          mc.a = std::min(mc.a, 0.45);
          Mesh(panel, "Box", {0.02, h - 0.1, l}, mc, true, nullptr, false);
        }
        BoxCol(panel, {std::max(t, 0.05), h, l});
        Block(o, "RailTop", along(m, h - 0.03), {0.06, 0.06, l}, pc, false, {0, yaw, 0});
        Block(o, "RailBottom", along(m, 0.08), {0.06, 0.06, l}, pc, false, {0, yaw, 0});
        if (style == "bars") {
          int nb = std::max(1, int(std::floor(l / spacing)));
          for (int i = 1; i < nb; ++i)
            Block(o, "Bar", along(pc2.first + l * i / nb, h / 2), {t, h, t}, c, false, {0, yaw, 0}, true, false);
        }
      }
      double postGap = style == "mesh" ? 3.0 : 1e9;
      int np = std::max(1, int(std::ceil(l / postGap)));
      for (int i = 0; i <= np; ++i) {
        double at = pc2.first + l * i / np;
        Block(o, "Post", along(at, (h + 0.1) / 2), {0.12, h + 0.1, 0.12}, pc, false, {0, yaw, 0});
      }
    }
  }
  return error.empty();
}

bool Builder::Tree(const Elem& e, Ctx ctx) {
  V3 at = VecP(e, "at", {});
  double h = NumP(e, "height", 6), cr = NumP(e, "crown", h * 0.35);
  std::string kind = StrP(e, "kind", "round");
  bool moving = ctx.moving || Has(e, "moving");
  Obj* o = ctx.parent->Add(e.name.empty() ? "Tree" : e.name);
  o->pos = at;
  o->rot = {NumP(e, "pitch", 0), NumP(e, "yaw", 0), 0};
  Col bark = ColP(e, "color", {0.4, 0.28, 0.18, 1});
  double trunkH = kind == "pine" ? h * 0.35 : h * 0.55, trunkD = std::max(0.25, h * 0.05);
  if (kind == "dead") trunkH = h;
  Obj* trunk = o->Add("Trunk");
  trunk->pos = {0, trunkH / 2, 0};
  Mesh(trunk, "Cylinder", {trunkD, trunkH, trunkD}, bark, !moving);
  // The trunk's collider is on the tree itself, so that a ray that hits it finds the tree.
  BoxCol(o, {trunkD * 0.8, trunkH, trunkD * 0.8}, {0, trunkH / 2, 0});
  if (kind == "round") {
    Col leaf = palette_.count("leaves") ? palette_["leaves"] : Col{0.22, 0.42, 0.18, 1};
    Obj* c1 = o->Add("Crown");
    c1->pos = {0, trunkH + cr * 0.7, 0};
    Mesh(c1, "Sphere", {cr * 2, cr * 1.7, cr * 2}, leaf, !moving);
    Obj* c2 = o->Add("CrownTop");
    c2->pos = {cr * 0.2, trunkH + cr * 1.5, -cr * 0.15};
    Mesh(c2, "Sphere", {cr * 1.3, cr * 1.1, cr * 1.3}, leaf, !moving);
  } else if (kind == "pine") {
    Col leaf = palette_.count("pine") ? palette_["pine"] : Col{0.13, 0.3, 0.16, 1};
    double y = trunkH * 0.7, rest = h - y;
    for (int i = 0; i < 3; ++i) {
      double f = 1.0 - i * 0.3;
      Obj* l = o->Add("Needles" + std::to_string(i));
      double lh = rest / 3 * 1.3;
      l->pos = {0, y + lh / 2, 0};
      Mesh(l, "Cylinder", {cr * 2 * f, lh, cr * 2 * f}, leaf, !moving);
      y += rest / 3;
    }
  } else if (kind == "dead") {
    for (int i = 0; i < 3; ++i) {
      Obj* b = o->Add("Branch" + std::to_string(i));
      double a = i * 120.0 + 20.0;
      b->pos = {std::sin(Rad(a)) * 0.5, h * (0.55 + 0.12 * i), std::cos(Rad(a)) * 0.5};
      b->rot = {0, a, 50};
      Mesh(b, "Cylinder", {0.12, 1.4, 0.12}, bark, !moving);
    }
  } else {
    return Fail(e.node->line, "tree kind is round, pine or dead");
  }
  Common(o, e);
  Ctx c{o, moving};
  for (const Node* n : e.elems)
    if (!Element(*n, c)) return false;
  return error.empty();
}

bool Builder::Patch(const Elem& e, Ctx ctx) {
  Required(e, "rect");
  if (!error.empty()) return false;
  Rect r = RectP(e, "rect");
  double y = NumP(e, "y", 0.01), th = NumP(e, "thickness", 0.02);
  Obj* o = ctx.parent->Add(e.name.empty() ? "Patch" : e.name);
  o->pos = {(r.x0 + r.x1) / 2, y - th / 2, (r.z0 + r.z1) / 2};
  o->rot = {0, NumP(e, "yaw", 0), 0};
  Mesh(o, "Box", {r.W(), th, r.D()}, ColP(e, "color", {0.5, 0.5, 0.5, 1}), true, nullptr, false);
  if (BoolP(e, "solid", false)) BoxCol(o, {r.W(), th, r.D()});
  Common(o, e);
  return error.empty();
}

bool Builder::Strip(const Elem& e, Ctx ctx) {
  auto it = e.lists.find("path");
  if (it == e.lists.end()) return Fail(e.node->line, "a strip needs a path");
  std::vector<double> p;
  if (!ListNumbers(it->second, p, 2)) return false;
  double w = NumP(e, "width", 3), y = NumP(e, "y", 0.02), th = 0.02;
  Col c = ColP(e, "color", {0.3, 0.3, 0.3, 1});
  Obj* o = ctx.parent->Add(e.name.empty() ? "Strip" : e.name);
  Common(o, e);
  for (size_t s = 0; s + 3 < p.size(); s += 2) {
    double dx = p[s + 2] - p[s], dz = p[s + 3] - p[s + 1], len = std::sqrt(dx * dx + dz * dz);
    Obj* seg = o->Add("Segment" + std::to_string(s / 2));
    seg->pos = {(p[s] + p[s + 2]) / 2, y - th / 2, (p[s + 1] + p[s + 3]) / 2};
    seg->rot = {0, Deg(std::atan2(dx, dz)), 0};
    // Each segment runs half a width past its ends, so that corners are covered.
    Mesh(seg, "Box", {w, th, len + (s + 4 < p.size() ? w : 0.0)}, c, true, nullptr, false);
  }
  return error.empty();
}

// ---- buildings ----------------------------------------------------------------------------
enum Side { South, North, West, East };
bool SideOf(const std::string& s, Side& out) {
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

bool Builder::Building(const Elem& e, Ctx ctx) {
  if (e.name.empty()) return Fail(e.node->line, "a building needs a name");
  V3 origin = VecP(e, "at", {});
  double yaw = NumP(e, "yaw", 0);
  double base = NumP(e, "base", 0.2), H = NumP(e, "storeyHeight", 3), slab = NumP(e, "slab", 0.2),
         t = NumP(e, "wallThickness", 0.2);
  Col wallC = ColP(e, "wallColor", {0.85, 0.82, 0.75, 1}), floorC = ColP(e, "floorColor", {0.55, 0.42, 0.3, 1}),
      roofC = ColP(e, "roofColor", {0.5, 0.22, 0.18, 1}), trimC = ColP(e, "trimColor", {0.95, 0.95, 0.92, 1}),
      ceilC = ColP(e, "ceilingColor", {0.9, 0.88, 0.84, 1}), doorC = ColP(e, "doorColor", {0.45, 0.3, 0.2, 1}),
      stairC = ColP(e, "stairColor", floorC), glassC = ColP(e, "glassColor", glass_);
  if (!error.empty()) return false;
  auto elev = [&](int s) { return base + s * H; };            // floor level of a storey
  auto floorT = [&](int s) { return s == 0 ? base : slab; };  // its slab's thickness

  Obj* b = ctx.parent->Add(e.name);
  b->pos = origin;
  b->rot = {0, yaw, 0};
  Common(b, e);

  struct Room {
    Elem el;
    std::string name;
    int storey = 0;
    Rect r;
    bool open[4] = {false, false, false, false};
    Col wall, floor;
    const Node* node = nullptr;
  };
  std::vector<Room> rooms;
  struct StairsDef {
    Elem el;
    int storey;
    Rect r;
    Side up;
  };
  std::vector<StairsDef> stairs;
  std::map<int, std::vector<Rect>> holes;  // per storey, cut from its floor slabs
  std::vector<Elem> roofs;
  std::vector<const Node*> generic;

  for (const Node* n : e.elems) {
    if (n->keyword == "room") {
      Room rm;
      if (!ReadElem(*n, rm.el)) return false;
      rm.name = rm.el.name.empty() ? "Room" + std::to_string(rooms.size()) : rm.el.name;
      rm.storey = int(NumP(rm.el, "storey", 0));
      Required(rm.el, "rect");
      if (!error.empty()) return false;
      rm.r = RectP(rm.el, "rect");
      rm.wall = ColP(rm.el, "wallColor", wallC);
      rm.floor = ColP(rm.el, "floorColor", floorC);
      rm.node = n;
      for (const auto& [k, p] : rm.el.multi) {
        if (k != "open") continue;
        Side s;
        if (!SideOf(p.vals[0].text, s)) return Fail(p.line, "open takes south, north, west or east");
        rm.open[s] = true;
      }
      rooms.push_back(std::move(rm));
    } else if (n->keyword == "stairs") {
      StairsDef sd;
      if (!ReadElem(*n, sd.el)) return false;
      Required(sd.el, "rect");
      Required(sd.el, "up");
      if (!error.empty()) return false;
      sd.storey = int(NumP(sd.el, "storey", 0));
      sd.r = RectP(sd.el, "rect");
      if (!SideOf(StrP(sd.el, "up", ""), sd.up)) return Fail(n->line, "stairs go up south, north, west or east");
      holes[sd.storey + 1].push_back(sd.r);
      stairs.push_back(std::move(sd));
    } else if (n->keyword == "shaft") {
      Elem sh;
      if (!ReadElem(*n, sh)) return false;
      Required(sh, "rect");
      if (!error.empty()) return false;
      int from = int(NumP(sh, "from", -1)), to = int(NumP(sh, "to", 0));
      for (int s = from + 1; s <= to; ++s) holes[s].push_back(RectP(sh, "rect"));
    } else if (n->keyword == "roof") {
      Elem r;
      if (!ReadElem(*n, r, 1)) return false;
      roofs.push_back(std::move(r));
    } else {
      generic.push_back(n);
    }
  }

  // Free elements of the building first: zones that doors are parented to live among them.
  Ctx bctx{b, ctx.moving};
  for (const Node* n : generic)
    if (!Element(*n, bctx)) return false;

  // Basements cut the ground; only right-angled buildings can, so that holes stay rectangles.
  bool hasBasement = false;
  for (const Room& rm : rooms)
    if (rm.storey < 0) hasBasement = true;
  if (hasBasement) {
    double yr = std::fmod(std::fmod(yaw, 360.0) + 360.0, 360.0);
    int quarter = int(std::lround(yr / 90.0)) % 4;
    if (std::abs(yr - quarter * 90.0) > 1e-6 && std::abs(yr - 360.0) > 1e-6)
      return Fail(e.node->line, "a building with a basement must be turned by a multiple of 90 degrees");
    for (const Room& rm : rooms) {
      if (rm.storey >= 0) continue;
      V3 a = origin + Rotate({rm.r.x0, 0, rm.r.z0}, {0, yaw, 0});
      V3 c = origin + Rotate({rm.r.x1, 0, rm.r.z1}, {0, yaw, 0});
      groundHoles_.push_back({std::min(a.x, c.x), std::min(a.z, c.z), std::max(a.x, c.x), std::max(a.z, c.z)});
    }
  }

  std::string sid;
  auto storeyId = [](int s) { return s < 0 ? "B" + std::to_string(-s) : "F" + std::to_string(s); };

  // Floors: each room's rectangle, inset under its walls, minus stairwells and shafts.
  for (const Room& rm : rooms) {
    if (Has(rm.el, "nofloor")) continue;
    Rect fr = rm.r;
    if (!rm.open[West]) fr.x0 += t / 2;
    if (!rm.open[East]) fr.x1 -= t / 2;
    if (!rm.open[South]) fr.z0 += t / 2;
    if (!rm.open[North]) fr.z1 -= t / 2;
    double top = elev(rm.storey) - NumP(rm.el, "pit", 0), th = floorT(rm.storey);
    int k = 0;
    for (const Rect& p : Subtract(fr, holes[rm.storey])) {
      Block(b, storeyId(rm.storey) + "_Floor_" + rm.name + (k ? "_" + std::to_string(k) : ""),
            {(p.x0 + p.x1) / 2, top - th / 2, (p.z0 + p.z1) / 2}, {p.W(), th, p.D()}, rm.floor);
      ++k;
    }
  }
  // Ceilings over basement rooms that no ground-floor room covers: flush with the ground.
  {
    std::vector<Rect> covered;
    for (const Room& rm : rooms)
      if (rm.storey == 0) covered.push_back(rm.r);
    for (const Rect& h : holes[0]) covered.push_back(h);
    for (const Room& rm : rooms) {
      if (rm.storey != -1) continue;
      Rect cr{rm.r.x0 + t / 2, rm.r.z0 + t / 2, rm.r.x1 - t / 2, rm.r.z1 - t / 2};
      int k = 0;
      for (const Rect& p : Subtract(cr, covered)) {
        Block(b, "B1_Cap_" + rm.name + (k ? "_" + std::to_string(k) : ""), {(p.x0 + p.x1) / 2, -slab / 2, (p.z0 + p.z1) / 2},
              {p.W(), slab, p.D()}, groundCol_);
        ++k;
      }
    }
  }

  // Walls: every room side on one line is merged, then cut around the openings on it.
  std::map<std::tuple<int, int, long long>, WallLine> lines;
  for (const Room& rm : rooms) {
    for (int s = 0; s < 4; ++s) {
      if (rm.open[s]) continue;
      bool alongX = s == South || s == North;
      double c = s == South ? rm.r.z0 : s == North ? rm.r.z1 : s == West ? rm.r.x0 : rm.r.x1;
      double a = alongX ? rm.r.x0 : rm.r.z0, bb = alongX ? rm.r.x1 : rm.r.z1;
      auto key = std::make_tuple(rm.storey, alongX ? 0 : 1, (long long)std::llround(c * 1000));
      auto [it, fresh] = lines.try_emplace(key);
      WallLine& wl = it->second;
      if (fresh) {
        wl.alongX = alongX;
        wl.c = c;
        wl.color = rm.wall;
      }
      wl.spans.push_back({a, bb});
    }
    // Openings declared by this room.
    for (const Node* n : rm.el.elems) {
      if (n->keyword != "door" && n->keyword != "window") continue;
      if (n->args.empty() || n->args[0].kind != Token::Ident) continue;  // a free door, handled with the furniture
      Elem oe;
      if (!ReadElem(*n, oe, 2)) return false;
      Side s;
      if (oe.positional.size() < 2 || !SideOf(oe.positional[0].text, s) || oe.positional[1].kind != Token::Number)
        return Fail(n->line, n->keyword + " in a room is: " + n->keyword + " <south|north|west|east> <offset> [\"Name\"] ...");
      if (rm.open[s]) return Fail(n->line, "an opening in an open side");
      bool isDoor = n->keyword == "door";
      double w = NumP(oe, "width", isDoor ? doorW_ : winW_);
      double off = oe.positional[1].number;
      bool alongX = s == South || s == North;
      double c = s == South ? rm.r.z0 : s == North ? rm.r.z1 : s == West ? rm.r.x0 : rm.r.x1;
      double start = alongX ? rm.r.x0 : rm.r.z0;
      Opening op;
      op.u0 = start + off - w / 2;
      op.u1 = start + off + w / 2;
      op.isDoor = isDoor;
      op.bottom = isDoor ? 0 : NumP(oe, "sill", winSill_);
      op.top = op.bottom + NumP(oe, "height", isDoor ? doorH_ : winH_);
      op.node = n;
      op.side = s;
      op.room = rm.name;
      double len = alongX ? rm.r.W() : rm.r.D();
      if (off - w / 2 < t / 2 - 1e-6 || off + w / 2 > len - t / 2 + 1e-6)
        return Fail(n->line, "the opening does not fit in its wall");
      auto key = std::make_tuple(rm.storey, alongX ? 0 : 1, (long long)std::llround(c * 1000));
      lines[key].openings.push_back(op);
    }
  }
  int wallNo = 0;
  for (auto& [key, wl] : lines) {
    int storey = std::get<0>(key);
    double y0 = elev(storey) - floorT(storey), y1 = elev(storey + 1) - floorT(storey + 1);
    double fl = elev(storey);
    // Merge the spans.
    std::sort(wl.spans.begin(), wl.spans.end());
    std::vector<std::pair<double, double>> merged;
    for (auto& sp : wl.spans) {
      if (!merged.empty() && sp.first <= merged.back().second + 1e-6)
        merged.back().second = std::max(merged.back().second, sp.second);
      else
        merged.push_back(sp);
    }
    std::sort(wl.openings.begin(), wl.openings.end(), [](const Opening& a, const Opening& c) { return a.u0 < c.u0; });
    for (size_t i = 1; i < wl.openings.size(); ++i)
      if (wl.openings[i].u0 < wl.openings[i - 1].u1 - 1e-6)
        return Fail(wl.openings[i].node->line, "this opening overlaps another on the same wall");
    auto piece = [&](double u0, double u1, double ya, double yb) {
      if (u1 - u0 < 1e-4 || yb - ya < 1e-4) return;
      V3 c = wl.alongX ? V3{(u0 + u1) / 2, (ya + yb) / 2, wl.c} : V3{wl.c, (ya + yb) / 2, (u0 + u1) / 2};
      V3 size = wl.alongX ? V3{u1 - u0, yb - ya, t} : V3{t, yb - ya, u1 - u0};
      Block(b, storeyId(storey) + "_Wall" + std::to_string(wallNo++), c, size, wl.color);
    };
    for (auto& sp : merged) {
      // Walls along X run over the corners, so that corners are closed.
      double a = sp.first - (wl.alongX ? t / 2 : 0), bb = sp.second + (wl.alongX ? t / 2 : 0);
      double cur = a;
      for (const Opening& op : wl.openings) {
        if (op.u1 <= sp.first + 1e-6 || op.u0 >= sp.second - 1e-6) continue;
        if (op.u0 < sp.first - 1e-6 || op.u1 > sp.second + 1e-6)
          return Fail(op.node->line, "the opening runs past the end of its wall");
        piece(cur, op.u0, y0, y1);
        piece(op.u0, op.u1, y0, fl + op.bottom);
        piece(op.u0, op.u1, fl + op.top, y1);
        cur = op.u1;
      }
      piece(cur, bb, y0, y1);
    }
    // The openings' doors, windows and frames.
    for (const Opening& op : wl.openings) {
      Elem oe;
      if (!ReadElem(*op.node, oe, 2)) return false;
      double w = op.u1 - op.u0, mid = (op.u0 + op.u1) / 2;
      if (op.isDoor) {
        // The door's +Z is the declaring room's side normal: it opens into that room.
        double dyaw = op.side == North ? 0 : op.side == East ? 90 : op.side == South ? 180 : -90;
        V3 ax = Rotate({1, 0, 0}, {0, dyaw, 0});
        DoorShape s;
        s.w = w;
        s.h = op.top - op.bottom;
        s.hingeRight = StrP(oe, "hinge", "left") == "right";
        s.keyhole = Has(oe, "keyhole");
        s.trigger = !Has(oe, "notrigger");
        s.obstacle = BoolP(oe, "obstacle", true);
        s.leaf = BoolP(oe, "leaf", true);
        s.frame = !Has(oe, "noframe");
        s.color = ColP(oe, "color", doorC);
        s.trim = trimC;
        s.wallT = t;
        V3 centre = wl.alongX ? V3{mid, fl, wl.c} : V3{wl.c, fl, mid};
        V3 hinge = centre - ax * ((s.hingeRight ? -1.0 : 1.0) * w / 2);
        std::string dn = oe.name.empty() ? "Door_" + op.room + "_" + std::string("SNWE").substr(op.side, 1) : oe.name;
        Obj* parent = b;
        V3 local = hinge;
        if (Has(oe, "parent")) {
          std::string pn = StrP(oe, "parent", "");
          Obj* z = b->FindChild(pn);
          if (!z)
            return Fail(op.node->line, "no object \"" + pn + "\" in this building to put the door under");
          if (z) {
            if (std::abs(z->rot.x) + std::abs(z->rot.y) + std::abs(z->rot.z) > 1e-9)
              return Fail(op.node->line, "a door's parent must not be turned");
            parent = z;
            local = hinge - z->pos;
          }
        }
        Obj* d = parent->Add(dn);
        d->pos = local;
        d->rot = {0, dyaw, 0};
        DoorObject(d, s);
        Common(d, oe);
        Ctx dc{d, true};
        for (const Node* n : oe.elems)
          if (!Element(*n, dc)) return false;
      } else {
        double h = op.top - op.bottom;
        V3 rot{0, wl.alongX ? 0.0 : 90.0, 0};
        auto at = [&](double y) { return wl.alongX ? V3{mid, y, wl.c} : V3{wl.c, y, mid}; };
        std::string wn = oe.name.empty() ? "Window" : oe.name;
        Obj* g = Block(b, storeyId(storey) + "_" + wn + std::to_string(wallNo++), at(fl + op.bottom + h / 2),
                       {w, h, 0.04}, ColP(oe, "color", glassC), true, rot, true, false);
        Common(g, oe);
        Block(b, storeyId(storey) + "_Sill" + std::to_string(wallNo++), at(fl + op.bottom - 0.03), {w + 0.12, 0.06, t + 0.1},
              trimC, false, rot);
        Block(b, storeyId(storey) + "_Lintel" + std::to_string(wallNo++), at(fl + op.top + 0.03), {w + 0.12, 0.06, t + 0.04},
              trimC, false, rot);
        Block(b, storeyId(storey) + "_Mullion" + std::to_string(wallNo++), at(fl + op.bottom + h / 2), {0.05, h, 0.07}, trimC,
              false, rot, true, false);
      }
    }
  }

  // Stairs: solid steps no higher than 0.2 m, with rails round the hole they come up through.
  for (const StairsDef& sd : stairs) {
    Obj* g = b->Add(sd.el.name.empty() ? "Stairs" : sd.el.name);
    Common(g, sd.el);
    double e0 = elev(sd.storey), e1 = elev(sd.storey + 1), rise = e1 - e0;
    int n = int(std::ceil(rise / 0.2 - 1e-6));
    double r = rise / n;
    bool alongZ = sd.up == North || sd.up == South;
    double len = alongZ ? sd.r.D() : sd.r.W();
    double run = len / n;
    Col sc = ColP(sd.el, "color", stairC);
    for (int i = 0; i < n; ++i) {
      // Distance of this step from the foot of the stairs.
      // Each step runs a little under the next one, so that no seam is left between them.
      double d0 = i * run, d1 = (i + 1) * run + (i + 1 < n ? 0.01 : 0.0);
      double u0, u1;
      if (sd.up == North || sd.up == East) {
        double s0 = alongZ ? sd.r.z0 : sd.r.x0;
        u0 = s0 + d0;
        u1 = s0 + d1;
      } else {
        double s1 = alongZ ? sd.r.z1 : sd.r.x1;
        u0 = s1 - d1;
        u1 = s1 - d0;
      }
      double top = e0 + (i + 1) * r, bot = e0 - 0.05;
      V3 c = alongZ ? V3{(sd.r.x0 + sd.r.x1) / 2, (top + bot) / 2, (u0 + u1) / 2}
                    : V3{(u0 + u1) / 2, (top + bot) / 2, (sd.r.z0 + sd.r.z1) / 2};
      V3 size = alongZ ? V3{sd.r.W(), top - bot, u1 - u0} : V3{u1 - u0, top - bot, sd.r.D()};
      Block(g, "Step" + std::to_string(i + 1), c, size, sc);
    }
    // Rails on the floor above: along both long sides where the drop is more than a step or
    // two, and across the foot. `rails` lists the sides that get one (default all).
    std::set<std::string> want = {"left", "right", "foot"};
    auto rl = sd.el.lists.find("rails");
    if (rl != sd.el.lists.end()) {
      want.clear();
      for (const Token& tk : rl->second.vals)
        if (tk.kind == Token::Ident) want.insert(tk.text);
    }
    double rh = 1.0, rt = 0.06, guard = len * 0.85;
    Col railC = ColP(sd.el, "color", trimC);
    auto rail = [&](V3 c, V3 size) { Block(g, "Rail", c, size, railC); };
    double y = e1 + rh / 2;
    if (alongZ) {
      bool upN = sd.up == North;
      double foot = upN ? sd.r.z0 : sd.r.z1;
      double g0 = foot, g1 = upN ? foot + guard : foot - guard;
      double zc = (g0 + g1) / 2;
      // left/right as seen walking up
      double leftX = upN ? sd.r.x0 : sd.r.x1, rightX = upN ? sd.r.x1 : sd.r.x0;
      if (want.count("left")) rail({leftX, y, zc}, {rt, rh, guard});
      if (want.count("right")) rail({rightX, y, zc}, {rt, rh, guard});
      if (want.count("foot")) rail({(sd.r.x0 + sd.r.x1) / 2, y, foot}, {sd.r.W(), rh, rt});
    } else {
      bool upE = sd.up == East;
      double foot = upE ? sd.r.x0 : sd.r.x1;
      double g1 = upE ? foot + guard : foot - guard;
      double xc = (foot + g1) / 2;
      double leftZ = upE ? sd.r.z1 : sd.r.z0, rightZ = upE ? sd.r.z0 : sd.r.z1;
      if (want.count("left")) rail({xc, y, leftZ}, {guard, rh, rt});
      if (want.count("right")) rail({xc, y, rightZ}, {guard, rh, rt});
      if (want.count("foot")) rail({foot, y, (sd.r.z0 + sd.r.z1) / 2}, {rt, rh, sd.r.D()});
    }
  }

  // Roofs.
  int roofNo = 0;
  for (const Elem& re : roofs) {
    std::string kind = re.positional.empty() ? "" : re.positional[0].text;
    Required(re, "rect");
    if (!error.empty()) return false;
    int s = int(NumP(re, "storey", 0));
    Rect r = RectP(re, "rect");
    double top = elev(s + 1);  // the roof stands on the storey's ceiling
    double over = NumP(re, "overhang", 0.4), rt = 0.15;
    Col rc = ColP(re, "color", roofC);
    Obj* g = b->Add(re.name.empty() ? "Roof" + std::to_string(roofNo) : re.name);
    ++roofNo;
    Common(g, re);
    // Ceiling, the attic's floor: inside the walls, minus hatches.
    std::vector<Rect> hatches;
    for (const auto& [k, p] : re.multi)
      if (k == "hatch") hatches.push_back(RectOf(p));
    Rect cr{r.x0 + t / 2, r.z0 + t / 2, r.x1 - t / 2, r.z1 - t / 2};
    int k = 0;
    for (const Rect& p : Subtract(cr, hatches))
      Block(g, "Ceiling" + std::to_string(k++), {(p.x0 + p.x1) / 2, top - slab / 2, (p.z0 + p.z1) / 2}, {p.W(), slab, p.D()},
            ColP(re, "ceilingColor", ceilC));
    // The wall plate closes the walls' tops round the ceiling.
    Col plate = ColP(re, "wallColor", wallC);
    Block(g, "PlateS", {(r.x0 + r.x1) / 2, top - slab / 2, r.z0}, {r.W() + t, slab, t}, plate);
    Block(g, "PlateN", {(r.x0 + r.x1) / 2, top - slab / 2, r.z1}, {r.W() + t, slab, t}, plate);
    Block(g, "PlateW", {r.x0, top - slab / 2, (r.z0 + r.z1) / 2}, {t, slab, r.D() - t}, plate);
    Block(g, "PlateE", {r.x1, top - slab / 2, (r.z0 + r.z1) / 2}, {t, slab, r.D() - t}, plate);
    if (kind == "flat") {
      Block(g, "Cover", {(r.x0 + r.x1) / 2, top + 0.1, (r.z0 + r.z1) / 2}, {r.W() + 2 * over, 0.2, r.D() + 2 * over}, rc);
      continue;
    }
    if (kind != "gable") return Fail(re.node->line, "roof is gable or flat");
    std::string ridge = StrP(re, "ridge", "x");
    bool rx = ridge == "x";  // the ridge runs along X; the slopes face south and north
    double span = rx ? r.D() : r.W(), rise = NumP(re, "rise", 2.0), half = span / 2;
    double theta = std::atan2(rise, half);
    double lenAlong = (rx ? r.W() : r.D()) + 2 * over;
    double cAlong = rx ? (r.x0 + r.x1) / 2 : (r.z0 + r.z1) / 2;
    double cAcross = rx ? (r.z0 + r.z1) / 2 : (r.x0 + r.x1) / 2;
    Col gableC = ColP(re, "wallColor", wallC);
    for (int sgn : {-1, 1}) {
      // Slope from the eave (overhang beyond the wall line) to the apex; in (across, y).
      double ea = cAcross + sgn * (half + over), ey = top - over * std::tan(theta);
      double aa = cAcross, ay = top + rise;
      double ua = aa - ea, uy = ay - ey, L = std::sqrt(ua * ua + uy * uy);
      ua /= L;
      uy /= L;
      // Outward normal: up and away from the middle.
      double na = sgn * std::abs(uy), ny = std::abs(ua);
      double ma = (ea + aa) / 2 + na * rt / 2, my = (ey + ay) / 2 + ny * rt / 2;
      if (rx) {
        // Box along X; its local Z follows the slope: pitch by -atan2(uy, uz).
        double pitch = -Deg(std::atan2(uy, ua));
        Block(g, sgn < 0 ? "SlopeS" : "SlopeN", {cAlong, my, ma}, {lenAlong, rt, L}, rc, true, {pitch, 0, 0});
      } else {
        double roll = Deg(std::atan2(uy, ua));
        Block(g, sgn < 0 ? "SlopeW" : "SlopeE", {ma, my, cAlong}, {L, rt, lenAlong}, rc, true, {0, 0, roll});
      }
      // Gable ends: in each end wall, one rectangle per half hangs from the roof line; the
      // part below the eaves hides inside the wall under it.
      double hd = half * std::sin(theta), Lg = std::sqrt(half * half + rise * rise);
      double pa = cAcross + sgn * half, py = top;  // eave at the wall line
      double ga = aa - pa, gy = ay - py;
      double gl = std::sqrt(ga * ga + gy * gy);
      ga /= gl;
      gy /= gl;
      // Inward-down normal of the top edge.
      double ina = -sgn * std::abs(gy), iny = -std::abs(ga);
      double gca = (pa + aa) / 2 + ina * hd / 2, gcy = (py + ay) / 2 + iny * hd / 2;
      for (double endc : {rx ? r.x0 : r.z0, rx ? r.x1 : r.z1}) {
        if (rx) {
          double pitch = -Deg(std::atan2(gy, ga));
          Block(g, "Gable", {endc, gcy, gca}, {t, hd, Lg}, gableC, true, {pitch, 0, 0});
        } else {
          double roll = Deg(std::atan2(gy, ga));
          Block(g, "Gable", {gca, gcy, endc}, {Lg, hd, t}, gableC, true, {0, 0, roll});
        }
      }
    }
    // Ridge cap.
    V3 rc0 = rx ? V3{cAlong, top + rise + 0.06, cAcross} : V3{cAcross, top + rise + 0.06, cAlong};
    Block(g, "Ridge", rc0, rx ? V3{lenAlong, 0.12, 0.3} : V3{0.3, 0.12, lenAlong}, trimC, false);
  }

  // Rooms: an object per room for what stands in it (furniture never walked on), and lamps.
  for (const Room& rm : rooms) {
    Obj* ro = b->Add(rm.name);
    ro->pos = {rm.r.x0, elev(rm.storey), rm.r.z0};
    if (!Has(rm.el, "walkable")) ro->comps.push_back(Comp("NavMeshModifier", {"mode NotWalkable"}));
    for (const auto& r : rm.el.raws)
      ro->comps.push_back(r);
    if (Has(rm.el, "tag")) ro->tag = StrP(rm.el, "tag", "");
    if (Has(rm.el, "lamp")) {
      double ch = elev(rm.storey + 1) - floorT(rm.storey + 1) - elev(rm.storey);
      Lamp(ro, "Lamp", {rm.r.W() / 2, ch - 0.08, rm.r.D() / 2}, ColP(rm.el, "lampColor", {1, 0.86, 0.65, 1}),
           NumP(rm.el, "lampIntensity", 1.2), NumP(rm.el, "lampRange", std::max(rm.r.W(), rm.r.D()) * 1.2));
    }
    Ctx rc{ro, ctx.moving};
    for (const Node* n : rm.el.elems) {
      if ((n->keyword == "door" || n->keyword == "window") && !n->args.empty() && n->args[0].kind == Token::Ident) continue;
      if (!Element(*n, rc)) return false;
    }
  }
  return error.empty();
}

bool Builder::Ground(const Elem& e) {
  Required(e, "rect");
  if (!error.empty()) return false;
  Rect r = RectP(e, "rect");
  double th = NumP(e, "thickness", 0.3);
  Col c = ColP(e, "color", groundCol_);
  std::vector<Rect> holes = groundHoles_;
  for (const auto& [k, p] : e.multi)
    if (k == "hole") holes.push_back(RectOf(p));
  Obj* g = root_->Add(e.name.empty() ? "Ground" : e.name);
  Common(g, e);
  int k = 0;
  for (const Rect& p : Subtract(r, holes))
    Block(g, "Ground" + std::to_string(k++), {(p.x0 + p.x1) / 2, -th / 2, (p.z0 + p.z1) / 2}, {p.W(), th, p.D()}, c, true,
          {}, true, false);
  return error.empty();
}

bool Builder::Element(const Node& n, Ctx ctx) {
  Elem e;
  const std::string& k = n.keyword;
  if (!n.raw.empty()) {
    ctx.parent->comps.push_back(OneFieldALine(Unindent(n.raw)));
    return true;
  }
  if (k == "door" && !n.args.empty() && n.args[0].kind == Token::Ident)
    return Fail(n.line, "a wall door belongs in a room; a free door is: door \"Name\" { at ... }");
  if (k == "roof" || k == "room" || k == "stairs" || k == "shaft") return Fail(n.line, k + " belongs in a building");
  if (!ReadElem(n, e)) return false;
  if (k == "group") return Group(e, ctx);
  if (k == "box" || k == "cylinder" || k == "sphere") return Shape(e, k, ctx);
  if (k == "point") return Point(e, ctx);
  if (k == "zone") return Zone(e, ctx);
  if (k == "light") return LightEl(e, ctx);
  if (k == "door") return FreeDoor(e, ctx);
  if (k == "ladder") return Ladder(e, ctx);
  if (k == "fence") return Fence(e, ctx);
  if (k == "tree") return Tree(e, ctx);
  if (k == "patch") return Patch(e, ctx);
  if (k == "strip") return Strip(e, ctx);
  if (k == "building") return Building(e, ctx);
  if (k == "window") return Fail(n.line, "a window belongs in a room");
  return Fail(n.line, "unknown element '" + k + "'");
}

// ---- output -------------------------------------------------------------------------------
// A GUID-shaped text from a door's path in the tree: stable across rebuilds, so the lock kept
// in the settings store under it survives a regenerated town.
std::string PathGuid(const std::string& path) {
  uint64_t a = 1469598103934665603ull, b = 1099511628211ull ^ 0x9e3779b97f4a7c15ull;
  for (unsigned char c : path) {
    a = (a ^ c) * 1099511628211ull;
    b = (b ^ c) * 0x100000001b3ull + 0x9e3779b9ull;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-%04x-4%03x-%04x-%012llx", unsigned(a >> 32), unsigned(a >> 16) & 0xffffu,
                unsigned(a) & 0xfffu, (unsigned(b >> 48) & 0x3fffu) | 0x8000u, (unsigned long long)(b & 0xffffffffffffull));
  return buf;
}

bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

// The builder's DoorController and an authored one on the same object become one block: the
// authored fields, plus each default the author did not set, plus the uID.
void MergeDoorScripts(Obj& o, const std::string& path) {
  const std::string head = "component DoorController";
  int builtIn = -1, authored = -1;
  for (size_t i = 0; i < o.comps.size(); ++i) {
    if (!StartsWith(o.comps[i], head)) continue;
    if (builtIn < 0) builtIn = int(i);
    else authored = int(i);
  }
  auto bodyOf = [](const std::string& block) {
    std::string body = block.substr(block.find('{') + 1);
    return body.substr(0, body.rfind('}'));
  };
  if (builtIn >= 0) {
    const std::vector<std::string> defaults = FieldsOf(bodyOf(o.comps[size_t(builtIn)]));
    std::string& target = authored >= 0 ? o.comps[size_t(authored)] : o.comps[size_t(builtIn)];
    std::string add;
    auto has = [&](const std::string& key) {
      const std::string& t = target;
      for (size_t at = t.find(key); at != std::string::npos; at = t.find(key, at + 1)) {
        bool startOk = at == 0 || t[at - 1] == ' ' || t[at - 1] == '\n' || t[at - 1] == '{';
        bool endOk = at + key.size() < t.size() && (t[at + key.size()] == ' ' || t[at + key.size()] == '\n');
        if (startOk && endOk) return true;
      }
      return false;
    };
    if (authored >= 0)
      for (const auto& d : defaults)
        if (!has(d.substr(0, d.find(' ')))) add += "  " + d + "\n";
    if (!has("uID")) add += "  uID \"" + PathGuid(path) + "\"\n";
    if (authored >= 0) {
      std::string own;
      for (const auto& f : FieldsOf(bodyOf(target))) own += "  " + f + "\n";
      target = head + " {\n" + add + own + "}";
      o.comps.erase(o.comps.begin() + builtIn);
    } else {
      target = head + " {\n";
      for (const auto& d : defaults) target += "  " + d + "\n";
      target += add + "}";
    }
  }
  for (auto& k : o.kids) MergeDoorScripts(*k, path + "/" + k->name);
}

void Write(const Obj& o, int depth, std::string& out, int& count) {
  std::string ind(size_t(depth) * 2, ' ');
  out += ind + "object \"" + o.name + "\" {\n";
  ++count;
  std::string in2 = ind + "  ";
  if (!o.tag.empty()) out += in2 + "tag \"" + o.tag + "\"\n";
  if (o.layer) out += in2 + "layer " + std::to_string(o.layer) + "\n";
  if (!o.active) out += in2 + "active false\n";
  if (std::abs(o.pos.x) + std::abs(o.pos.y) + std::abs(o.pos.z) > 1e-9) out += in2 + "position " + Vec(o.pos) + "\n";
  if (std::abs(o.rot.x) + std::abs(o.rot.y) + std::abs(o.rot.z) > 1e-9) out += in2 + "rotation " + Vec(o.rot) + "\n";
  for (const auto& c : o.comps) {
    std::stringstream ss(c);
    std::string l;
    while (std::getline(ss, l)) out += (l.empty() ? "" : in2 + l) + "\n";
  }
  for (const auto& k : o.kids) Write(*k, depth + 1, out, count);
  out += ind + "}\n";
}

bool Builder::Build(const Node& doc, std::string& out, BuildStats* stats) {
  root_ = std::make_unique<Obj>();
  root_->name = "Town";
  std::vector<const Node*> body;
  for (const Node& n : doc.children) {
    if (n.keyword == "level") {
      if (n.args.empty() || n.args[0].kind != Token::String) return Fail(n.line, "level \"RootName\"");
      root_->name = n.args[0].text;
    } else if (n.keyword == "palette") {
      for (const Node& c : n.children) {
        Col col;
        if (c.args.size() != 1 || !ColTok(c.args[0], col)) return Fail(c.line, "a palette line is: name #rrggbb");
        palette_[c.keyword] = col;
      }
    } else if (n.keyword == "defaults") {
      Elem d;
      if (!ReadElem(n, d)) return false;
      doorW_ = NumP(d, "doorWidth", doorW_);
      doorH_ = NumP(d, "doorHeight", doorH_);
      winW_ = NumP(d, "windowWidth", winW_);
      winH_ = NumP(d, "windowHeight", winH_);
      winSill_ = NumP(d, "windowSill", winSill_);
      glass_ = ColP(d, "glassColor", glass_);
    } else if (n.keyword == "ground") {
      if (groundNode_) return Fail(n.line, "only one ground");
      groundNode_ = &n;
      Elem g;
      if (!ReadElem(n, g)) return false;
      groundCol_ = ColP(g, "color", groundCol_);
    } else {
      body.push_back(&n);
    }
  }
  if (!error.empty()) return false;
  Ctx top{root_.get(), false};
  for (const Node* n : body)
    if (!Element(*n, top)) return false;
  if (groundNode_) {
    Elem g;
    if (!ReadElem(*groundNode_, g) || !Ground(g)) return false;
    // The ground first, for readers of the file.
    std::rotate(root_->kids.begin(), root_->kids.end() - 1, root_->kids.end());
  }
  int count = 0;
  MergeDoorScripts(*root_, root_->name);
  Write(*root_, 0, out, count);
  stats_.objects = count;
  if (stats) *stats = stats_;
  return error.empty();
}

}  // namespace

bool BuildLevel(const std::string& text, const std::string& fileName, std::string& sceneText, std::string& error,
                BuildStats* stats) {
  Node doc;
  if (!ParseLevelText(text, fileName, doc, error)) return false;
  if (!ExpandTemplatesAndRepeats(doc, fileName, error)) return false;
  Builder b(fileName);
  std::string body;
  if (!b.Build(doc, body, stats)) {
    error = b.error;
    return false;
  }
  sceneText = "// Generated by tools/levelbuild from " + fileName +
              ". Do not edit: change the level\n// and run `cmake --build <build> --target town_scenes`.\n" + body;
  return true;
}

bool BuildLevelFile(const std::string& path, const std::string& displayName, std::string& sceneText, std::string& error,
                    BuildStats* stats) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = path + ": cannot read the file";
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  return BuildLevel(ss.str(), displayName, sceneText, error, stats);
}

}  // namespace levelbuild
