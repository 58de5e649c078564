// The tool devices where the town's scripted plays cannot reach: an idle device leaves the
// ring and the shared sound of someone else's use alone, the wrong item and an empty hand,
// the wire's sparks once the player leaves the basement, a tree authored without its key.
#include "DoorFixture.h"

#include "engine/render/ParticleSystem.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/devices/BoilerHelper.h"
#include "game/devices/CutDownTreeController.h"
#include "game/devices/LatticeController.h"
#include "game/devices/ValveController.h"
#include "game/devices/WireController.h"

namespace hwtest {
namespace {

class ToolDevicesTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    Services();
    for (const char* n : {"SuitableItem"}) {
      PopUp p(n);
      for (DisplayedText& t : p.displayedTexts) t.text = n;
      p.displayedText = n;
      popUps->popUps.push_back(std::move(p));
    }
    // The charge ring the devices fill.
    ring = hw::GameObject::Create("Circle")->AddComponent<hw::Image>();
    ring->fillAmount = 0.0f;
    hud->circle = ring;
    hand.name = "Hacksaw";
  }
  void TearDown() override {
    M_Inventory::currentInvItem = nullptr;
    DoorTest::TearDown();
  }

  // A device's script on a fresh object, its fields set before it wakes.
  template <class T> T* Device(const char* name, const std::function<void(T&)>& configure = {}) {
    hw::GameObject* g = hw::GameObject::Create(name);
    g->SetActive(false);
    T* d = g->AddComponent<T>();
    if (configure) configure(*d);
    g->SetActive(true);
    return d;
  }

  hw::Image* ring = nullptr;
  InventoryItem hand;
};

// Looking from one thing to another raises resetToDefault for every device that listens. Only
// the device at work stops; an idle valve, lattice or tree must not empty the ring or silence
// the 2D source that another use (a charged throw, a refuelling) is driving.
TEST_F(ToolDevicesTest, AnIdleDeviceLeavesAnotherUsesRingAndSoundAlone) {
  Device<ValveController>("Valve");
  Device<LatticeController>("Lattice");
  Device<CutDownTreeController>("Tree", [](CutDownTreeController& t) { t.nameOfFirstSuitableObj = "Axe"; });
  Step();
  ring->SetFillAmount(0.5f);
  audio->Play2DSoundLoopStart(Clip("pour"));
  ASSERT_TRUE(audio->Source_2D->IsPlaying());

  PlayerRaycaster::resetToDefault.Raise();
  EXPECT_FLOAT_EQ(ring->fillAmount, 0.5f);
  EXPECT_TRUE(audio->Source_2D->IsPlaying());
}

// The lattice: an empty hand does nothing, the wrong item says so, the hacksaw saws; the
// player looking away stops it, keeping the progress.
TEST_F(ToolDevicesTest, LatticeTakesOnlyTheHacksawAndKeepsItsProgress) {
  auto* lattice = Device<LatticeController>("Lattice", [](LatticeController& l) {
    l.speed = 50.0f;
    l.workSound = Clip("saw");
  });
  Step();
  lattice->UsedProcess();
  EXPECT_FALSE(lattice->Sawing());
  EXPECT_TRUE(ShownNames().empty());

  InventoryItem wrong;
  wrong.name = "Axe";
  M_Inventory::currentInvItem = &wrong;
  lattice->UsedProcess();
  Step();
  EXPECT_FALSE(lattice->Sawing());
  EXPECT_EQ(ShownNames(), std::vector<std::string>{"WrongKey"});

  M_Inventory::currentInvItem = &hand;
  lattice->UsedProcess();
  Seconds(1.0f);
  EXPECT_TRUE(lattice->Sawing());
  EXPECT_NEAR(ring->fillAmount, 0.5f, 0.02f);
  EXPECT_TRUE(audio->Source_2D->IsPlaying());
  PlayerRaycaster::resetToDefault.Raise();
  EXPECT_FALSE(lattice->Sawing());
  EXPECT_EQ(ring->fillAmount, 0.0f);
  EXPECT_EQ(ring->color, glm::vec4(1.0f));
  EXPECT_FALSE(audio->Source_2D->IsPlaying());
  float kept = lattice->progress;
  EXPECT_NEAR(kept, 50.0f, 1.0f);
  Seconds(0.5f);
  EXPECT_EQ(lattice->progress, kept);
  EXPECT_FALSE(lattice->Sawed());
}

