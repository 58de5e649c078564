// The player's camera: the follow of its pivot, and the key-hole peephole driven through the
// HUD's real interact button (a 1.5 s hold, then the release) with half-second eye clips.
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "../player/PlayerFixture.h"
#include "engine/storage/Paths.h"
#include "engine/storage/Settings.h"
#include "engine/system/Device.h"
#include "engine/ui/Text.h"
#include "game/devices/DoorController.h"
#include "game/player/M_CameraController.h"
#include "game/text/PopUp.h"
#include "game/text/PopUpMassages.h"

namespace hwtest {
namespace {

constexpr float kEyes = 0.5f;  // each eye clip's length here

glm::vec3 Yawed(float yawDegrees) {
  return glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0)) * glm::vec3(0, 0, 1);
}

class CameraTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    settings.Open("camera");
    hw::Paths::SetDataPath(HW_SOURCE_DATA_DIR);
    hw::Device::SetSystemLanguageOverride(std::string("en_GB.UTF-8"));
    PlayerRaycaster::doorController = nullptr;
    Floor();
    keyHole = hw::GameObject::Create("KeyHole");
    keyHole->AddComponent<hw::Image>();
    hw::GameObject::Create("Progress", keyHole->transform)->AddComponent<hw::Image>();
    line = hw::GameObject::Create("PopUpText")->AddComponent<hw::Text>();
    hud = Hud(kEyes);
    hw::GameObject::Create("PopUps")->AddComponent<PopUpMassages>();
  }
  void TearDown() override {
    PlayerRaycaster::doorController = nullptr;
    PlayerRaycaster::usedObject = nullptr;
    hw::Device::SetSystemLanguageOverride(std::nullopt);
    hw::Paths::SetDataPath("");
    settings.Close();
    PlayerTest::TearDown();
  }

  // The player's eyes as the game scene has them: body > "CameraPivot" > "Camera" (main, with
  // the controller) and its sibling "SecondCamera". The body faces `yaw`.
  void Rig(glm::vec3 at = {0, 0.05f, 0}, float yaw = 0.0f, float offset = 0.1f) {
    body = hw::GameObject::Create("Player");
    body->transform->SetPosition(at);
    body->transform->SetEulerAngles({0, yaw, 0});
    pivot = hw::GameObject::Create("CameraPivot", body->transform)->transform;
    pivot->SetLocalPosition({0, 1.7f, 0});
    hw::GameObject* cam = hw::GameObject::Create("Camera", pivot);
    cam->tag = "MainCamera";
    mainCam = cam->AddComponent<hw::Camera>();
    hw::GameObject* second = hw::GameObject::Create("SecondCamera", pivot);
    secondCam = second->AddComponent<hw::Camera>();
    ctl = cam->AddComponent<M_CameraController>();
    ctl->parentTransform = pivot;
    ctl->cameraPositionOffsetForward = offset;
  }

  // A door whose leaf faces `yaw`; with a key hole its leaf has a "CameraPlace" facing the same
  // way, at eye height on the leaf's front.
  DoorController* Door(glm::vec3 at, float yaw, bool withKeyHole) {
    hw::GameObject* g = hw::GameObject::Create("Door");
    g->transform->SetPosition(at);
    g->transform->SetEulerAngles({0, yaw, 0});
    hw::GameObject* leaf = hw::GameObject::Create("Leaf", g->transform);
    leaf->tag = "Door";
    hw::Transform* place = nullptr;
    if (withKeyHole) {
      place = hw::GameObject::Create("CameraPlace", leaf->transform)->transform;
      place->SetLocalPosition({0.4f, 1.1f, 0.03f});
    }
    auto* door = g->AddComponent<DoorController>();
    door->keyHoleCameraPlace = place;
    return door;
  }

  // Before the first frame, and until the HUD's own start-up blink is over.
  void Start() {
    Frames(1);
    for (int i = 0; i < 120 && hud->EyesPlaying(); ++i) Frames(1);
    ASSERT_FALSE(hud->EyesPlaying());
  }

  // Presses the interact button and holds it until the hold completes (keyHoleActivate).
  void PressUntilHoldCompletes() {
    keyHole->SetActive(true);  // the targeting shows it for a door
    hud->InteractBtnDown();
    int activated = 0;
    M_UIElementsController::keyHoleActivate.Subscribe(hw::EventKey{this, {}}, [&activated] { ++activated; });
    for (int i = 0; i < 200 && activated == 0; ++i) Frames(1);
    M_UIElementsController::keyHoleActivate.UnsubscribeAll(this);
    ASSERT_EQ(activated, 1) << "the hold never completed";
  }
  void Release() {
    hud->InteractBtnUp();
    Frames(1);  // the release is reported at the end of this frame
  }
  // Plays until both eye clips of one close-and-open are over.
  void UntilEyesRest(float maxSeconds = 3.0f) {
    for (int i = 0; i < int(maxSeconds / kFrame) && (hud->EyesPlaying() || ctl->KeyHoleInUse()); ++i) {
      Frames(1);
      if (!hud->EyesPlaying() && !ctl->KeyHoleInUse()) break;
    }
  }
  bool Locked() const { return M_FPSController::disableControllers && M_FPSController::lockCameraMove; }
  bool Free() const { return !M_FPSController::disableControllers && !M_FPSController::lockCameraMove; }
  bool EyesPanelShown() const { return hud->eyesPanel->gameObject->ActiveSelf(); }
  bool SecondShown() const { return secondCam->gameObject->ActiveSelf(); }

  TempSettings settings;
  M_UIElementsController* hud = nullptr;
  hw::GameObject* keyHole = nullptr;
  hw::Text* line = nullptr;
  hw::GameObject* body = nullptr;
  hw::Transform* pivot = nullptr;
  hw::Camera* mainCam = nullptr;
  hw::Camera* secondCam = nullptr;
  M_CameraController* ctl = nullptr;
};

