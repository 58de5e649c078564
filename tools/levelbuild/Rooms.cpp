/*
 * Lays the floor boxes of a building, caps its uncovered basement rooms, and creates one object
 * per room to hold lamps and furniture. Floors and caps come from the same step: a room's
 * rectangle has other rectangles subtracted, and each piece left becomes one block. The room
 * objects are separate from those blocks, which hang directly on the building. The methods read
 * their rooms from the shared Site and return false once an error is recorded.
 */
#include "Builder.h"

// A building's rooms: their floors, the caps over basements, and what stands in them.
namespace levelbuild::build {

bool Builder::Floors(Site& site) {
  Obj* b = site.obj;
  const double slab = site.slab;
  const double t = site.t;
  auto elev = [&site](int s) { return site.Elev(s); };
  auto floorT = [&site](int s) { return site.FloorT(s); };
  auto storeyId = [](int s) { return Site::StoreyId(s); };
  auto& rooms = site.rooms;
  auto& holes = site.holes;
  // Floors: each room's rectangle, inset under its walls, minus stairwells and shafts.
  for (const Room& rm : rooms) {
    if (Has(rm.el, "nofloor")) continue;
    Rect fr = rm.r;
    // Walls are centred on the room's edge, so a closed side loses half a wall thickness, while an
    // open side runs to the edge and leaves no gap there.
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
    // Ground-floor holes count as covered too, so a stairwell down to the basement is not capped.
    for (const Rect& h : holes[0]) covered.push_back(h);
    for (const Room& rm : rooms) {
      if (rm.storey != -1) continue;
      Rect cr{rm.r.x0 + t / 2, rm.r.z0 + t / 2, rm.r.x1 - t / 2, rm.r.z1 - t / 2};
      int k = 0;
      for (const Rect& p : Subtract(cr, covered)) {
        // Centred half a slab below zero, so the cap's top face lies at height 0.
        Block(b, "B1_Cap_" + rm.name + (k ? "_" + std::to_string(k) : ""), {(p.x0 + p.x1) / 2, -slab / 2, (p.z0 + p.z1) / 2},
              {p.W(), slab, p.D()}, groundCol_);
        ++k;
      }
    }
  }
  return error.empty();
}

bool Builder::RoomContents(Site& site) {
  Obj* b = site.obj;
  auto elev = [&site](int s) { return site.Elev(s); };
  auto floorT = [&site](int s) { return site.FloorT(s); };
  auto& rooms = site.rooms;
  const Ctx ctx{site.obj, site.moving};
  // Rooms: an object per room for what stands in it (furniture never walked on), and lamps.
  for (const Room& rm : rooms) {
    Obj* ro = b->Add(rm.name);
    ro->pos = {rm.r.x0, elev(rm.storey), rm.r.z0};
    if (!Has(rm.el, "walkable")) ro->comps.push_back(Comp("NavMeshModifier", {"mode NotWalkable"}));
    CellOf(site, ro, rm);
    for (const auto& r : rm.el.raws)
      ro->comps.push_back(r);
    if (Has(rm.el, "tag")) ro->tag = StrP(rm.el, "tag", "");
    if (Has(rm.el, "lamp")) {
      // Height from this floor to the underside of the next: storeys at 0 and 3 with a 0.2 floor
      // give 2.8, so the lamp hangs at 2.72.
      double ch = elev(rm.storey + 1) - floorT(rm.storey + 1) - elev(rm.storey);
      Lamp(ro, "Lamp", {rm.r.W() / 2, ch - 0.08, rm.r.D() / 2}, ColP(rm.el, "lampColor", {1, 0.86, 0.65, 1}),
           NumP(rm.el, "lampIntensity", 1.2), NumP(rm.el, "lampRange", std::max(rm.r.W(), rm.r.D()) * 1.2));
    }
    Ctx rc{ro, ctx.moving};
    for (const Node* n : rm.el.elems) {
      // A door or window that starts with an identifier is an opening in a wall, which Walls cuts;
      // others are built here as free elements.
      if ((n->keyword == "door" || n->keyword == "window") && !n->args.empty() && n->args[0].kind == Token::Ident) continue;
      if (!Element(*n, rc)) return false;
    }
  }
  return error.empty();
}
}  // namespace levelbuild::build
