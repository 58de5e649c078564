#pragma once
// Inside the navigation module only: the Detour objects of one baked mesh, the bake and the
// cache file. Game code never includes this.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <glm/glm.hpp>

#include "engine/navigation/NavMeshBuild.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/system/DebugDraw.h"

namespace hw::nav_detail {

// Tile layers are mostly long runs of equal bytes; a run-length code shrinks them a lot.
// A control byte c < 128 starts c + 1 literal bytes; c >= 128 repeats the next byte c - 125 times.
struct RunLengthCompressor : dtTileCacheCompressor {
  int maxCompressedSize(const int bufferSize) override;
  dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                    const int maxCompressedSize, int* compressedSize) override;
  // Checks every length against both buffers: cache files are not trusted.
  dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                      const int maxBufferSize, int* bufferSize) override;
};

// Every polygon the tile cache builds is plain walkable ground.
struct GroundProcess : dtTileCacheMeshProcess {
  void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override;
};

constexpr unsigned short kWalkFlag = 1;

struct NavData {
  NavMeshBuildSettings settings;
  dtNavMesh* mesh = nullptr;
  dtTileCache* cache = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
  RunLengthCompressor compressor;
  dtTileCacheAlloc alloc;
  GroundProcess process;
  int tilesX = 0, tilesZ = 0;
  int tilesBuilt = 0;  // of a bake: tiles whose layers were built, not copied
  NavData();
  ~NavData();
  NavData(const NavData&) = delete;
  // Creates the mesh, the cache and the query from their parameters.
  bool Init(const dtTileCacheParams& tcp, const dtNavMeshParams& nmp);
  int PolygonCount() const;
};

std::unique_ptr<NavData> Build(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings);
// The cache file: see README.md for the layout. Both return false with a reason.
bool Save(const NavData& data, uint64_t hash, const std::string& path, std::string& error);
std::unique_ptr<NavData> Load(const std::string& path, uint64_t hash, const NavMeshBuildSettings& settings,
                              std::string& error);

uint64_t Fnv1a(const void* data, size_t size, uint64_t seed = 0xcbf29ce484222325ull);

}  // namespace hw::nav_detail

namespace hw {

struct NavigationWorld::Impl {
  std::unique_ptr<nav_detail::NavData> data;
  std::vector<NavMeshAgent*> agents;
  std::vector<NavMeshObstacle*> obstacles;
  bool carvePending = false;
  std::vector<DebugLine> meshLines;
  uint32_t meshLinesVersion = ~0u;
  // Query scratch, so paths cost no allocation.
  static constexpr int kMaxPath = 512;
  dtPolyRef polys[kMaxPath];
  float straight[kMaxPath * 3];
  unsigned char straightFlags[kMaxPath];
  dtPolyRef straightRefs[kMaxPath];

  // The nearest polygon within `horizontal` metres sideways and an agent height up or down.
  bool Map(const glm::vec3& p, float horizontal, dtPolyRef& ref, glm::vec3& nearest) const;
  // A path from a mapped start; fills `path`, returns false when invalid.
  bool PathFrom(dtPolyRef startRef, const glm::vec3& startPos, const glm::vec3& to, NavMeshPath& path,
                float tolerance);
  // Whether a path ending at `reached` (on the last polygon) reaches `target`.
  bool Reaches(const glm::vec3& reached, const glm::vec3& target, float tolerance) const;
};

}  // namespace hw
