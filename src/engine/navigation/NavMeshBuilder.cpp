// Baking: Recast rasterises the triangles tile by tile into height-field layers, which the
// tile cache keeps (compressed) and turns into Detour tiles. Obstacles later rebuild single
// tiles from those layers. Also the cache file that saves a bake.
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>

#include "engine/navigation/NavInternal.h"
#include "engine/storage/File.h"

namespace hw {

// ---- geometry ----------------------------------------------------------------------------------

void NavMeshGeometry::Add(const std::vector<glm::vec3>& v, const std::vector<uint32_t>& idx, bool canWalk) {
  // Shifts the caller's indices past the vertices already stored: with 8 present, index 2 becomes
  // 10.
  uint32_t base = uint32_t(vertices.size());
  vertices.insert(vertices.end(), v.begin(), v.end());
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    // A triangle with an index out of range is dropped together with its flag, which keeps
    // `walkable` at one entry per triangle. One or two leftover indices at the end are ignored by
    // the loop.
    if (idx[t] >= v.size() || idx[t + 1] >= v.size() || idx[t + 2] >= v.size()) continue;
    indices.insert(indices.end(), {base + idx[t], base + idx[t + 1], base + idx[t + 2]});
    walkable.push_back(canWalk ? 1 : 0);
  }
}

void NavMeshGeometry::AddBox(const glm::vec3& center, const glm::vec3& size, const glm::quat& rotation, bool canWalk) {
  std::vector<glm::vec3> v;
  // The absolute value keeps a negative size from mirroring the box and turning its faces inward.
  glm::vec3 h = glm::abs(size) * 0.5f;
  for (int i = 0; i < 8; ++i)
    v.push_back(center + rotation * glm::vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z));
  // Bit 0 of a corner's number picks +x, bit 1 +y and bit 2 +z, so corner 5 is (+x, -y, +z). The
  // faces are wound to point outward: 2, 6, 7 on the top has a cross product along +y, which is
  // what makes it walkable.
  static const std::vector<uint32_t> faces = {0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5, 0, 1, 5, 0, 5, 4,
                                              2, 6, 7, 2, 7, 3, 0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6};
  Add(v, faces, canWalk);
}

// Covers what shapes the mesh. The thread count, reuseTiles and carveTilesPerFrame are left out,
// because changing them does not change the bake and must not discard a cache file. Vertices are
// hashed as raw bytes in their stored order, so the same triangles in another order give another
// key.
uint64_t NavMeshGeometry::Hash(const NavMeshBuildSettings& s) const {
  using nav_detail::Fnv1a;
  const uint32_t format = 3;  // bump when the bake itself changes
  uint64_t h = Fnv1a(&format, sizeof format);
  const float fs[] = {s.agentRadius, s.agentHeight, s.agentClimb, s.agentSlope, s.cellSize, s.cellHeight,
                      s.maxEdgeLength, s.maxSimplificationError, s.minRegionSize};
  h = Fnv1a(fs, sizeof fs, h);
  const int is[] = {s.tileSize, s.maxObstacles};
  h = Fnv1a(is, sizeof is, h);
  // The counts go in first, so where one list ends and the next begins is part of the key.
  uint64_t counts[] = {vertices.size(), indices.size(), walkable.size()};
  h = Fnv1a(counts, sizeof counts, h);
  if (!vertices.empty()) h = Fnv1a(vertices.data(), vertices.size() * sizeof(glm::vec3), h);
  if (!indices.empty()) h = Fnv1a(indices.data(), indices.size() * sizeof(uint32_t), h);
  if (!walkable.empty()) h = Fnv1a(walkable.data(), walkable.size(), h);
  return h;
}

namespace nav_detail {

// Passing an earlier result as `h` continues that hash, which is how Hash chains its parts. The
// multiplication is meant to wrap at 64 bits.
uint64_t Fnv1a(const void* data, size_t size, uint64_t h) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

// ---- compression -------------------------------------------------------------------------------

int RunLengthCompressor::maxCompressedSize(const int bufferSize) { return bufferSize + bufferSize / 128 + 2; }

// Runs of three or more equal bytes take two bytes; the rest goes out as literals. For example 5 5
// 5 5 7 8 becomes 129 5 1 7 8: a run of 129 - 125 = 4, then 1 + 1 = 2 literals.
dtStatus RunLengthCompressor::compress(const unsigned char* in, const int n, unsigned char* out, const int cap,
                                       int* outSize) {
  int o = 0, i = 0;
  while (i < n) {
    int run = 1;
    while (i + run < n && run < 130 && in[i + run] == in[i]) ++run;
    if (run >= 3) {
      if (o + 2 > cap) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
      // Runs are held to 3..130 so that this byte lands in 128..255, the range that marks a
      // repeat.
      out[o++] = (unsigned char)(run + 125);
      out[o++] = in[i];
      i += run;
      continue;
    }
    // Literals until the next run of three.
    int start = i, len = 0;
    // The byte at i is known not to start a run of three, so at least one literal is taken and len
    // - 1 cannot go below 0. The limit of 128 keeps that control byte under 128.
    while (i < n && len < 128) {
      if (i + 2 < n && in[i] == in[i + 1] && in[i] == in[i + 2]) break;
      ++i;
      ++len;
    }
    if (o + 1 + len > cap) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    out[o++] = (unsigned char)(len - 1);
    std::memcpy(out + o, in + start, size_t(len));
    o += len;
  }
  *outSize = o;
  return DT_SUCCESS;
}

// The inverse of compress. On failure *outSize is not set, though `out` may already be partly
// written.
dtStatus RunLengthCompressor::decompress(const unsigned char* in, const int n, unsigned char* out, const int cap,
                                         int* outSize) {
  int i = 0, o = 0;
  while (i < n) {
    int c = in[i++];
    if (c < 128) {
      int len = c + 1;
      if (i + len > n || o + len > cap) return DT_FAILURE;
      std::memcpy(out + o, in + i, size_t(len));
      i += len;
      o += len;
    } else {
      // 128 stands for 3 repeats and 255 for 130.
      int len = c - 125;
      if (i >= n || o + len > cap) return DT_FAILURE;
      std::memset(out + o, in[i++], size_t(len));
      o += len;
    }
  }
  // A layer decompresses to exactly its three grids (heights, areas, connections) in a
  // buffer sized for four; anything else is a damaged file.
  if (o * 4 != cap * 3) return DT_FAILURE;
  *outSize = o;
  return DT_SUCCESS;
}

// The query filter accepts polygons by kWalkFlag, so one without it would be ignored by path
// searches. The tile cache calls this for tiles it rebuilds and AddDetourTiles calls it during a
// bake, so both give polygons the same marks.
void GroundProcess::process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) {
  for (int i = 0; i < params->polyCount; ++i) {
    polyAreas[i] = 0;
    polyFlags[i] = kWalkFlag;
  }
}