// ---- the follow -----------------------------------------------------------------------------

TEST_F(CameraTest, BeforeTheFirstFrameItTakesItsCamerasAndHidesThePeepholeOne) {
  Rig();
  Start();
  EXPECT_EQ(M_CameraController::Instance, ctl);
  EXPECT_EQ(ctl->mainCamera, mainCam);
  EXPECT_EQ(ctl->_cameraTransform, mainCam->transform);
  EXPECT_EQ(ctl->secondCameraTransform, secondCam->transform);
  EXPECT_EQ(ctl->secondCamera, secondCam);
  EXPECT_FALSE(SecondShown());
  EXPECT_TRUE(mainCam->Enabled());
  EXPECT_EQ(hw::Camera::Main(), mainCam) << "only the main camera may draw in the normal view";
  // It was put on the pivot before the first follow.
  EXPECT_NEAR(glm::length(ctl->startCameraPosition), 0.0f, 1e-5f);

  hw::GameObject::Create("OtherCamera")->AddComponent<M_CameraController>();
  EXPECT_EQ(M_CameraController::Instance, ctl) << "a second controller must not take over";
}

TEST_F(CameraTest, TheCameraSitsAheadOfThePivotAlongItsView) {
  struct Case {
    float bodyYaw, pitch, offset;
  };
  const Case cases[] = {
      {0, 0, 0.1f}, {0, 60, 0.1f}, {90, -30, 0.25f}, {200, 80, 0.1f}, {45, 0, 0.0f},
  };
  Rig();
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE("yaw " + std::to_string(c.bodyYaw) + " pitch " + std::to_string(c.pitch));
    ctl->cameraPositionOffsetForward = c.offset;
    body->transform->SetEulerAngles({0, c.bodyYaw, 0});
    body->transform->SetPosition({3, 0.05f, -2});
    mainCam->transform->SetLocalEulerAngles({c.pitch, 0, 0});
    Frames(1);
    const glm::vec3 forward = mainCam->transform->Forward();
    const glm::vec3 want = pivot->Position() + forward * c.offset;
    EXPECT_NEAR(glm::distance(mainCam->transform->Position(), want), 0.0f, 1e-4f);
    // Leaning along the view: looking down brings the eyes down and forward.
    EXPECT_NEAR(glm::distance(mainCam->transform->Position(), pivot->Position()), c.offset, 1e-4f);
  }
}

