// Clips fade images: the eyes panel closes to black and opens again.
#include <gtest/gtest.h>

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/ClipAnimation.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Image.h"

namespace {

// Follows the image's alpha through both clips: partly faded on the way, 1 after closing and 0
// after opening.
TEST(ImageClip, EyesCloseAndOpenFadeTheImage) {
  hw::World world;
  world.CreateScene("T");
  world.AddModule<hw::AnimationSystem>();
  auto* g = hw::GameObject::Create("EyesPanel");
  auto* img = g->AddComponent<hw::Image>();
  img->color = {0, 0, 0, 0};
  auto* anim = g->AddComponent<hw::ClipAnimation>();
  anim->clips = {"Eyes_Close", "Eyes_Open"};
  world.Step(1.0 / 60);
  ASSERT_TRUE(anim->Play("Eyes_Close"));
  // Ten steps are a sixth of a second, meant to land in the middle of the fade.
  for (int i = 0; i < 10; ++i) world.Step(1.0 / 60);
  EXPECT_GT(img->color.a, 0.05f);
  EXPECT_LT(img->color.a, 0.95f);
  // The limit of 60 steps turns a clip that does not end into a failed check instead of a hang.
  for (int i = 0; i < 60 && anim->IsPlaying(); ++i) world.Step(1.0 / 60);
  EXPECT_FALSE(anim->IsPlaying());
  EXPECT_NEAR(img->color.a, 1.0f, 1e-4);
  ASSERT_TRUE(anim->Play("Eyes_Open"));
  for (int i = 0; i < 120 && anim->IsPlaying(); ++i) world.Step(1.0 / 60);
  EXPECT_NEAR(img->color.a, 0.0f, 1e-4);
}

}  // namespace
