#pragma once
// Rooms and the openings between them, so the renderer draws only what can be seen. A
// `VisibilityCell` is a box of space (a room); a `VisibilityPortal` is an opening (a doorway,
// a window, a hole in a floor) between two cells, or between a cell and the outside when one
// side is left empty. A portal with a `door` is shut while that transform stands at its
// `shutAngles` (local Euler angles), so a closed door hides what is behind it.
//
//   object "Hall" { component VisibilityCell { center 2.5 1.5 2  size 5 3 4 } }
//   object "FrontDoor" { component VisibilityPortal { center 0.5 1 0  size 1 2.1 0.3
//                                                     front @"House/Hall"  door @./Leaf } }
//
// The renderer starts from the cell the camera is in (or the outside) and walks through open
// portals inside the view, narrowing the view to each portal's rectangle on screen. Renderers
// lying inside one cell are drawn only when it is reached; renderers outside every cell only
// when the outside is; those that straddle cells (walls, roofs) always.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"
#include "engine/scene/InstanceList.h"

namespace hw {

class Transform;

// Counts every cell and portal switched on or off, so the renderer knows when to look again.
uint32_t VisibilityChanges();

class VisibilityCell : public Component {
 public:
  VisibilityCell();
  ~VisibilityCell() override;

  glm::vec3 center{0.0f};  // the box, in the object's frame (metres)
  glm::vec3 size{1.0f};

  // The box in the world: the eight corners through the object's transform.
  Bounds WorldBounds() const;

  static const std::vector<VisibilityCell*>& All();
  void OnEnable() override;
  void OnDisable() override;

 private:
  static inline InstanceList<VisibilityCell> all_;
  InstanceSlot slot_;
};

class VisibilityPortal : public Component {
 public:
  VisibilityPortal();
  ~VisibilityPortal() override;

  glm::vec3 center{0.0f};             // the opening's box, in the object's frame (metres)
  glm::vec3 size{1.0f, 2.0f, 0.3f};
  VisibilityCell* front = nullptr;    // the cells on either side; empty for the outside
  VisibilityCell* back = nullptr;
  Transform* door = nullptr;          // shut while this stands at `shutAngles`
  glm::vec3 shutAngles{0.0f};         // the door's local Euler angles when shut (degrees)
  float openAngle = 2.0f;             // degrees of turn from there that count as open

  bool Open() const;
  Bounds WorldBounds() const;

  static const std::vector<VisibilityPortal*>& All();
  void OnEnable() override;
  void OnDisable() override;

 private:
  static inline InstanceList<VisibilityPortal> all_;
  InstanceSlot slot_;
};

}  // namespace hw
