// The elevator: its buttons, the power, the trips between its two stops and the ride.
#include <gtest/gtest.h>

#include "DoorFixture.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/ClipAnimation.h"
#include "engine/render/Light.h"
#include "game/devices/ElevatorCallButton.h"
#include "game/devices/ElevatorDownButton.h"
#include "game/devices/ElevatorUpButton.h"
#include "game/devices/LiftController.h"
#include "game/story/SaveDisableZoneHelper.h"

namespace hwtest {
namespace {

// Builds a lift with a cabin, two sets of wall doors and a lamp, and drives it by raising the
// static button events or calling its trigger methods directly. A trip closes the doors if they
// are open, moves the cabin and opens the doors at the stop it reached; DoorsWorked and LiftMoved
// tell which part is running, and buttons pressed meanwhile are ignored. The tests read the
// cabin's height and the left door leaves to see the outcome. These two constants are the stops,
// as local positions.
const glm::vec3 kDown{0, -3, 0};
const glm::vec3 kUp{0, 0, 0};

// Sets up the world a lift needs before the cabin goes live. The animation module comes before the
// ClipAnimation components, since the door positions the tests read are moved by clips.
class Lift : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    world.AddModule<hw::AnimationSystem>();
    Services();
    Player();
    for (const char* box : {"LiftDoorBox_Basement", "LiftDoorBox_Outdoor"}) {
      hw::GameObject* g = hw::GameObject::Create(box);
      hw::GameObject::Create("WallDoor_L", g->transform)->transform->SetLocalPosition({-0.3f, 0, 0});
      hw::GameObject::Create("WallDoor_R", g->transform)->transform->SetLocalPosition({0.3f, 0, 0});
      g->AddComponent<hw::ClipAnimation>()->clips = {"WallDoorOpen", "WallDoorClose"};
    }
    hw::GameObject* cabin = hw::GameObject::Create("Elevator");
    // Inactive until its doors, lamp, clips and the controller's stops and speed are set, so the
    // lift starts up complete.
    cabin->SetActive(false);
    cabin->transform->SetLocalPosition(kDown);
    hw::GameObject::Create("CabinDoor_L", cabin->transform)->transform->SetLocalPosition({-0.25f, 0, 1});
    hw::GameObject::Create("CabinDoor_R", cabin->transform)->transform->SetLocalPosition({0.25f, 0, 1});
    hw::GameObject* lamp = hw::GameObject::Create("LiftLamp", cabin->transform);
    light = hw::GameObject::Create("ElevatorLight", lamp->transform)->AddComponent<hw::Light>();
    for (const char* spot : {"ChildLiftPoint_1", "ChildLiftPoint_2"}) hw::GameObject::Create(spot, cabin->transform);
    cabin->AddComponent<hw::ClipAnimation>()->clips = {"ElevatorDoorOpen", "ElevatorDoorClose"};
    lift = cabin->AddComponent<LiftController>();
    lift->downLocalPosition = kDown;
    lift->upLocalPosition = kUp;
    lift->speed = 1.0f;
    cabin->SetActive(true);
    Step();
  }
  // The left leaf stands at -0.25 when shut and at -0.75 when open.
  float CabinDoorX() const { return lift->transform->Find("CabinDoor_L")->LocalPosition().x; }
  // The left leaf of a wall door stands at -0.3 when shut and at -0.9 when open. The box is found
  // by name, so it must exist and be active.
  static float WallDoorX(const char* box) {
    return hw::GameObject::Find(box)->transform->Find("WallDoor_L")->LocalPosition().x;
  }
  // Frames until the trip (or door sequence) is over, at most `limit` seconds.
  void UntilIdle(float limit = 10.0f) {
    // Both flags are needed, as a trip passes from doors to travel and back to doors. Reaching the
    // limit does not fail by itself; the caller's checks must notice a lift that is still busy.
    for (float t = 0; t < limit && (lift->DoorsWorked() || lift->LiftMoved()); t += kFrame) Step();
  }

  LiftController* lift = nullptr;
  hw::Light* light = nullptr;
};

TEST_F(Lift, UnpoweredItIsDarkAndDeafToEveryButton) {
  lift->SetEnabled(false);
  EXPECT_FALSE(light->Enabled());
  for (hw::Event<>* e : {&ElevatorCallButton::ElevatorCallButtonClick, &ElevatorUpButton::ElevatorUpButtonClick,
                         &ElevatorDownButton::ElevatorDownButtonClick}) {
    // Raised directly, with no button object in the scene. Half a second then gives a wrongly
    // started door or trip time to show.
    e->Raise();
    Seconds(0.5f);
    EXPECT_FALSE(lift->DoorsWorked());
    EXPECT_FALSE(lift->LiftMoved());
    EXPECT_FALSE(lift->DoorsOpen());
  }
  EXPECT_TRUE(lift->AtLowerStop());
  lift->SetEnabled(true);
  EXPECT_TRUE(light->Enabled());
}

