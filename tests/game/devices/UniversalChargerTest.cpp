// The universal charger and its panel: the stored ready flag, the first frame's day start, and
// a charge that fills every battery and dart carried (in the bag, in a gun, in a flashlight)
// once, while the game is paused behind the panel.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/Light.h"
#include "engine/storage/Settings.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/devices/UniversalCharger.h"
#include "game/devices/UniversalChargerPanel.h"
#include "game/inventory/EditorInventoryItem.h"
#include "game/inventory/Flashlight.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/InventorySlot.h"
#include "game/inventory/M_Inventory.h"
#include "game/inventory/Weapon.h"
#include "game/player/PlayerFixture.h"
#include "game/inventory/InventoryFixture.h"

namespace hwtest {
namespace {

class ChargerTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    settings.Open("charger");
  }
  void TearDown() override {
    hw::Time::timeScale = 1.0f;
    settings.Close();
    PlayerTest::TearDown();
  }

  // The panel as the HUD has it: the buttons under its first child.
  UniversalChargerPanel* Panel() {
    hw::GameObject* g = hw::GameObject::Create("ChargerPanel");
    hw::GameObject* window = hw::GameObject::Create("Window", g->transform);
    for (const char* n : {"WatchRewardedBtn", "CancelBtn", "ChargheUpBtn"})
      hw::GameObject::Create(n, window->transform)->AddComponent<hw::Button>();
    return g->AddComponent<UniversalChargerPanel>();
  }
  // The charger with its label under its own canvas.
  UniversalCharger* Charger() {
    hw::GameObject* g = hw::GameObject::Create("UniversalCharger");
    hw::GameObject* canvas = hw::GameObject::Create("Canvas", g->transform);
    canvas->AddComponent<hw::Canvas>();
    hw::GameObject::Create("ReadyText", canvas->transform)->AddComponent<hw::Text>();
    return g->AddComponent<UniversalCharger>();
  }
  void Build() {
    panel = Panel();
    charger = Charger();
    Frames(1);
  }

  TempSettings settings;
  UniversalChargerPanel* panel = nullptr;
  UniversalCharger* charger = nullptr;
};

struct StoredCase {
  const char* what;
  int stored;  // -1: no key
  bool ready;
};
class StoredFlagTest : public ChargerTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredFlagTest, TheStoredFlagDecidesTheStart) {
  const StoredCase& c = GetParam();
  if (c.stored >= 0) hw::Settings::SetInt("ReadyCharger", c.stored);
  Build();
  ASSERT_EQ(charger->chargerPanel, panel);
  EXPECT_EQ(panel->u_charger, charger);
  EXPECT_FALSE(panel->gameObject->ActiveSelf()) << "hidden before the first frame";
  ASSERT_NE(charger->readyIndicator, nullptr);
  EXPECT_EQ(charger->readyIndicator->name, "ReadyText");
  EXPECT_EQ(bool(UniversalCharger::ready), c.ready);
  EXPECT_EQ(charger->readyIndicator->ActiveSelf(), c.ready);
  EXPECT_EQ(panel->chargeUp->interactable, c.ready);
  EXPECT_EQ(hw::Settings::GetInt("ReadyCharger", -1), c.stored < 0 ? 1 : c.stored) << "a missing key is written";
}

INSTANTIATE_TEST_SUITE_P(Store, StoredFlagTest,
                         ::testing::Values(StoredCase{"a fresh store", -1, true}, StoredCase{"ready", 1, true},
                                           StoredCase{"spent", 0, false}, StoredCase{"a damaged value", 7, false}));

TEST_F(ChargerTest, ADayStartOnTheFirstFrameLeavesItSpentOneLaterReadiesIt) {
  hw::Settings::SetInt("ReadyCharger", 0);
  panel = Panel();
  charger = Charger();
  // The clock's first look at the hour raises the day in the very frame the charger starts.
  struct FirstFrameDay : hw::Component {
    void OnLateUpdate() override {
      if (!raised) TimeNWeatherController::dayStart.Raise();
      raised = true;
    }
    bool raised = false;
  };
  auto* day = hw::GameObject::Create("Clock")->AddComponent<FirstFrameDay>();
  Frames(1);
  ASSERT_TRUE(day->raised);
  EXPECT_FALSE(UniversalCharger::ready);
  EXPECT_EQ(hw::Settings::GetInt("ReadyCharger", -1), 0);
  Frames(1);
  TimeNWeatherController::dayStart.Raise();
  EXPECT_TRUE(UniversalCharger::ready);
  EXPECT_EQ(hw::Settings::GetInt("ReadyCharger", -1), 1);
  EXPECT_TRUE(charger->readyIndicator->ActiveSelf());
  EXPECT_TRUE(panel->chargeUp->interactable);
  // A disabled charger hears no day start.
  charger->Spend();
  charger->SetEnabled(false);
  TimeNWeatherController::dayStart.Raise();
  EXPECT_FALSE(UniversalCharger::ready);
}