// ---- the data ------------------------------------------------------------------------------------

NavData::NavData() {
  filter.setIncludeFlags(kWalkFlag);
  filter.setExcludeFlags(0);
}

// Detour's free functions accept null, so this also tidies up after an Init that failed halfway.
// The body runs before the members are destroyed, so the allocator and compressor the cache points
// to still exist here.
NavData::~NavData() {
  dtFreeNavMeshQuery(query);
  dtFreeTileCache(cache);
  dtFreeNavMesh(mesh);
}

// The cache keeps pointers to the alloc, compressor and process members, so a NavData must stay at
// one address once this has run. The query comes last because it needs an initialised mesh. After
// a failure the objects already made stay in place for the destructor.
bool NavData::Init(const dtTileCacheParams& tcp, const dtNavMeshParams& nmp) {
  cache = dtAllocTileCache();
  mesh = dtAllocNavMesh();
  query = dtAllocNavMeshQuery();
  if (!cache || !mesh || !query) return false;
  if (dtStatusFailed(cache->init(&tcp, &alloc, &compressor, &process))) return false;
  if (dtStatusFailed(mesh->init(&nmp))) return false;
  // 4096 search nodes: a search that uses them up returns a partial path.
  if (dtStatusFailed(query->init(mesh, 4096))) return false;
  return true;
}

int NavData::PolygonCount() const {
  int n = 0;
  const dtNavMesh* m = mesh;
  for (int i = 0; i < m->getMaxTiles(); ++i) {
    const dtMeshTile* t = m->getTile(i);
    // A slot without a header holds no tile.
    if (t && t->header) n += t->header->polyCount;
  }
  return n;
}

namespace {

// Rounds up to a power of two by filling every bit below the highest one. 5 becomes 4 (100), then
// 7 (111), then 8; the decrement keeps 8 at 8. Zero wraps round to 0, but Build returns before
// calling this with no layers.
unsigned int NextPow2(unsigned int v) {
  v--;
  v |= v >> 1;
  v |= v >> 2;
  v |= v >> 4;
  v |= v >> 8;
  v |= v >> 16;
  return v + 1;
}

// Rounded down; exact for the powers of two it is given here. 0 and 1 give 0.
unsigned int Log2(unsigned int v) {
  unsigned int r = 0;
  while (v > 1) {
    v >>= 1;
    ++r;
  }
  return r;
}

// A compressed layer, header first, in memory from dtAlloc. It has no destructor: Build either
// passes the block to the tile cache or frees it.
struct Layer {
  unsigned char* data = nullptr;
  int size = 0;
};

// One tile's work: three vertex indices in `tris` for each entry of `areas`. A tile without
// triangles, or one that failed to build, ends with no layers.
struct TileJob {
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  std::vector<Layer> layers;
};

// The Recast settings in cells, shared by every tile.
rcConfig BaseConfig(const NavMeshBuildSettings& s) {
  rcConfig c{};
  c.cs = s.cellSize;
  c.ch = s.cellHeight;
  c.walkableSlopeAngle = s.agentSlope;
  // Height and radius round up and climb rounds down, so that rounding never lets the agent
  // through where it does not fit. By default a climb of 0.45 m at 0.1 m cells becomes 4 cells,
  // and a radius of 0.4 m at 0.2 m cells becomes 2.
  c.walkableHeight = int(std::ceil(s.agentHeight / c.ch));
  c.walkableClimb = int(std::floor(s.agentClimb / c.ch));
  c.walkableRadius = int(std::ceil(s.agentRadius / c.cs));
  c.maxEdgeLen = int(s.maxEdgeLength / c.cs);
  c.maxSimplificationError = s.maxSimplificationError;
  c.minRegionArea = int(rcSqr(s.minRegionSize / c.cs));
  c.mergeRegionArea = int(rcSqr(20.0f));
  c.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  // Layer headers store width and height in a byte each, which 240 cells fit.
  c.tileSize = std::clamp(s.tileSize, 16, 240);
  // Erosion eats inward from the window's edge, so each tile is rasterised with extra ground
  // around it that is cut off later. By default that is 2 + 3 = 5 cells a side, a window of 58
  // cells for a tile of 48.
  c.borderSize = c.walkableRadius + 3;
  c.width = c.tileSize + c.borderSize * 2;
  c.height = c.tileSize + c.borderSize * 2;
  return c;
}

// The window of one tile, border included. With 9.6 m tiles and a 1 m border, tile 1 spans 8.6 m
// to 20.2 m from bmin. The vertical range is the same for all tiles, so equal span heights mean
// equal world heights.
rcConfig TileConfig(const rcConfig& base, const float* bmin, const float* bmax, int tx, int tz) {
  rcConfig cfg = base;
  const float tcs = float(cfg.tileSize) * cfg.cs;
  cfg.bmin[0] = bmin[0] + float(tx) * tcs - float(cfg.borderSize) * cfg.cs;
  cfg.bmin[1] = bmin[1];
  cfg.bmin[2] = bmin[2] + float(tz) * tcs - float(cfg.borderSize) * cfg.cs;
  cfg.bmax[0] = bmin[0] + float(tx + 1) * tcs + float(cfg.borderSize) * cfg.cs;
  cfg.bmax[1] = bmax[1];
  cfg.bmax[2] = bmin[2] + float(tz + 1) * tcs + float(cfg.borderSize) * cfg.cs;
  return cfg;
}

// The tile's triangles as Recast rasterises them, into a height field kept by the worker
// (its span pools are reused from tile to tile). False when the tile cannot be built.
bool Rasterise(rcContext& ctx, const rcConfig& cfg, const float* verts, int nv, const TileJob& job, rcHeightfield& hf) {
  // The tiles of a bake share one window size, so once a worker has created its field, later tiles
  // refill it instead of allocating.
  if (hf.spans && hf.width == cfg.width && hf.height == cfg.height) {
    // Every span goes back on the free list; the field starts empty again.
    hf.freelist = nullptr;
    for (rcSpanPool* pool = hf.pools; pool; pool = pool->next)
      for (int k = 0; k < RC_SPANS_PER_POOL; ++k) {
        pool->items[k].next = hf.freelist;
        hf.freelist = &pool->items[k];
      }
    // The columns still point at spans just put on the free list, so they have to be emptied as
    // well.
    std::memset(hf.spans, 0, sizeof(rcSpan*) * size_t(hf.width) * size_t(hf.height));
    // Triangles are placed relative to this corner; a stale one would rasterise the previous
    // tile's ground.
    rcVcopy(hf.bmin, cfg.bmin);
    rcVcopy(hf.bmax, cfg.bmax);
  } else if (!rcCreateHeightfield(&ctx, hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
    return false;
  }
  // When spans merge and their tops lie within walkableClimb, the walkable mark survives the
  // merge.
  return rcRasterizeTriangles(&ctx, verts, nv, job.tris.data(), job.areas.data(), int(job.areas.size()), hf,
                              cfg.walkableClimb);
}

// Everything after rasterising reads the height field's spans and nothing of its place but
// its corner, which only the layer headers carry: two tiles with the same spans have the
// same layers, but for those headers. The spans, column by column, as one key, and its hash.
uint64_t Spans(const rcHeightfield& hf, std::vector<uint32_t>& out) {
  out.clear();
  uint64_t h = 0xcbf29ce484222325ull;
  for (int i = 0; i < hf.width * hf.height; ++i) {
    const size_t at = out.size();
    // Each column starts with its number of spans, counted up below. Without it, the same spans
    // spread differently over the columns could give the same key.
    out.push_back(0);
    for (const rcSpan* s = hf.spans[i]; s; s = s->next) {
      // One word per span: 13 bits of bottom, 13 of top and 6 of area make 32.
      const uint32_t v = uint32_t(s->smin) | uint32_t(s->smax) << 13 | uint32_t(s->area) << 26;
      out.push_back(v);
      ++out[at];
      h = (h ^ v) * 0x100000001b3ull;
    }
    // The count goes in even for an empty column, so gaps change the hash too. Equal hashes are
    // just a hint; the worker compares the whole key.
    h = (h ^ out[at]) * 0x100000001b3ull;
  }
  return h;
}

// Filters, compacts, erodes and splits a rasterised tile into its compressed layers.
void BuildLayers(rcContext& ctx, const rcConfig& cfg, int tx, int tz, rcHeightfield& hf, TileJob& job,
                 dtTileCacheCompressor& comp) {
  // Both start as null so that cleanup can run at any exit, whichever of them was made.
  rcCompactHeightfield* chf = nullptr;
  rcHeightfieldLayerSet* lset = nullptr;
  auto cleanup = [&] {
    rcFreeCompactHeightfield(chf);
    rcFreeHeightfieldLayerSet(lset);
  };
  // This filter can make spans walkable again and has to come first; the two after it only take
  // walkability away. All three change `hf` in place.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, hf);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, hf);
  chf = rcAllocCompactHeightfield();
  // A failure here or below leaves the tile without layers, and the bake carries on with the
  // others.
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, hf, *chf)) {
    cleanup();
    return;
  }
  // Pulls the walkable area back from walls and edges by the agent's radius, so a path can treat
  // the agent as a point.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
    cleanup();
    return;
  }
  lset = rcAllocHeightfieldLayerSet();
  if (!lset || !rcBuildHeightfieldLayers(&ctx, *chf, cfg.borderSize, cfg.walkableHeight, *lset)) {
    cleanup();
    return;
  }
  // Layer numbers stop at 254, which stays within the 256 refs AddDetourTiles fetches per tile.
  for (int i = 0; i < lset->nlayers && i < 255; ++i) {
    const rcHeightfieldLayer& l = lset->layers[i];
    dtTileCacheLayerHeader h{};
    h.magic = DT_TILECACHE_MAGIC;
    h.version = DT_TILECACHE_VERSION;
    h.tx = tx;
    // The tile cache calls its second grid axis y; here that is world z.
    h.ty = tz;
    h.tlayer = i;
    dtVcopy(h.bmin, l.bmin);
    dtVcopy(h.bmax, l.bmax);
    h.width = (unsigned char)l.width;
    h.height = (unsigned char)l.height;
    h.minx = (unsigned char)l.minx;
    h.maxx = (unsigned char)l.maxx;
    h.miny = (unsigned char)l.miny;
    h.maxy = (unsigned char)l.maxy;
    h.hmin = (unsigned short)l.hmin;
    h.hmax = (unsigned short)l.hmax;
    Layer out;
    // On success `out` owns a new block with the header in front and the packed grids behind it.
    if (dtStatusSucceed(dtBuildTileCacheLayer(&comp, &h, l.heights, l.areas, l.cons, &out.data, &out.size)))
      job.layers.push_back(out);
  }
  cleanup();
}

