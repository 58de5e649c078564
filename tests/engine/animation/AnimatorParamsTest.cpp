// Animator parameters: names and ids, pulses, damping, defaults after a rebind, clip states.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "AnimTestUtil.h"
#include "engine/animation/ClipAnimation.h"
#include "engine/scene/Registry.h"

namespace {

using animtest::AnimWorld;
using hw::Animator;

// Being static_asserts, these also require that ParamId can be evaluated at compile time.
static_assert(Animator::ParamId("Speed") != Animator::ParamId("speed"), "ids are case sensitive");
static_assert(Animator::ParamId("CatchUp") != Animator::ParamId("CatchUP"), "two distinct parameters");

TEST(AnimatorIds, EveryNameTheGameUsesHasItsOwnId) {
  const char* names[] = {"Speed",  "Forward",      "Turn",          "ClimbingSpeed", "Speed_f",     "Crouch",
                         "Climbing", "ClimbingToTop", "ClimbingFromTop", "SitDown",     "Sitting",     "Lying",
                         "Up",     "StandUp",      "Dizzy",         "FallForward",   "FallBack",    "Tranquilized",
                         "CatchUp", "CatchUP",     "GetOutFromCar", "Sit_b",         "Eat_b",       "Bark_b",
                         "Disable"};
  // A set drops duplicates, so if two of the 25 names shared an id it would end up smaller than
  // the list.
  std::set<uint32_t> ids;
  for (const char* n : names) ids.insert(Animator::ParamId(n));
  EXPECT_EQ(ids.size(), std::size(names));
}

class AnimatorParams : public AnimWorld {};

// The object has no figure under it: parameters can be set and read without any bones. Values are
// written by name and read by id, then the other way round.
TEST_F(AnimatorParams, NamesAndIdsReachTheSameValue) {
  Animator* a = hw::GameObject::Create("a")->AddComponent<Animator>();
  static const uint32_t kSpeed = Animator::ParamId("Speed");
  a->SetFloat("Speed", 0.45f);
  EXPECT_FLOAT_EQ(a->GetFloat(kSpeed), 0.45f);
  a->SetBool(Animator::ParamId("Crouch"), true);
  EXPECT_TRUE(a->GetBool("Crouch"));
  a->SetBool("Crouch", false);
  EXPECT_FALSE(a->GetBool(Animator::ParamId("Crouch")));
}

// Reading an unknown name gives false or zero, while setting one adds it to this animator.
TEST_F(AnimatorParams, UnknownNamesReadAsDefaultsAndAreKeptOnceSet) {
  Animator* a = hw::GameObject::Create("a")->AddComponent<Animator>();
  EXPECT_FALSE(a->HasParameter("Disable"));
  EXPECT_FALSE(a->GetBool("Disable"));
  EXPECT_EQ(a->GetFloat("Nothing"), 0.0f);
  a->SetBool("Disable", true);
  EXPECT_TRUE(a->HasParameter("Disable"));
  EXPECT_TRUE(a->GetBool("Disable"));
  a->SetFloat("Speed", 0.6f);
  // The text leaves out parameters that are still at their default, and the unknown name that was
  // merely read does not appear either.
  EXPECT_EQ(a->DescribeParameters(), "Speed=0.6 Disable=true");
}

// The trigger can be read until the frame's evaluation uses it up, while the bool keeps its value.
// ResetTrigger withdraws a trigger before any evaluation has seen it.
TEST_F(AnimatorParams, ATriggerLastsOneEvaluationABoolStays) {
  Animator* a = hw::GameObject::Create("a")->AddComponent<Animator>();
  a->SetTrigger("StandUp");
  a->SetBool("Crouch", true);
  EXPECT_TRUE(a->GetBool("StandUp"));
  Frames(1);
  EXPECT_FALSE(a->GetBool("StandUp"));
  EXPECT_TRUE(a->GetBool("Crouch"));
  a->SetTrigger("StandUp");
  a->ResetTrigger("StandUp");
  EXPECT_FALSE(a->GetBool("StandUp"));
}

TEST_F(AnimatorParams, DampedFloatsApproachTheTargetAtTheDampingRate) {
  Animator* a = hw::GameObject::Create("a")->AddComponent<Animator>();
  const float dt = 1.0f / 60.0f;
  // Six steps of 1/60 s make 0.1 s, one damping time. The gap to the target shrinks by a factor of
  // e in that time, so the value should be about 1 - 0.37 = 0.63.
  for (int i = 0; i < 6; ++i) a->SetFloat("Speed_f", 1.0f, 0.1f, dt);  // one damping time
  EXPECT_NEAR(a->GetFloat("Speed_f"), 1.0f - std::exp(-1.0f), 0.01f);
  // Ten more damping times leave far less than the allowed 0.001 of the gap.
  for (int i = 0; i < 60; ++i) a->SetFloat("Speed_f", 1.0f, 0.1f, dt);
  EXPECT_NEAR(a->GetFloat("Speed_f"), 1.0f, 1e-3f);
  a->SetFloat("Speed_f", 0.25f, 0.0f, dt);  // no damping: at once
  EXPECT_FLOAT_EQ(a->GetFloat("Speed_f"), 0.25f);
}

TEST_F(AnimatorParams, NotANumberIsNeverStored) {
  Animator* a = hw::GameObject::Create("a")->AddComponent<Animator>();
  // The value is dropped and the old one stays. A stored NaN would fail the comparison below,
  // since it equals nothing.
  a->SetFloat("Forward", std::nanf(""));
  EXPECT_EQ(a->GetFloat("Forward"), 0.0f);
}

TEST_F(AnimatorParams, RebindReturnsEveryParameterToItsDefault) {
  Animator* a = Character(hw::HumanoidLook::Preset("Neighbour"));
  a->SetFloat("Forward", 1.0f);
  a->SetBool("CatchUp", true);
  // Not one of the table's parameters but added by this call, so Rebind has to clear added
  // parameters as well as declared ones.
  a->SetBool("Disable", true);
  Seconds(1.0);
  ASSERT_EQ(a->PostureName(), "Laughing");
  a->Rebind();
  EXPECT_EQ(a->GetFloat("Forward"), 0.0f);
  EXPECT_FALSE(a->GetBool("CatchUp"));
  EXPECT_FALSE(a->GetBool("Disable"));
  // No frame has run since Rebind, so the posture must be reset by the call itself.
  EXPECT_EQ(a->PostureName(), "Standing");
  EXPECT_EQ(a->DescribeParameters(), "");
}

TEST_F(AnimatorParams, ScriptedPlayReadsParametersAndPostureByName) {
  Animator* a = Character(hw::HumanoidLook::Preset("Child"));
  a->SetBool("Crouch", true);
  a->SetFloat("Speed", 0.45f);
  Frames(2);
  const hw::ComponentType* type = hw::Registry::Get().Find("Animator");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->FindField("Crouch")->read(a).ToString(), "true");
  EXPECT_EQ(type->FindField("Speed")->read(a).ToString(), "0.45");
  // Crouching is not a posture of its own: the figure is still Standing while Crouch is set.
  EXPECT_EQ(type->FindField("posture")->read(a).ToString(), "Standing");
}

