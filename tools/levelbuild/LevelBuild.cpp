#include "LevelBuild.h"

#include <fstream>
#include <sstream>

#include "Builder.h"
#include "Expand.h"
#include "LevelFile.h"

namespace levelbuild {
namespace build {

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

}  // namespace build

bool BuildLevel(const std::string& text, const std::string& fileName, std::string& sceneText, std::string& error,
                BuildStats* stats) {
  Node doc;
  if (!ParseLevelText(text, fileName, doc, error)) return false;
  if (!ExpandTemplatesAndRepeats(doc, fileName, error)) return false;
  build::Builder b(fileName);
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
