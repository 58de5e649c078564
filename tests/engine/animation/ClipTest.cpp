// Clip files and clip playback: parsing and its errors, sampling, and play / is-playing over
// frames, with time scale, wrap modes, deactivation and float properties.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "AnimTestUtil.h"
#include "engine/animation/AnimationClip.h"
#include "engine/animation/ClipAnimation.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/Paths.h"
#include "engine/system/Log.h"

namespace {

using animtest::AnimWorld;
using hw::AnimationClip;
using hw::ClipAnimation;

// Tests clip text, clip timing and the component that plays clips. The parse and sample tests hand
// text straight to AnimationClip::Parse, with ParseOk reporting the parser's message on failure.
// The playback tests go through files instead: the ClipPlayback fixture writes small clips to a
// temporary folder, makes that the data path, and builds a panel with a child "Leaf", a Fader and
// a ClipAnimation. Each test then starts a clip, steps the world, and reads the result from the
// leaf, the fader or IsPlaying.
std::shared_ptr<AnimationClip> ParseOk(const std::string& text) {
  std::string err;
  auto clip = AnimationClip::Parse(text, "Test", "test.clip", err);
  EXPECT_NE(clip, nullptr) << err;
  return clip;
}

TEST(ClipParse, ReadsHeaderTracksAndKeys) {
  auto clip = ParseOk(R"(// a door
wrap loop
time unscaled
track "" float alpha
  0   0    smooth
  0.5 1
track "Leaf/Hinge" rotation.y   // one axis
  0   0
  2   90   step
track "Door_L" position
  0   -0.3 1 0.5
)");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->wrap, hw::ClipWrap::Loop);
  EXPECT_TRUE(clip->unscaledTime);
  // No length line is given, so the 2 comes from the second track; the first one ends at 0.5.
  EXPECT_FLOAT_EQ(clip->length, 2.0f);  // the last key of any track
  ASSERT_EQ(clip->tracks.size(), 3u);
  EXPECT_EQ(clip->tracks[0].property, hw::ClipProperty::Float);
  EXPECT_EQ(clip->tracks[0].floatName, "alpha");
  EXPECT_EQ(clip->tracks[0].floatId, hw::AnimatedPropertyId("alpha"));
  EXPECT_EQ(clip->tracks[1].path, "Leaf/Hinge");
  // Components count from 0 for x, so rotation.y is 1.
  EXPECT_EQ(clip->tracks[1].component, 1);
  EXPECT_EQ(clip->tracks[2].keys[0].value, glm::vec3(-0.3f, 1, 0.5f));
}

TEST(ClipParse, AnExplicitLengthWins) {
  // The last key is at 1, so a length of 3 can come from nothing but the length line.
  auto clip = ParseOk("length 3\ntrack \"\" scale\n 0 1 1 1\n 1 2 2 2\n");
  EXPECT_FLOAT_EQ(clip->length, 3.0f);
}

TEST(ClipParse, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Each text holds one mistake, and the number after the file name is the line where it is
  // noticed. A track without keys is noticed at the next track line, or at the end of the text,
  // and those end-of-text cases are matched without a line number.
  const Case cases[] = {
      {"0 1\n", "test.clip:1: a key before any track"},
      {"track \"\" positon\n 0 1 2 3\n", "test.clip:1: unknown property 'positon'"},
      {"track \"\" position\n 0 1 2\n", "test.clip:2: a three-value key needs"},
      {"track \"\" float\n", "test.clip:1: a float track needs a property name"},
      {"track \"\" active\n 0 1 smooth\n", "test.clip:2: active keys only step"},
      {"track \"\" rotation.x\n 1 0\n 0.5 10\n", "test.clip:3: key times must not go back"},
      {"track \"\" rotation.x\n -1 0\n", "test.clip:2: key time below 0"},
      {"track \"\" rotation.x\n 0 abc\n", "test.clip:2: 'abc' is not a number"},
      {"track \"\" scale.x\n 0 1 bouncy\n", "test.clip:2: unknown ease 'bouncy'"},
      {"wrap sometimes\n", "test.clip:1: wrap is one of"},
      {"length -2\n", "test.clip:1: length needs"},
      {"track \"a\" position\ntrack \"b\" position\n 0 0 0 0\n", "test.clip:2: the previous track has no keys"},
      {"track \"a\" position\n", "the last track has no keys"},
      {"// nothing\n", "no tracks"},
      {"speed 2\n", "test.clip:1: unknown line 'speed'"},
      {"track \"open position\n", "test.clip:1: unterminated string"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(AnimationClip::Parse(c.text, "Test", "test.clip", err), nullptr) << c.text;
    // Searches for a part of the message, so wording before or after it may change freely.
    EXPECT_NE(err.find(c.error), std::string::npos) << c.text << " -> " << err;
  }
}

TEST(ClipSample, EasesHoldTheEndsAndWrap) {
  auto clip = ParseOk(R"(
track "" float a
  0 0 linear
  1 10 smooth
  2 20 step
  3 30
)");
  const hw::ClipTrack& t = clip->tracks[0];
  // An ease belongs to the key that starts a segment. At 1.25 the smooth segment from 10 to 20 is
  // a quarter done: 3 * 0.0625 - 2 * 0.015625 = 0.15625, giving 11.5625. The step key at 2 holds
  // 20 until the key at 3 takes over, and times outside the keys give the nearest end value.
  struct Case {
    float time, value;
  } cases[] = {{-1, 0}, {0, 0}, {0.5f, 5}, {1.5f, 15}, {1.25f, 10 + 10 * 0.15625f}, {2.5f, 20}, {2.99f, 20}, {3, 30}, {9, 30}};
  for (const Case& c : cases) EXPECT_NEAR(t.Sample(c.time).x, c.value, 1e-4f) << c.time;

  // The length is cut below the last key, at 3, to show that LocalTime folds by length. Loop: 5.5
  // less two rounds of 2 is 1.5. PingPong: 3.5 is on the way back, so 4 - 3.5 = 0.5. Once: 5.5
  // stops at 2.
  clip->length = 2.0f;
  clip->wrap = hw::ClipWrap::Loop;
  EXPECT_FLOAT_EQ(clip->LocalTime(5.5), 1.5f);
  clip->wrap = hw::ClipWrap::PingPong;
  EXPECT_FLOAT_EQ(clip->LocalTime(3.5), 0.5f);
  clip->wrap = hw::ClipWrap::Once;
  EXPECT_FLOAT_EQ(clip->LocalTime(5.5), 2.0f);
}

TEST(ClipNames, OnlyPlainNamesInsideTheClipsFolder) {
  for (const char* ok : {"Eyes_Close", "doors/Lift-Open", "a/b/c"}) EXPECT_TRUE(AnimationClip::ValidEntry(ok)) << ok;
  // A slash may only stand between two non-empty names, and dots are refused, which rules out both
  // ".." and a written extension.
  for (const char* bad : {"", "../secret", "/etc/passwd", "a//b", "a/", "a b", "a.clip", "..", "a\\b"})
    EXPECT_FALSE(AnimationClip::ValidEntry(bad)) << bad;
  EXPECT_EQ(AnimationClip::ClipNameOf("doors/LiftOpen"), "LiftOpen");
}

// ---- playback ---------------------------------------------------------------------------------

// Takes "alpha", as the UI's images do.
struct Fader : hw::Component, hw::IAnimatable {
  // Starts outside the range the clips write, so an alpha of 0 after Play proves that the first
  // key was applied.
  float alpha = -1.0f;
  bool SetAnimatedFloat(const hw::AnimatedProperty& p, float v) override {
    static constexpr uint32_t kAlpha = hw::AnimatedPropertyId("alpha");
    // Returning false tells the caller that this component does not take the property.
    if (p.id != kAlpha) return false;
    alpha = v;
    return true;
  }
};

class ClipPlayback : public AnimWorld {
 protected:
  // The files are written before the data path is switched and the cache emptied, so the first
  // Load of a name reads this folder and not a clip kept from an earlier test.
  void SetUp() override {
    AnimWorld::SetUp();
    // The process id keeps test processes that run at the same time out of each other's files.
    dir = std::filesystem::temp_directory_path() / ("hw_clips_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "clips" / "doors");
    Write("Fade", "length 0.5\ntrack \"\" float alpha\n 0 0\n 0.5 1\n");
    Write("doors/Slide", "track \"Leaf\" position.x\n 0 0\n 1 2\n");
    Write("Spin", "wrap loop\ntrack \"Leaf\" rotation.y\n 0 0\n 1 90\n");
    Write("Hold", "wrap clamp\ntrack \"Leaf\" scale\n 0 1 1 1\n 0.2 2 2 2\n");
    Write("Blink", "track \"Leaf\" active\n 0 1\n 0.3 0\n 0.6 1\n");
    Write("RealTime", "time unscaled\ntrack \"\" float alpha\n 0 0\n 1 1\n");
    Write("Broken", "track \"\" nonsense\n");
    hw::Paths::SetDataPath(dir.string());
    AnimationClip::ClearCache();
    obj = hw::GameObject::Create("Panel");
    leaf = hw::GameObject::Create("Leaf", obj->transform)->transform;
    // Non-zero y and z let a test see whether a track on x alone disturbs the other axes.
    leaf->SetLocalPosition({0, 1, 0.5f});
    fader = obj->AddComponent<Fader>();
    anim = obj->AddComponent<ClipAnimation>();
    // Just two clips are listed; tests that play the others rely on them being found by name.
    // "Fade" comes first, which matters where no default clip is set.
    anim->clips = {"Fade", "doors/Slide"};
  }
  // Path and cache are reset before the folder goes, so later tests do not get clips from a
  // deleted place.
  void TearDown() override {
    hw::Paths::SetDataPath("");
    AnimationClip::ClearCache();
    std::filesystem::remove_all(dir);
    AnimWorld::TearDown();
  }
  void Write(const std::string& name, const std::string& text) {
    // The stream is a temporary, closed at the end of the statement, so the text is on disk when
    // Write returns. It does not create folders: "doors" has to exist already.
    std::ofstream(dir / "clips" / (name + ".clip")) << text;
  }
  std::filesystem::path dir;
  hw::GameObject* obj = nullptr;
  hw::Transform* leaf = nullptr;
  Fader* fader = nullptr;
  ClipAnimation* anim = nullptr;
};

TEST_F(ClipPlayback, PlaysForItsLengthFromTheNextFrameOn) {
  ASSERT_TRUE(anim->Play("Fade"));
  EXPECT_TRUE(anim->IsPlaying());
  EXPECT_TRUE(anim->IsPlaying("Fade"));
  EXPECT_FALSE(anim->IsPlaying("Slide"));
  EXPECT_FLOAT_EQ(fader->alpha, 0.0f);  // the start is applied at once
  EXPECT_FLOAT_EQ(anim->Length("Fade"), 0.5f);
  // Each step adds 0.1 of a 0.5 second clip, so alpha climbs by 0.2: 0.2, 0.4, 0.6, 0.8. The fifth
  // step, below, reaches the end.
  for (int i = 1; i <= 4; ++i) {
    world.Step(0.1);
    EXPECT_TRUE(anim->IsPlaying()) << i;
    EXPECT_NEAR(fader->alpha, 0.2f * float(i), 1e-4f) << i;
  }
  world.Step(0.1);
  EXPECT_FALSE(anim->IsPlaying());
  EXPECT_FLOAT_EQ(fader->alpha, 1.0f);  // the end is applied before it stops
}

// Played from a script in the frame: it starts advancing on the next frame.
TEST_F(ClipPlayback, PlayedInsideAFrameItAdvancesFromTheNext) {
  struct Starter : hw::Component {
    ClipAnimation* anim = nullptr;
    bool done = false;
    // Play is called in the middle of a frame here, unlike the other tests, which call it between
    // frames. The done flag keeps the clip from being restarted once it has begun.
    void OnUpdate() override {
      if (!done) done = anim->Play("Fade");
    }
  };
  obj->AddComponent<Starter>()->anim = anim;
  world.Step(0.1);
  EXPECT_TRUE(anim->IsPlaying());
  // The frame that started the clip must not count towards its time; otherwise the loop below
  // would need four frames, not five.
  EXPECT_FLOAT_EQ(anim->Time(), 0.0f);
  int frames = 0;
  // The limit of 100 turns a clip that does not end into a failed count instead of a hang.
  while (anim->IsPlaying() && frames < 100) {
    world.Step(0.1);
    ++frames;
  }
  EXPECT_EQ(frames, 5);
}

TEST_F(ClipPlayback, AClipInAFolderAndOneAxisTracks) {
  // The clip is listed as "doors/Slide" but played by its last part.
  ASSERT_TRUE(anim->Play("Slide"));
  // Thirty frames are about half a second, halfway from 0 to 2.
  Frames(30);
  EXPECT_NEAR(leaf->LocalPosition().x, 1.0f, 0.05f);
  EXPECT_EQ(leaf->LocalPosition().y, 1.0f);  // the other axes stay as authored
  EXPECT_EQ(leaf->LocalPosition().z, 0.5f);
  Seconds(1.0);
  EXPECT_FALSE(anim->IsPlaying());
  EXPECT_FLOAT_EQ(leaf->LocalPosition().x, 2.0f);
}

TEST_F(ClipPlayback, PlayingAnotherClipStopsTheFirstStopKeepsThePose) {
  anim->Play("Slide");
  Frames(15);
  anim->Play("Fade");
  EXPECT_FALSE(anim->IsPlaying("Slide"));
  EXPECT_TRUE(anim->IsPlaying("Fade"));
  Frames(6);
  // Stop must neither rewind nor jump to the end, so the value at this moment has to survive the
  // frames after it.
  const float a = fader->alpha;
  anim->Stop();
  EXPECT_FALSE(anim->IsPlaying());
  Frames(10);
  EXPECT_EQ(fader->alpha, a);
  anim->Play("Slide");
  anim->Stop("Fade");  // another clip's name does not stop it
  EXPECT_TRUE(anim->IsPlaying());
}

TEST_F(ClipPlayback, WrapModesKeepPlayingUntilStopped) {
  anim->Play("Spin");  // not listed: read on first use
  // Two full rounds of one second and a quarter of the third: 0.25 * 90 = 22.5 degrees.
  Seconds(2.25);
  EXPECT_TRUE(anim->IsPlaying("Spin"));
  EXPECT_NEAR(leaf->LocalEulerAngles().y, 22.5f, 1.0f);
  anim->Play("Hold");
  Seconds(1.0);
  // The last key is at 0.2, long past. A clamp clip holds its end pose and still counts as
  // playing, where a clip in the default mode would have stopped.
  EXPECT_TRUE(anim->IsPlaying("Hold"));
  EXPECT_EQ(leaf->LocalScale(), glm::vec3(2.0f));
  anim->Stop();
  EXPECT_FALSE(anim->IsPlaying());
}

TEST_F(ClipPlayback, TimeScaleZeroFreezesScaledClipsOnly) {
  anim->Play("Fade");
  Frames(6);
  // Taken partway through the fade, so both a clip that ran on and one that jumped back would
  // show.
  const float a = fader->alpha;
  hw::Time::timeScale = 0.0f;
  Frames(60);
  EXPECT_EQ(fader->alpha, a);
  EXPECT_TRUE(anim->IsPlaying());
  // The time scale is still 0 from here on, so whatever finishes below does so on real time.
  anim->Play("RealTime");  // a clip on real time runs through the pause
  Seconds(1.1);
  EXPECT_FALSE(anim->IsPlaying());
  EXPECT_FLOAT_EQ(fader->alpha, 1.0f);
  anim->unscaledTime = true;  // or the component puts all of its clips on real time
  anim->Play("Fade");
  Seconds(0.6);
  EXPECT_FALSE(anim->IsPlaying());
}

TEST_F(ClipPlayback, ActiveTracksShowAndHideObjects) {
  // The keys are on at 0, off at 0.3 and on at 0.6. The checks fall just after the start, at about
  // 0.37 and at about 0.72, when the clip has ended and its last key must have been applied.
  anim->Play("Blink");
  Frames(1);
  EXPECT_TRUE(leaf->gameObject->ActiveSelf());
  Seconds(0.35);
  EXPECT_FALSE(leaf->gameObject->ActiveSelf());
  Seconds(0.35);
  EXPECT_TRUE(leaf->gameObject->ActiveSelf());
}

TEST_F(ClipPlayback, AnInactiveObjectNeitherPlaysNorKeepsPlaying) {
  hw::SetLogToStderr(false);
  anim->Play("Fade");
  obj->SetActive(false);
  EXPECT_FALSE(anim->IsPlaying());
  // Play reports the refusal through its result, and works again as soon as the object is active.
  EXPECT_FALSE(anim->Play("Fade"));
  obj->SetActive(true);
  EXPECT_TRUE(anim->Play("Fade"));
  hw::SetLogToStderr(true);
}

TEST_F(ClipPlayback, UnknownAndBrokenClipsDoNotPlay) {
  hw::SetLogToStderr(false);
  // The third name would lead to a file that does exist, so its refusal is about the form of the
  // name and not about a missing file.
  for (const char* name : {"Missing", "Broken", "../clips/Fade"}) {
    EXPECT_FALSE(anim->Play(name)) << name;
    EXPECT_FALSE(anim->IsPlaying()) << name;
    EXPECT_EQ(anim->Length(name), 0.0f) << name;
  }
  hw::SetLogToStderr(true);
  std::string err;
  // Load hands the parser's message on, with the file name and line, to a caller that passes a
  // string for it.
  EXPECT_EQ(AnimationClip::Load("Broken", &err), nullptr);
  EXPECT_NE(err.find("Broken.clip:1: unknown property 'nonsense'"), std::string::npos) << err;
}

TEST_F(ClipPlayback, PlayWithoutANameAndPlayAutomaticallyUseTheDefaultClip) {
  // With defaultClip unset, the first entry of clips is taken.
  EXPECT_TRUE(anim->Play());
  EXPECT_TRUE(anim->IsPlaying("Fade"));  // the first listed
  anim->defaultClip = "Slide";
  EXPECT_TRUE(anim->Play());
  EXPECT_TRUE(anim->IsPlaying("Slide"));

  hw::GameObject* tree = hw::GameObject::Create("Tree");
  auto* fall = tree->AddComponent<ClipAnimation>();
  fall->clips = {"doors/Slide"};
  fall->playAutomatically = true;
  // The leaf is added after the component, which works because automatic play waits for the first
  // frame.
  hw::GameObject::Create("Leaf", tree->transform);
  EXPECT_FALSE(fall->IsPlaying());
  Frames(1);  // before the first frame
  EXPECT_TRUE(fall->IsPlaying("Slide"));
}

TEST_F(ClipPlayback, SampleSetsAPoseWithoutPlaying) {
  // Half of the way from 0 to 2 is 1, and the pose is there without stepping a frame.
  anim->Sample("Slide", 0.5f);
  EXPECT_FLOAT_EQ(leaf->LocalPosition().x, 1.0f);
  EXPECT_FALSE(anim->IsPlaying());
}

TEST_F(ClipPlayback, ClipsMadeInCodeAndTheFilesAreShared) {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = "Made";
  clip->length = 1.0f;
  // Component 2 is z, so x and y of the leaf are left alone although the keys hold three equal
  // values. After half a second z is 4 * 0.5 = 2.
  clip->tracks.push_back({"Leaf", hw::ClipProperty::Position, 2, "", 0, {{0, glm::vec3(0), hw::KeyEase::Linear}, {1, glm::vec3(4), hw::KeyEase::Linear}}});
  anim->AddClip(clip);
  EXPECT_TRUE(anim->HasClip("Made"));
  anim->Play("Made");
  Seconds(0.5);
  EXPECT_NEAR(leaf->LocalPosition().z, 2.0f, 0.1f);
  // Compares pointers: a second Load of the same name gives the same clip object. A change to a
  // loaded clip would therefore reach its other users.
  EXPECT_EQ(AnimationClip::Load("Fade"), AnimationClip::Load("Fade"));
}

TEST_F(ClipPlayback, ScriptedPlayReadsWhatPlays) {
  anim->Play("Fade");
  const hw::ComponentType* type = hw::Registry::Get().Find("ClipAnimation");
  ASSERT_NE(type, nullptr);
  // Reads through the registry by field name, so renaming either field breaks this test even where
  // the C++ calls still compile.
  EXPECT_EQ(type->FindField("isPlaying")->read(anim).ToString(), "true");
  EXPECT_EQ(type->FindField("clip")->read(anim).ToString(), "Fade");
}


// Takes the same component through a scene file: the listed clips, the automatic start, and an
// Animator on the same object whose clipStates entry plays a clip when a bool is set.
TEST_F(ClipPlayback, AuthoredInASceneFile) {
  std::string err;
  hw::Scene* s = hw::SceneManager::LoadFromText(R"(
object "Lift" {
  component ClipAnimation {
    clips ["Fade", "doors/Slide"]
    defaultClip "Slide"
    playAutomatically true
  }
  component Animator {
    clipStates ["Open: Slide | Fade"]
  }
  object "Leaf" { }
}
)",
                                                "Scene", "inline.scene", &err);
  ASSERT_NE(s, nullptr) << err;
  auto* lift = hw::GameObject::Find("Lift")->GetComponent<ClipAnimation>();
  EXPECT_TRUE(lift->HasClip("Fade"));
  EXPECT_TRUE(lift->HasClip("Slide"));
  Frames(1);
  EXPECT_TRUE(lift->IsPlaying("Slide"));
  // Outlasts the one second slide, so the IsPlaying after SetBool can only come from a new start.
  Seconds(1.1);
  EXPECT_FALSE(lift->IsPlaying());
  // The name before the bar is the clip for true: setting Open plays "Slide".
  lift->gameObject->GetComponent<hw::Animator>()->SetBool("Open", true);
  Frames(1);
  EXPECT_TRUE(lift->IsPlaying("Slide"));
}

}  // namespace

// ---- lifetimes ----------------------------------------------------------------------------------

// A door leaf sawn off or a panel removed while its clip plays: the clip goes on without it.
TEST_F(ClipPlayback, ATargetDestroyedWhilePlayingIsLetGo) {
  // Spin loops, so it cannot end by itself and IsPlaying below tells whether losing the target
  // stopped it.
  ASSERT_TRUE(anim->Play("Spin"));
  Frames(3);
  hw::GameObject::Destroy(leaf->gameObject);
  Frames(3);  // under the sanitizer a stale target is a use after free
  EXPECT_TRUE(anim->IsPlaying());
  // A new object of the same name is found when the clip is played again.
  leaf = hw::GameObject::Create("Leaf", obj->transform)->transform;
  ASSERT_TRUE(anim->Play("Spin"));
  // About a quarter of a second, some 22 degrees of turn; the low bound merely asks that the new
  // leaf is being driven.
  Frames(15);
  EXPECT_GT(leaf->LocalEulerAngles().y, 1.0f);
}

TEST_F(ClipPlayback, AFloatTargetDestroyedWhilePlayingIsLetGo) {
  ASSERT_TRUE(anim->Play("Fade"));
  Frames(1);
  // Destroys the component alone and leaves its object, unlike the test above. The four frames run
  // in total are far short of the 0.5 second clip, so it must still be playing.
  hw::GameObject::Destroy(fader);
  Frames(3);
  EXPECT_TRUE(anim->IsPlaying());
}
