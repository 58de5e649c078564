// The inventory on a small world: slots, stacks, the bag and the hands, the throw, the item hit
// rule's noise, and the items' save records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/storage/File.h"
#include "engine/storage/FileWriter.h"
#include "engine/storage/Paths.h"
#include "engine/system/Device.h"
#include "engine/ui/Text.h"
#include "game/devices/BreakableWindow.h"
#include "game/enemy/NoiseController.h"
#include "game/inventory/EditorInventoryItem.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/InventorySlot.h"
#include "game/inventory/M_Inventory.h"
#include "game/player/PlayerFixture.h"
#include "game/story/GlobalSettings.h"
#include "game/story/SaveController.h"
#include "game/text/PopUpMassages.h"
#include "support/LogCapture.h"

namespace hwtest {
namespace {

class InventoryTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    settings.Open("inventory");
    hw::Paths::SetDataPath(HW_SOURCE_DATA_DIR);
    hw::Device::SetSystemLanguageOverride(std::string("en_GB.UTF-8"));
    Floor();
    popUpText = hw::GameObject::Create("PopUpText")->AddComponent<hw::Text>();
    hud = Hud();
    hw::GameObject::Create("PopUps")->AddComponent<PopUpMassages>();
    noise = hw::GameObject::Create("Noise")->AddComponent<NoiseController>();
    player = Player();
    world_ = hw::GameObject::Create("InventoryObjects");
  }
  void TearDown() override {
    hw::Device::SetSystemLanguageOverride(std::nullopt);
    hw::Paths::SetDataPath("");
    settings.Close();
    PlayerTest::TearDown();
  }
  // The inventory with slots named as given, made in that order.
  void Inventory(const std::vector<std::string>& names) {
    hw::GameObject* row = hw::GameObject::Create("Slots");
    for (const std::string& n : names) {
      hw::GameObject* s = hw::GameObject::Create(n, row->transform);
      s->AddComponent<hw::Image>();
      hw::GameObject::Create("Count", s->transform)->AddComponent<hw::Text>();
      hw::GameObject::Create("Icon", s->transform)->AddComponent<hw::Image>();
      s->AddComponent<InventorySlot>();
    }
    inventory = row->AddComponent<M_Inventory>();
  }
  EditorInventoryItem* Item(const std::string& name, InventoryObjType type = InventoryObjType::Tool,
                            glm::vec3 at = {0, 1, 3}, float mass = 1.0f) {
    hw::GameObject* g = BoxCentredAt(name, at, {0.2f, 0.2f, 0.2f});
    g->transform->SetParent(world_->transform, true);
    g->tag = "InventoryItem";
    auto* rb = g->AddComponent<hw::Rigidbody>();
    rb->isKinematic = true;
    rb->mass = mass;
    auto* e = g->AddComponent<EditorInventoryItem>();
    e->inventoryItem.name = name;
    e->inventoryItem.type = type;
    e->ValidateItem();
    return e;
  }
  EditorInventoryItem* Stackable(const std::string& name, int limit) {
    EditorInventoryItem* e = Item(name, InventoryObjType::Battery);
    e->inventoryItem.collectable = true;
    e->inventoryItem.stackLimit = limit;
    return e;
  }
  std::vector<InventorySlot*>& Slots() { return inventory->inventorySlots; }

  TempSettings settings;
  M_UIElementsController* hud = nullptr;
  hw::Text* popUpText = nullptr;
  NoiseController* noise = nullptr;
  M_FPSController* player = nullptr;
  M_Inventory* inventory = nullptr;
  hw::GameObject* world_ = nullptr;
};

