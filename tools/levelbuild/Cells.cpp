#include "Builder.h"

// What the renderer needs to draw only the rooms that can be seen: each room's box (a cell) and
// the openings between rooms and to the outside (portals): doors, windows, open sides, the
// holes that stairs and shafts make in floors, and roof hatches.
namespace levelbuild::build {

const Builder::Room* Builder::RoomAt(const Site& site, int storey, double x, double z, const Room* skip) const {
  const Room* best = nullptr;
  for (const Room& rm : site.rooms) {
    if (rm.storey != storey || &rm == skip) continue;
    if (x <= rm.r.x0 + kEps || x >= rm.r.x1 - kEps || z <= rm.r.z0 + kEps || z >= rm.r.z1 - kEps) continue;
    if (!best || rm.r.W() * rm.r.D() < best->r.W() * best->r.D()) best = &rm;
  }
  return best;
}

void Builder::CellOf(const Site& site, Obj* ro, const Room& rm) {
  // From its floor's top (a pit's, in a lift pit) to the underside of the floor above, so the
  // slabs between storeys lie in neither room and are drawn from both.
  const double floor = -NumP(rm.el, "pit", 0);
  const double ceiling = site.Elev(rm.storey + 1) - site.FloorT(rm.storey + 1) - site.Elev(rm.storey);
  ro->comps.push_back(Comp("VisibilityCell", {"center " + Vec({rm.r.W() / 2, (floor + ceiling) / 2, rm.r.D() / 2}),
                                              "size " + Vec({rm.r.W(), ceiling - floor, rm.r.D()})}));
}

void Builder::PortalOf(Obj* o, V3 center, V3 size, const Room* front, const Room* back, int up, const std::string& door) {
  std::string up_;
  for (int i = 0; i < up; ++i) up_ += "../";
  std::vector<std::string> f = {"center " + Vec(center), "size " + Vec(size)};
  if (front) f.push_back("front @" + up_ + front->name);
  if (back) f.push_back("back @" + up_ + back->name);
  if (!door.empty()) f.push_back("door @./" + door);
  o->comps.push_back(Comp("VisibilityPortal", f));
}

bool Builder::Passages(Site& site) {
  Obj* b = site.obj;
  const double t = site.t;
  auto& rooms = site.rooms;
  int no = 0;
  auto passage = [&](V3 c, V3 size, const Room* a, const Room* z) {
    if (a == z) return;
    Obj* o = b->Add("Passage" + std::to_string(++no));
    o->pos = c;
    PortalOf(o, {}, size, a, z, 1);
  };
  // Open sides: both rooms say it, the passage is where their sides meet.
  for (size_t i = 0; i < rooms.size(); ++i) {
    const Room& a = rooms[i];
    for (size_t j = i + 1; j < rooms.size(); ++j) {
      const Room& z = rooms[j];
      if (a.storey != z.storey) continue;
      const double h = site.Elev(a.storey + 1) - site.FloorT(a.storey + 1) - site.Elev(a.storey);
      const double y = site.Elev(a.storey) + h / 2;
      auto along = [&](double a0, double a1, double b0, double b1, auto make) {
        double lo = std::max(a0, b0), hi = std::min(a1, b1);
        if (hi - lo > kEps) make(lo, hi);
      };
      if ((a.open[North] && z.open[South] && std::abs(a.r.z1 - z.r.z0) < kEps) ||
          (a.open[South] && z.open[North] && std::abs(a.r.z0 - z.r.z1) < kEps)) {
        double zc = std::abs(a.r.z1 - z.r.z0) < kEps ? a.r.z1 : a.r.z0;
        along(a.r.x0, a.r.x1, z.r.x0, z.r.x1,
              [&](double lo, double hi) { passage({(lo + hi) / 2, y, zc}, {hi - lo, h, t + 0.1}, &a, &z); });
      }
      if ((a.open[East] && z.open[West] && std::abs(a.r.x1 - z.r.x0) < kEps) ||
          (a.open[West] && z.open[East] && std::abs(a.r.x0 - z.r.x1) < kEps)) {
        double xc = std::abs(a.r.x1 - z.r.x0) < kEps ? a.r.x1 : a.r.x0;
        along(a.r.z0, a.r.z1, z.r.z0, z.r.z1,
              [&](double lo, double hi) { passage({xc, y, (lo + hi) / 2}, {t + 0.1, h, hi - lo}, &a, &z); });
      }
    }
  }
  // Holes in a storey's floor (stairwells, shafts) join the room below to the room above, and
  // a room without a floor looks down into the one under it.
  for (const auto& [storey, holes] : site.holes)
    for (const Rect& h : holes) {
      const double cx = (h.x0 + h.x1) / 2, cz = (h.z0 + h.z1) / 2, ft = site.FloorT(storey);
      passage({cx, site.Elev(storey) - ft / 2, cz}, {h.W(), ft + 0.4, h.D()}, RoomAt(site, storey - 1, cx, cz),
              RoomAt(site, storey, cx, cz));
    }
  for (const Room& rm : rooms) {
    if (!Has(rm.el, "nofloor")) continue;
    const double cx = (rm.r.x0 + rm.r.x1) / 2, cz = (rm.r.z0 + rm.r.z1) / 2, ft = site.FloorT(rm.storey);
    passage({cx, site.Elev(rm.storey) - ft / 2, cz}, {rm.r.W(), ft + 0.4, rm.r.D()}, RoomAt(site, rm.storey - 1, cx, cz),
            &rm);
  }
  // Roof hatches open the top storey to the attic, which is outside every room.
  for (const Elem& re : site.roofs) {
    const int s = int(NumP(re, "storey", 0));
    const double top = site.Elev(s + 1);
    for (const auto& [k, p] : re.multi) {
      if (k != "hatch") continue;
      Rect h = RectOf(p);
      const double cx = (h.x0 + h.x1) / 2, cz = (h.z0 + h.z1) / 2;
      passage({cx, top - site.slab / 2, cz}, {h.W(), site.slab + 0.4, h.D()}, RoomAt(site, s, cx, cz), nullptr);
    }
  }
  return error.empty();
}

}  // namespace levelbuild::build
