#include "Builder.h"

// A building's roofs: the ceiling under each, its wall plate, and gables or a flat cover.
namespace levelbuild::build {

bool Builder::Roofs(Site& site) {
  Obj* b = site.obj;
  const double slab = site.slab;
  const double t = site.t;
  const Col wallC = site.wallC;
  const Col roofC = site.roofC;
  const Col trimC = site.trimC;
  const Col ceilC = site.ceilC;
  auto elev = [&site](int s) { return site.Elev(s); };
  auto& roofs = site.roofs;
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
  return error.empty();
}
}  // namespace levelbuild::build
