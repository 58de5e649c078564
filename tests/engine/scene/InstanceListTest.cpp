// Instance lists: what they hold (enabled instances on active objects), and swap removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/InstanceList.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"

namespace {

struct Item {
  explicit Item(int i = 0) : id(i) {}
  int id;
  hw::InstanceSlot slot;
};

// Every listed item's slot names its own place.
void ExpectSlotsRight(const hw::InstanceList<Item>& list) {
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i]->slot.index, int32_t(i)) << "item " << list[i]->id;
}

std::vector<int> Ids(const hw::InstanceList<Item>& list) {
  std::vector<int> out;
  for (Item* i : list) out.push_back(i->id);
  return out;
}

TEST(InstanceList, SwapRemovalKeepsEverySlotRight) {
  // Each row: which items to remove (by id, in order), and what is left, in list order.
  struct Case {
    std::vector<int> remove;
    std::vector<int> left;
  };
  const Case cases[] = {
      {{1}, {0, 4, 2, 3}},        // the last fills the hole
      {{4}, {0, 1, 2, 3}},        // the last goes: nothing moves
      {{0, 0}, {4, 1, 2, 3}},     // twice: the second is a no-op
      {{1, 3, 0}, {2, 4}},
      {{0, 1, 2, 3, 4}, {}},
      {{4, 3, 2, 1, 0}, {}},
  };
  for (const Case& k : cases) {
    Item items[5] = {Item(0), Item(1), Item(2), Item(3), Item(4)};
    hw::InstanceList<Item> list;
    for (Item& i : items) list.Add(&i, i.slot);
    list.Add(&items[2], items[2].slot);  // already in: not twice
    for (int r : k.remove) list.Remove(items[r].slot);
    EXPECT_EQ(Ids(list), k.left);
    ExpectSlotsRight(list);
    for (int r : k.remove) EXPECT_FALSE(items[r].slot.Listed());
    // What went can come back, at the end.
    if (!k.remove.empty()) {
      list.Add(&items[k.remove[0]], items[k.remove[0]].slot);
      EXPECT_EQ(list[list.size() - 1]->id, k.remove[0]);
      ExpectSlotsRight(list);
    }
  }
}

TEST(InstanceList, ASlotThatGoesWhileListedTakesItselfOut) {
  hw::InstanceList<Item> list;
  Item a(0), c(2);
  list.Add(&a, a.slot);
  {
    auto b = std::make_unique<Item>(1);
    list.Add(b.get(), b->slot);
    list.Add(&c, c.slot);
  }  // b freed without a Remove
  EXPECT_EQ(Ids(list), (std::vector<int>{0, 2}));
  ExpectSlotsRight(list);
}

class EngineLists : public ::testing::Test {
 protected:
  void SetUp() override { world.CreateScene("Test"); }
  hw::World world;
  template <class T> static bool Listed(const T* x) {
    const auto& all = T::All();
    return std::find(all.begin(), all.end(), x) != all.end();
  }
};

TEST_F(EngineLists, CamerasLightsAndButtonsAreListedOnlyWhileEnabledAndActive) {
  hw::GameObject* g = hw::GameObject::Create("G");
  auto* cam = g->AddComponent<hw::Camera>();
  auto* light = g->AddComponent<hw::Light>();
  auto* button = g->AddComponent<hw::Button>();
  auto listed = [&] { return std::vector<bool>{Listed(cam), Listed(light), Listed(button)}; };
  const std::vector<bool> all{true, true, true}, none{false, false, false};
  EXPECT_EQ(listed(), all);
  cam->SetEnabled(false);
  light->SetEnabled(false);
  button->SetEnabled(false);
  EXPECT_EQ(listed(), none) << "a disabled camera must not draw";
  cam->SetEnabled(true);
  light->SetEnabled(true);
  button->SetEnabled(true);
  g->SetActive(false);
  EXPECT_EQ(listed(), none) << "nor one on a hidden object";
  EXPECT_EQ(hw::Camera::Main(), nullptr);
  g->SetActive(true);
  EXPECT_EQ(listed(), all);
  hw::GameObject::Destroy(g);
  world.Step(0.016);
  EXPECT_TRUE(hw::Camera::All().empty());
  EXPECT_TRUE(hw::Light::All().empty());
  EXPECT_TRUE(hw::Button::All().empty());
}

TEST_F(EngineLists, TheMainCameraIsTheEarliestMadeWhateverTheListOrder) {
  std::vector<hw::Camera*> cams;
  for (int i = 0; i < 4; ++i) cams.push_back(hw::GameObject::Create("C" + std::to_string(i))->AddComponent<hw::Camera>());
  EXPECT_EQ(hw::Camera::Main(), cams[0]);
  cams[0]->SetEnabled(false);  // the last one takes its place in the list
  EXPECT_EQ(hw::Camera::Main(), cams[1]);
  cams[0]->SetEnabled(true);  // listed last now, still the earliest made
  EXPECT_EQ(hw::Camera::Main(), cams[0]);
  cams[2]->gameObject->tag = "MainCamera";
  cams[3]->gameObject->tag = "MainCamera";
  cams[2]->SetEnabled(false);
  cams[2]->SetEnabled(true);
  EXPECT_EQ(hw::Camera::Main(), cams[2]) << "the earliest tagged one";
  EXPECT_LT(cams[0]->CreationOrder(), cams[3]->CreationOrder());
}

}  // namespace