// The valve's burst runs once, ten seconds after the last turn, and is stored; a valve made
// with the store saying so hides its boiler and ignores the button.
TEST_F(ToolDevicesTest, TheBoilerBurstsOnceAndAValveOfAGoneBoilerDoesNothing) {
  Player({0, 0, 0});
  auto* boiler = Device<BoilerHelper>("Boiler");
  auto* valve = Device<ValveController>("Valve", [](ValveController& v) { v.rotSpeed = 720.0f; });
  Step();
  valve->InteractStart();
  Seconds(1.2f);
  EXPECT_FALSE(valve->Used());
  EXPECT_GE(valve->angle, 720.0f);
  // Pressing again once it is done starts nothing, and no second burst is queued.
  valve->InteractStart();
  valve->InteractStop();
  Seconds(9.5f);
  EXPECT_FALSE(boiler->Destroyed());
  EXPECT_FALSE(hw::Settings::HasKey("boilerDestroyed"));
  Seconds(0.5f);
  EXPECT_TRUE(boiler->Destroyed());
  EXPECT_EQ(hw::Settings::GetInt("boilerDestroyed"), 1);

  Restart(false);
  Services();
  auto* boiler2 = Device<BoilerHelper>("Boiler");
  auto* valve2 = Device<ValveController>("Valve", [](ValveController& v) { v.rotSpeed = 720.0f; });
  Step();
  EXPECT_FALSE(boiler2->gameObject->ActiveSelf());
  EXPECT_TRUE(valve2->BoilerDestroyed());
  valve2->InteractStart();
  Seconds(0.5f);
  EXPECT_EQ(valve2->angle, 0.0f);
}

// The wire sparks only near the player in the basement; leaving the basement puts the sparks
// out and stops its crackle, which would otherwise loop on the shared source for good.
TEST_F(ToolDevicesTest, WireSparksNearThePlayerInTheBasementOnly) {
  Player({0, 0, 0});
  auto* wire = Device<WireController>("ElectricWire", [](WireController& w) { w.electricNoise = Clip("crackle"); });
  hw::GameObject* sparks = hw::GameObject::Create("BombFuse2", wire->transform);
  sparks->AddComponent<hw::ParticleSystem>();
  hw::GameObject::Create("Wire", wire->transform);
  hw::GameObject::Create("Wire_Cuted", wire->transform);
  Step();
  EXPECT_FALSE(sparks->ActiveSelf());
  EXPECT_FALSE(hw::GameObject::Find("Wire_Cuted"));

  TimeNWeatherController::inBasement = true;
  Step();
  EXPECT_TRUE(sparks->ActiveSelf());
  EXPECT_TRUE(audio->Source_3D->IsPlaying());

  TimeNWeatherController::inBasement = false;
  Step();
  EXPECT_FALSE(sparks->ActiveSelf());
  EXPECT_FALSE(audio->Source_3D->IsPlaying());

  // The wrong item: nothing at all.
  TimeNWeatherController::inBasement = true;
  Step();
  M_Inventory::currentInvItem = &hand;
  wire->UsedProcess();
  EXPECT_FALSE(wire->Cuted());
  EXPECT_TRUE(sparks->ActiveSelf());
  EXPECT_TRUE(ShownNames().empty());
}

// A tree authored without its key still keeps its fall, under a key made from its name.
TEST_F(ToolDevicesTest, ATreeWithoutAnAuthoredKeyStillStaysFelled) {
  InventoryItem axe;
  axe.name = "Axe";
  M_Inventory::currentInvItem = &axe;
  auto* tree = Device<CutDownTreeController>("OakTree", [](CutDownTreeController& t) {
    t.nameOfFirstSuitableObj = "Axe";
    t.speed = 2.0f;
  });
  Step();
  ASSERT_FALSE(tree->ObjID().empty());
  tree->UsedProcess();
  Seconds(0.7f);
  EXPECT_TRUE(tree->Felled());
  EXPECT_FLOAT_EQ(hw::Settings::GetFloat(tree->ObjID()), CutDownTreeController::kFallenPitch);

  Restart(false);
  Services();
  auto* again = Device<CutDownTreeController>("OakTree");
  Step();
  EXPECT_NEAR(again->transform->LocalEulerAngles().x, 360.0f + CutDownTreeController::kFallenPitch, 0.01f);
}

}  // namespace
}  // namespace hwtest