// A bool parameter that plays clips, as a menu's animator does.
TEST_F(AnimatorParams, ClipStatesPlayTheOnAndOffClipsOnTheBoolsEdges) {
  hw::GameObject* menu = hw::GameObject::Create("Menu");
  auto* clips = menu->AddComponent<hw::ClipAnimation>();
  for (const char* name : {"MenuHide", "MenuShow"}) {
    auto clip = std::make_shared<hw::AnimationClip>();
    clip->name = name;
    // Half a second, so the one-second wait further down outlasts the clip and it must have
    // stopped by then.
    clip->length = 0.5f;
    clip->tracks.push_back({"", hw::ClipProperty::Position, -1, "", 0, {{0.0f, {}, hw::KeyEase::Linear}}});
    clips->AddClip(clip);
  }
  auto* a = menu->AddComponent<Animator>();
  // The parameter comes first, then the clip for its rising edge and the clip for its falling
  // edge: MenuHide when Disable becomes true, MenuShow when it becomes false.
  a->clipStates = {"Disable: MenuHide | MenuShow"};
  // Disable has been false from the start, which is no edge, so neither clip may play yet.
  Frames(2);
  EXPECT_FALSE(clips->IsPlaying());
  a->SetBool("Disable", true);
  Frames(1);
  EXPECT_TRUE(clips->IsPlaying("MenuHide"));
  Seconds(1.0);
  EXPECT_FALSE(clips->IsPlaying());
  a->SetBool("Disable", false);
  Frames(1);
  EXPECT_TRUE(clips->IsPlaying("MenuShow"));
}

}  // namespace
