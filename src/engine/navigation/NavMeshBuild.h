#pragma once
// What a navigation mesh is baked from and with: world-space triangles and the agent's size.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace hw {

struct NavMeshBuildSettings {
  float agentRadius = 0.4f;   // walls are kept this far from the path
  float agentHeight = 1.8f;   // the lowest ceiling walked under
  float agentClimb = 0.45f;   // the highest step climbed (stairs)
  float agentSlope = 45.0f;   // degrees; steeper triangles are not walkable
  float cellSize = 0.2f;      // horizontal resolution
  float cellHeight = 0.1f;    // vertical resolution
  int tileSize = 48;          // cells per tile side; obstacles rebuild the tiles they touch
  float maxEdgeLength = 12.0f;
  float maxSimplificationError = 1.3f;
  float minRegionSize = 2.0f;  // metres; smaller islands are dropped
  int maxObstacles = 256;
  int threads = 0;  // tile building threads; 0: as many as the machine has (the result is the same)
  // Tiles that hold only the same flat ground (open land), or that rasterise to the same
  // spans, bake to the same layers, moved: one is baked and the others copy it. The mesh is
  // byte for byte the same either way.
  bool reuseTiles = true;
  // At run time, not part of the bake: tile layers a frame rebuilds for carving obstacles
  // (0: all at once). A carve then takes a few frames but never a long one.
  int carveTilesPerFrame = 0;
};

// Triangles in world space, wound so that cross(b - a, c - a) points out of the solid: a
// triangle facing up within the slope limit can be walked on. Blocking-only triangles shape
// the mesh (you cannot stand inside or under them) but are never walked on.
struct NavMeshGeometry {
  std::vector<glm::vec3> vertices;
  std::vector<uint32_t> indices;
  std::vector<uint8_t> walkable;  // one per triangle: 1 may be walked on, 0 only blocks

  size_t TriangleCount() const { return indices.size() / 3; }
  void Clear() {
    vertices.clear();
    indices.clear();
    walkable.clear();
  }
  // Appends triangles (indices into `v`), all with the same walkable flag.
  void Add(const std::vector<glm::vec3>& v, const std::vector<uint32_t>& idx, bool canWalk = true);
  // An oriented box, handy for tests and tools.
  void AddBox(const glm::vec3& center, const glm::vec3& size, const glm::quat& rotation = glm::quat(1, 0, 0, 0),
              bool canWalk = true);
  // A 64-bit hash of the triangles, their flags and the settings: the cache key.
  uint64_t Hash(const NavMeshBuildSettings& s) const;
};

struct NavMeshBakeReport {
  bool ok = false;
  bool fromCache = false;
  double milliseconds = 0.0;
  int tiles = 0;     // tile layers
  int tilesBuilt = 0;  // tiles built from their triangles; the others copied a tile like them
  int polygons = 0;
  uint64_t hash = 0;
  std::string cacheFile;  // empty when no cache was used
};

}  // namespace hw