TEST_F(InventoryTest, SlotsNamedOneToTwelveFillInNumericOrder) {
  std::vector<std::string> names;
  for (int i : {10, 2, 7, 1, 12, 5, 3, 11, 9, 4, 8, 6}) names.push_back("Slot" + std::to_string(i));
  Inventory(names);
  Frames(2);
  for (int i = 1; i <= 12; ++i) {
    EditorInventoryItem* e = Item("Tool" + std::to_string(i));
    inventory->AddToInventory(&e->inventoryItem, true);
    EXPECT_EQ(Slots()[size_t(i - 1)]->gameObject->name, "Slot" + std::to_string(i));
    EXPECT_EQ(Slots()[size_t(i - 1)]->singleObject, &e->inventoryItem);
    EXPECT_EQ(e->inventoryItem.slotIndex, i - 1);
    // Stored: in the bag, inactive, at its origin.
    EXPECT_FALSE(e->gameObject->ActiveSelf());
    EXPECT_EQ(e->transform->LocalPosition(), glm::vec3(0.0f));
  }
  EXPECT_EQ(inventory->FirstEmptySlot(), -1);
}

// Where the next "Battery" goes, from a row of three slots holding stacks of given sizes
// (0: empty; a negative size is a different item's stack of that many).
TEST_F(InventoryTest, AStackableItemJoinsTheFirstStackWithRoomElseTheFirstEmptySlot) {
  struct Case {
    std::vector<int> stacks;
    int limit;
    int expectedSlot;  // -1: refused
  } cases[] = {
      {{2, 1, 0}, 2, 1},   // the first stack is full, the second has room
      {{1, 1, 0}, 2, 0},   // both have room: the first in slot order
      {{2, 2, 0}, 2, 2},   // both full: a new slot
      {{0, 2, 2}, 2, 0},   // the empty slot comes before no stack with room
      {{-1, 0, 1}, 3, 2},  // another name's stack is passed over
      {{2, 2, -1}, 2, -1}, // full everywhere: refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "stacks " << c.stacks[0] << " " << c.stacks[1] << " " << c.stacks[2]);
    Inventory({"Slot1", "Slot2", "Slot3"});
    Frames(1);
    for (size_t s = 0; s < c.stacks.size(); ++s)
      for (int k = 0; k < std::abs(c.stacks[s]); ++k) {
        EditorInventoryItem* e = Stackable(c.stacks[s] < 0 ? "Dart" : "Battery", c.limit);
        Slots()[s]->SetValues(&e->inventoryItem);
        e->inventoryItem.slotIndex = int(s);
      }
    EditorInventoryItem* next = Stackable("Battery", c.limit);
    inventory->AddToInventory(&next->inventoryItem, true);
    EXPECT_EQ(next->inventoryItem.slotIndex, c.expectedSlot);
    if (c.expectedSlot < 0) {
      EXPECT_TRUE(next->gameObject->ActiveSelf()) << "a refused item stays in the world";
      EXPECT_EQ(next->transform->Parent(), world_->transform);
    } else {
      EXPECT_EQ(Slots()[size_t(c.expectedSlot)]->collectableObjects.back(), &next->inventoryItem);
    }
    hw::GameObject::Destroy(inventory->gameObject);
    Frames(1);
  }
}

TEST_F(InventoryTest, TheCountShowsFromTwoAndATakenItemLeavesOne) {
  Inventory({"Slot1"});
  Frames(1);
  hw::Text* count = Slots()[0]->s_text;
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(Slots()[0]->s_image, Slots()[0]->gameObject->transform->Find("Icon")->gameObject->GetComponent<hw::Image>())
      << "the icon is the last image of the slot's hierarchy";
  EditorInventoryItem* a = Stackable("Battery", 3);
  EditorInventoryItem* b = Stackable("Battery", 3);
  inventory->AddToInventory(&a->inventoryItem, true);
  EXPECT_EQ(count->text, "");
  inventory->AddToInventory(&b->inventoryItem, true);
  EXPECT_EQ(count->text, "2");
  inventory->DeleteItemFromInventory(&a->inventoryItem, world_->transform, false);
  EXPECT_EQ(count->text, "1");
  EXPECT_EQ(Slots()[0]->collectableObjects, std::vector<InventoryItem*>{&b->inventoryItem});
  inventory->DeleteItemFromInventory(&b->inventoryItem, world_->transform, false);
  EXPECT_TRUE(Slots()[0]->isEmpty);
  EXPECT_FALSE(Slots()[0]->s_image->Enabled());
}