// The Detour tiles of every layer, as the tile cache builds them, added in its order. A
// copied layer's polygons, in cells, are those of the layer it copies (the same bytes), so
// they are built once per kind; only the tile's place, and so its vertices in metres, differ.
void AddDetourTiles(NavData& d, int tw, int th, const std::vector<int>& copyOf) {
  dtTileCache& tc = *d.cache;
  const dtTileCacheParams& p = *tc.getParams();
  // Back to cells, cut down like walkableClimb in BaseConfig: 0.45 / 0.1 gives 4.
  const int climb = int(p.walkableClimb / p.ch);
  std::map<std::pair<int, int>, dtTileCachePolyMesh*> meshes;  // by (tile of the kind, layer)
  auto polygons = [&](int kind, const dtCompressedTile& t) -> dtTileCachePolyMesh* {
    auto [it, added] = meshes.try_emplace({kind, t.header->tlayer}, nullptr);
    // A layer that failed is remembered as null, so its copies skip it without trying again.
    if (!added) return it->second;
    dtTileCacheLayer* layer = nullptr;
    dtTileCacheContourSet* contours = dtAllocTileCacheContourSet(&d.alloc);
    dtTileCachePolyMesh* mesh = dtAllocTileCachePolyMesh(&d.alloc);
    const bool ok = contours && mesh &&
                    dtStatusSucceed(dtDecompressTileCacheLayer(&d.alloc, &d.compressor, t.data, t.dataSize, &layer)) &&
                    dtStatusSucceed(dtBuildTileCacheRegions(&d.alloc, *layer, climb)) &&
                    dtStatusSucceed(dtBuildTileCacheContours(&d.alloc, *layer, climb, p.maxSimplificationError, *contours)) &&
                    dtStatusSucceed(dtBuildTileCachePolyMesh(&d.alloc, *contours, *mesh));
    // The layer and contours were steps towards the polygons and are no longer needed. Either may
    // still be null if an earlier step failed, which these calls accept.
    dtFreeTileCacheLayer(&d.alloc, layer);
    dtFreeTileCacheContourSet(&d.alloc, contours);
    if (!ok) {
      dtFreeTileCachePolyMesh(&d.alloc, mesh);
      mesh = nullptr;
    }
    return it->second = mesh;
  };
  dtCompressedTileRef refs[256];
  for (int z = 0; z < th; ++z)
    for (int x = 0; x < tw; ++x) {
      const int at = z * tw + x;
      // The tile this one copies, or itself. Tiles of one kind share the polygon meshes stored
      // under it.
      const int kind = copyOf[size_t(at)] >= 0 ? copyOf[size_t(at)] : at;
      const int n = tc.getTilesAt(x, z, refs, 256);
      for (int i = 0; i < n; ++i) {
        const dtCompressedTile* t = tc.getTileByRef(refs[i]);
        if (!t || !t->header) continue;
        dtTileCachePolyMesh* mesh = polygons(kind, *t);
        if (!mesh || mesh->npolys == 0) continue;
        dtNavMeshCreateParams params{};
        params.verts = mesh->verts;
        params.vertCount = mesh->nverts;
        params.polys = mesh->polys;
        params.polyAreas = mesh->areas;
        params.polyFlags = mesh->flags;
        params.polyCount = mesh->npolys;
        params.nvp = DT_VERTS_PER_POLYGON;
        params.walkableHeight = p.walkableHeight;
        params.walkableRadius = p.walkableRadius;
        params.walkableClimb = p.walkableClimb;
        params.tileX = t->header->tx;
        params.tileY = t->header->ty;
        params.tileLayer = t->header->tlayer;
        params.cs = p.cs;
        params.ch = p.ch;
        // Without a tree Detour tests a tile's polygons one by one.
        params.buildBvTree = false;
        // The vertices are in cells from this corner, so the tile's own box is what puts shared
        // polygons in the right place.
        dtVcopy(params.bmin, t->header->bmin);
        dtVcopy(params.bmax, t->header->bmax);
        // Must come before dtCreateNavMeshData, which copies the areas and flags. Running it again
        // on a shared mesh writes the same values.
        d.process.process(&params, mesh->areas, mesh->flags);
        unsigned char* navData = nullptr;
        int navSize = 0;
        if (!dtCreateNavMeshData(&params, &navData, &navSize)) continue;
        // With this flag the mesh owns the data once it is added; a refused tile is still ours to
        // free.
        if (dtStatusFailed(d.mesh->addTile(navData, navSize, DT_TILE_FREE_DATA, 0, nullptr))) dtFree(navData);
      }
    }
  for (auto& [key, mesh] : meshes) dtFreeTileCachePolyMesh(&d.alloc, mesh);
}

}  // namespace

