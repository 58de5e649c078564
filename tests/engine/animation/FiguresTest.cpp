// Figures built from primitives: bones by name with renderers, proportions of each look,
// named parts, restyling in place and the avatar swap.
#include <gtest/gtest.h>

#include "AnimTestUtil.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/SceneManager.h"

namespace {

using animtest::AnimWorld;
using animtest::Pos;
using H = hw::HumanBone;

// The world-space box around every visible renderer below t.
hw::Bounds VisibleBounds(hw::Transform* t) {
  std::vector<hw::MeshRenderer*> rs;
  t->gameObject->GetComponentsInChildren(rs);
  hw::Bounds b;
  for (auto* r : rs)
    if (r->Visible()) b.Encapsulate(r->WorldBounds());
  return b;
}

class FiguresTest : public AnimWorld {};

TEST_F(FiguresTest, EveryRigBoneIsANamedObjectWithAMesh) {
  struct Case {
    hw::RigKind kind;
    hw::Figure* figure;
  };
  const Case cases[] = {
      {hw::RigKind::Humanoid, hw::Figures::BuildHumanoid(nullptr, hw::HumanoidLook::Preset("Neighbour"))},
      {hw::RigKind::Quadruped, hw::Figures::BuildQuadruped(nullptr, hw::QuadrupedLook::Preset("GuardDog"))},
      {hw::RigKind::Arms, hw::Figures::BuildArms(nullptr, hw::HumanoidLook::Preset("Player"))},
  };
  for (const Case& c : cases) {
    int found = 0;
    for (std::string_view name : hw::BoneNames(c.kind)) {
      if (name.empty()) continue;
      hw::Transform* bone = c.figure->Bone(name);
      ASSERT_NE(bone, nullptr) << name;
      ++found;
      if (name == "ArmsRoot") continue;  // the arms' root only carries them
      auto* r = bone->gameObject->GetComponent<hw::MeshRenderer>();
      ASSERT_NE(r, nullptr) << name;
      EXPECT_TRUE(r->Visible()) << name;
      EXPECT_GT(r->GetMesh()->TriangleCount(), 0u) << name;
    }
    EXPECT_EQ(found, c.kind == hw::RigKind::Arms ? 7 : 17);
  }
}

TEST_F(FiguresTest, AuthoredCastShadowsReachesEveryPart) {
  for (bool cast : {true, false}) {
    hw::GameObject* g = hw::GameObject::Create(cast ? "Casting" : "Shadowless");
    g->SetActive(false);  // its fields are set before it is built, as a scene file does
    auto* f = g->AddComponent<hw::Figure>();
    f->kind = hw::RigKind::Quadruped;
    f->preset = "GuardDog";
    f->castShadows = cast;
    f->EnsureBuilt();
    std::vector<hw::MeshRenderer*> parts;
    g->GetComponentsInChildren(parts, true);
    ASSERT_GE(parts.size(), 17u);
    for (hw::MeshRenderer* r : parts) EXPECT_EQ(r->castShadows, cast) << r->gameObject->name;
  }
}

TEST_F(FiguresTest, LooksSetHeightAndChildrenAreSmaller) {
  for (const std::string& preset : hw::HumanoidLook::PresetNames()) {
    if (preset == "Player") continue;
    hw::HumanoidLook look = hw::HumanoidLook::Preset(preset);
    hw::Figure* f = hw::Figures::BuildHumanoid(nullptr, look);
    hw::Bounds b = VisibleBounds(f->transform);
    EXPECT_NEAR(b.min.y, 0.0f, 0.01f) << preset;  // standing on the ground
    EXPECT_NEAR(b.max.y, look.height * (look.hat ? 1.07f : 1.0f), 0.05f * look.height) << preset;
  }
  hw::Bounds adult = VisibleBounds(hw::Figures::BuildHumanoid(nullptr, hw::HumanoidLook::Preset("Neighbour"))->transform);
  hw::Bounds child = VisibleBounds(hw::Figures::BuildHumanoid(nullptr, hw::HumanoidLook::Preset("Child"))->transform);
  EXPECT_LT(child.Size().y, adult.Size().y * 0.75f);
  hw::Bounds dog = VisibleBounds(hw::Figures::BuildQuadruped(nullptr, hw::QuadrupedLook::Preset("GuardDog"))->transform);
  EXPECT_NEAR(dog.min.y, 0.0f, 0.02f);
  EXPECT_GT(dog.Size().z, dog.Size().y);  // longer than tall
}

TEST_F(FiguresTest, TheDefaultNeighbourHasTheNightMaskAndHairPartsByName) {
  hw::Figure* f = hw::Figures::BuildHumanoid(nullptr, hw::HumanoidLook::Preset("Neighbour"));
  hw::GameObject* hair = hw::GameObject::Find("neighbour_lowpoly_2_002");
  ASSERT_NE(hair, nullptr);
  EXPECT_NE(hair->GetComponent<hw::MeshRenderer>(), nullptr);
  hw::Transform* mask = f->transform->FindDeep("SM_Item_Mask_Clown_01");
  ASSERT_NE(mask, nullptr);
  EXPECT_FALSE(mask->gameObject->ActiveSelf());  // off by day; a script puts it on at night
  EXPECT_TRUE(mask->IsChildOf(f->Bone("Head")));

  hw::Figure* clown = hw::Figures::BuildHumanoid(nullptr, hw::HumanoidLook::Preset("NeighbourClown"));
  EXPECT_TRUE(clown->transform->FindDeep("Mask")->gameObject->ActiveSelf());
}

TEST_F(FiguresTest, SetLookRestylesTheSameBonesInPlace) {
  hw::Animator* a = Character(hw::HumanoidLook::Preset("Neighbour"));
  Frames(1);
  hw::Transform* hips = a->Bone(H::Hips);
  hw::Transform* head = a->Bone(H::Head);
  auto* shirt = a->Bone(H::Chest)->gameObject->GetComponent<hw::MeshRenderer>();
  hw::GameObject* scripted = hw::GameObject::Create("HeadCollider", head);  // a script's own part
  hw::HumanoidLook kid = hw::HumanoidLook::Preset("ChildGirl");
  a->SetLook(kid);
  EXPECT_TRUE(scripted->ActiveSelf());
  EXPECT_FALSE(a->transform->FindDeep("neighbour_lowpoly_2_002")->gameObject->ActiveSelf());
  EXPECT_EQ(a->Bone(H::Hips), hips);
  EXPECT_EQ(a->Bone(H::Head), head);
  EXPECT_EQ(shirt->color, kid.shirt);
  EXPECT_EQ(a->transform->FindDeep("Moustache")->gameObject->ActiveSelf(), false);
  EXPECT_NE(a->transform->FindDeep(kid.hairObjectName), nullptr);
  // The animator takes the new rest pose: the smaller figure sits at its own seat height.
  a->SetTrigger("SitDown");
  Seconds(2.0);
  EXPECT_NEAR(Pos(a, H::Hips).y, 0.51f * kid.height / 1.8f, 0.04f);
}

TEST_F(FiguresTest, SetAvatarMovesTheDrivingToAnotherModel) {
  hw::GameObject* enemy = hw::GameObject::Create("Enemy");
  hw::Figure* first = hw::Figures::BuildHumanoid(enemy->transform, hw::HumanoidLook::Preset("Neighbour"));
  hw::Figure* second = hw::Figures::BuildHumanoid(enemy->transform, hw::HumanoidLook::Preset("NeighbourFarmer"));
  second->gameObject->SetActive(false);
  auto* a = enemy->AddComponent<hw::Animator>();
  a->SetAvatar(first->transform);
  const glm::vec3 firstRest = first->Bone("Hips")->LocalPosition();
  a->SetTrigger("FallBack");
  Seconds(2.0);
  ASSERT_LT(first->Bone("Hips")->Position().y, 0.3f);

  // The swap of the looks: the second model takes over, the first goes back to rest.
  first->gameObject->SetActive(false);
  a->SetAvatar(second->transform);
  second->gameObject->SetActive(true);
  EXPECT_EQ(first->Bone("Hips")->LocalPosition(), firstRest);
  EXPECT_EQ(a->Bone(H::Hips), second->Bone("Hips"));
  a->SetTrigger("FallBack");
  Seconds(2.0);
  EXPECT_LT(second->Bone("Hips")->Position().y, 0.3f);
}

TEST_F(FiguresTest, AModelThatStartsInactiveIsBuiltWhenTheAnimatorBindsIt) {
  std::string err;
  hw::Scene* s = hw::SceneManager::LoadFromText(R"(
object "Enemy" {
  component Animator {
    avatar "Looks/Farmer"
  }
  object "Looks" {
    object "Farmer" {
      active false
      component Figure {
        kind Humanoid
        preset "NeighbourFarmer"
        height 2.0
      }
    }
  }
}
)",
                                                "Scene", "inline.scene", &err);
  ASSERT_NE(s, nullptr) << err;
  hw::GameObject* enemy = hw::GameObject::Find("Enemy");
  auto* a = enemy->GetComponent<hw::Animator>();
  a->Rebind();
  EXPECT_EQ(a->BoundBoneCount(), 17);
  hw::Transform* farmer = enemy->transform->Find("Looks/Farmer");
  farmer->gameObject->SetActive(true);
  Frames(1);
  EXPECT_NEAR(Pos(a, H::Hips).y, 0.92f * 2.0f / 1.8f, 0.03f);
}