TEST_F(InventoryTest, AFullInventoryRefusesEveryTimeAndTheItemStaysInTheWorld) {
  Inventory({"Slot1", "Slot2"});
  Frames(1);
  for (const char* n : {"A", "B"}) inventory->AddToInventory(&Item(n)->inventoryItem, true);
  EditorInventoryItem* extra = Item("C");
  PopUp* full = PopUpMassages::Find("InventoryIsFull");
  ASSERT_NE(full, nullptr);
  for (int attempt = 0; attempt < 3; ++attempt) {
    full->SetNumbersOfDisplay(99);  // past any show limit: the refusal resets it first
    popUpText->SetText("");
    inventory->AddToInventory(&extra->inventoryItem, false);
    EXPECT_EQ(popUpText->text, full->displayedText) << "attempt " << attempt;
    EXPECT_EQ(extra->inventoryItem.slotIndex, -1);
    EXPECT_TRUE(extra->gameObject->ActiveSelf());
    EXPECT_EQ(extra->transform->Parent(), world_->transform);
  }
}

TEST_F(InventoryTest, TakingInHandAndPuttingAwayLeaveTheCapsuleWhereItWas) {
  Inventory({"Slot1", "Slot2"});
  Frames(2);
  const glm::vec3 centre = player->m_characterMover->center;
  EditorInventoryItem* key = Item("Key", InventoryObjType::Key);
  EditorInventoryItem* saw = Item("Saw");
  inventory->AddToInventory(&key->inventoryItem, true);
  inventory->AddToInventory(&saw->inventoryItem, true);
  player->TakeInHandItem(&key->inventoryItem);
  EXPECT_EQ(M_Inventory::currentInvItem, &key->inventoryItem);
  EXPECT_TRUE(player->ikIsEnabled);
  EXPECT_TRUE(key->inventoryItem.RigidBodyDisabled());
  EXPECT_TRUE(key->gameObject->ActiveSelf());
  EXPECT_NEAR(player->m_characterMover->center.z, centre.z + 0.4f, 1e-6f);
  EXPECT_EQ(Slots()[0]->singleObject, &key->inventoryItem) << "an item in hand stays in its slot";
  // A swap leaves the shift on; the stored item goes back into the bag.
  player->ReplaceItemInHands(&saw->inventoryItem);
  EXPECT_EQ(M_Inventory::currentInvItem, &saw->inventoryItem);
  EXPECT_FALSE(key->gameObject->ActiveSelf());
  EXPECT_NEAR(player->m_characterMover->center.z, centre.z + 0.4f, 1e-6f);
  // A slot click on the item in hand puts it away.
  Slots()[1]->OnClick();
  EXPECT_EQ(M_Inventory::currentInvItem, nullptr);
  EXPECT_FALSE(player->ikIsEnabled);
  EXPECT_EQ(player->m_characterMover->center, centre);
}

// The wheel and the d-pad: the next or previous stored item after the one in hand, round the
// row, past empty slots.
TEST_F(InventoryTest, TheNextSlotIsTheNextStoredItemRoundTheRow) {
  Inventory({"Slot1", "Slot2", "Slot3", "Slot4"});
  Frames(2);
  EditorInventoryItem* a = Item("A");
  EditorInventoryItem* c = Item("C");
  inventory->AddToInventory(&a->inventoryItem, true);
  inventory->AddToInventory(&c->inventoryItem, true);
  // Move C to the third slot, leaving the second empty.
  Slots()[1]->ClearSlot();
  Slots()[2]->SetValues(&c->inventoryItem);
  c->inventoryItem.slotIndex = 2;
  struct Step {
    int direction;
    InventoryItem* inHand;
  } steps[] = {{1, &a->inventoryItem}, {1, &c->inventoryItem}, {1, &a->inventoryItem}, {-1, &c->inventoryItem}};
  for (const Step& s : steps) {
    inventory->SelectNextSlot(s.direction);
    EXPECT_EQ(M_Inventory::currentInvItem, s.inHand);
  }
  EXPECT_FALSE(a->gameObject->ActiveSelf()) << "the one put away is back in the bag";
}

