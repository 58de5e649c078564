// His television: switched on it plays one of its programmes at the effects volume, switched
// off it is silent, and a set that is on when the scene starts stays quiet until switched.
#include "ChaseFixture.h"

#include <set>
#include <string>

#include "game/devices/TV_CONTROLLER.h"

namespace hwtest {
namespace {

using TelevisionTest = ChaseTest;

TEST_F(TelevisionTest, SwitchedOnPlaysAProgrammeAtTheEffectsVolumeAndOffIsSilent) {
  hw::Settings::SetFloat("SFXVolume", 0.4f);
  const std::vector<hw::AudioClipRef> programmes = {Clip("news"), Clip("music"), Clip("static")};
  hw::GameObject* screen = hw::GameObject::Create("ScreenOn");
  auto* source = screen->AddComponent<hw::AudioSource>();
  auto* tv = screen->AddComponent<TV_CONTROLLER>();
  tv->audioClips = programmes;
  Frames(2);
  EXPECT_FALSE(source->IsPlaying()) << "on from the start: quiet until switched";
  EXPECT_FLOAT_EQ(source->volume, 0.4f);
  screen->SetActive(false);
  Frames(1);

  std::set<std::string> heard;
  for (int i = 0; i < 12; ++i) {
    hw::Settings::SetFloat("SFXVolume", 0.7f);
    screen->SetActive(true);
    Frames(1);
    EXPECT_TRUE(source->IsPlaying()) << "switch " << i;
    EXPECT_FLOAT_EQ(source->volume, 0.7f) << "the volume of the moment";
    ASSERT_TRUE(source->clip);
    heard.insert(source->clip->name);
    screen->SetActive(false);
    EXPECT_FALSE(source->IsPlaying()) << "off is silent";
    Frames(1);
  }
  EXPECT_GE(heard.size(), 2u) << "the programme is drawn each time";
  for (const std::string& n : heard) EXPECT_TRUE(n == "news" || n == "music" || n == "static") << n;
}

}  // namespace
}  // namespace hwtest
