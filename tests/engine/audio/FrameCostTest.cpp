// Following the sources and the listener each frame makes no allocation once they play.
#include <gtest/gtest.h>

#include "support/CountingNew.h"
#include "WavBytes.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/tasks/Time.h"

namespace hw {
namespace {

TEST(AudioFrameCost, UpdatingPlayingSourcesAllocatesNothing) {
  // Ending here keeps a build without the counting allocator from passing on a count that means
  // nothing.
  if (!hw::test::kCountingNew) GTEST_SKIP() << "allocations are not counted under the sanitizer";
  Time::Reset();
  Audio::Init(AudioMode::Silent);
  World world;
  world.CreateScene("Test");
  // The measured part covers 120 / 60 = 2 seconds. The 0.5 s clip must therefore loop to still be
  // playing at the end, while the 5 s one-shot outlasts the measurement.
  AudioClipRef loop = AudioClip::Decode("hum", test::ToneWav(0.5f));
  AudioClipRef shot = AudioClip::Decode("step", test::ToneWav(5.0f));
  GameObject* ears = GameObject::Create("Ears");
  ears->AddComponent<AudioListener>();
  std::vector<AudioSource*> sources;
  for (int i = 0; i < 8; ++i) {
    auto* s = GameObject::Create("Speaker")->AddComponent<AudioSource>();
    s->transform->SetPosition({float(i), 0.0f, 3.0f});
    s->clip = loop;
    s->loop = true;
    // Even speakers get a blend of 0 and odd ones 1, so both ends of the range are measured.
    s->spatialBlend = float(i % 2);
    s->Play();
    s->PlayOneShot(shot, 0.5f);
    sources.push_back(s);
  }
  // One full step runs before the count is taken, so whatever the first frame sets up is left out
  // of it.
  world.Step(1.0 / 60.0);
  const long before = test::Allocations();
  for (int i = 0; i < 120; ++i) {
    ears->transform->SetPosition({0.0f, 0.0f, float(i) * 0.05f});
    Audio::Update(1.0f / 60.0f);
  }
  EXPECT_EQ(test::Allocations() - before, 0);
  for (AudioSource* s : sources) EXPECT_TRUE(s->IsClipPlaying());
}

}  // namespace
}  // namespace hw