TEST_F(Lift, ACallAtTheLowerStopOnlyOpensItsDoorsAndASecondCallDoesNothing) {
  ElevatorCallButton::ElevatorCallButtonClick.Raise();
  EXPECT_TRUE(lift->DoorsWorked());
  Seconds(0.5f);
  ElevatorUpButton::ElevatorUpButtonClick.Raise();  // taken by no one while the doors move
  UntilIdle();
  EXPECT_TRUE(lift->DoorsOpen());
  EXPECT_TRUE(lift->AtLowerStop());
  EXPECT_FLOAT_EQ(CabinDoorX(), -0.75f);
  EXPECT_FLOAT_EQ(WallDoorX("LiftDoorBox_Basement"), -0.9f);
  // The other stop's wall doors must stay shut, since the cabin is not behind them.
  EXPECT_FLOAT_EQ(WallDoorX("LiftDoorBox_Outdoor"), -0.3f);
  ElevatorCallButton::ElevatorCallButtonClick.Raise();
  Step();
  EXPECT_FALSE(lift->DoorsWorked());
}

TEST_F(Lift, ATripClosesTravelsToTheStopExactlyAndOpensThere) {
  struct Case {
    float frame;
  };
  // The lift's state carries over between passes. The first starts with doors that were never
  // opened, so wasOpen is false; each later one starts at the bottom with the doors left open by
  // the call before it, so wasOpen is true.
  for (Case c : {Case{1.0f / 30}, Case{1.0f / 60}, Case{1.0f / 144}}) {
    SCOPED_TRACE(c.frame);
    hw::Time::fixedDeltaTime = c.frame;
    bool wasOpen = lift->DoorsOpen();
    ElevatorUpButton::ElevatorUpButtonClick.Raise();
    EXPECT_EQ(lift->DoorsWorked(), wasOpen) << "closing first only once the doors were opened";
    float highest = lift->transform->LocalPosition().y;
    while (lift->DoorsWorked() || lift->LiftMoved()) {
      ElevatorDownButton::ElevatorDownButtonClick.Raise();  // ignored on the way
      world.Step(c.frame);
      // Tracked on each frame, because a lift that overshot and was then set back would still pass
      // the check of its final position.
      highest = std::max(highest, lift->transform->LocalPosition().y);
    }
    // An exact comparison: the steps of the three frame lengths need not land on the stop, so the
    // lift has to end by taking the stop's own position.
    EXPECT_EQ(lift->transform->LocalPosition(), kUp);
    EXPECT_LE(highest, kUp.y) << "never past the stop";
    EXPECT_TRUE(lift->DoorsOpen());
    EXPECT_FLOAT_EQ(WallDoorX("LiftDoorBox_Outdoor"), -0.9f);
    EXPECT_FLOAT_EQ(WallDoorX("LiftDoorBox_Basement"), -0.3f);
    // "Up" at the top does nothing; "call" brings it down, closing the top's wall doors.
    ElevatorUpButton::ElevatorUpButtonClick.Raise();
    EXPECT_FALSE(lift->DoorsWorked());
    ElevatorCallButton::ElevatorCallButtonClick.Raise();
    EXPECT_TRUE(lift->DoorsWorked());
    while (lift->DoorsWorked() || lift->LiftMoved()) world.Step(c.frame);
    EXPECT_EQ(lift->transform->LocalPosition(), kDown);
    EXPECT_FLOAT_EQ(WallDoorX("LiftDoorBox_Outdoor"), -0.3f);
    EXPECT_FLOAT_EQ(WallDoorX("LiftDoorBox_Basement"), -0.9f);
  }
  // The frame length is static, so it is put back for whatever runs next.
  hw::Time::fixedDeltaTime = kFrame;
}

TEST_F(Lift, OnlyThePlayersBodyBoardsItAndSavingWaitsUntilTheLastColliderIsOut) {
  hw::Collider* other = hw::GameObject::Create("Crate")->AddComponent<hw::BoxCollider>();
  // The crate is no part of the player, so it must not block saving.
  lift->OnTriggerEnter(other);
  EXPECT_FALSE(SaveDisableZoneHelper::saveDisabled);
  lift->OnTriggerEnter(playerBody);
  EXPECT_TRUE(SaveDisableZoneHelper::saveDisabled);
  EXPECT_EQ(M_FPSController::Instance->transform->Parent(), lift->transform);
  // A child of the player counts as part of the body. The colliders inside go 1, 2, 1, 0 through
  // the calls below, and just the last step to 0 frees saving and detaches the player.
  hw::Collider* second = hw::GameObject::Create("Feet", M_FPSController::Instance->transform)->AddComponent<hw::SphereCollider>();
  lift->OnTriggerEnter(second);
  lift->OnTriggerExit(second);
  EXPECT_TRUE(SaveDisableZoneHelper::saveDisabled) << "one collider of the body left, not the body";
  EXPECT_EQ(M_FPSController::Instance->transform->Parent(), lift->transform);
  lift->OnTriggerExit(playerBody);
  EXPECT_FALSE(SaveDisableZoneHelper::saveDisabled);
  EXPECT_EQ(M_FPSController::Instance->transform->Parent(), nullptr);
}

}  // namespace
}  // namespace hwtest
