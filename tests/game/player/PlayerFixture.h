/*
 * Gives each player test a fresh world and the means to drive it frame by frame. SetUp clears the
 * static state of engine and game before it makes the scene and its modules, and TearDown clears
 * it again so nothing leaks into the next test. In between, a test builds what it needs with the
 * helpers, feeds input through Stick and moves time on with Frames or Seconds, which both end in
 * World::Step. Player has to be called before a test uses animator, since that is where the
 * pointer is filled in.
 */
#pragma once
// A small world for the player: the physics module, a floor, and the player object as the
// game scene builds it (capsule on the player's layer, camera with hand places, audio).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/scene/Registry.h"
#include "engine/animation/Animator.h"
#include "engine/animation/ClipAnimation.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/storage/Settings.h"
#include "engine/system/Random.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/enemy/AI_Enemy_Controller.h"
#include "game/enemy/NoiseMeterController.h"
#include "game/player/HidePlace.h"
#include "game/player/LadderHelper.h"
#include "game/player/M_FPSController.h"
#include "game/player/M_UIElementsController.h"
#include "game/player/PlayerRaycaster.h"
#include "game/story/SaveController.h"
#include "game/story/SaveDisableZoneHelper.h"
#include "game/story/StoryLineHelper.h"
#include "support/PlayerBody.h"

namespace hwtest {

constexpr float kFrame = 1.0f / 60.0f;

// An empty settings store of the test's own (pop-up counts, the game-time counter), in a
// temporary folder named by the tag and the process; Close() removes it.
class TempSettings {
 public:
  void Open(const std::string& tag) {
    // With tag "look_sensitivity" and process 4321 the folder is hw_look_sensitivity_4321, so test
    // processes running side by side do not share a store.
    dir_ = std::filesystem::temp_directory_path() / ("hw_" + tag + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    hw::Settings::Open((dir_ / "settings.db").string());
    // The folder may be left over from a run that ended before Close(), with the same process
    // number, so the store is emptied as well as opened.
    hw::Settings::DeleteAll();
  }
  void Close() {
    // The store is closed before its folder goes, because the database file lies inside it.
    hw::Settings::Close();
    std::filesystem::remove_all(dir_);
  }

 private:
  std::filesystem::path dir_;
};

// A derived fixture that overrides SetUp calls this one first, since the scene must exist before
// objects are made; one that overrides TearDown calls this one last.
class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::Physics::ResetSettings();
    hw::Input::Reset();
    hw::Audio::Init(hw::AudioMode::Silent);
    hw::Time::fixedDeltaTime = kFrame;  // one physics step per frame
    // A fixed seed gives every test the same random sequence, whatever ran before it.
    hw::Random::Seed(7);
    // Checked before the statics are reset, because the reset could wipe the very pointer that
    // shows the leak.
    EXPECT_EQ(M_FPSController::Instance, nullptr) << "a player outlived its world";
    hw::Registry::Get().ResetStatics();
    world.CreateScene("Test");
    world.AddModule<hw::AnimationSystem>();
    physics = world.AddModule<hw::PhysicsWorld>();
  }
  void TearDown() override {
    hw::Input::Reset();
    hw::Physics::ResetSettings();
    hw::Registry::Get().ResetStatics();
  }

  // The position is the middle of the box and size is its full extent: Floor's centre at y = -0.5
  // with height 1 puts its top at y = 0.
  hw::GameObject* BoxCentredAt(const std::string& name, glm::vec3 centre, glm::vec3 size) {
    hw::GameObject* g = hw::GameObject::Create(name);
    g->transform->SetPosition(centre);
    g->AddComponent<hw::BoxCollider>()->size = size;
    return g;
  }
  void Floor() { BoxCentredAt("Floor", {0, -0.5f, 0}, {40, 1, 40}); }

  // The player as the scene has it, standing at `at` facing +Z.
  M_FPSController* Player(glm::vec3 at = {0, 0.05f, 0}) {
    hw::GameObject* g = hw::test::PlayerBody(at);
    // A second call makes another player and points animator at the new body.
    animator = g->GetComponent<hw::Animator>();
    auto* p = g->AddComponent<M_FPSController>();
    return p;
  }

  // The HUD with an eyes panel whose clips take `eyesLength` seconds.
  M_UIElementsController* Hud(float eyesLength = 0.5f) {
    hw::GameObject* panel = hw::GameObject::Create("EyesPanel");
    panel->AddComponent<hw::Image>();
    auto* clips = panel->AddComponent<hw::ClipAnimation>();
    for (const char* n : {"Eyes_Close", "Eyes_Open"}) {
      std::string err;
      const std::string len = std::to_string(eyesLength);
      // For 0.5 this keys alpha from 0 at the start to 1 at 0.500000. Both clips get the same
      // curve; the tests need only their names and length.
      std::string text = "length " + len + "\ntrack \"\" float alpha\n  0 0\n  " + len + " 1\n";
      auto clip = hw::AnimationClip::Parse(text, n, "test.clip", err);
      EXPECT_TRUE(clip) << err;
      if (clip) clips->AddClip(clip);
    }
    hw::GameObject* g = hw::GameObject::Create("HUD");
    return g->AddComponent<M_UIElementsController>();
  }

  NoiseMeterController* NoiseMeter() {
    return hw::GameObject::Create("NoiseMeter")->AddComponent<NoiseMeterController>();
  }

  // The axes keep their values until the next call or an input reset, so a held stick is set once
  // and released with Stick(0, 0).
  void Stick(float x, float y) {
    hw::Input::SetAxis("Horizontal", x);
    hw::Input::SetAxis("Vertical", y);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(kFrame);
  }
  // Adding a half rounds to the nearest frame. 1.3 s is 78 frames, and without it a quotient a
  // hair under 78 would be cut to 77.
  void Seconds(float s) { Frames(int(s / kFrame + 0.5f)); }
  static float HorizontalSpeed(const M_FPSController* p) {
    glm::vec3 v = p->m_characterMover->Velocity();
    // The vertical part is left out, so falling or stepping up does not count as walking speed.
    return glm::length(glm::vec2(v.x, v.z));
  }

  hw::World world;
  hw::PhysicsWorld* physics = nullptr;
  hw::Animator* animator = nullptr;
};

}  // namespace hwtest