TEST_F(InventoryTest, SwappingACarryOnlyItemDropsItWithoutAParent) {
  Inventory({"Slot1"});
  Frames(2);
  EditorInventoryItem* note = Item("Note", InventoryObjType::Other);
  note->inventoryItem.inventoryObject = false;
  EditorInventoryItem* other = Item("Paper", InventoryObjType::Other, {1, 1, 3});
  other->inventoryItem.inventoryObject = false;
  inventory->AddToInventory(&note->inventoryItem, true);
  EXPECT_EQ(M_Inventory::currentInvItem, &note->inventoryItem) << "carry-only: straight into the hands";
  EXPECT_TRUE(Slots()[0]->isEmpty);
  inventory->AddToInventory(&other->inventoryItem, true);
  EXPECT_EQ(M_Inventory::currentInvItem, &other->inventoryItem);
  EXPECT_EQ(note->transform->Parent(), nullptr);
  EXPECT_TRUE(note->gameObject->ActiveSelf());
  EXPECT_FALSE(note->inventoryItem.RigidBodyDisabled());
}

TEST_F(InventoryTest, ATapDropsAlongTheBodyAndAFullChargeThrowsAlongTheView) {
  Inventory({"Slot1"});
  Frames(2);
  player->m_Camera->transform->SetLocalEulerAngles({-30, 0, 0});  // looking up
  struct Case {
    float force;
    bool alongView;
  } cases[] = {{1.0f, false}, {10.0f, true}, {0.5f, false}};
  for (const Case& c : cases) {
    EditorInventoryItem* e = Item("Thing", InventoryObjType::Tool, {0, 1, 3}, 2.0f);
    inventory->AddToInventory(&e->inventoryItem, true);
    player->TakeInHandItem(&e->inventoryItem);
    const glm::vec3 dir = c.alongView ? player->m_Camera->transform->Forward() : player->transform->Forward();
    player->ThrowAwayTheItem(&e->inventoryItem, c.force);
    EXPECT_EQ(e->transform->Parent(), world_->transform);
    EXPECT_TRUE(Slots()[0]->isEmpty);
    Frames(1);
    // An impulse of `force`: the speed is force over mass (gravity adds a frame's fall).
    glm::vec3 v = e->inventoryItem.rigidBody->Velocity();
    v.y += 9.81f * kFrame;
    EXPECT_NEAR(glm::distance(v, dir * (c.force / 2.0f)), 0.0f, 0.05f) << "force " << c.force;
    EXPECT_FALSE(player->ikIsEnabled);
    hw::GameObject::Destroy(e->gameObject);
  }
}

