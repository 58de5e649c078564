// The clips shipped in data/clips: each one reads, and the pairs that undo each other meet.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/animation/AnimationClip.h"
#include "engine/storage/Paths.h"

namespace {

using hw::AnimationClip;

// Checks the shipped clip files through the same loader that playback uses. SetUp points the data
// path at the source tree's data folder and empties the clip cache, so what a test reads comes
// from there, and TearDown undoes both. The tests fetch clips with Get, then compare the first and
// last sampled values through Start and End. One test walks the whole clips folder; the others
// look at clips by name and fail if a clip's end values change.
class AuthoredClips : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::Paths::SetDataPath(HW_SOURCE_DATA_DIR);
    AnimationClip::ClearCache();
  }
  void TearDown() override {
    hw::Paths::SetDataPath("");
    AnimationClip::ClearCache();
  }
  // EXPECT is used because ASSERT needs a void function, so a failed load still returns null here.
  // Callers have to test the pointer before they use it.
  static std::shared_ptr<const AnimationClip> Get(const char* name) {
    std::string err;
    auto c = AnimationClip::Load(name, &err);
    EXPECT_NE(c, nullptr) << err;
    return c;
  }
  static float Start(const AnimationClip& c, size_t track) { return c.tracks[track].Sample(0.0f).x; }
  static float End(const AnimationClip& c, size_t track) { return c.tracks[track].Sample(c.length).x; }
};

TEST_F(AuthoredClips, EveryFileReads) {
  int n = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(HW_SOURCE_DATA_DIR) + "/clips")) {
    if (e.path().extension() != ".clip") continue;
    std::string entry = std::filesystem::relative(e.path(), std::string(HW_SOURCE_DATA_DIR) + "/clips").string();
    // Drops the five characters of ".clip", leaving the entry name relative to the clips folder:
    // "a/b.clip" becomes "a/b".
    entry.resize(entry.size() - 5);
    auto clip = Get(entry.c_str());
    ASSERT_NE(clip, nullptr) << entry;
    EXPECT_GT(clip->length, 0.0f) << entry;
    ++n;
  }
  // Without a lower bound, an empty folder would pass with nothing checked.
  EXPECT_GE(n, 13);
}

TEST_F(AuthoredClips, TheEyesCloseToBlackAndOpenToClear) {
  auto close = Get("Eyes_Close"), open = Get("Eyes_Open");
  ASSERT_TRUE(close && open);
  EXPECT_EQ(close->tracks[0].floatName, "alpha");
  EXPECT_EQ(Start(*close, 0), 0.0f);
  EXPECT_EQ(End(*close, 0), 1.0f);
  EXPECT_EQ(Start(*open, 0), 1.0f);
  EXPECT_EQ(End(*open, 0), 0.0f);
}

TEST_F(AuthoredClips, DoorsCloseWhereTheyOpenedFrom) {
  const char* pairs[][2] = {{"ElevatorDoorOpen", "ElevatorDoorClose"},
                            {"WallDoorOpen", "WallDoorClose"},
                            {"SlidingDoorsOpen", "SlidingDoorsClose"},
                            {"MenuHide", "MenuShow"}};
  for (auto& p : pairs) {
    auto open = Get(p[0]), close = Get(p[1]);
    ASSERT_TRUE(open && close) << p[0];
    ASSERT_EQ(open->tracks.size(), close->tracks.size()) << p[0];
    // Tracks are paired by index, so both files of a pair must list the same paths in the same
    // order.
    for (size_t i = 0; i < open->tracks.size(); ++i) {
      EXPECT_EQ(open->tracks[i].path, close->tracks[i].path) << p[0];
      EXPECT_FLOAT_EQ(End(*open, i), Start(*close, i)) << p[0];
      EXPECT_FLOAT_EQ(Start(*open, i), End(*close, i)) << p[0];
    }
  }
}

TEST_F(AuthoredClips, AFelledTreeEndsAtTheStoredPitch) {
  auto fall = Get("Fall");
  ASSERT_NE(fall, nullptr);
  EXPECT_EQ(fall->tracks[0].property, hw::ClipProperty::Rotation);
  EXPECT_EQ(fall->tracks[0].component, 0);  // pitch only: the heading stays
  EXPECT_FLOAT_EQ(End(*fall, 0), -66.8f);
}

}  // namespace
