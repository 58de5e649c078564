#pragma once
// The neighbour: his state, the one rule by which everything asks him to change what he does
// (StopCurrentRunNextCor), waiting, sitting down, sleeping and watching television, walking and
// running to points, and the speed watchdog that unsticks him.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Curve.h"
#include "engine/scene/Component.h"
#include "engine/scene/Static.h"
#include "engine/tasks/Event.h"
#include "game/enemy/EnemyState.h"
#include "game/enemy/NoiseInfo.h"

namespace hw {
class Animator;
class AudioSource;
class CapsuleCollider;
class GameObject;
class LocomotionDriver;
class MeshRenderer;
class NavMeshAgent;
class Transform;
}  // namespace hw
class CalcNavMeshPathLength;
class DoorController;
class DoorTriggerController;
class HidePlace;

class AI_Enemy_Controller : public hw::Component {
 public:
  static inline hw::Static<AI_Enemy_Controller*> Instance{nullptr};

  // The catch sequence starts (the player freezes), and ends (the player wakes up elsewhere).
  static inline hw::Event<> catchUPEvent;
  static inline hw::Event<> catchUPFinishEvent;
  // Raised after a frame in which the state went into, or out of, Pursuit.
  static inline hw::Event<> startPursuit;
  static inline hw::Event<> stopPursuit;

  // The hiding place the player went into, or none.
  static hw::Static<HidePlace*> currentHidePlace;

  AI_Enemy_Controller();
  ~AI_Enemy_Controller() override;

  hw::Transform* enemyTransform = nullptr;
  EnemyState state = EnemyState::None;
  // Authored, or the agent on the same object.
  hw::NavMeshAgent* agent = nullptr;
  float maxWaitTime = 10.0f;
  float catchDistance = 1.5f;
  // How far forward a walk drives his legs (a run drives them at 1): the walk cycle's ground
  // speed follows it, 0.72 is about 1.34 m/s for his figure.
  float walkForward = 0.72f;
  std::vector<hw::AudioClipRef> stepClips;
  hw::AudioClipRef haha;
  hw::AudioClipRef getOut;
  hw::AudioClipRef sleepClip;
  hw::AudioSource* audioSource = nullptr;
  hw::CapsuleCollider* bodyCollider = nullptr;
  hw::TaskHandle currentTask;
  bool playerDetectDisable = false;
  float maxHearingDistance = 100.0f;
  // Hearing strength by distance-scaled loudness (authored).
  hw::Curve noiseByDistance;
  hw::TaskHandle wait, walk, pursuit, sleep, watchTV;
  bool inDoorTrigger = false;
  bool interactWithDoor = false;
  bool braking = false;
  bool acceleration = false;
  float brakingSpeed = 1.0f;
  hw::Animator* animator = nullptr;
  bool sitProcess = false;
  bool standProcess = false;
  float startAgentSpeed = 0.0f;
  float startAgentAngularSpeed = 0.0f;
  glm::vec3 tempNoisePos{0.0f};
  hw::GameObject* nightMask = nullptr;
  hw::MeshRenderer* hairMeshRenderer = nullptr;
  float calc_speed = 0.0f;
  float avgSpeedBy_N_Frames = 0.0f;
  float tempSumSpeed = 0.0f;
  glm::vec3 prevFramePos{0.0f};
  float dizzyTime = 0.0f;
  AI_Direction fallDirection = AI_Direction::Forward;
  float tranquilizedTime = 120.0f;
  bool resetStarted = false;
  EnemyState prevState = EnemyState::None;
  std::unique_ptr<CalcNavMeshPathLength> calcNavMeshPathLength;
  float extraReset = 0.0f;
  std::vector<EnemyAvatarsData> enemyAvatarsDatas;

  // Authored form of enemyAvatarsDatas: parallel lists, one entry per look.
  std::vector<std::string> avatarNames;
  std::vector<hw::GameObject*> avatarObjects;
  std::vector<std::string> avatarPresets;

  // Walks that arrived (a developer's and scripted play's count).
  int arrivals = 0;
  // What the last walk was sent to (after a zero destination became a patrol point).
  glm::vec3 walkDestination{0.0f};
  // Whether it is day for the look (night wears the mask); follows the clock.
  bool day = true;
  // The door he is passing (the running walk's or chase's), for the overlay and scripted play.
  DoorController* passingDoor = nullptr;
  // Doors he opened, new patrol points taken at a door he may not pass, catches: counts for
  // scripted play.
  int doorsOpened = 0;
  int doorReroutes = 0;
  int catches = 0;
  // Walks and chases ended because their way left had not shrunk for 30 s (a loop at a door
  // keeps him fast enough for the speed watchdog), and how long it has not shrunk now.
  int progressResets = 0;
  float noProgressTime = 0.0f;

  hw::LocomotionDriver* character() const { return character_; }

  // The one transition request: stop what he does and start nextState towards dest (the zero
  // vector: the next patrol point). stopAll also ends the untracked brake/accelerate/door tasks.
  void StopCurrentRunNextCor(EnemyState nextState, const glm::vec3& dest, bool stopAll);

  // Sight and alarm: the chase starts here.
  void PlayerDetected();

  // Hearing: a noise somewhere (the broadcast calls it), and how strongly he hears it.
  void NoiseReaction(const NoiseInfo& info);
  float HearingNoise(const NoiseInfo& info);
  // Gets him up from the bed or the seat, then on to next towards dest.
  void StartStandUp(EnemyState next, const glm::vec3& dest);