TEST_F(CameraTest, ACrouchLowersThePivotAndTheCameraFollowsIt) {
  Rig();
  body->AddComponent<hw::CharacterMover>()->height = 1.8f;
  body->GetComponent<hw::CharacterMover>()->radius = 0.35f;
  body->GetComponent<hw::CharacterMover>()->center = {0, 0.9f, 0};
  body->AddComponent<hw::AudioSource>();
  auto* player = body->AddComponent<M_FPSController>();
  Start();
  const float standing = mainCam->transform->Position().y;
  EXPECT_NEAR(standing - body->transform->Position().y, 1.7f, 0.02f);
  player->CrouchOnOff();
  ASSERT_TRUE(player->crouch);
  Seconds(1.0f);
  EXPECT_NEAR(pivot->LocalPosition().y, 0.85f, 1e-3f);
  const glm::vec3 want = pivot->Position() + mainCam->transform->Forward() * ctl->cameraPositionOffsetForward;
  EXPECT_NEAR(glm::distance(mainCam->transform->Position(), want), 0.0f, 1e-4f);
  player->CrouchOnOff();
  Seconds(1.0f);
  EXPECT_NEAR(pivot->LocalPosition().y, 1.7f, 1e-3f);
}

// ---- the peephole ---------------------------------------------------------------------------