// Sorts the triangles into tiles, marks the tiles that can copy another, builds the rest on
// threads, copies layers, and then fills the tile cache and the Detour mesh. Returns null for
// empty geometry, a vertex that is not finite, more than 65536 tiles, a bake without a single
// layer, or a failed Init.
std::unique_ptr<NavData> Build(const NavMeshGeometry& g, const NavMeshBuildSettings& s) {
  const size_t nt = g.TriangleCount();
  if (nt == 0 || g.vertices.empty()) return nullptr;
  rcConfig base = BaseConfig(s);
  float bmin[3] = {1e30f, 1e30f, 1e30f}, bmax[3] = {-1e30f, -1e30f, -1e30f};
  std::vector<float> verts(g.vertices.size() * 3);
  for (size_t i = 0; i < g.vertices.size(); ++i) {
    const glm::vec3& v = g.vertices[i];
    // One NaN or infinity would spoil the bounds, and with them every tile index.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return nullptr;
    verts[i * 3 + 0] = v.x;
    verts[i * 3 + 1] = v.y;
    verts[i * 3 + 2] = v.z;
    for (int k = 0; k < 3; ++k) {
      bmin[k] = std::min(bmin[k], v[k]);
      bmax[k] = std::max(bmax[k], v[k]);
    }
  }
  bmax[1] += s.agentHeight;  // room to stand on the highest surface
  const float tcs = float(base.tileSize) * base.cs;
  // At least one tile, even when the geometry has no width. With 9.6 m tiles, 20 m takes 3.
  const int tw = std::max(1, int(std::ceil((bmax[0] - bmin[0]) / tcs)));
  const int th = std::max(1, int(std::ceil((bmax[2] - bmin[2]) / tcs)));
  if (int64_t(tw) * th > (1 << 16)) return nullptr;  // far too big a level for one mesh

  // Walkable where allowed and facing up within the slope limit.
  const float walkableY = std::cos(glm::radians(s.agentSlope));
  // Row by row: tile (x, z) is at z * tw + x, and the loops below undo that with % and /.
  std::vector<TileJob> jobs(size_t(tw) * size_t(th));
  const float border = float(base.borderSize) * base.cs;
  for (size_t t = 0; t < nt; ++t) {
    const uint32_t* tri = &g.indices[t * 3];
    const glm::vec3 &a = g.vertices[tri[0]], &b = g.vertices[tri[1]], &c = g.vertices[tri[2]];
    glm::vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    // Blocking, steep and degenerate triangles keep this area but still go to their tiles, since
    // they shape the ground around them.
    unsigned char area = RC_NULL_AREA;
    // n.y / len is the cosine of the tilt, so at 45 degrees it must exceed about 0.707. Ceilings
    // and undersides are negative and fail.
    if (len > 0 && g.walkable[t] && n.y / len > walkableY) area = RC_WALKABLE_AREA;
    // Widened by the border, so a triangle also reaches neighbouring tiles whose window it enters.
    float minx = std::min({a.x, b.x, c.x}) - border, maxx = std::max({a.x, b.x, c.x}) + border;
    float minz = std::min({a.z, b.z, c.z}) - border, maxz = std::max({a.z, b.z, c.z}) + border;
    int x0 = std::clamp(int(std::floor((minx - bmin[0]) / tcs)), 0, tw - 1);
    int x1 = std::clamp(int(std::floor((maxx - bmin[0]) / tcs)), 0, tw - 1);
    int z0 = std::clamp(int(std::floor((minz - bmin[2]) / tcs)), 0, th - 1);
    int z1 = std::clamp(int(std::floor((maxz - bmin[2]) / tcs)), 0, th - 1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) {
        TileJob& j = jobs[size_t(z) * size_t(tw) + size_t(x)];
        j.tris.insert(j.tris.end(), {int(tri[0]), int(tri[1]), int(tri[2])});
        j.areas.push_back(area);
      }
  }

  // Open land: a tile whose every triangle is horizontal and whose window (the tile and its
  // border) lies inside the walkable ones, a cell in from their edges, rasterises to the same
  // heightfield as any other tile over the same triangles. The first of them is baked; the
  // others copy its layers and take their own place in the layer header.
  std::vector<int> copyOf(jobs.size(), -1);
  if (s.reuseTiles) {
    // Seen from above, a point is inside when it lies on the same side of all three edges. Either
    // winding works, and a point on an edge counts as inside.
    auto inside = [&](const int* t, float x, float z) {
      const float* a = &verts[size_t(t[0]) * 3];
      const float* b = &verts[size_t(t[1]) * 3];
      const float* c = &verts[size_t(t[2]) * 3];
      auto side = [](const float* p, const float* q, float x, float z) {
        return (q[0] - p[0]) * (z - p[2]) - (q[2] - p[2]) * (x - p[0]);
      };
      const float d0 = side(a, b, x, z), d1 = side(b, c, x, z), d2 = side(c, a, x, z);
      return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
    };
    // Every tile received its triangles in mesh order, so tiles over the same ground hold equal
    // lists and the list itself can be the key.
    std::map<std::vector<int>, size_t> first;
    for (size_t i = 0; i < jobs.size(); ++i) {
      const TileJob& j = jobs[i];
      if (j.tris.empty()) continue;
      bool flat = true;
      for (size_t k = 0; flat && k < j.tris.size(); k += 3) {
        const float y = verts[size_t(j.tris[k]) * 3 + 1];
        // Exact equality is intended: any tilt could make the height differ from tile to tile.
        // Separate triangles may still lie at different heights.
        flat = verts[size_t(j.tris[k + 1]) * 3 + 1] == y && verts[size_t(j.tris[k + 2]) * 3 + 1] == y;
      }
      if (!flat) continue;
      const int tx = int(i % size_t(tw)), tz = int(i / size_t(tw));
      // The border plus one spare cell, 1.2 m by default.
      const float m = border + base.cs;
      const float x0 = bmin[0] + float(tx) * tcs - m, x1 = bmin[0] + float(tx + 1) * tcs + m;
      const float z0 = bmin[2] + float(tz) * tcs - m, z1 = bmin[2] + float(tz + 1) * tcs + m;
      // Every corner and the middle on walkable ground: with the few big triangles of a
      // ground (a quad), the whole window is.
      bool covered = true;
      for (auto [x, z] : {std::pair{x0, z0}, {x1, z0}, {x0, z1}, {x1, z1}, {(x0 + x1) / 2, (z0 + z1) / 2}}) {
        bool hit = false;
        for (size_t k = 0; !hit && k < j.tris.size(); k += 3)
          hit = j.areas[k / 3] == RC_WALKABLE_AREA && inside(&j.tris[k], x, z);
        covered = covered && hit;
      }
      if (!covered) continue;
      // The first tile with this list stays a tile to build; later ones point back to it, so such
      // a source has a lower index than its copies.
      auto [it, added] = first.try_emplace(j.tris, i);
      if (!added) copyOf[i] = int(it->second);
    }
  }

  // Tiles are independent: build them on several threads, then add them in a fixed order so
  // the mesh is the same whatever the thread count.
  int threads = s.threads > 0 ? s.threads : int(std::thread::hardware_concurrency());
  // hardware_concurrency may return 0, which this raises to 1. No more than 8 threads are used.
  threads = std::clamp(threads, 1, 8);
  threads = std::min<int>(threads, int(jobs.size()));
  // A tile that rasterises to the spans of one already rasterised copies that one's layers
  // (an edge of the ground, a fence, the same all along): the first to reach a set of spans
  // builds it. Whichever that is, the layers are the same, so the mesh does not depend on
  // the threads.
  std::atomic<size_t> next{0};
  // The full spans are kept beside the hash, because two different tiles can share a hash.
  struct Built {
    std::vector<uint32_t> spans;
    size_t tile;
  };
  std::mutex seenLock;
  std::unordered_multimap<uint64_t, Built> seen;
  // Each thread has its own compressor, context and height field. It writes copyOf[i] and jobs[i]
  // just for the tile it claimed, so those lists need no lock; `seen` is shared and does.
  auto worker = [&] {
    RunLengthCompressor localComp;
    rcContext ctx(false);
    rcHeightfield hf;
    std::vector<uint32_t> spans;
    // The atomic increment hands each tile to one worker.
    for (size_t i = next++; i < jobs.size(); i = next++) {
      if (copyOf[i] >= 0 || jobs[i].tris.empty()) continue;
      const int tx = int(i % size_t(tw)), tz = int(i / size_t(tw));
      const rcConfig cfg = TileConfig(base, bmin, bmax, tx, tz);
      if (!Rasterise(ctx, cfg, verts.data(), int(g.vertices.size()), jobs[i], hf)) continue;
      if (s.reuseTiles) {
        // The key has to be taken before BuildLayers, whose filters change the spans.
        const uint64_t h = Spans(hf, spans);
        std::lock_guard<std::mutex> lock(seenLock);
        auto [from, to] = seen.equal_range(h);
        for (; from != to; ++from)
          if (from->second.spans == spans) break;
        if (from != to) {
          copyOf[i] = int(from->second.tile);
          continue;
        }
        // Entered before its layers exist. That is enough, because layers are copied only after
        // all workers have finished. The lock ends with this block, so the slow building below
        // runs in parallel.
        seen.emplace(h, Built{spans, i});
      }
      BuildLayers(ctx, cfg, tx, tz, hf, jobs[i], localComp);
    }
  };
  if (threads <= 1) {
    worker();
  } else {
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) pool.emplace_back(worker);
    // Beyond this point copyOf and the layers are final and read by one thread.
    for (auto& t : pool) t.join();
  }

  // Rising order matters. A tile matched by its triangles may copy one that was itself matched by
  // its spans; that one has the lower index, so its layers are already filled in here.
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (copyOf[i] < 0) continue;
    const int tx = int(i % size_t(tw)), tz = int(i / size_t(tw));
    // The layer's box as the layer builder works it out: the tile's window, less its border.
    float lx0 = bmin[0] + float(tx) * tcs - float(base.borderSize) * base.cs;
    float lz0 = bmin[2] + float(tz) * tcs - float(base.borderSize) * base.cs;
    float lx1 = bmin[0] + float(tx + 1) * tcs + float(base.borderSize) * base.cs;
    float lz1 = bmin[2] + float(tz + 1) * tcs + float(base.borderSize) * base.cs;
    // Adding the border and taking it off again looks pointless, but float rounding can leave
    // different last bits than the plain tile corner would. Repeating the steps keeps a copied
    // header byte for byte equal to a built one.
    lx0 += float(base.borderSize) * base.cs;
    lz0 += float(base.borderSize) * base.cs;
    lx1 -= float(base.borderSize) * base.cs;
    lz1 -= float(base.borderSize) * base.cs;
    for (const Layer& from : jobs[size_t(copyOf[i])].layers) {
      auto* data = static_cast<unsigned char*>(dtAlloc(from.size, DT_ALLOC_PERM));
      if (!data) continue;
      std::memcpy(data, from.data, size_t(from.size));
      // The header in front is not compressed, so the copy can be moved without unpacking its
      // grids.
      auto* h = reinterpret_cast<dtTileCacheLayerHeader*>(data);
      h->tx = tx;
      h->ty = tz;
      // Just x and z change; the heights are right already, as equal spans in a shared vertical
      // range lie equally high.
      h->bmin[0] = lx0, h->bmin[2] = lz0, h->bmax[0] = lx1, h->bmax[2] = lz1;
      jobs[i].layers.push_back({data, from.size});
    }
  }

  int layers = 0;
  for (auto& j : jobs) layers += int(j.layers.size());
  // For exits before the cache takes over the blocks.
  auto freeAll = [&] {
    for (auto& j : jobs)
      for (auto& l : j.layers) dtFree(l.data);
  };
  if (layers == 0) {
    freeAll();
    return nullptr;
  }

  dtTileCacheParams tcp{};
  dtVcopy(tcp.orig, bmin);
  tcp.cs = base.cs;
  tcp.ch = base.ch;
  // Tile size without the border, which the layer builder has cut off.
  tcp.width = base.tileSize;
  tcp.height = base.tileSize;
  tcp.walkableHeight = s.agentHeight;
  tcp.walkableRadius = s.agentRadius;
  tcp.walkableClimb = s.agentClimb;
  tcp.maxSimplificationError = s.maxSimplificationError;
  // Sized by layers, not grid tiles: each layer takes a slot of its own.
  tcp.maxTiles = int(NextPow2(unsigned(layers)));
  tcp.maxObstacles = std::max(1, s.maxObstacles);

  dtNavMeshParams nmp{};
  dtVcopy(nmp.orig, bmin);
  nmp.tileWidth = tcs;
  nmp.tileHeight = tcs;
  // Tile and polygon numbers share 22 bits of a polygon reference, which leaves 10 of 32 for the
  // salt that exposes stale references. For 100 layers: rounded up to 128, so 7 tile bits, 128
  // tiles and 1 << 15 = 32768 polygons in each.
  int tileBits = std::min<int>(int(Log2(NextPow2(unsigned(layers)))), 14);
  nmp.maxTiles = 1 << tileBits;
  nmp.maxPolys = 1 << (22 - tileBits);

  auto data = std::make_unique<NavData>();
  data->settings = s;
  data->tilesX = tw;
  data->tilesZ = th;
  for (size_t i = 0; i < jobs.size(); ++i) data->tilesBuilt += copyOf[i] < 0 && !jobs[i].tris.empty() ? 1 : 0;
  if (!data->Init(tcp, nmp)) {
    freeAll();
    return nullptr;
  }
  for (auto& j : jobs)
    for (auto& l : j.layers) {
      // The cache owns an added block. The pointer is cleared either way, so nothing here can free
      // it twice.
      if (dtStatusFailed(data->cache->addTile(l.data, l.size, DT_COMPRESSEDTILE_FREE_DATA, nullptr))) dtFree(l.data);
      l.data = nullptr;
    }
  // Has to follow the loop above, because it reads the layers back from the cache.
  AddDetourTiles(*data, tw, th, copyOf);
  return data;
}

