/*
 * Turns one building element into scene objects, with a Site carrying the state from step to step.
 * BuildingFrame reads the shared sizes and colours and adds the building's object; BuildingParts
 * then sorts the child elements into rooms, stairs, floor holes, roofs and the rest. The later
 * steps work from those lists, so they must run after both, and the first failure ends the build.
 * Stairs makes its steps and rails at once, while CutGround only records rectangles, which Ground
 * subtracts after all other elements are built.
 */
#include "Builder.h"

// A building: its frame, its parts, the ground its basements cut, and its stairs.
namespace levelbuild::build {

// The object is added only once all properties have been read without error, so a bad value leaves
// no half-made building in the tree. The Site keeps a pointer to `e`, which must outlive it.
bool Builder::BuildingFrame(const Elem& e, Ctx ctx, Site& site) {
  if (e.name.empty()) return Fail(e.node->line, "a building needs a name");
  site.el = &e;
  site.moving = ctx.moving;
  site.origin = VecP(e, "at", {});
  site.yaw = NumP(e, "yaw", 0);
  site.base = NumP(e, "base", 0.2);
  site.H = NumP(e, "storeyHeight", 3);
  site.slab = NumP(e, "slab", 0.2);
  site.t = NumP(e, "wallThickness", 0.2);
  site.wallC = ColP(e, "wallColor", {0.85, 0.82, 0.75, 1});
  site.floorC = ColP(e, "floorColor", {0.55, 0.42, 0.3, 1});
  site.roofC = ColP(e, "roofColor", {0.5, 0.22, 0.18, 1});
  site.trimC = ColP(e, "trimColor", {0.95, 0.95, 0.92, 1});
  site.ceilC = ColP(e, "ceilingColor", {0.9, 0.88, 0.84, 1});
  site.doorC = ColP(e, "doorColor", {0.45, 0.3, 0.2, 1});
  // Falls back on the floor colour, so floorC has to be read before this.
  site.stairC = ColP(e, "stairColor", site.floorC);
  site.glassC = ColP(e, "glassColor", glass_);
  if (!error.empty()) return false;
  Obj* b = ctx.parent->Add(e.name);
  b->pos = site.origin;
  b->rot = {0, site.yaw, 0};
  Common(b, e);
  site.obj = b;
  return true;
}

bool Builder::Building(const Elem& e, Ctx ctx) {
  Site site;
  if (!BuildingFrame(e, ctx, site) || !BuildingParts(site)) return false;
  // Free elements of the building first: zones that doors are parented to live among them.
  Ctx bctx{site.obj, ctx.moving};
  for (const Node* n : site.generic)
    if (!Element(*n, bctx)) return false;
  return CutGround(site) && Floors(site) && Walls(site) && Stairs(site) && Roofs(site) && RoomContents(site) &&
         Passages(site);
}

// Only fills the Site's lists and adds no objects. `generic` and each room's `node` point into the
// parsed tree, which must stay in place until the building is done.
bool Builder::BuildingParts(Site& site) {
  const Elem& e = *site.el;
  const Col wallC = site.wallC;
  const Col floorC = site.floorC;
  auto& rooms = site.rooms;
  auto& stairs = site.stairs;
  auto& holes = site.holes;
  auto& roofs = site.roofs;
  auto& generic = site.generic;
  for (const Node* n : e.elems) {
    if (n->keyword == "room") {
      Room rm;
      if (!ReadElem(*n, rm.el)) return false;
      // An unnamed room is called after its place in the list, counted from 0, so the third room
      // becomes "Room2". Portals refer to rooms by this name.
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
      // Stairs come up through the floor above: a flight on storey 0 cuts the floor of storey 1.
      // Passages joins the two rooms through the same hole.
      holes[sd.storey + 1].push_back(sd.r);
      stairs.push_back(std::move(sd));
    } else if (n->keyword == "shaft") {
      Elem sh;
      if (!ReadElem(*n, sh)) return false;
      Required(sh, "rect");
      if (!error.empty()) return false;
      int from = int(NumP(sh, "from", -1)), to = int(NumP(sh, "to", 0));
      // The floor of storey `from` stays whole, and each floor above it up to and including `to`
      // is cut. From -1 to 2 cuts floors 0, 1 and 2, the defaults cut floor 0 alone, and a `to`
      // that is not above `from` cuts nothing.
      for (int s = from + 1; s <= to; ++s) holes[s].push_back(RectP(sh, "rect"));
    } else if (n->keyword == "roof") {
      Elem r;
      if (!ReadElem(*n, r, 1)) return false;
      roofs.push_back(std::move(r));
    } else {
      generic.push_back(n);
    }
  }
  return error.empty();
}

bool Builder::CutGround(const Site& site) {
  const Elem& e = *site.el;
  const V3 origin = site.origin;
  const double yaw = site.yaw;
  const auto& rooms = site.rooms;
  // Basements cut the ground; only right-angled buildings can, so that holes stay rectangles.
  bool hasBasement = false;
  for (const Room& rm : rooms)
    if (rm.storey < 0) hasBasement = true;
  if (hasBasement) {
    // Brings yaw into the range from 0 to 360, so -90 becomes 270, quarter 3. An angle a hair
    // under 360 rounds to quarter 4, which wraps to 0; the second test, against 360, is what lets
    // it pass.
    double yr = std::fmod(std::fmod(yaw, 360.0) + 360.0, 360.0);
    int quarter = int(std::lround(yr / 90.0)) % 4;
    if (std::abs(yr - quarter * 90.0) > 1e-6 && std::abs(yr - 360.0) > 1e-6)
      return Fail(e.node->line, "a building with a basement must be turned by a multiple of 90 degrees");
    for (const Room& rm : rooms) {
      if (rm.storey >= 0) continue;
      // A turn can swap which corner is the lower one: at yaw 180, (0, 0) and (4, 3) land on (0,
      // 0) and (-4, -3) from the origin. The min and max below restore the order.
      V3 a = origin + Rotate({rm.r.x0, 0, rm.r.z0}, {0, yaw, 0});
      V3 c = origin + Rotate({rm.r.x1, 0, rm.r.z1}, {0, yaw, 0});
      groundHoles_.push_back({std::min(a.x, c.x), std::min(a.z, c.z), std::max(a.x, c.x), std::max(a.z, c.z)});
    }
  }
  return error.empty();
}

bool Builder::Stairs(Site& site) {
  Obj* b = site.obj;
  const Col trimC = site.trimC;
  const Col stairC = site.stairC;
  auto elev = [&site](int s) { return site.Elev(s); };
  auto& stairs = site.stairs;
  // Stairs: solid steps no higher than 0.2 m, with rails round the hole they come up through.
  for (const StairsDef& sd : stairs) {
    Obj* g = b->Add(sd.el.name.empty() ? "Stairs" : sd.el.name);
    Common(g, sd.el);
    double e0 = elev(sd.storey), e1 = elev(sd.storey + 1), rise = e1 - e0;
    // Rounding up keeps the steps low: a rise of 3.1 gives 16 steps of 0.19375. The 1e-6 holds a
    // rise of 3 at 15 steps even if the division comes out a hair above 15.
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
        // Going south or west the foot is at the high end, so distances count down from it. With
        // the foot at 4 and a run of 0.25, the first of several steps spans 3.74 to 4.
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
      // A given list replaces the default rather than adding to it. Words other than left, right
      // and foot draw nothing, so a list without them means no rails.
      want.clear();
      for (const Token& tk : rl->second.vals)
        if (tk.kind == Token::Ident) want.insert(tk.text);
    }
    // The side rails cover 85 % of the length from the foot, leaving the head open to step off: a
    // 4 m flight gets 3.4 m of rail.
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
  return error.empty();
}
}  // namespace levelbuild::build
