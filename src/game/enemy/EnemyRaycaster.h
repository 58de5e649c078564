#pragma once
// The neighbour's eyes. Every frame: is the player near enough, inside the view cone (all
// round during a chase), and does a ray from his eyes reach the player's body before anything
// else? Then playerOnTarget is raised and the place he saw them is remembered.
#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "engine/physics/Physics.h"
#include "engine/scene/Component.h"
#include "engine/scene/Static.h"
#include "engine/tasks/Event.h"

namespace hw {
class GameObject;
}
class CalcNavMeshPathLength;

class EnemyRaycaster : public hw::Component {
 public:
  static inline hw::Static<EnemyRaycaster*> Instance{nullptr};
  // Raised on every frame the player is seen, before objectOnTarget and lastSightPosition
  // take this frame's values.
  static inline hw::Event<> playerOnTarget;

  EnemyRaycaster();
  ~EnemyRaycaster() override;

  // The player's object while seen this frame, else null.
  hw::GameObject* objectOnTarget = nullptr;
  // What the sight ray can hit.
  uint32_t layermask = hw::Physics::AllLayers;
  // The visible distance in force; follows the time of day from the first day/night switch.
  float detectMinDistance = 50.0f;
  float dayVisibleDist = 50.0f;
  float nightVisibleDist = 25.0f;
  // Full opening of the view cone, degrees.
  float fieldOfView = 160.0f;
  // Where the player was last seen, on the navigation mesh (alarms and guards write it too).
  glm::vec3 lastSightPosition{0.0f};
  // Bound to the neighbour's agent.
  std::unique_ptr<CalcNavMeshPathLength> calcNavMeshPathLength;
  // Frames in which the player was seen (scripted play counts them).
  int sightings = 0;

  // One sight test; true when the player was seen. Runs every frame.
  bool Sight();
  void ChangeVisibleDist();

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;

 private:
  void BindPathCalc();
};
