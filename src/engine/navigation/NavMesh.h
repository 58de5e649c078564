#pragma once
// Path queries on the navigation mesh, for game code. The mesh itself lives in the
// NavigationWorld module; these calls find it through a cached pointer and answer
// "invalid" / "nothing found" when there is no mesh.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace hw {

enum class NavMeshPathStatus {
  PathComplete,  // reaches the target itself
  PathPartial,   // ends at the nearest point it can reach (a closed door, a target off the mesh)
  PathInvalid,   // no path: the start is not on the mesh, or there is no mesh
};

struct NavMeshPath {
  std::vector<glm::vec3> corners;  // the straightened path, start and end included
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
  void Clear() {
    corners.clear();
    status = NavMeshPathStatus::PathInvalid;
  }
};

struct NavMeshHit {
  glm::vec3 position{0.0f};
  float distance = 0.0f;
  bool hit = false;
};

class NavMesh {
 public:
  static constexpr int AllAreas = -1;  // the mesh has one walkable area; masks are accepted for symmetry

  // A path over the mesh from `from` to `to`. Returns false when no path was found (status
  // PathInvalid); a partial path returns true with status PathPartial.
  static bool CalculatePath(const glm::vec3& from, const glm::vec3& to, NavMeshPath& path, int areaMask = AllAreas);
  // The nearest point of the mesh within maxDistance of `point`.
  static bool SamplePosition(const glm::vec3& point, NavMeshHit& hit, float maxDistance, int areaMask = AllAreas);
  // The walking length along the corners.
  static float PathLength(const NavMeshPath& path);
  static float PathLength(const std::vector<glm::vec3>& corners);
  // Whether a mesh is loaded.
  static bool HasData();
};

}  // namespace hw
