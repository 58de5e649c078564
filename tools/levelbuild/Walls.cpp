/*
 * Turns room outlines into wall boxes with gaps for doors and windows. Walls first collects the
 * closed sides and openings of all rooms into lines keyed by storey, direction and position, so
 * two rooms that share a side yield one wall. Only then does it pass each line to WallPieces,
 * which merges the spans and cuts them, and on to Openings.
 */
#include "Builder.h"

// A building's walls: every room side on one line merged, then cut round its openings.
namespace levelbuild::build {

bool Builder::Walls(Site& site) {
  const double t = site.t;
  auto& rooms = site.rooms;
  // Walls: every room side on one line is merged, then cut around the openings on it.
  std::map<std::tuple<int, int, long long>, WallLine> lines;
  for (const Room& rm : rooms) {
    for (int s = 0; s < 4; ++s) {
      if (rm.open[s]) continue;
      bool alongX = s == South || s == North;
      double c = s == South ? rm.r.z0 : s == North ? rm.r.z1 : s == West ? rm.r.x0 : rm.r.x1;
      double a = alongX ? rm.r.x0 : rm.r.z0, bb = alongX ? rm.r.x1 : rm.r.z1;
      // The position is keyed in whole millimetres, so 4.0 and 4.0000001 both become 4000 and
      // rounding noise does not split a shared wall in two.
      auto key = std::make_tuple(rm.storey, alongX ? 0 : 1, (long long)std::llround(c * 1000));
      auto [it, fresh] = lines.try_emplace(key);
      WallLine& wl = it->second;
      // The first room to reach a line sets its colour; later rooms only add spans.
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
      // The offset runs from the room's low corner to the opening's middle: a room starting at 2
      // with offset 3 and width 1 gives 4.5 to 5.5.
      op.u0 = start + off - w / 2;
      op.u1 = start + off + w / 2;
      op.isDoor = isDoor;
      op.bottom = isDoor ? 0 : NumP(oe, "sill", winSill_);
      op.top = op.bottom + NumP(oe, "height", isDoor ? doorH_ : winH_);
      op.node = n;
      op.side = s;
      op.room = rm.name;
      double len = alongX ? rm.r.W() : rm.r.D();
      // Half a wall thickness stays free at both ends, where the crossing walls stand. With t 0.2,
      // a 1 wide door in a 4 long side needs an offset from 0.6 to 3.4.
      if (off - w / 2 < t / 2 - 1e-6 || off + w / 2 > len - t / 2 + 1e-6)
        return Fail(n->line, "the opening does not fit in its wall");
      auto key = std::make_tuple(rm.storey, alongX ? 0 : 1, (long long)std::llround(c * 1000));
      // The line already exists, since open sides were rejected above and the closed ones were
      // entered before the openings.
      lines[key].openings.push_back(op);
    }
  }
  for (auto& [key, wl] : lines) {
    const int storey = std::get<0>(key);
    // WallPieces goes first because it sorts the openings and rejects overlapping ones.
    if (!WallPieces(site, storey, wl) || !Openings(site, storey, wl)) return false;
  }
  return error.empty();
}

bool Builder::WallPieces(Site& site, int storey, WallLine& wl) {
  Obj* b = site.obj;
  const double t = site.t;
  auto elev = [&site](int s) { return site.Elev(s); };
  auto floorT = [&site](int s) { return site.FloorT(s); };
  auto storeyId = [](int s) { return Site::StoreyId(s); };
  int& wallNo = site.wallNo;
  // From the underside of this floor to the underside of the next, so walls of stacked storeys
  // meet without a gap.
  double y0 = elev(storey) - floorT(storey), y1 = elev(storey + 1) - floorT(storey + 1);
  double fl = elev(storey);
  // Merge the spans.
  std::sort(wl.spans.begin(), wl.spans.end());
  std::vector<std::pair<double, double>> merged;
  for (auto& sp : wl.spans) {
    // Relies on the sort by start. Spans 0 to 4 and 4 to 7 join into 0 to 7, and the max keeps a
    // long span from being shortened by one inside it.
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
    // Drops empty or negative pieces, such as the one above an opening that reaches the wall's
    // top.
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
      // Openings on another merged span of the same line are left to that span.
      if (op.u1 <= sp.first + 1e-6 || op.u0 >= sp.second - 1e-6) continue;
      if (op.u0 < sp.first - 1e-6 || op.u1 > sp.second + 1e-6)
        return Fail(op.node->line, "the opening runs past the end of its wall");
      // With a span 0 to 6 along X, t 0.2, heights -0.2 to 2.8 and a 2.1 high door from 2 to 3,
      // the pieces are -0.1 to 2 at full height, a strip under the door up to 0, one above it from
      // 2.1, then 3 to 6.1.
      piece(cur, op.u0, y0, y1);
      piece(op.u0, op.u1, y0, fl + op.bottom);
      piece(op.u0, op.u1, fl + op.top, y1);
      cur = op.u1;
    }
    piece(cur, bb, y0, y1);
  }
  return true;
}
}  // namespace levelbuild::build