class ChargeUpTest : public InventoryFixture<ChargerTest> {
 protected:
  void SetUp() override {
    ChargerTest::SetUp();
    BuildInventory(5);
  }
};

TEST_F(ChargeUpTest, ItFillsEveryChargeCarriedOnceWhilePausedAndThePanelStaysUntilCancel) {
  // A gun with a loaded dart, spent since.
  EditorInventoryItem* gunItem = Item("Gun", InventoryObjType::Weapon);
  hw::GameObject::Create("BulletSpawner", gunItem->transform)->transform->SetLocalPosition({0, 0, 0.3f});
  Weapon* gun = gunItem->inventoryItem.weapon;  // the item made its own
  ASSERT_NE(gun, nullptr);
  Frames(1);
  inventory->AddToInventory(&gunItem->inventoryItem, false);
  InventoryItem* loaded = Stored("Tranquilizer", InventoryObjType::Tranquilizer, 1.0f);
  gun->Reload();
  ASSERT_EQ(gun->bullets.size(), 1u);
  ASSERT_EQ(gun->bullets.front(), loaded);
  loaded->ChargeLevel(0.0f);
  // A flashlight with a weak battery inside.
  EditorInventoryItem* torchItem = Item("Flashlight", InventoryObjType::Flashlight);
  torchItem->inventoryItem.rechargeable = true;
  hw::GameObject::Create("Beam", torchItem->transform)->AddComponent<hw::Light>()->type = hw::LightType::Spot;
  hw::GameObject::Create("BatteryPlace", torchItem->transform);
  auto* torch = torchItem->gameObject->AddComponent<Flashlight>();
  torchItem->ValidateItem();
  Frames(1);
  inventory->AddToInventory(&torchItem->inventoryItem, false);
  InventoryItem* inside = Stored("Battery", InventoryObjType::Battery, 0.1f);
  torch->Reload();
  ASSERT_EQ(torch->battery, inside);
  // Spent darts and a battery in the bag.
  InventoryItem* bagDart1 = Stored("Tranquilizer", InventoryObjType::Tranquilizer, 0.0f);
  InventoryItem* bagDart2 = Stored("Tranquilizer", InventoryObjType::Tranquilizer, 0.0f);
  InventoryItem* bagBattery = Stored("Battery", InventoryObjType::Battery, 0.0f);
  Build();
  ASSERT_TRUE(UniversalCharger::ready);

  charger->UsedProcessFromInteract();
  EXPECT_TRUE(panel->gameObject->ActiveSelf());
  EXPECT_EQ(hw::Time::timeScale, 0.0f);
  ASSERT_TRUE(panel->chargeUp->Tap());
  for (InventoryItem* i : {loaded, inside, bagDart1, bagDart2, bagBattery}) {
    EXPECT_EQ(i->ChargeLevel(), 1.0f) << i->name << (i == loaded ? " (loaded)" : "");
    EXPECT_TRUE(i->charged) << i->name;
  }
  EXPECT_FALSE(UniversalCharger::ready);
  EXPECT_EQ(hw::Settings::GetInt("ReadyCharger", -1), 0);
  EXPECT_FALSE(charger->readyIndicator->ActiveSelf());
  EXPECT_FALSE(panel->chargeUp->interactable);
  EXPECT_TRUE(panel->gameObject->ActiveSelf()) << "open until cancel";
  EXPECT_EQ(hw::Time::timeScale, 0.0f);

  // Spent: the button refuses, and the handler ignores a call that gets through.
  bagDart1->ChargeLevel(0.0f);
  EXPECT_FALSE(panel->chargeUp->Tap());
  panel->ChargeUpClick();
  EXPECT_EQ(bagDart1->ChargeLevel(), 0.0f);

  ASSERT_TRUE(panel->cancel->Tap());
  EXPECT_FALSE(panel->gameObject->ActiveSelf());
  EXPECT_EQ(hw::Time::timeScale, 1.0f);
}

}  // namespace
}  // namespace hwtest