// The impact noise of an item flying into a wall: |v| x m x massCoef / 100, capped at 1; the
// speed is the item's before the wall slowed it, however fast it came.
TEST_F(InventoryTest, AnImpactIsHeardInProportionToMomentum) {
  BoxCentredAt("Wall", {0, 1, 6.4f}, {6, 3, 1.0f});
  Frames(125);  // past the quiet start
  struct Case {
    float speed, mass;
    float level;
  } cases[] = {{5.0f, 2.0f, 0.3f}, {15.0f, 2.0f, 0.9f}, {20.0f, 2.0f, 1.0f}};
  for (const Case& c : cases) {
    EditorInventoryItem* e = Item("Brick", InventoryObjType::Tool, {0, 1, 3}, c.mass);
    Frames(121);
    e->inventoryItem.rigidBody->isKinematic = false;
    e->inventoryItem.rigidBody->useGravity = false;
    Frames(1);
    e->inventoryItem.rigidBody->SetVelocity({0, 0, c.speed});
    const int before = noise->noiseCount;
    // Up to the first impact (the rebound would be heard again later).
    for (int f = 0; f < 60 && noise->noiseCount == before; ++f) Frames(1);
    EXPECT_EQ(noise->noiseCount, before + 1) << c.speed;
    EXPECT_NEAR(e->LastNoiseLevel(), c.level, 0.02f) << c.speed;
    EXPECT_NEAR(noise->noiseInfo.noiseLevel, c.level, 0.02f) << c.speed;
    hw::GameObject::Destroy(e->gameObject);
    Frames(1);
  }
}

TEST_F(InventoryTest, ItemsSettlingAtStartAreNotHeard) {
  BoxCentredAt("Wall", {0, 1, 6}, {6, 3, 0.2f});
  EditorInventoryItem* e = Item("Brick", InventoryObjType::Tool, {0, 1, 3}, 2.0f);
  e->inventoryItem.rigidBody->isKinematic = false;
  e->inventoryItem.rigidBody->useGravity = false;
  Frames(1);
  e->inventoryItem.rigidBody->SetVelocity({0, 0, 10});
  Seconds(1.0f);
  EXPECT_EQ(noise->noiseCount, 0);
}

TEST_F(InventoryTest, AWindowHitWithNoWalkableGroundBelowIsHeardAtThePlayersLastReachablePoint) {
  hw::GameObject* pane = BoxCentredAt("Pane", {0, 1, 6}, {2, 2, 0.04f});
  auto* window = pane->AddComponent<BreakableWindow>();
  Frames(125);
  player->lastPointOnNavMesh = {7, 0, 7};
  EditorInventoryItem* e = Item("Brick", InventoryObjType::Tool, {0, 1, 3}, 2.0f);
  Frames(121);
  e->inventoryItem.rigidBody->isKinematic = false;
  e->inventoryItem.rigidBody->useGravity = false;
  Frames(1);
  hw::test::LogCapture log;
  e->inventoryItem.rigidBody->SetVelocity({0, 0, 4});
  Seconds(1.0f);
  EXPECT_TRUE(window->broken);
  EXPECT_FALSE(pane->GetComponent<hw::BoxCollider>()->Enabled()) << "a broken pane lets things through";
  EXPECT_FLOAT_EQ(noise->noiseInfo.noiseLevel, 1.0f);
  EXPECT_EQ(noise->noiseInfo.noisePosition, player->lastPointOnNavMesh);
  EXPECT_TRUE(log.Has("PlayerPos"));
}

TEST_F(InventoryTest, AHitOnTheNeighbourIsHisAndMakesNoNoiseButAnUnchargedDartIsHeard) {
  hw::GameObject* body = BoxCentredAt("NeighbourBody", {0, 1, 6}, {1, 3, 0.4f});
  AI_Enemy_Controller* enemy = hw::GameObject::Create("Neighbour")->AddComponent<AI_Enemy_Controller>();
  // The body collider the hit rule compares with (a box stands in for his capsule here).
  auto* capsule = body->AddComponent<hw::CapsuleCollider>();
  capsule->radius = 0.5f;
  capsule->height = 3.0f;
  enemy->bodyCollider = capsule;
  Frames(125);
  struct Case {
    InventoryObjType type;
    bool charged;
    bool heard;
  } cases[] = {{InventoryObjType::Tool, false, false},
               {InventoryObjType::Tranquilizer, false, true},
               {InventoryObjType::StickyDart, true, true}};
  for (const Case& c : cases) {
    EditorInventoryItem* e = Item("Dart", c.type, {0, 1, 3}, 1.0f);
    e->inventoryItem.charged = c.charged;
    Frames(121);
    e->inventoryItem.rigidBody->isKinematic = false;
    e->inventoryItem.rigidBody->useGravity = false;
    Frames(1);
    const int hits = enemy->hitsTaken, heard = noise->noiseCount;
    e->inventoryItem.rigidBody->SetVelocity({0, 0, 6});
    Seconds(0.6f);
    EXPECT_EQ(noise->noiseCount > heard, c.heard) << int(c.type);
    // An uncharged tranquilizer stops nothing; everything else reaches his hit entry points.
    EXPECT_EQ(enemy->hitsTaken > hits, c.type != InventoryObjType::Tranquilizer) << int(c.type);
    hw::GameObject::Destroy(e->gameObject);
    Frames(1);
  }
}