// The key-hole place faces +Z turned by its door's yaw; the player looks along their own yaw.
// Looking more than 90 degrees away from where the place faces means the player stands on the
// side it faces away from: the view is turned round.
TEST_F(CameraTest, ThePeepholeViewLooksThroughTheDoorFromEitherSide) {
  struct Case {
    const char* name;
    float playerYaw;
    float doorYaw;
    bool turned;
  };
  const Case cases[] = {
      {"same way", 0, 0, false},
      {"from the back", 180, 0, true},
      {"slanted, within 90", 0, 80, false},
      {"slanted, beyond 90", 0, 100, true},
      {"door turned, player behind it", 90, 270, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig({0, 0.05f, 0}, c.playerYaw);
    DoorController* door = Door(glm::vec3(0, 0, 0) + Yawed(c.playerYaw) * 1.2f, c.doorYaw, true);
    PlayerRaycaster::doorController = door;
    Start();

    PressUntilHoldCompletes();
    EXPECT_TRUE(Locked());
    EXPECT_TRUE(hud->EyesPlaying()) << "the eyes close first";
    EXPECT_FALSE(ctl->Peeping()) << "the view switches only behind closed eyes";
    Seconds(kEyes + 0.05f);
    ASSERT_TRUE(ctl->Peeping());
    EXPECT_FALSE(mainCam->Enabled());
    EXPECT_TRUE(SecondShown());
    EXPECT_EQ(hw::Camera::Main(), secondCam);
    hw::Transform* place = door->keyHoleCameraPlace;
    EXPECT_NEAR(glm::distance(secondCam->transform->Position(), place->Position()), 0.0f, 1e-4f);
    const glm::vec3 want = c.turned ? -place->Forward() : place->Forward();
    EXPECT_NEAR(glm::distance(secondCam->transform->Forward(), want), 0.0f, 1e-4f);
    EXPECT_NEAR(secondCam->transform->Up().y, 1.0f, 1e-4f) << "turned about the vertical only";

    // Still held once the eyes are open: the view stays.
    Seconds(kEyes + 0.5f);
    EXPECT_TRUE(ctl->Peeping());
    EXPECT_TRUE(Locked());

    Release();
    EXPECT_TRUE(hud->EyesPlaying()) << "the release closes the eyes";
    EXPECT_TRUE(ctl->Peeping());
    Seconds(kEyes + 0.05f);
    EXPECT_FALSE(ctl->Peeping());
    EXPECT_TRUE(mainCam->Enabled());
    EXPECT_FALSE(SecondShown());
    EXPECT_NEAR(glm::length(secondCam->transform->LocalPosition()), 0.0f, 1e-5f);
    EXPECT_TRUE(Locked()) << "the eyes are still opening";
    UntilEyesRest();
    EXPECT_TRUE(Free());
    EXPECT_FALSE(EyesPanelShown());
    EXPECT_FALSE(ctl->KeyHoleInUse());

    hw::GameObject::Destroy(body);
    hw::GameObject::Destroy(door->gameObject);
    PlayerRaycaster::doorController = nullptr;
    Frames(1);
  }
}

TEST_F(CameraTest, AReleaseWhileTheEyesCloseComesBackWithoutSwitchingCameras) {
  Rig();
  PlayerRaycaster::doorController = Door({0, 0, 1.2f}, 0, true);
  Start();
  PressUntilHoldCompletes();
  Frames(5);
  ASSERT_TRUE(hud->EyesPlaying());
  hud->InteractBtnUp();
  bool everSwitched = false;
  for (int i = 0; i < int(3.0f / kFrame); ++i) {
    Frames(1);
    everSwitched = everSwitched || !mainCam->Enabled() || SecondShown();
    if (!ctl->KeyHoleInUse()) break;
  }
  EXPECT_FALSE(everSwitched);
  EXPECT_FALSE(ctl->KeyHoleInUse());
  EXPECT_TRUE(Free());
  EXPECT_FALSE(EyesPanelShown());
  EXPECT_FALSE(hud->EyesPlaying());
}

TEST_F(CameraTest, ACatchUpDuringThePeepholeViewBringsTheMainCameraBackAndKeepsThePlayerFrozen) {
  Rig();
  PlayerRaycaster::doorController = Door({0, 0, 1.2f}, 0, true);
  Start();
  PressUntilHoldCompletes();
  Seconds(2 * kEyes + 0.2f);
  ASSERT_TRUE(ctl->Peeping());
  ASSERT_FALSE(hud->EyesPlaying());

  AI_Enemy_Controller::catchUPEvent.Raise();
  EXPECT_TRUE(hud->EyesPlaying());
  Seconds(kEyes + 0.05f);
  EXPECT_FALSE(ctl->Peeping());
  EXPECT_TRUE(mainCam->Enabled());
  EXPECT_FALSE(SecondShown());
  UntilEyesRest();
  EXPECT_FALSE(ctl->KeyHoleInUse());
  EXPECT_TRUE(Locked()) << "the catch-up keeps the player frozen";

  // Letting go of the button afterwards changes nothing.
  Release();
  Seconds(2 * kEyes + 0.2f);
  EXPECT_TRUE(Locked());
  EXPECT_TRUE(mainCam->Enabled());
  EXPECT_FALSE(hud->EyesPlaying());
}

// A catch-up that comes while the eyes move is left to the running task, which still ends on
// the main camera with the player frozen.
TEST_F(CameraTest, ACatchUpDuringAnEyesAnimationEndsOnTheMainCameraWithThePlayerFrozen) {
  enum class When { FirstClosing, OpeningOnThePeephole, ClosingAfterTheRelease };
  const When cases[] = {When::FirstClosing, When::OpeningOnThePeephole, When::ClosingAfterTheRelease};
  for (When when : cases) {
    SCOPED_TRACE(int(when));
    Rig();
    DoorController* door = Door({0, 0, 1.2f}, 0, true);
    PlayerRaycaster::doorController = door;
    Start();
    PressUntilHoldCompletes();
    if (when == When::FirstClosing) Frames(5);
    if (when == When::OpeningOnThePeephole) Seconds(kEyes + 0.1f);
    if (when == When::ClosingAfterTheRelease) {
      Seconds(2 * kEyes + 0.2f);
      Release();
      Frames(3);
    }
    ASSERT_TRUE(hud->EyesPlaying());
    AI_Enemy_Controller::catchUPEvent.Raise();
    // The player may still be holding the button; let go once it no longer matters.
    Seconds(4 * kEyes + 0.5f);
    if (when != When::ClosingAfterTheRelease) Release();
    UntilEyesRest(5.0f);
    EXPECT_FALSE(ctl->KeyHoleInUse());
    EXPECT_TRUE(mainCam->Enabled());
    EXPECT_FALSE(SecondShown());
    EXPECT_TRUE(Locked());

    hw::GameObject::Destroy(body);
    hw::GameObject::Destroy(door->gameObject);
    PlayerRaycaster::doorController = nullptr;
    M_FPSController::disableControllers = false;
    M_FPSController::lockCameraMove = false;
    Frames(1);
  }
}

TEST_F(CameraTest, OnePeekRetiresTheKeyHoleHintForGood) {
  Rig();
  PlayerRaycaster::doorController = Door({0, 0, 1.2f}, 0, true);
  Start();
  PopUp* hint = PopUpMassages::Find("KeyHole");
  ASSERT_NE(hint, nullptr);
  ASSERT_GT(hint->showLimit, 1);
  hint->lastShowTime = -100000;  // only the display count may keep it back
  hud->ShowPopUp(hint, 3.0f);
  ASSERT_TRUE(hud->popUpShowed) << "the hint shows before the first peek";

  PressUntilHoldCompletes();
  EXPECT_FALSE(hud->popUpShowed) << "the showing pop-up goes at once";
  EXPECT_FALSE(line->gameObject->ActiveSelf());
  EXPECT_EQ(hint->NumbersOfDisplay(), hint->showLimit);
  EXPECT_EQ(hw::Settings::GetInt(hint->CountKey(), 0), hint->showLimit) << "kept across runs";
  Seconds(2 * kEyes + 0.2f);
  Release();
  UntilEyesRest();

  hud->ShowPopUp(hint, 3.0f);
  EXPECT_FALSE(hud->popUpShowed);
  EXPECT_FALSE(line->gameObject->ActiveSelf());
}

TEST_F(CameraTest, AHoldOnADoorThatCannotBePeekedThroughDoesNothing) {
  struct Case {
    const char* name;
    bool door, keyHole, closed, worked;
  };
  const Case cases[] = {
      {"open", true, true, false, false},
      {"swinging", true, true, true, true},
      {"no key hole", true, false, true, false},
      {"no door", false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig();
    DoorController* door = c.door ? Door({0, 0, 1.2f}, 0, c.keyHole) : nullptr;
    PlayerRaycaster::doorController = door;
    Start();
    if (door) {
      door->closed = c.closed;
      door->worked = c.worked;
    }
    PopUp* hint = PopUpMassages::Find("KeyHole");
    ASSERT_NE(hint, nullptr);
    const int shown = hint->NumbersOfDisplay();

    // The completed hold as the HUD reports it (its own button refuses to start a hold on a
    // door without a key hole, so the report is made here for every case alike).
    hud->interactHold = true;
    M_UIElementsController::keyHoleActivate.Raise();
    bool moved = false;
    for (int i = 0; i < int(1.5f / kFrame); ++i) {
      moved = moved || !mainCam->Enabled() || SecondShown() || hud->EyesPlaying() || !Free();
      Frames(1);
    }
    hud->interactHold = false;
    M_UIElementsController::keyHoleDeActivate.Raise();
    Seconds(1.5f);
    EXPECT_FALSE(moved);
    EXPECT_FALSE(ctl->KeyHoleInUse());
    EXPECT_FALSE(EyesPanelShown());
    EXPECT_TRUE(Free());
    EXPECT_EQ(hint->NumbersOfDisplay(), shown) << "the hint is not retired";

    hw::GameObject::Destroy(body);
    if (door) hw::GameObject::Destroy(door->gameObject);
    PlayerRaycaster::doorController = nullptr;
    Frames(1);
  }
}

// A release with nothing to end (a hold let go before it completed) must not blink the eyes.
TEST_F(CameraTest, ALetGoBeforeTheHoldCompletesDoesNothing) {
  Rig();
  PlayerRaycaster::doorController = Door({0, 0, 1.2f}, 0, true);
  Start();
  keyHole->SetActive(true);
  hud->InteractBtnDown();
  Seconds(1.0f);
  ASSERT_TRUE(hud->interactHold);
  Release();
  Seconds(1.5f);
  EXPECT_FALSE(ctl->KeyHoleInUse());
  EXPECT_FALSE(EyesPanelShown());
  EXPECT_TRUE(Free());
}

// The neighbour may open the door while the player peeks through it: letting go still brings
// the player back.
TEST_F(CameraTest, TheReleaseReturnsEvenIfTheDoorOpenedDuringThePeek) {
  Rig();
  DoorController* door = Door({0, 0, 1.2f}, 0, true);
  PlayerRaycaster::doorController = door;
  Start();
  PressUntilHoldCompletes();
  Seconds(2 * kEyes + 0.2f);
  ASSERT_TRUE(ctl->Peeping());
  door->closed = false;
  // A second completed hold while one peek runs starts nothing new.
  door->closed = true;
  M_UIElementsController::keyHoleActivate.Raise();
  EXPECT_FALSE(hud->EyesPlaying());
  door->closed = false;
  Release();
  UntilEyesRest();
  EXPECT_FALSE(ctl->Peeping());
  EXPECT_TRUE(mainCam->Enabled());
  EXPECT_TRUE(Free());
}

}  // namespace
}  // namespace hwtest
