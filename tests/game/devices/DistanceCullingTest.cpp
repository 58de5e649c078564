// Distance culling: a far group's renderers go off a few a frame and come back when the player
// returns; a single component goes off and on in one step.
#include "DoorFixture.h"

#include "engine/render/MeshRenderer.h"
#include "game/devices/ComponentDisableByDistance.h"
#include "game/devices/RenderDisableByDistance.h"
#include "game/devices/iOSTransparency.h"
#include "game/inventory/EditorInventoryItem.h"

namespace hwtest {
namespace {

class DistanceCullingTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    player = Player({95, 0, 0});  // near everything the tests put at x = 100
    player->playerTransform = player->transform;
  }
  // A group at x = 100 with `count` renderers on children (one of them an item when asked).
  RenderDisableByDistance* Group(int count, int perFrame, bool withItem = false) {
    hw::GameObject* g = hw::GameObject::Create("Barn");
    g->transform->SetPosition({100, 0, 0});
    g->SetActive(false);
    for (int i = 0; i < count; ++i) {
      hw::GameObject* part = hw::GameObject::Create("Part", g->transform);
      part->AddComponent<hw::MeshRenderer>();
      renderers.push_back(part->GetComponent<hw::MeshRenderer>());
    }
    if (withItem) {
      hw::GameObject* item = hw::GameObject::Create("Key", g->transform);
      item->AddComponent<EditorInventoryItem>();
      itemRenderer = item->AddComponent<hw::MeshRenderer>();
    }
    auto* script = g->AddComponent<RenderDisableByDistance>();
    script->objByFrame = perFrame;
    g->SetActive(true);
    return script;
  }
  int Enabled() const {
    int n = 0;
    for (hw::MeshRenderer* r : renderers) n += r->Enabled();
    return n;
  }
  void MovePlayerTo(float x) { player->transform->SetPosition({x, 0, 0}); }

  M_FPSController* player = nullptr;
  std::vector<hw::MeshRenderer*> renderers;
  hw::MeshRenderer* itemRenderer = nullptr;
};

TEST_F(DistanceCullingTest, AFarGroupIsHiddenOneThenObjByFrameAFrameAndComesBackWhenThePlayerReturns) {
  RenderDisableByDistance* group = Group(25, 10);
  Step();
  ASSERT_EQ(group->meshRenderers.size(), 25u);
  EXPECT_EQ(Enabled(), 25) << "near: nothing to do";
  MovePlayerTo(100 - 80);  // 80 m away, beyond the default 75
  std::vector<int> switched;
  int last = Enabled();
  for (int frame = 0; frame < 6; ++frame) {
    Step();
    switched.push_back(last - Enabled());
    last = Enabled();
  }
  EXPECT_EQ(switched, (std::vector<int>{1, 10, 10, 4, 0, 0}));
  EXPECT_TRUE(group->Hidden());

  MovePlayerTo(100 - 10);
  for (int frame = 0; frame < 4; ++frame) Step();
  EXPECT_EQ(Enabled(), 25) << "back near: the whole group shows again";
  EXPECT_FALSE(group->Hidden());
}

TEST_F(DistanceCullingTest, ComingBackWhileItHidesStopsTheHidingAndShowsTheWholeGroup) {
  Group(25, 10);
  Step();
  MovePlayerTo(0);  // 100 m away
  Step();
  Step();
  ASSERT_EQ(Enabled(), 25 - 11);
  MovePlayerTo(100 - 75);  // exactly at the distance: near
  for (int frame = 0; frame < 3; ++frame) Step();
  EXPECT_EQ(Enabled(), 25);
  for (int frame = 0; frame < 5; ++frame) Step();
  EXPECT_EQ(Enabled(), 25) << "the stopped hiding does not go on";
}

TEST_F(DistanceCullingTest, AnItemLyingInTheGroupStaysVisible) {
  RenderDisableByDistance* group = Group(3, 10, true);
  Step();
  EXPECT_EQ(group->meshRenderers.size(), 3u);
  MovePlayerTo(-50);
  for (int frame = 0; frame < 4; ++frame) Step();
  EXPECT_EQ(Enabled(), 0);
  EXPECT_TRUE(itemRenderer->Enabled());
}

TEST_F(DistanceCullingTest, AComponentGoesOffBeyondItsDistanceAndOnAgainAtIt) {
  hw::GameObject* g = hw::GameObject::Create("Radio");
  g->transform->SetPosition({100, 0, 0});
  g->SetActive(false);
  auto* light = g->AddComponent<hw::MeshRenderer>();
  auto* script = g->AddComponent<ComponentDisableByDistance>();
  script->disablingComponent = light;
  g->AddComponent<iOSTransparency>();  // a marker: it does nothing
  g->SetActive(true);
  Step();
  EXPECT_TRUE(light->Enabled()) << "5 m away";
  MovePlayerTo(100 - 20.5f);
  Step();
  EXPECT_FALSE(light->Enabled());
  EXPECT_TRUE(script->Disabled());
  light->SetEnabled(true);  // someone else's switch; the script only acts on a crossing
  Step();
  EXPECT_TRUE(light->Enabled());
  MovePlayerTo(100 - 20);  // exactly at the distance counts as near
  Step();
  EXPECT_TRUE(light->Enabled());
  EXPECT_FALSE(script->Disabled());

  script->disablingComponent = nullptr;  // without one it does nothing
  MovePlayerTo(-100);
  Step();
  EXPECT_FALSE(script->Disabled());
}

}  // namespace
}  // namespace hwtest