TEST_F(InventoryTest, ACodeNotePickedUpTwiceStoresItsCodeOnce) {
  Inventory({"Slot1"});
  Frames(2);
  EditorInventoryItem* note = Item("CodeNote", InventoryObjType::Other);
  note->inventoryItem.inventoryObject = false;
  hw::GameObject::Create("CodeText", note->transform)->AddComponent<hw::Text>()->SetText("1752");
  inventory->AddToInventory(&note->inventoryItem, false);
  EXPECT_EQ(hw::Settings::GetString(note->inventoryItem.ID), "1752");
  EXPECT_EQ(hw::Settings::GetString("FindedCodes"), "1752; ");
  player->ThrowAwayTheItem(&note->inventoryItem, 1.0f);
  inventory->AddToInventory(&note->inventoryItem, false);
  EXPECT_EQ(hw::Settings::GetString("FindedCodes"), "1752; ");
}

// ---- save records ---------------------------------------------------------------------------

TEST_F(InventoryTest, ItemsBecomeRecordsAndComeBackFromThem) {
  EditorInventoryItem* battery = Stackable("Battery", 3);  // in the scene before the inventory starts
  Inventory({"Slot1"});
  Frames(2);
  battery->inventoryItem.ChargeLevel(0.25f);
  battery->transform->SetPosition({1, 2, 3});
  const std::vector<InventoryItemToSave> records = inventory->InvItemsSerializator({&battery->inventoryItem});
  ASSERT_EQ(records.size(), 1u);
  const InventoryItemToSave& r = records[0];
  EXPECT_EQ(r.name, "Battery");
  EXPECT_EQ(r.ID, battery->inventoryItem.ID);
  EXPECT_EQ(r.type, InventoryObjType::Battery);
  EXPECT_TRUE(r.charged);
  EXPECT_FLOAT_EQ(r.ChargeLevel, 0.25f);
  EXPECT_EQ(r.usedInObjID, "");
  EXPECT_EQ(glm::vec3(r.px, r.py, r.pz), glm::vec3(1, 2, 3));
  EXPECT_EQ(r.parentTransformName, "InventoryObjects");

  // Back: the charge, and a record that fell through the world comes back from above.
  hw::nrbf::List<InventoryItemToSave> list;
  InventoryItemToSave fallen = r;
  fallen.ChargeLevel = 0.75f;
  fallen.py = -60.0f;
  list.Add(fallen);
  const std::vector<InventoryItem*> back = inventory->InvDeserializator(list, false);
  ASSERT_EQ(back, std::vector<InventoryItem*>{&battery->inventoryItem});
  EXPECT_FLOAT_EQ(battery->inventoryItem.ChargeLevel(), 0.75f);
  EXPECT_EQ(battery->transform->Position(), glm::vec3(1, 50, 3));
  // Moved off its authored place, an item that was kinematic as authored falls again.
  EXPECT_FALSE(battery->inventoryItem.RigidBodyDisabled());
}

