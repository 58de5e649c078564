#pragma once
// A guard animal of the danger zone. It wanders between the points of its path and sits down
// between walks, comes to noises inside the zone (running to loud ones), chases a player it
// sees inside the zone and sets the neighbour on them, and walks to a steak lying in the zone
// and eats it. Its state changes only in its own frame step, in DetectPlayer and in Hearing.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Component.h"
#include "engine/system/Random.h"
#include "engine/tasks/Task.h"
#include "game/enemy/EnemyState.h"
#include "game/enemy/NoiseInfo.h"

namespace hw {
class Animator;
class AudioSource;
class GameObject;
class NavMeshAgent;
class Transform;
}  // namespace hw
class CalcNavMeshPathLength;
class EnemyPath;
class InventoryItem;

class BaseNotMainEnemy : public hw::Component {
 public:
  BaseNotMainEnemy();
  ~BaseNotMainEnemy() override;

  // Its own agent, animator and sound source (taken from its object before the first frame).
  hw::NavMeshAgent* _agent = nullptr;
  hw::Animator* _animator = nullptr;
  hw::AudioSource* audioSource = nullptr;
  // Chewing, chewing a thrown treat, and the bark while it chases.
  hw::AudioClipRef defaultSound;
  hw::AudioClipRef detectSound;
  hw::AudioClipRef distractingSound;
  // The agent's speed by state, metres per second: runs and chases go at the run speed.
  float agentWalkSpeed = 1.0f;
  float agentRunSpeed = 2.0f;
  // Turning, degrees per second per radian of heading error: the first standing, the second
  // at full forward speed.
  float minTurnSpeed = 180.0f;
  float maxTurnSpeed = 360.0f;
  float startAngularSpeed = 0.0f;
  // Sight: how far (metres) and how wide (the cone's full opening, degrees).
  float detectDistance = 50.0f;
  float fieldOfView = 180.0f;
  EnemyState state = EnemyState::None;
  // Set: the animation turns the guard, its code does not.
  bool moveFromAnimation = false;
  EnemyPath* path = nullptr;
  // What its sight ray can hit.
  uint32_t _layerMask = hw::Physics::AllLayers;
  hw::Transform* _transform = nullptr;
  glm::vec3 planeNormal{0.0f, 1.0f, 0.0f};
  // Where it last saw the player (on the mesh), and the player's object while seen.
  glm::vec3 lastSightPosition{0.0f};
  hw::GameObject* objOnTarget = nullptr;
  std::unique_ptr<CalcNavMeshPathLength> calcNavMeshPathLength;
  // The last move in its own frame: forward amount and heading error (radians).
  float forwardValue = 0.0f;
  float turnValue = 0.0f;
  // Steaks lying in the zone, and the one it goes for or eats.
  std::vector<InventoryItem*> distractingObjectsInZone;
  bool waiting = false;
  InventoryItem* t_item = nullptr;
  // Seconds of a chase since it last saw the player.
  float pursuitresetTimer = 0.0f;
  hw::TaskHandle waitTimerCor;

  // Counts for scripted play: barks played, steaks finished, times it alerted the neighbour.
  int barks = 0;
  int steaksEaten = 0;
  int alerts = 0;

  virtual void Move(glm::vec3 moveDir, bool jump, bool crouch);
  virtual void StateChanger(EnemyState nextState);
  virtual void AnimatorUpdate(const glm::vec3& move);
  virtual bool DetectPlayer();
  virtual void Hearing(const NoiseInfo& noise);
  virtual void AddDistractingItem(InventoryItem* item);
  virtual void RemoveDistractingItem(InventoryItem* item);

  // The sit timer: sits for `time` seconds, or a random 5..15 s for 0. Restarting stops the
  // running one.
  void StartWaitTimer(float time = 0.0f);
  // Drops steaks that left the zone or were switched off, and a target that is gone or taken.
  void CheckList();
  void ResetAnimatorBools();

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnLateUpdate() override;

 private:
  hw::Task WaitTimerCor(float time);
  void StateStep(float dt);
  void SetDestination(const glm::vec3& at);
  void PlayOnce(const hw::AudioClipRef& clip);
  bool barking_ = false;  // stands at the player and barks (this frame's chase step says so)
  // Its own random stream (sit times, sounds), from the run's seed and its name: adding a
  // guard changes nobody else's dice.
  hw::Random rng_;
};
