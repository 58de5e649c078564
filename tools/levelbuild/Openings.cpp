#include "Builder.h"

// A wall's openings: the doors in their frames, and the windows with sills, lintels and mullions.
namespace levelbuild::build {

bool Builder::Openings(Site& site, int storey, const WallLine& wl) {
  Obj* b = site.obj;
  const double t = site.t;
  const Col trimC = site.trimC;
  const Col doorC = site.doorC;
  const Col glassC = site.glassC;
  auto elev = [&site](int s) { return site.Elev(s); };
  auto storeyId = [](int s) { return Site::StoreyId(s); };
  int& wallNo = site.wallNo;
  double fl = elev(storey);
  // The openings' doors, windows and frames.
  for (const Opening& op : wl.openings) {
    Elem oe;
    if (!ReadElem(*op.node, oe, 2)) return false;
    double w = op.u1 - op.u0, mid = (op.u0 + op.u1) / 2;
    // The rooms on either side, for the opening's portal: a point just inside each.
    const V3 outward = op.side == North ? V3{0, 0, 1} : op.side == South ? V3{0, 0, -1} : op.side == East ? V3{1, 0, 0} : V3{-1, 0, 0};
    const V3 onLine = wl.alongX ? V3{mid, 0, wl.c} : V3{wl.c, 0, mid};
    const V3 in = onLine - outward * t, out = onLine + outward * t;
    const Room* own = RoomAt(site, storey, in.x, in.z);
    const Room* other = RoomAt(site, storey, out.x, out.z, own);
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
      // The doorway, in the door's frame: the leaf runs along +X from the hinge (-X hinged right).
      PortalOf(d, {(s.hingeRight ? -1.0 : 1.0) * w / 2, s.h / 2, 0}, {w, s.h, t + 0.1}, own, other, parent == b ? 1 : 2,
               s.leaf ? "Leaf" : "");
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
      // The pane shatters when a thrown item hits it, unless the level says otherwise.
      if (!Has(oe, "unbreakable")) g->comps.push_back(Comp("BreakableWindow", {"breakSound \"audio/fall_glass.wav\""}));
      Common(g, oe);
      // The window's opening rides on its sill, which stays when the pane breaks.
      Obj* sill = Block(b, storeyId(storey) + "_Sill" + std::to_string(wallNo++), at(fl + op.bottom - 0.03),
                        {w + 0.12, 0.06, t + 0.1}, trimC, false, rot);
      PortalOf(sill, {0, h / 2 + 0.03, 0}, {w, h, t + 0.1}, own, other, 1);
      Block(b, storeyId(storey) + "_Lintel" + std::to_string(wallNo++), at(fl + op.top + 0.03), {w + 0.12, 0.06, t + 0.04},
            trimC, false, rot);
      Block(b, storeyId(storey) + "_Mullion" + std::to_string(wallNo++), at(fl + op.bottom + h / 2), {0.05, h, 0.07}, trimC,
            false, rot, true, false);
    }
  }
  return error.empty();
}
}  // namespace levelbuild::build