// ---- the cache file ------------------------------------------------------------------------------

namespace {

constexpr char kMagic[8] = {'H', 'W', 'N', 'A', 'V', 'C', 'H', '1'};
// Version of the file's layout; a change to the bake itself is marked by `format` in Hash.
constexpr uint32_t kFormat = 1;
// Read on a machine of the other byte order this comes out as 0x04030201, so Load turns the file
// down.
constexpr uint32_t kEndian = 0x01020304u;
constexpr size_t kHeaderSize = 8 + 4 + 4 + 8 + 8 + 8;

// Appends values as raw bytes in the machine's own order. The type passed to Put sets the width in
// the file, hence the int32_t casts in its callers.
struct Writer {
  std::string out;
  template <class T> void Put(const T& v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
  void Bytes(const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
};

// Reads from a buffer it does not own. After a short read `ok` stays false and Get returns zeros,
// so a caller can read a row of fields and check once at the end.
struct Reader {
  const unsigned char* p;
  size_t left;
  bool ok = true;
  template <class T> T Get() {
    T v{};
    if (left < sizeof v) {
      ok = false;
      return v;
    }
    // Copied rather than cast, as the position may not be aligned for T.
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    left -= sizeof v;
    return v;
  }
  // Returns a pointer into the buffer, valid as long as the buffer is, or null when too few bytes
  // are left.
  const unsigned char* Take(size_t n) {
    if (left < n) {
      ok = false;
      return nullptr;
    }
    const unsigned char* r = p;
    p += n;
    left -= n;
    return r;
  }
};

// Save writes these bytes and Load compares them with its own, so one function serves both. The
// fields are the ones Hash covers.
void PutSettings(Writer& w, const NavMeshBuildSettings& s) {
  const float fs[] = {s.agentRadius, s.agentHeight, s.agentClimb, s.agentSlope, s.cellSize, s.cellHeight,
                      s.maxEdgeLength, s.maxSimplificationError, s.minRegionSize};
  w.Bytes(fs, sizeof fs);
  w.Put(int32_t(s.tileSize));
  w.Put(int32_t(s.maxObstacles));
}

// The sizes a Detour tile's parts take, as dtNavMesh::addTile lays them out.
bool DetourTileSane(const unsigned char* data, int size) {
  if (size < int(sizeof(dtMeshHeader))) return false;
  dtMeshHeader h;
  std::memcpy(&h, data, sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return false;
  const int counts[] = {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount,
                        h.detailVertCount, h.detailTriCount, h.bvNodeCount};
  // The upper bound also keeps the size products below within an int.
  for (int c : counts)
    if (c < 0 || c > (1 << 20)) return false;
  if (h.offMeshConCount != 0 || h.polyCount > (1 << 16)) return false;
  // The parts follow one another, each padded to 4 bytes, and the sum must match the block
  // exactly.
  int64_t expect = dtAlign4(sizeof(dtMeshHeader)) + dtAlign4(int(sizeof(float) * 3) * h.vertCount) +
                   dtAlign4(int(sizeof(dtPoly)) * h.polyCount) + dtAlign4(int(sizeof(dtLink)) * h.maxLinkCount) +
                   dtAlign4(int(sizeof(dtPolyDetail)) * h.detailMeshCount) +
                   dtAlign4(int(sizeof(float) * 3) * h.detailVertCount) + dtAlign4(4 * h.detailTriCount) +
                   dtAlign4(int(sizeof(dtBVNode)) * h.bvNodeCount);
  if (expect != size) return false;
  // Indices inside the parts must point inside them.
  const unsigned char* p = data + dtAlign4(sizeof(dtMeshHeader)) + dtAlign4(int(sizeof(float) * 3) * h.vertCount);
  for (int i = 0; i < h.polyCount; ++i) {
    dtPoly poly;
    std::memcpy(&poly, p + size_t(i) * sizeof(dtPoly), sizeof poly);
    if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON) return false;
    if (poly.getType() != DT_POLYTYPE_GROUND) return false;
    for (int k = 0; k < poly.vertCount; ++k) {
      if (poly.verts[k] >= h.vertCount) return false;
      unsigned short nei = poly.neis[k];
      // Neighbours are numbered from 1, with 0 for none. With DT_EXT_LINK set the value describes
      // a tile border, not a polygon of this tile.
      if (!(nei & DT_EXT_LINK) && nei != 0 && nei - 1 >= h.polyCount) return false;
    }
  }
  const unsigned char* polys = p;
  // The links are skipped unread, since addTile builds them anew.
  p += dtAlign4(int(sizeof(dtPoly)) * h.polyCount) + dtAlign4(int(sizeof(dtLink)) * h.maxLinkCount);
  // Detour looks a polygon's detail mesh up by the polygon's index.
  if (h.detailMeshCount != h.polyCount) return false;
  const unsigned char* details = p;
  const unsigned char* tris = p + dtAlign4(int(sizeof(dtPolyDetail)) * h.detailMeshCount) +
                              dtAlign4(int(sizeof(float) * 3) * h.detailVertCount);
  for (int i = 0; i < h.detailMeshCount; ++i) {
    dtPolyDetail d;
    std::memcpy(&d, details + size_t(i) * sizeof(dtPolyDetail), sizeof d);
    // 64-bit sums, so a huge base cannot wrap round to a small number.
    if (int64_t(d.vertBase) + d.vertCount > h.detailVertCount || int64_t(d.triBase) + d.triCount > h.detailTriCount)
      return false;
    dtPoly poly;
    std::memcpy(&poly, polys + size_t(i) * sizeof(dtPoly), sizeof poly);
    // Detail triangles number the polygon's own corners first and then the extra vertices: 4
    // corners and 2 extra allow 0 to 5. Each triangle takes 4 bytes, of which the last holds flags
    // and is not an index.
    const int limit = poly.vertCount + d.vertCount;
    for (unsigned int t = d.triBase; t < d.triBase + d.triCount; ++t)
      for (int k = 0; k < 3; ++k)
        if (tris[size_t(t) * 4 + size_t(k)] >= limit) return false;
  }
  p = tris + dtAlign4(4 * h.detailTriCount);
  for (int i = 0; i < h.bvNodeCount; ++i) {
    dtBVNode n;
    std::memcpy(&n, p + size_t(i) * sizeof(dtBVNode), sizeof n);
    // A leaf names its polygon. A negative value says how many nodes to skip, which must not lead
    // past the end: node 3 of 10 may skip at most 7.
    if (n.i >= 0 ? n.i >= h.polyCount : -int64_t(n.i) > h.bvNodeCount - i) return false;
  }
  return true;
}

// Checks the header alone; the packed grids behind it are checked when decompress unpacks them.
bool LayerSane(const unsigned char* data, int size, int tilesX, int tilesZ) {
  if (size < int(sizeof(dtTileCacheLayerHeader))) return false;
  dtTileCacheLayerHeader h;
  std::memcpy(&h, data, sizeof h);
  if (h.magic != DT_TILECACHE_MAGIC || h.version != DT_TILECACHE_VERSION) return false;
  if (h.tx < 0 || h.tx >= tilesX || h.ty < 0 || h.ty >= tilesZ || h.tlayer < 0 || h.tlayer > 255) return false;
  if (h.width == 0 || h.height == 0 || h.minx > h.maxx || h.maxx >= h.width || h.miny > h.maxy || h.maxy >= h.height)
    return false;
  return true;
}

}  // namespace

// Builds the body first, since the header in front carries its size and checksum. The order of the
// fields here must match the order in which Load reads them.
bool Save(const NavData& d, uint64_t hash, const std::string& path, std::string& error) {
  Writer body;
  PutSettings(body, d.settings);
  body.Put(int32_t(d.tilesX));
  body.Put(int32_t(d.tilesZ));
  const dtTileCacheParams* tcp = const_cast<dtTileCache*>(d.cache)->getParams();
  body.Bytes(tcp->orig, sizeof tcp->orig);
  body.Put(tcp->cs);
  body.Put(tcp->ch);
  body.Put(int32_t(tcp->width));
  body.Put(int32_t(tcp->height));
  body.Put(tcp->walkableHeight);
  body.Put(tcp->walkableRadius);
  body.Put(tcp->walkableClimb);
  body.Put(tcp->maxSimplificationError);
  body.Put(int32_t(tcp->maxTiles));
  body.Put(int32_t(tcp->maxObstacles));
  const dtNavMeshParams* nmp = d.mesh->getParams();
  body.Bytes(nmp->orig, sizeof nmp->orig);
  body.Put(nmp->tileWidth);
  body.Put(nmp->tileHeight);
  body.Put(int32_t(nmp->maxTiles));
  body.Put(int32_t(nmp->maxPolys));

  const dtTileCache* tc = d.cache;
  // Empty slots are left out, so the used ones are counted before the count is written.
  uint32_t layers = 0;
  for (int i = 0; i < tc->getTileCount(); ++i)
    if (tc->getTile(i)->header) ++layers;
  body.Put(layers);
  for (int i = 0; i < tc->getTileCount(); ++i) {
    const dtCompressedTile* t = tc->getTile(i);
    if (!t->header) continue;
    // The compressed tile starts with its header; both are one allocation.
    body.Put(uint32_t(t->dataSize));
    body.Bytes(t->data, size_t(t->dataSize));
  }
  const dtNavMesh* m = d.mesh;
  uint32_t tiles = 0;
  for (int i = 0; i < m->getMaxTiles(); ++i)
    if (m->getTile(i)->header) ++tiles;
  body.Put(tiles);
  for (int i = 0; i < m->getMaxTiles(); ++i) {
    const dtMeshTile* t = m->getTile(i);
    if (!t->header) continue;
    // A Detour tile is one block without pointers, so its bytes can be written as they are and
    // added again on loading.
    body.Put(uint32_t(t->dataSize));
    body.Bytes(t->data, size_t(t->dataSize));
  }

  Writer file;
  file.Bytes(kMagic, sizeof kMagic);
  file.Put(kFormat);
  file.Put(kEndian);
  file.Put(hash);
  // Covers the body alone; the fields of the header are each compared separately in Load.
  file.Put(Fnv1a(body.out.data(), body.out.size()));
  file.Put(uint64_t(body.out.size()));
  file.out += body.out;
  std::string dir = File::Parent(path);
  if (!dir.empty() && !File::CreateDirectories(dir)) {
    error = "cannot create " + dir;
    return false;
  }
  if (!File::WriteAtomic(path, file.out)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

// Goes from cheap checks to costly ones: header, geometry key, checksum, settings, parameters,
// then each layer and tile. Any failure sets `error` and returns null, and the unique_ptr frees
// whatever was already loaded.
std::unique_ptr<NavData> Load(const std::string& path, uint64_t hash, const NavMeshBuildSettings& settings,
                              std::string& error) {
  auto bytes = File::ReadAll(path);
  if (!bytes) {
    error = "no cache file";
    return nullptr;
  }
  Reader r{reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size()};
  const unsigned char* magic = r.Take(sizeof kMagic);
  uint32_t format = r.Get<uint32_t>(), endian = r.Get<uint32_t>();
  uint64_t fileHash = r.Get<uint64_t>(), checksum = r.Get<uint64_t>(), size = r.Get<uint64_t>();
  // r.ok has to be tested first: with a file shorter than the magic, `magic` is null.
  if (!r.ok || std::memcmp(magic, kMagic, sizeof kMagic) != 0 || format != kFormat || endian != kEndian) {
    error = "not a navigation cache of this version";
    return nullptr;
  }
  if (fileHash != hash) {
    error = "made from other geometry";
    return nullptr;
  }
  // The remaining bytes must be exactly the body, neither cut short nor longer, before they are
  // hashed.
  if (size != r.left || Fnv1a(r.p, r.left) != checksum) {
    error = "damaged";
    return nullptr;
  }
  (void)kHeaderSize;
  Writer expect;
  PutSettings(expect, settings);
  const unsigned char* s = r.Take(expect.out.size());
  if (!s || std::memcmp(s, expect.out.data(), expect.out.size()) != 0) {
    error = "made with other settings";
    return nullptr;
  }
  auto d = std::make_unique<NavData>();
  d->settings = settings;
  d->tilesX = r.Get<int32_t>();
  d->tilesZ = r.Get<int32_t>();
  dtTileCacheParams tcp{};
  // From here the reads follow Save field by field; the one r.ok test below covers them all.
  for (float& f : tcp.orig) f = r.Get<float>();
  tcp.cs = r.Get<float>();
  tcp.ch = r.Get<float>();
  tcp.width = r.Get<int32_t>();
  tcp.height = r.Get<int32_t>();
  tcp.walkableHeight = r.Get<float>();
  tcp.walkableRadius = r.Get<float>();
  tcp.walkableClimb = r.Get<float>();
  tcp.maxSimplificationError = r.Get<float>();
  tcp.maxTiles = r.Get<int32_t>();
  tcp.maxObstacles = r.Get<int32_t>();
  dtNavMeshParams nmp{};
  for (float& f : nmp.orig) f = r.Get<float>();
  nmp.tileWidth = r.Get<float>();
  nmp.tileHeight = r.Get<float>();
  nmp.maxTiles = r.Get<int32_t>();
  nmp.maxPolys = r.Get<int32_t>();
  auto bad = [&](const char* why) {
    error = why;
    return nullptr;
  };
  if (!r.ok) return bad("truncated");
  // !(x > 0) also rejects NaN, which x <= 0 would let pass.
  if (d->tilesX <= 0 || d->tilesZ <= 0 || int64_t(d->tilesX) * d->tilesZ > (1 << 16) || !(tcp.cs > 0) ||
      !(tcp.ch > 0) || tcp.width <= 0 || tcp.width > 255 || tcp.height <= 0 || tcp.height > 255 ||
      tcp.maxTiles <= 0 || tcp.maxTiles > (1 << 16) || tcp.maxObstacles <= 0 || tcp.maxObstacles > 4096 ||
      nmp.maxTiles <= 0 || nmp.maxTiles > (1 << 16) || nmp.maxPolys <= 0 || !(nmp.tileWidth > 0))
    return bad("bad parameters");
  if (!d->Init(tcp, nmp)) return bad("bad parameters");

  uint32_t layers = r.Get<uint32_t>();
  // Bounding the count first keeps a wrong number from driving the loop.
  if (!r.ok || layers > uint32_t(tcp.maxTiles)) return bad("bad layer count");
  for (uint32_t i = 0; i < layers; ++i) {
    uint32_t n = r.Get<uint32_t>();
    const unsigned char* src = r.Take(n);
    // r.ok comes first because src is null after a short read. The limit of 16 MB also keeps
    // int(n) positive.
    if (!r.ok || n > (1u << 24) || !LayerSane(src, int(n), d->tilesX, d->tilesZ)) return bad("bad layer");
    // The cache frees its blocks with dtFree, and the file buffer ends with this function, so each
    // layer needs its own copy.
    auto* copy = static_cast<unsigned char*>(dtAlloc(n, DT_ALLOC_PERM));
    std::memcpy(copy, src, n);
    if (dtStatusFailed(d->cache->addTile(copy, int(n), DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
      dtFree(copy);
      return bad("layer refused");
    }
  }
  // The finished polygons come from the file, so loading skips AddDetourTiles; the layers above
  // are there for later rebuilds round obstacles.
  uint32_t tiles = r.Get<uint32_t>();
  if (!r.ok || tiles > uint32_t(nmp.maxTiles)) return bad("bad tile count");
  for (uint32_t i = 0; i < tiles; ++i) {
    uint32_t n = r.Get<uint32_t>();
    const unsigned char* src = r.Take(n);
    if (!r.ok || n > (1u << 26) || !DetourTileSane(src, int(n))) return bad("bad tile");
    auto* copy = static_cast<unsigned char*>(dtAlloc(n, DT_ALLOC_PERM));
    std::memcpy(copy, src, n);
    if (dtStatusFailed(d->mesh->addTile(copy, int(n), DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(copy);
      return bad("tile refused");
    }
  }
  // The counts and sizes must use up the body exactly.
  if (r.left != 0) return bad("trailing bytes");
  return d;
}

}  // namespace nav_detail
}  // namespace hw