  // The look chosen by "CurrentEnemyAvatar", and the mask by time of day (look 0 only).
  void EnableAvatar();
  void ApplyDayNightLook(bool isDay);
  void DayStart() { ApplyDayNightLook(true); }
  void NightStart() { ApplyDayNightLook(false); }

  // Whether his eyes reach the player this frame.
  static bool SeesPlayer();

  void AfterStart();
  void ResetEnemy();
  // The after-frame watchdog and pursuit events, one frame of them (dt in seconds).
  void AfterFrame(float dt);

  static const char* StateName(EnemyState s);

  // Hits by thrown items and darts (v: the item's momentum, velocity times mass): dizzy,
  // knocked down, asleep, or sent running to the player (AI_Enemy_ControllerHits.cpp).
  void TranquilizerAttack();
  void BodyAttackReactions(const glm::vec3& v);
  void HeadAttackReactions(const glm::vec3& v);
  void StickyDartAttackBodyReactions(const glm::vec3& v);
  void StickyDartAttackHeadReactions(const glm::vec3& v);
  void StartTranquilized();
  // Which way a blow along `momentum` throws someone facing `forward`: from behind forwards,
  // from in front backwards.
  static AI_Direction FallDirectionFor(const glm::vec3& momentum, const glm::vec3& forward);
  // Hits that reached an entry point (taken or ignored), and the last one's momentum.
  int hitsTaken = 0;
  glm::vec3 lastHitMomentum{0.0f};
  // When the running recovery's pose ends and he starts to get up (below 0: none).
  double recoverUntil = -1.0;

  void OnCreate() override;
  void OnStart() override;
  void OnLateUpdate() override;

 private:
  // Which doorway he stands in matters for as long as he exists, enabled or not.
  hw::Connection doorEnter_;
  hw::Connection doorExit_;
  void StopCurrentRunNextCor(EnemyState nextState, const glm::vec3& dest, bool stopAll, hw::TaskHandle toStop);
  // The guard shared by both forms: false drops the request.
  bool Guard(EnemyState nextState, bool stopAll);
  void RestoreAgent();
  void StartWalkRunCor(glm::vec3 dest, bool run);
  void StartWait();
  void StartWatchTV();
  void StartSleep();
  void StepDriver(const glm::vec3& move);
  void DrawOverlay();

  hw::Task WaitCor(float t);
  hw::Task WalkRunCor(glm::vec3 destinationPoint, bool run);
  hw::Task WaitStandSitCor(EnemyState nextState, glm::vec3 dest, bool stopAll);
  hw::Task SitDownCor(float t);
  hw::Task SleepCor(float t);
  hw::Task StandUpCor(EnemyState nextState, glm::vec3 dest);
  hw::Task DizzyCor(float time);
  hw::Task ParallyzedCor(float time, AI_Direction fallDir);
  hw::Task TranquilizedCor();
  // The recoveries' shared steps: braking to a stand, a one-frame animator pulse, the end.
  hw::Task HitStopCor();
  hw::Task PulseCor(uint32_t param);
  void EndRecovery();
  void TakeHit(EnemyState next, const glm::vec3& dest);
  hw::Task BrakeCor();
  hw::Task AccelCor(float v);
  hw::Task OpenDoorCor(DoorController* door);
  hw::Task PursuitCor();
  hw::Task PursuitToHidenPlaceCor(HidePlace* hidePlace);
  hw::Task CatchUPCor();

  // The door passage, run after the move by the walk, the chase and the approach to a hiding
  // place. The first half ends in one of these; after BrakeWait the caller waits while
  // braking, then runs the second half (the open decision and re-accelerating).
  enum class DoorVariant { WalkRun, Pursuit, HidePlace };
  enum class DoorStep { Done, BrakeWait, EndTask };
  struct DoorPass {
    DoorController* tempDC = nullptr;
    float resetTimer = 0.0f;
  };
  DoorStep DoorPassageEnter(DoorVariant v, DoorPass& p);
  void DoorPassageDecide(DoorVariant v, DoorPass& p);
  void CloseDoor(DoorController* door);
  void StartBrake();
  void StartAccel(float v);
  void StartPursuitToHidenPlace(HidePlace* hidePlace);
  void CatchUPStart();
  void SetChaseMultipliers(float m);
  void PlayStep();
  // Once stepTime is past `every`: a footstep if he is really walking, and the timer starts over.
  void StepSound(float& stepTime, float every);
  void EnterDoorTrigger() { inDoorTrigger = true; }
  void ExitDoorTrigger() { inDoorTrigger = false; }

  hw::LocomotionDriver* character_ = nullptr;
  // The frame he came into the world with his scene: the deaf start counts from here.
  uint64_t createdFrame_ = 0;
  // The progress watchdog: the destination it watches and the least way left towards it.
  glm::vec3 progressDest_{0.0f};
  float leastLeft_ = -1.0f;  // below 0: nothing watched yet
  void WatchProgress(float dt);
  // The watchdog ends what he does and sends him to wait (a chase gives back his pace).
  void Unstick(bool forced);
  // Whether his planned way crosses the doorway of this trigger (true without a box to tell).
  bool WayLeadsThrough(const DoorTriggerController* trigger) const;
};
