// The guns' reload and shot, and the flashlight's battery: which darts a reload takes, what a
// fired dart carries and how fast it leaves, how long a battery lights, the dimming, the swap
// and the re-arm after the charger.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/Rigidbody.h"
#include "engine/render/Light.h"
#include "game/inventory/EditorInventoryItem.h"
#include "game/inventory/Flashlight.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/InventorySlot.h"
#include "game/inventory/M_Inventory.h"
#include "game/inventory/Weapon.h"
#include "game/player/PlayerFixture.h"
#include "game/inventory/InventoryFixture.h"
#include "engine/ui/Text.h"

namespace hwtest {
namespace {

// Shared base for the gun and flashlight tests. Items enter the bag through Stored, the weapon or
// flashlight is built as a validated item with its child objects in place, and a frame is run so
// that start-up work is over before a test calls Reload, Use or Shoot.
class ItemControllerTest : public InventoryFixture<PlayerTest> {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    BuildInventory(4);
  }
  // A gun of tranquilizer darts (its authored default).
  Weapon* Gun() {
    EditorInventoryItem* e = Item("Gun", InventoryObjType::Weapon);
    // The muzzle child is created before the Weapon is added and the frame is run. No test here
    // assigns bulletSpawner, so the gun has to have found its own by the time Reload parents a
    // dart to it.
    hw::GameObject* muzzle = hw::GameObject::Create("BulletSpawner", e->transform);
    muzzle->transform->SetLocalPosition({0, 0, 0.3f});
    auto* w = e->gameObject->AddComponent<Weapon>();
    e->ValidateItem();
    Frames(1);
    return w;
  }
  std::vector<InventorySlot*>& Slots() { return inventory->inventorySlots; }
};

// One bag layout and the dart expected in the gun. The outer list is the slots and the inner one
// the darts in stacking order, so loadedSlot 2 with loadedIndex 0 means the first dart of the
// third list.
struct ReloadCase {
  const char* what;
  std::vector<std::vector<float>> slots;  // per slot, the darts' charge (-1: a sticky dart)
  int loadedSlot, loadedIndex;            // -1: nothing loaded
};

class ReloadTest : public ItemControllerTest, public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(ReloadTest, AReloadTakesTheLastUsableDartOfTheLastMatchingSlot) {
  const ReloadCase& c = GetParam();
  Weapon* gun = Gun();
  std::vector<std::vector<InventoryItem*>> darts;
  for (size_t s = 0; s < c.slots.size(); ++s) {
    darts.emplace_back();
    for (size_t d = 0; d < c.slots[s].size(); ++d) {
      const float charge = c.slots[s][d];
      // The list number in the name makes darts of one list stack together and keeps different
      // lists apart. With {{1}, {0, 0}}, Dart0 lies in slot 0 and two Dart1 share slot 1, which
      // the slotIndex check at the end relies on.
      const std::string name = charge < 0 ? "Sticky" + std::to_string(s) : "Dart" + std::to_string(s);
      // A sticky dart is stored fully charged, so only its type can keep it out of this gun.
      darts.back().push_back(Stored(name, charge < 0 ? InventoryObjType::StickyDart : InventoryObjType::Tranquilizer,
                                    charge < 0 ? 1.0f : charge));
    }
  }
  gun->Reload();
  const std::string gunID = gun->GetComponent<EditorInventoryItem>()->inventoryItem.ID;
  if (c.loadedSlot < 0) {
    EXPECT_FALSE(gun->loaded) << c.what;
    EXPECT_TRUE(gun->bullets.empty()) << c.what;
  } else {
    // For {{1, 0}} the dart at index 1 has no charge, so the search goes back to index 0 and that
    // pointer is the one expected in the gun.
    InventoryItem* loaded = darts[size_t(c.loadedSlot)][size_t(c.loadedIndex)];
    ASSERT_EQ(gun->bullets.size(), 1u) << c.what;
    EXPECT_EQ(gun->bullets[0], loaded) << c.what;
    EXPECT_TRUE(gun->loaded) << c.what;
    EXPECT_EQ(loaded->usedInObjID, gunID) << c.what;
    // A slotIndex of -1 means the dart belongs to no slot while it sits in the gun.
    EXPECT_EQ(loaded->slotIndex, -1) << c.what;
    EXPECT_EQ(loaded->itemTransform->Parent(), gun->bulletSpawner) << c.what;
    EXPECT_FALSE(loaded->itemTransform->gameObject->ActiveSelf()) << c.what;
  }
  // Every other dart stays where it was, with no weapon named.
  for (size_t s = 0; s < darts.size(); ++s)
    for (InventoryItem* d : darts[s])
      if (gun->bullets.empty() || d != gun->bullets[0]) {
        EXPECT_EQ(d->slotIndex, int(s)) << c.what;
        EXPECT_TRUE(d->usedInObjID.empty()) << c.what;
      }
}

// The fourth case is the least obvious one: slot 1 matches by type but has no charged dart, so the
// search must go on to slot 0 instead of giving up at the first matching slot.
INSTANTIATE_TEST_SUITE_P(
    Slots, ReloadTest,
    ::testing::Values(ReloadCase{"two charged darts in one slot", {{1, 1}}, 0, 1},
                      ReloadCase{"a spent dart at the end is passed over", {{1, 0}}, 0, 0},
                      ReloadCase{"the last matching slot first", {{1}, {-1}, {1}}, 2, 0},
                      ReloadCase{"the last slot holds only spent darts", {{1}, {0, 0}}, 0, 0},
                      ReloadCase{"only spent darts", {{0, 0}}, -1, -1},
                      ReloadCase{"only darts of the other gun", {{-1, -1}}, -1, -1}));

TEST_F(ItemControllerTest, AShotSendsTheDartTowardsTheAimWithTheImpulseAndForgetsTheGun) {
  Weapon* gun = Gun();
  InventoryItem* dart = Stored("Dart", InventoryObjType::Tranquilizer, 1.0f, 0.06f);
  gun->shootingForce = 1.5f;
  gun->Reload();
  ASSERT_TRUE(gun->loaded);
  // The vector has length 5, not 1, so the shot must normalise it. Otherwise the dart would leave
  // five times too fast.
  PlayerRaycaster::directionToTarget = glm::vec3(3, 0, 4);  // aimed off the muzzle's axis
  gun->Shoot();
  EXPECT_FALSE(gun->loaded);
  EXPECT_TRUE(dart->usedInObjID.empty());
  EXPECT_EQ(dart->itemTransform->Parent(), worldItems->transform);
  EXPECT_TRUE(dart->itemTransform->gameObject->ActiveSelf());
  EXPECT_FALSE(dart->RigidBodyDisabled());
  // The impulse over its mass: 25 m/s along the aim.
  const glm::vec3 v = dart->rigidBody->Velocity();
  // An impulse of 1.5 over a mass of 0.06 gives 25 m/s. The aim normalises to (0.6, 0, 0.8), hence
  // 15 along x and 20 along z.
  EXPECT_NEAR(v.x, 15.0f, 0.05f);
  EXPECT_NEAR(v.z, 20.0f, 0.05f);
  EXPECT_NEAR(glm::distance(dart->itemTransform->Position(), gun->GetBulletSpawnerPosition()), 0.0f, 1e-4f);
  // Empty, it fires nothing.
  gun->Shoot();
  EXPECT_FALSE(gun->loaded);
}

class FlashlightTest : public ItemControllerTest {
 protected:
  void SetUp() override {
    ItemControllerTest::SetUp();
    EditorInventoryItem* e = Item("Flashlight", InventoryObjType::Flashlight);
    e->inventoryItem.rechargeable = true;
    e->inventoryItem.ChargeLevel(0.0f);
    hw::GameObject* beam = hw::GameObject::Create("Beam", e->transform);
    light = beam->AddComponent<hw::Light>();
    light->type = hw::LightType::Spot;
    // Full strength for the dimming checks. The floor of a third is 0.33 x 1.5 = 0.495.
    light->intensity = 1.5f;
    hw::GameObject::Create("BatteryPlace", e->transform);
    torch = e->gameObject->AddComponent<Flashlight>();
    e->ValidateItem();
    own = &e->inventoryItem;
    Frames(1);
  }
  hw::Light* light = nullptr;
  Flashlight* torch = nullptr;
  InventoryItem* own = nullptr;
};

// The battery loses 0.01 a second while lit. The lit spans are 30, 39, 5, 20, 2 and 4.5 s, so the
// level passes 0.3 after 70 s and reaches zero at 100 s, within the last span.
TEST_F(FlashlightTest, AFullBatteryLightsForAHundredSecondsDimmingBelowThreeTenths) {
  EXPECT_FALSE(light->Enabled()) << "off from the start";
  InventoryItem* first = Stored("Battery", InventoryObjType::Battery, 1.0f);
  InventoryItem* second = Stored("Battery", InventoryObjType::Battery, 1.0f);
  torch->Use();  // no battery: only marks it for a reload
  EXPECT_FALSE(light->Enabled());
  torch->Reload();
  ASSERT_EQ(torch->battery, first) << "the first charged battery of the stack";
  EXPECT_EQ(first->usedInObjID, own->ID);
  EXPECT_EQ(first->itemTransform->Parent()->gameObject->name, "BatteryPlace");
  EXPECT_TRUE(torch->Charged());
  EXPECT_EQ(second->slotIndex, 0);

  torch->Use();
  ASSERT_TRUE(light->Enabled());
  Seconds(30.0f);
  torch->Use();  // off: the level is kept
  EXPECT_NEAR(first->ChargeLevel(), 0.7f, 0.005f);
  Seconds(20.0f);
  EXPECT_NEAR(first->ChargeLevel(), 0.7f, 0.005f);
  torch->Use();
  Seconds(39.0f);
  EXPECT_NEAR(first->ChargeLevel(), 0.31f, 0.005f);
  EXPECT_FLOAT_EQ(light->intensity, 1.5f);
  // The level goes from 0.31 to 0.26 here. The first second only brings it down to 0.3, which
  // leaves four seconds of dimming.
  Seconds(5.0f);
  // 4 s below 0.3 at 6 x 0.01 a second.
  EXPECT_NEAR(light->intensity, 1.5f - 0.24f, 0.02f);
  // Off and on again below 0.3: it stays dim.
  torch->Use();
  torch->Use();
  EXPECT_NEAR(light->intensity, 1.26f, 0.02f);
  // At 0.06 a second these 20 s would take 1.2 off and leave about 0.06, so the value checked next
  // shows the floor holding.
  Seconds(20.0f);
  EXPECT_NEAR(light->intensity, 0.33f * 1.5f, 0.01f) << "down to a third, no further";
  // Out after 100 s of light in all.
  Seconds(2.0f);
  EXPECT_TRUE(light->Enabled());
  // The total is now 100.5 s of light. Half a second past empty would be -0.005 without a clamp,
  // which is why the level is compared with exactly zero below.
  Seconds(4.5f);
  EXPECT_FALSE(light->Enabled());
  EXPECT_EQ(first->ChargeLevel(), 0.0f);
  EXPECT_FALSE(first->charged);
  EXPECT_FALSE(torch->Charged());

  // The swap: the spent one back into the bag, the charged one in.
  torch->Reload();
  EXPECT_EQ(torch->battery, second);
  EXPECT_TRUE(torch->Charged());
  EXPECT_TRUE(first->usedInObjID.empty());
  // The spent battery returns to slot 0, the slot its charged twin has just left.
  EXPECT_EQ(first->slotIndex, 0);
  EXPECT_EQ(second->usedInObjID, own->ID);
  torch->Use();
  EXPECT_FLOAT_EQ(light->intensity, 1.5f) << "a fresh battery lights at full strength";
}

TEST_F(FlashlightTest, AfterTheChargerTheSpentBatteryInsideIsReArmedWithoutASwap) {
  InventoryItem* inside = Stored("Battery", InventoryObjType::Battery, 0.02f);
  InventoryItem* spare = Stored("Battery", InventoryObjType::Battery, 1.0f);
  // Reload takes the first battery with any charge, so 0.02 is enough to be chosen over the full
  // spare behind it.
  torch->Reload();
  ASSERT_EQ(torch->battery, inside);
  torch->Use();
  // A level of 0.02 lasts two seconds, so three are enough to run it out.
  Seconds(3.0f);
  ASSERT_FALSE(light->Enabled());
  ASSERT_FALSE(torch->Charged());
  inside->ChargeLevel(1.0f);  // as the universal charger does
  EXPECT_FALSE(torch->Charged()) << "the flashlight's own flag waits for the reload";
  torch->Reload();
  EXPECT_EQ(torch->battery, inside);
  EXPECT_TRUE(torch->Charged());
  EXPECT_EQ(spare->slotIndex, 0) << "the spare stays in the bag";
  // Without any charged battery, a reload changes nothing.
  inside->ChargeLevel(0.0f);
  spare->ChargeLevel(0.0f);
  // The previous reload left this flag set, and draining the battery directly does not stand in
  // for clearing it. It is cleared by hand so that a reload which wrongly armed the flashlight
  // would show.
  torch->Charged(false);
  torch->Reload();
  EXPECT_EQ(torch->battery, inside);
  EXPECT_FALSE(torch->Charged());
}

TEST_F(FlashlightTest, PutAwayWhileLitItGoesOff) {
  Stored("Battery", InventoryObjType::Battery, 1.0f);
  torch->Reload();
  torch->Use();
  ASSERT_TRUE(light->Enabled());
  // Unlike Use, which toggles, DisableLight only switches off, so the second call below must not
  // light the beam again.
  torch->DisableLight();
  EXPECT_FALSE(light->Enabled());
  const float level = torch->battery->ChargeLevel();
  Seconds(2.0f);
  EXPECT_EQ(torch->battery->ChargeLevel(), level) << "no discharge while off";
  torch->DisableLight();  // already off: stays off
  EXPECT_FALSE(light->Enabled());
}

}  // namespace
}  // namespace hwtest
