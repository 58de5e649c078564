// Being caught: frozen at once, woken at a respawn point eight hours later, free 10 s after
// the eyes open.
#include "PlayerFixture.h"
#include "engine/sky/SkyController.h"

namespace hwtest {
namespace {

// Fixture for the catch tests: a floor, a sky set to 20:30, a clock controller and three respawn
// points. The tests raise the enemy's static catch events themselves, so no enemy is placed in the
// scene. What follows is read back from the player, the sky's hour and the static lock flags.
class CatchUpTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    Floor();
    sky = hw::GameObject::Create("Sky")->AddComponent<hw::SkyController>();
    sky->hour = 20.5f;
    clock = hw::GameObject::Create("Clock")->AddComponent<TimeNWeatherController>();
    for (int i = 0; i < 3; ++i) {
      hw::GameObject* r = hw::GameObject::Create("Respawn" + std::to_string(i));
      // The points stand at x = -10, 0 and 10 on the line z = 12, turned by 0, 30 and 60 degrees.
      // The tests start the player at x = 2, z = 2, at least 10 m from them, so a match proves a
      // move.
      r->transform->SetPositionAndRotation({-10.0f + 10.0f * float(i), 0.05f, 12}, hw::math::Euler({0, 30.0f * float(i), 0}));
      respawns.push_back(r->transform);
    }
  }
  // Compares x and z and leaves height out. Any of the points will do, because the tests do not
  // fix which one is chosen.
  bool AtARespawnPoint(const M_FPSController* p) const {
    for (auto* r : respawns)
      if (glm::distance(glm::vec2(p->transform->Position().x, p->transform->Position().z),
                        glm::vec2(r->Position().x, r->Position().z)) < 0.01f)
        return true;
    return false;
  }
  hw::SkyController* sky = nullptr;
  TimeNWeatherController* clock = nullptr;
  std::vector<hw::Transform*> respawns;
};

TEST_F(CatchUpTest, WakesAtARespawnPointEightHoursLaterAndIsFreedTenSecondsAfterTheEyesOpen) {
  M_UIElementsController* hud = Hud(0.5f);
  M_FPSController* p = Player({2, 0.05f, 2});
  p->respawnPoints = respawns;
  Frames(3);
  // The player crouches first, so that the crouch check after the catch shows a change.
  p->CrouchOnOff();
  p->transform->SetEulerAngles({0, 45, 0});
  Frames(1);

  AI_Enemy_Controller::catchUPEvent.Raise();
  EXPECT_FALSE(p->crouch);
  EXPECT_TRUE(M_FPSController::disableControllers);
  EXPECT_TRUE(M_FPSController::lockCameraMove);
  EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 0.0f);
  // The stick stays forward from here to the end: it must do nothing while the controls are
  // locked, and must move the player again once they are free.
  Stick(0, 1);
  glm::vec3 frozen = p->transform->Position();
  Frames(30);
  EXPECT_NEAR(glm::distance(p->transform->Position(), frozen), 0.0f, 1e-3f);

  // Caught in a hiding place.
  auto* place = hw::GameObject::Create("Box")->AddComponent<HidePlace>();
  // The hiding state is set by hand on both sides, the player's and the enemy's static one, since
  // the finish event has to clear both.
  p->hiden = true;
  p->temporaryHidePlace = place;
  AI_Enemy_Controller::currentHidePlace = place;
  AI_Enemy_Controller::catchUPFinishEvent.Raise();
  EXPECT_FALSE(p->hiden);
  EXPECT_EQ(p->temporaryHidePlace, nullptr);
  EXPECT_EQ(AI_Enemy_Controller::currentHidePlace, nullptr);
  EXPECT_TRUE(AtARespawnPoint(p));
  glm::vec3 e = p->transform->EulerAngles();
  EXPECT_NEAR(e.x, 0.0f, 0.01f);
  EXPECT_NEAR(e.z, 0.0f, 0.01f);
  Frames(2);
  EXPECT_FLOAT_EQ(sky->hour, 4.5f) << "20:30 plus 8 hours";
  Frames(2);
  EXPECT_TRUE(hud->EyesPlaying() || M_FPSController::disableControllers);

  // The eyes open after 0.5 s and play 0.5 s; controls stay locked 10 s more.
  Seconds(0.5f + 0.5f + 9.8f);
  EXPECT_TRUE(M_FPSController::disableControllers);
  // About 10.8 s have passed and the lock should end near 11 s. Another 0.4 s leads to 11.2 s, so
  // the checks on both sides enclose the moment of release.
  Seconds(0.4f);
  EXPECT_FALSE(M_FPSController::disableControllers);
  EXPECT_FALSE(M_FPSController::lockCameraMove);
  Frames(30);
  EXPECT_GT(glm::distance(p->transform->Position(), frozen), 1.0f) << "moves again";
}

TEST_F(CatchUpTest, ACatchDuringAHideWaitsForTheHideToFinish) {
  Hud(0.5f);
  M_FPSController* p = Player({2, 0.05f, 2});
  p->respawnPoints = respawns;
  hw::GameObject* w = hw::GameObject::Create("Wardrobe");
  w->transform->SetPosition({4, 0.05f, 2});
  hw::GameObject::Create("UnhidePlace", w->transform)->transform->SetLocalPosition({0, 0, 1});
  auto* place = w->AddComponent<HidePlace>();
  Frames(3);
  // No ray runs in this test, so the slot that HideProcessStart takes its place from is filled by
  // hand.
  PlayerRaycaster::hidePlace = place;
  p->HideProcessStart();
  ASSERT_TRUE(p->hideInProcess);
  AI_Enemy_Controller::catchUPEvent.Raise();
  EXPECT_TRUE(M_FPSController::disableControllers);
  Seconds(1.5f);
  EXPECT_FALSE(p->hideInProcess);
  EXPECT_EQ(p->temporaryHidePlace, place) << "the hide ran to its end";
  AI_Enemy_Controller::catchUPFinishEvent.Raise();
  EXPECT_EQ(p->temporaryHidePlace, nullptr);
  EXPECT_FALSE(p->hiden);
  EXPECT_TRUE(AtARespawnPoint(p));
}

TEST_F(CatchUpTest, TheClockWrapsPastMidnight) {
  struct Case {
    float from, to;
  };
  // The hour wraps only above 24: 16 + 8 stays 24.0, while 23.9 + 8 = 31.9 becomes 7.9. With 3 + 8
  // = 11 nothing wraps.
  for (Case c : {Case{20.5f, 4.5f}, Case{16.0f, 24.0f}, Case{23.9f, 7.9f}, Case{3.0f, 11.0f}}) {
    sky->hour = c.from;
    Frames(1);
    TimeNWeatherController::AdvanceHours(8.0f);
    EXPECT_NEAR(sky->hour, c.to, 1e-4f) << c.from;
  }
}

}  // namespace
}  // namespace hwtest