TEST_F(FiguresTest, AnimatorBuiltBeforeItsFigurePicksTheBonesUpLater) {
  hw::GameObject* g = hw::GameObject::Create("Late");
  auto* a = g->AddComponent<hw::Animator>();
  Frames(2);
  EXPECT_EQ(a->BoundBoneCount(), 0);
  hw::Figures::BuildHumanoid(g->transform, hw::HumanoidLook::Preset("Child"));
  Frames(1);
  EXPECT_EQ(a->BoundBoneCount(), 17);
}

}  // namespace

// The old look thrown away after a swap, or a model removed under a running animator: the
// animator lets go of its bones instead of driving freed ones.
TEST_F(FiguresTest, DestroyingTheDrivenModelLeavesTheAnimatorIdle) {
  hw::GameObject* enemy = hw::GameObject::Create("Enemy");
  hw::Figure* first = hw::Figures::BuildHumanoid(enemy->transform, hw::HumanoidLook::Preset("Neighbour"));
  auto* a = enemy->AddComponent<hw::Animator>();
  a->SetAvatar(first->transform);
  a->SetFloat("Speed", 1.0f);
  Seconds(0.5);
  ASSERT_GT(a->BoundBoneCount(), 0);
  hw::GameObject::Destroy(first->gameObject);
  Seconds(0.5);  // under the sanitizer a stale bone is a use after free
  EXPECT_EQ(a->BoundBoneCount(), 0);

  // A new model built later is picked up and driven.
  hw::Figure* second = hw::Figures::BuildHumanoid(enemy->transform, hw::HumanoidLook::Preset("NeighbourFarmer"));
  a->SetAvatar(second->transform);
  Seconds(0.5);
  EXPECT_EQ(a->Bone(H::Hips), second->Bone("Hips"));
}

TEST_F(FiguresTest, ADestroyedBoneIsForgottenAndTheRestStillMove) {
  auto* a = Character(hw::HumanoidLook::Preset("Neighbour"));
  a->SetFloat("Speed", 1.0f);
  Seconds(0.5);
  const int before = a->BoundBoneCount();
  hw::GameObject::Destroy(a->Bone(H::LeftFoot)->gameObject);
  Seconds(0.5);  // under the sanitizer a stale bone is a use after free
  EXPECT_EQ(a->Bone(H::LeftFoot), nullptr);
  EXPECT_EQ(a->BoundBoneCount(), before - 1);
  const glm::vec3 knee = Pos(a, H::RightLowerLeg);
  Seconds(0.25);
  EXPECT_GT(glm::distance(Pos(a, H::RightLowerLeg), knee), 0.01f) << "the other leg still walks";
}
