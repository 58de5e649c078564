// The generator and what it powers, the power button and the wall switches.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DoorFixture.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/SceneManager.h"
#include "game/devices/GeneratorController.h"
#include "game/devices/LiftController.h"
#include "game/devices/PowerButtonController.h"
#include "game/devices/SlidingDoors.h"
#include "game/devices/SwitchController.h"

namespace hwtest {
namespace {

// Builds a small world of pop-ups, a charge ring, a 2D sound source and a player, then drives each
// powered device by calling its use methods directly and stepping simulated time. Effects are read
// back from the fields they reach: message text, lock flags, lights, sounds and the settings
// store. The generator tests run from stored fuel through burning to refuelling, with sliding
// doors as the load in one of them. The ring and the 2D source are shared between devices, so some
// checks are about what an idle device must leave untouched.
class Powered : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    Services();
    // Each pop-up's text is its own name, so a test can tell from line->text which one was shown.
    // This has to follow Services(), since popUps is used here.
    for (const char* n : {"NoFuel", "StartGeneratorNeeded"}) {
      PopUp p(n);
      for (DisplayedText& t : p.displayedTexts) t.text = n;
      p.displayedText = n;
      popUps->popUps.push_back(std::move(p));
    }
    ring = hw::GameObject::Create("Circle")->AddComponent<hw::Image>();
    hud->circle = ring;
    audio->Source_2D = hw::GameObject::Create("AudioSource_2D")->AddComponent<hw::AudioSource>();
    Player();
  }
  // The object stays inactive until both door leaves exist and the lock is set, so the script
  // wakes with everything in place.
  SlidingDoors* Doors() {
    hw::GameObject* g = hw::GameObject::Create("SlidingDoors");
    g->SetActive(false);
    hw::GameObject::Create("Door_L", g->transform);
    hw::GameObject::Create("Door_R", g->transform);
    auto* d = g->AddComponent<SlidingDoors>();
    d->locked = true;
    g->SetActive(true);
    return d;
  }
  // The closing step lets the generator start up before a test looks at it. A stored fuel value
  // must therefore be written before this call, not after it.
  GeneratorController* Generator() {
    hw::GameObject* g = hw::GameObject::Create("PRP_Generator_only");
    g->SetActive(false);
    g->AddComponent<hw::AudioSource>();
    auto* gen = g->AddComponent<GeneratorController>();
    gen->workSound = Clip("hum");
    gen->refuelSound = Clip("pour");
    g->SetActive(true);
    Step();
    return gen;
  }
  hw::Image* ring = nullptr;
};