TEST_F(InventoryTest, RecordsOfNoKnownItemOrOfAnUnknownTypeAreSkippedWithOneLineEach) {
  EditorInventoryItem* key = Item("Key", InventoryObjType::Key);
  Inventory({"Slot1"});
  Frames(2);
  InventoryItemToSave good = inventory->InvItemsSerializator({&key->inventoryItem})[0];
  InventoryItemToSave stranger = good, badType = good, noId = good, nan = good;
  stranger.ID = "00000000-0000-4000-8000-000000000000";
  badType.type = InventoryObjType(42);
  noId.ID.reset();
  nan.px = std::numeric_limits<float>::quiet_NaN();
  hw::nrbf::List<InventoryItemToSave> list;
  for (const InventoryItemToSave& r : {stranger, badType, good, noId, nan}) list.Add(r);
  hw::test::LogCapture log;
  const std::vector<InventoryItem*> back = inventory->InvDeserializator(list, false);
  EXPECT_EQ(back, std::vector<InventoryItem*>{&key->inventoryItem}) << "the rest still loads";
  EXPECT_EQ(log.CountHolding("skipped"), 4u);
  EXPECT_TRUE(std::isfinite(key->transform->Position().x));
}

// The file's way: a pick-up saves, and a continued game's start puts the items back; records
// it cannot place are skipped one line each and the rest still loads.
TEST_F(InventoryTest, AContinuedGameRestoresTheSavedItemsAndSkipsWhatItCannotPlace) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("hw_inventory_save_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  hw::Paths::SetPersistentDataPath(dir.string());
  SaveController* save = hw::GameObject::Create("SaveController")->AddComponent<SaveController>();
  EditorInventoryItem* key = Item("Key", InventoryObjType::Key);
  EditorInventoryItem* battery = Stackable("Battery", 3);
  Inventory({"Slot1", "Slot2"});
  Frames(3);
  inventory->AddToInventory(&key->inventoryItem, false);
  hw::FileWriter::Wait();  // the save is written off the frame
  ASSERT_TRUE(hw::File::Exists(SaveController::SavePath())) << "a pick-up saves";
  ASSERT_TRUE(save->Load());
  ASSERT_EQ(save->saveData.objectsInInventory.Count(), 1);
  ASSERT_EQ(save->saveData.objectsOutInventory.Count(), 1) << "the battery lying in the world";
  // Damage the file: a record of no item here, one of no known type, and the battery fallen
  // through the world.
  InventoryItemToSave stranger = save->saveData.objectsInInventory[0], odd = stranger;
  stranger.ID = "00000000-0000-4000-8000-000000000000";
  odd.type = InventoryObjType(-3);
  save->saveData.objectsInInventory.Insert(0, stranger);
  save->saveData.objectsInInventory.Add(odd);
  save->saveData.objectsOutInventory[0].py = -60.0f;
  save->Save();

  // The key back in the world, as a fresh scene would have it; then the start-up restore.
  inventory->DeleteItemFromInventory(&key->inventoryItem, world_->transform, false);
  key->gameObject->SetActive(true);
  ASSERT_TRUE(Slots()[0]->isEmpty);
  GlobalSettings::SetNewGame(false);
  hw::test::LogCapture log;
  inventory->LoadInventory();
  EXPECT_EQ(Slots()[0]->singleObject, &key->inventoryItem);
  EXPECT_FALSE(key->gameObject->ActiveSelf());
  EXPECT_TRUE(Slots()[1]->isEmpty);
  EXPECT_EQ(battery->transform->Position().y, 50.0f);
  EXPECT_EQ(log.CountHolding("skipped"), 2u);
  // A new game deletes the save before the inventory starts: nothing to restore, the scene
  // stands as authored.
  inventory->DeleteItemFromInventory(&key->inventoryItem, world_->transform, false);
  GlobalSettings::SetNewGame(true);
  SaveController::DeleteSaveFile();
  inventory->LoadInventory();
  EXPECT_TRUE(Slots()[0]->isEmpty);
  hw::Paths::SetPersistentDataPath("");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hwtest
