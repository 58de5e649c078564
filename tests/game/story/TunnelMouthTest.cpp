// A tunnel mouth crouches a player who walks in standing, leaves a crouching one so, and
// answers to nothing but the player's own capsule: not to what the player holds, nor to
// anyone else walking in.
#include <gtest/gtest.h>

#include "StoryTestUtil.h"
#include "engine/audio/Audio.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "game/player/M_FPSController.h"
#include "game/story/TunelStartController.h"
#include "support/PlayerBody.h"

namespace {

class TunnelMouth : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::Physics::ResetSettings();
    hw::Audio::Init(hw::AudioMode::Silent);
    hw::Registry::Get().ResetStatics();
    world.CreateScene("Test");
    world.AddModule<hw::PhysicsWorld>();
    player = hw::test::PlayerBody({0, 0.05f, 0})->AddComponent<M_FPSController>();
    mouth = hw::GameObject::Create("TunnelStart_W")->AddComponent<TunelStartController>();
    // The item in the player's hand has a collider of its own, below the player's object.
    // (Both stand clear of the space over the player's head, where standing up looks first.)
    hw::GameObject* key = hw::GameObject::Create("Key", player->transform);
    key->transform->SetLocalPosition({0.3f, 1.4f, 0.6f});
    auto* keyBox = key->AddComponent<hw::BoxCollider>();
    keyBox->size = glm::vec3(0.1f);
    heldItem = keyBox;
    hw::GameObject* other = hw::GameObject::Create("Neighbour");
    other->transform->SetPosition({3, 0, 0});
    neighbour = other->AddComponent<hw::BoxCollider>();
    world.Step(1.0f / 60.0f);
  }
  void TearDown() override {
    hw::Registry::Get().ResetStatics();
    hw::Physics::ResetSettings();
  }

  storytest::UserDir dir;
  hw::World world;
  M_FPSController* player = nullptr;
  TunelStartController* mouth = nullptr;
  hw::Collider* heldItem = nullptr;
  hw::Collider* neighbour = nullptr;
};

TEST_F(TunnelMouth, OnlyThePlayersOwnCapsuleWalkingInStandingCrouches) {
  hw::Collider* capsule = player->GetComponent<hw::CharacterMover>();
  ASSERT_NE(capsule, nullptr);
  struct Case {
    const char* who;
    hw::Collider* collider;
    bool crouchingBefore, crouchingAfter;
  };
  const Case cases[] = {
      {"the player, standing", capsule, false, true},
      {"the player, crouching", capsule, true, true},
      {"the item in hand", heldItem, false, false},
      {"the neighbour", neighbour, false, false},
      {"nothing", nullptr, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    if (player->crouch != c.crouchingBefore) player->CrouchOnOff();
    ASSERT_EQ(player->crouch, c.crouchingBefore);
    mouth->OnTriggerEnter(c.collider);
    EXPECT_EQ(player->crouch, c.crouchingAfter);
  }
}

}  // namespace