TEST_F(Powered, TheTankComesBackFromTheStoreAndADamagedValueReadsAsWhatItCanHold) {
  struct Case {
    float stored;
    float fuel;
  };
  // The tank holds 0 to 10: -3 is raised to 0, 25 is cut to 10, and NaN, which an ordinary
  // comparison would not catch, becomes 0.
  for (Case c : {Case{4.5f, 4.5f}, Case{-3.0f, 0.0f}, Case{25.0f, 10.0f},
                 Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
    SCOPED_TRACE(c.stored);
    hw::Settings::SetFloat("GeneratorFuel", c.stored);
    GeneratorController* gen = Generator();
    EXPECT_FLOAT_EQ(gen->fuel, c.fuel);
    EXPECT_FALSE(gen->worked);
    // The step separates removing this generator from creating the next one, so each case reads
    // the store with a fresh object.
    hw::GameObject::Destroy(gen->gameObject);
    Step();
  }
  // Without this the final case's value would still be in the store, and the default for an absent
  // key would go untested.
  hw::Settings::DeleteKey("GeneratorFuel");
  EXPECT_FLOAT_EQ(Generator()->fuel, 0.0f) << "a new game starts with an empty tank";
}

TEST_F(Powered, AnEmptyTankRefusesAndAFullOneRunsAHundredSecondsHumming) {
  // The doors are made before the generator because nothing here assigns controlledObj; the
  // generator finds them by itself.
  SlidingDoors* doors = Doors();
  GeneratorController* gen = Generator();
  EXPECT_EQ(gen->controlledObj, doors);
  gen->UsedProcessFromInteract();
  EXPECT_EQ(line->text, "NoFuel");
  EXPECT_FALSE(gen->worked);
  EXPECT_TRUE(doors->locked);

  gen->fuel = 10.0f;
  gen->UsedProcessFromInteract();
  EXPECT_TRUE(gen->worked);
  EXPECT_FALSE(doors->locked);
  ASSERT_NE(gen->Source(), nullptr);
  EXPECT_TRUE(gen->Source()->Enabled());
  EXPECT_TRUE(gen->Source()->loop);
  EXPECT_EQ(gen->Source()->clip, gen->workSound);
  // Ten units last 100 s, a burn of 0.1 per second. After 99.8 s, 10 - 9.98 leaves 0.02, and the
  // next 0.4 s passes the end of the tank.
  Seconds(99.8f);
  EXPECT_TRUE(gen->worked);
  EXPECT_NEAR(hw::Settings::GetFloat("GeneratorFuel", -1.0f), 0.02f, 0.01f) << "written every frame";
  Seconds(0.4f);
  EXPECT_FALSE(gen->worked);
  EXPECT_FLOAT_EQ(gen->fuel, 0.0f) << "the last step's overshoot is clamped";
  EXPECT_FLOAT_EQ(hw::Settings::GetFloat("GeneratorFuel", -1.0f), 0.0f);
  EXPECT_FALSE(gen->Source()->Enabled());
  EXPECT_FALSE(gen->Source()->loop);
  EXPECT_TRUE(doors->locked);
}

TEST_F(Powered, RefuellingNeedsTheCanisterFillsTheRingAndStopsAtTheTankOrTheRelease) {
  GeneratorController* gen = Generator();
  InventoryItem other, canister;
  other.name = "Hacksaw";
  canister.name = "FuelCanister";
  M_Inventory::currentInvItem = &other;
  gen->UsedProcess();
  EXPECT_EQ(line->text, "WrongKey");
  EXPECT_FALSE(gen->Refuelling());

  M_Inventory::currentInvItem = &canister;
  gen->circleColor = hw::Gradient{};
  gen->UsedProcess();
  // The pour adds about one unit per second, so 2 s gives 2 units, and the ring shows the tank's
  // share: 2 / 10 = 0.2.
  Seconds(2.0f);
  EXPECT_TRUE(gen->Refuelling());
  EXPECT_NEAR(gen->fuel, 2.0f, 0.05f);
  EXPECT_NEAR(ring->fillAmount, 0.2f, 0.01f);
  EXPECT_TRUE(audio->Source_2D->IsPlaying());
  gen->UseGrabUp();
  EXPECT_FALSE(gen->Refuelling());
  EXPECT_FLOAT_EQ(ring->fillAmount, 0.0f);
  EXPECT_EQ(ring->color, glm::vec4(1.0f));
  EXPECT_FALSE(audio->Source_2D->IsPlaying());
  EXPECT_NEAR(hw::Settings::GetFloat("GeneratorFuel", -1.0f), 2.0f, 0.05f);
  // It may run while it is refuelled; the pour ends at a full tank by itself.
  gen->UsedProcessFromInteract();
  gen->UsedProcess();
  // With 2 units in the tank, pouring 1 and burning 0.1 per second gains 0.9, so the missing 8
  // units take about 8.9 s. The pour then stops and the short remainder burns a little off, which
  // puts the fuel just under 10.
  Seconds(9.0f);
  EXPECT_FALSE(gen->Refuelling());
  EXPECT_TRUE(gen->worked);
  EXPECT_LT(gen->fuel, 10.0f);
  EXPECT_GT(gen->fuel, 9.9f);
  EXPECT_FLOAT_EQ(ring->fillAmount, 0.0f);
}

TEST_F(Powered, LookingAwayWithoutAPourLeavesOtherDevicesSoundAndRingAlone) {
  GeneratorController* gen = Generator();
  // The looping clip and the half-filled ring play the part of another device in use.
  audio->Source_2D->clip = Clip("valve");
  audio->Source_2D->loop = true;
  audio->Source_2D->Play();
  ASSERT_TRUE(audio->Source_2D->IsPlaying());
  ring->SetFillAmount(0.5f);
  // Looking away and releasing the button each end a pour, so both are sent to a generator that
  // has none running.
  PlayerRaycaster::resetToDefault.Raise();
  gen->UseGrabUp();
  EXPECT_TRUE(audio->Source_2D->IsPlaying());
  EXPECT_FLOAT_EQ(ring->fillAmount, 0.5f);
  // With a pour running, looking away ends it.
  InventoryItem canister;
  canister.name = "FuelCanister";
  M_Inventory::currentInvItem = &canister;
  gen->UsedProcess();
  Step(3);
  PlayerRaycaster::resetToDefault.Raise();
  EXPECT_FALSE(gen->Refuelling());
  EXPECT_FLOAT_EQ(ring->fillAmount, 0.0f);
}

TEST_F(Powered, SlidingDoorsOpenOnlyUnlockedAndALockedOneSaysSoOnTheWayInOnly) {
  SlidingDoors* doors = Doors();
  Step();
  doors->OnTriggerEnter(playerBody);
  EXPECT_EQ(line->text, "Locked");
  Seconds(2.2f);
  // "Locked" for 2 s, then at 2.1 s the reason.
  ASSERT_EQ(ShownNames(), (std::vector<std::string>{"Locked", "StartGeneratorNeeded"}));
  EXPECT_NEAR(shown[1].at - shown[0].at, 2.1, 0.03);
  EXPECT_EQ(line->text, "StartGeneratorNeeded");
  EXPECT_TRUE(doors->closed);
  Seconds(2.5f);
  shown.clear();
  doors->OnTriggerExit(playerBody);
  // Waiting longer than the 2.1 s delay of the second message means a late one would be caught
  // too.
  Seconds(2.5f);
  EXPECT_TRUE(shown.empty()) << "walking out of locked doors shows nothing";

  doors->ActivateObj();
  doors->OnTriggerEnter(playerBody);
  Step();
  EXPECT_FALSE(doors->closed);
  // A second collider of the same body in the trigger works nothing.
  hw::Collider* second = hw::GameObject::Create("Feet", M_FPSController::Instance->transform)->AddComponent<hw::SphereCollider>();
  // If this exit counted as the player leaving, the doors would close while playerBody is still
  // inside.
  doors->OnTriggerEnter(second);
  doors->OnTriggerExit(second);
  Step();
  EXPECT_FALSE(doors->closed);
  // Locked while open: they stay open, and close behind the player.
  doors->DeactivateObj();
  Step();
  EXPECT_FALSE(doors->closed);
  doors->OnTriggerExit(playerBody);
  Step(2);
  EXPECT_TRUE(doors->closed);
  // The neighbour works nothing.
  doors->ActivateObj();
  Enemy({0, 0, 0});
  doors->OnTriggerEnter(enemyBody);
  Step();
  EXPECT_TRUE(doors->closed);
}

TEST_F(Powered, ThePowerButtonSwitchesTheLightsTheCageLockAndTheLift) {
  hw::Light* lights[2];
  int i = 0;
  for (const char* n : {"StorageLight", "StorageLight_1"}) lights[i++] = hw::GameObject::Create(n)->AddComponent<hw::Light>();
  // The cage door, the lights and the lift are never handed to the button, which has to find them
  // itself. Only doorForLock is assigned.
  DoorController* cage = Door([](DoorController& d) { d.locked = true; }, "FG_BM_Cage_Door_Shape");
  DoorController* other = Door({}, "Other");
  LiftController* lift = hw::GameObject::Create("Lift")->AddComponent<LiftController>();
  auto* button = hw::GameObject::Create("PowerButton")->AddComponent<PowerButtonController>();
  button->doorForLock = other;
  Step();
  EXPECT_FALSE(lights[0]->Enabled());
  EXPECT_FALSE(lights[1]->Enabled());
  EXPECT_FALSE(lift->Enabled());
  EXPECT_TRUE(cage->locked);
  for (bool on : {true, false, true}) {
    SCOPED_TRACE(on);
    // Unlocking it again each round proves that this tap did the locking, not an earlier one.
    other->locked = false;
    button->UsedProcessFromInteract();
    EXPECT_EQ(button->PowerOn(), on);
    EXPECT_EQ(lights[0]->Enabled(), on);
    EXPECT_EQ(lights[1]->Enabled(), on);
    EXPECT_EQ(lift->Enabled(), on);
    EXPECT_EQ(cage->locked, !on);
    EXPECT_TRUE(other->locked) << "the optional door is locked on every tap";
  }
}

TEST_F(Powered, ASwitchFlipsItsLeverItsLampsGlowAndItsLight) {
  // Authored as the town authors its switches (the switch's fields are its own).
  std::string err;
  hw::Scene* s = hw::SceneManager::LoadFromText(R"(
object "Lamp" {
  component MeshRenderer { }
  object "LampLight" {
    component Light { }
  }
}
object "LightSwitch" {
  component SwitchController {
    switchedObject @"Lamp/LampLight"
    disabledMat 0 0 0
    enabledMat 1 0.5 0.25
    switchedEuler 0 0 -35
  }
  object "switch" {
    rotation 0 10 0
  }
}
)", "Switches", "switches.scene", &err);
  ASSERT_NE(s, nullptr) << err;
  Step();
  hw::GameObject* lamp = hw::GameObject::FindByPath("Lamp/LampLight");
  hw::GameObject* lever = hw::GameObject::FindByPath("LightSwitch/switch");
  // The glow belongs to the renderer on Lamp, the parent of the switched object, so it can be read
  // while LampLight is inactive.
  auto* shade = hw::GameObject::FindByPath("Lamp")->GetComponent<hw::MeshRenderer>();
  auto* sw = hw::GameObject::FindByPath("LightSwitch")->GetComponent<SwitchController>();
  ASSERT_TRUE(lamp && lever && shade && sw);
  EXPECT_FALSE(sw->IsOn());
  EXPECT_FALSE(lamp->ActiveSelf()) << "off at every start";
  EXPECT_EQ(shade->emission, glm::vec3(0.0f));
  for (bool on : {true, false, true}) {
    SCOPED_TRACE(on);
    sw->InteractStart();  // the interact button's press
    EXPECT_EQ(sw->IsOn(), on);
    EXPECT_EQ(lamp->ActiveSelf(), on);
    EXPECT_EQ(shade->emission, on ? glm::vec3(1, 0.5f, 0.25f) : glm::vec3(0.0f));
    // The on pose is -35 degrees about Z. Adding 360 and taking the remainder gives 325 whether
    // the angle is reported as -35 or 325. Off must bring back the authored 10 degrees about Y.
    const glm::vec3 e = lever->transform->LocalEulerAngles();
    if (on)
      EXPECT_NEAR(std::fmod(e.z + 360.0f, 360.0f), 325.0f, 1e-2f);
    else
      EXPECT_NEAR(e.y, 10.0f, 1e-2f);
  }
}

}  // namespace
}  // namespace hwtest
