/*
 * Checks how sound bytes turn into clips and how clips are reached by path. The decode tests
 * mostly build WAV bytes in memory, whole or damaged, and compare the samples or the error that
 * comes back. The file tests write a small data folder, point Paths at it, and go through the
 * shared cache, the scene field codec and finally a whole scene text. Data path and cache outlive
 * a single test, so the fixture sets them up and clears them around each one.
 */
#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "WavBytes.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/storage/Paths.h"
#include "engine/system/Log.h"

namespace hw {
namespace {

namespace fs = std::filesystem;

TEST(AudioClipDecode, EveryWavSampleFormatBecomesTheSameSixteenBitSamples) {
  // Rises from -0.5 to 0.49 over 100 frames, and the second channel is its negative, so swapped
  // channels would show: frame 75 is 0.25 on the left and -0.25 on the right.
  auto ramp = [](int i, int c) { return (c == 0 ? 1.0 : -1.0) * (i - 50) / 100.0; };
  struct Case {
    const char* what;
    int channels, bits;
    bool asFloat;
    int tolerance;  // in 16-bit steps: 8-bit sources are coarse
  };
  const Case cases[] = {
      {"8-bit mono", 1, 8, false, 300},   {"16-bit mono", 1, 16, false, 1}, {"16-bit stereo", 2, 16, false, 1},
      {"24-bit stereo", 2, 24, false, 2}, {"float mono", 1, 32, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string err;
    auto clip = AudioClip::Decode("x", test::MakeWav(c.channels, 11025, c.bits, 100, ramp, c.asFloat), &err);
    ASSERT_TRUE(clip) << err;
    EXPECT_EQ(clip->Channels(), c.channels);
    EXPECT_EQ(clip->Frequency(), 11025);
    EXPECT_EQ(clip->SampleFrames(), 100u);
    EXPECT_NEAR(clip->Length(), 100.0f / 11025.0f, 1e-6f);
    // Samples are interleaved. In stereo, frame 7 on channel 1 is at index 15, where the ramp
    // gives 0.43, or about 14090 in 16 bits.
    for (int i = 0; i < 100; i += 7)
      for (int ch = 0; ch < c.channels; ++ch)
        EXPECT_NEAR(clip->Samples()[size_t(i * c.channels + ch)], ramp(i, ch) * 32767.0, c.tolerance) << i;
  }
}

TEST(AudioClipDecode, ACutOffDataChunkKeepsWhatArrived) {
  std::string wav = test::ToneWav(0.1f, 8000);  // 800 frames
  // At two bytes a frame, 401 bytes are 200 whole samples and one odd byte. The sample that lost
  // its byte goes too, which leaves 599 of the 800.
  wav.resize(wav.size() - 401);                 // half a sample too: it is dropped
  auto clip = AudioClip::Decode("cut", wav);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->SampleFrames(), 800u - 201u);
}

TEST(AudioClipDecode, BrokenFilesAreRefusedWithAReason) {
  std::string good = test::ToneWav(0.01f);
  std::string stereo6 = test::MakeWav(6, 8000, 16, 10, [](int, int) { return 0.0; });
  // The RIFF header takes 12 bytes and the format chunk 24, so the cut falls right before the data
  // chunk.
  std::string noData = good.substr(0, 36);
  std::string badFmt = good;
  badFmt[20] = 7;  // format tag 7 (mu-law)
  std::string zeroRate = good;
  // Bytes 24 to 27 of the header hold the sample rate. Left at zero, it would make the clip's
  // length a division by zero.
  std::memset(zeroRate.data() + 24, 0, 4);
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"not RIFF", "RIFX" + good.substr(4)},
      {"header only", good.substr(0, 12)},
      {"no data chunk", noData},
      {"six channels", stereo6},
      {"mu-law", badFmt},
      {"zero sample rate", zeroRate},
      {"ogg magic with garbage", std::string("OggS") + std::string(64, '\x01')},
  };
  for (auto& [what, bytes] : cases) {
    // A fresh string for each case, so a message from the one before cannot pass for a reason.
    std::string err;
    EXPECT_FALSE(AudioClip::Decode("bad", bytes, &err)) << what;
    EXPECT_FALSE(err.empty()) << what;
  }
}

TEST(AudioClipDecode, OggVorbisFilesDecode) {
  // Found next to this source file through __FILE__, so the path given at build time must still
  // resolve when the test runs.
  fs::path file = fs::path(__FILE__).parent_path() / "data" / "tone.ogg";
  std::string err;
  auto clip = AudioClip::LoadFile(file.string(), &err);
  ASSERT_TRUE(clip) << err;
  EXPECT_EQ(clip->Channels(), 1);
  EXPECT_EQ(clip->Frequency(), 22050);
  EXPECT_NEAR(clip->Length(), 0.5f, 0.01f);
  int peak = 0;
  // Widened to int before abs, because -32768 has no positive counterpart in 16 bits.
  for (int16_t s : clip->Samples()) peak = std::max(peak, std::abs(int(s)));
  // Vorbis is lossy, so the peak is only expected near half of 32768.
  EXPECT_NEAR(peak, 16384, 2000) << "the tone was written at half scale";
}

class AudioClipFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run side by side out of each other's
    // folders.
    dir = fs::temp_directory_path() / ("hw_audio_clip_" + std::to_string(::getpid()));
    fs::create_directories(dir / "audio");
    std::ofstream(dir / "audio" / "a.wav", std::ios::binary) << test::ToneWav(0.25f);
    std::ofstream(dir / "secret.wav", std::ios::binary) << test::ToneWav(0.25f);
    Paths::SetDataPath(dir.string());
    // Clips are cached by path, so one left over from an earlier test could be returned in place
    // of the file just written.
    AudioClip::ClearCache();
    SetLogToStderr(false);
  }
  void TearDown() override {
    SetLogToStderr(true);
    AudioClip::ClearCache();
    Paths::SetDataPath("");
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(AudioClipFiles, ClipsAreLoadedOnceAndShared) {
  auto a = AudioClip::Load("audio/a.wav");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name, "audio/a.wav");
  EXPECT_NEAR(a->Length(), 0.25f, 1e-4f);
  // Comparing shared pointers compares addresses: the second load must return the very same clip,
  // not an equal copy.
  EXPECT_EQ(AudioClip::Load("audio/a.wav"), a);
  EXPECT_EQ(AudioClip::CacheSize(), 1u);
  EXPECT_FALSE(AudioClip::Load("audio/missing.wav"));
  EXPECT_EQ(AudioClip::CacheSize(), 1u) << "failures are not cached";
}

TEST_F(AudioClipFiles, PathsMayNotLeaveTheDataFolder) {
  std::string abs = (dir / "secret.wav").string();
  for (const char* p : {"../secret.wav", "audio/../../secret.wav", "audio\\..\\..\\secret.wav", "", "C:/x.wav"})
    EXPECT_FALSE(AudioClip::Load(p)) << p;
  EXPECT_FALSE(AudioClip::Load(abs)) << "absolute";
  EXPECT_TRUE(AudioClip::Load("audio/./a.wav")) << "a harmless dot is fine";
}

// Gives the codec just what a clip field needs, a way from a relative path to a file. Looking up a
// scene object fails with a message.
struct StubContext : BindContext {
  std::string root;
  GameObject* ResolveObject(const std::string&, std::string& err) override {
    err = "no objects here";
    return nullptr;
  }
  std::string AssetPath(const std::string& rel) override { return root + "/" + rel; }
};

// Wraps a single atom as a field value, so the codec can be tested without parsing any scene text.
SceneValue Atom(SceneAtom::Kind kind, std::string text) {
  SceneValue v;
  SceneAtom a;
  a.kind = kind;
  a.text = std::move(text);
  v.atoms.push_back(a);
  return v;
}

TEST_F(AudioClipFiles, SceneFilesNameClipsByPath) {
  StubContext ctx;
  ctx.root = dir.string();
  using Codec = FieldCodec<std::shared_ptr<AudioClip>>;
  std::shared_ptr<AudioClip> out;
  std::string err;
  ASSERT_TRUE(Codec::Bind(out, Atom(SceneAtom::Kind::String, "audio/a.wav"), ctx, err)) << err;
  ASSERT_TRUE(out);
  // Reading gives back the relative path as it was written, not the full path the context made of
  // it.
  EXPECT_EQ(Codec::Read(out).ToString(), "audio/a.wav");

  // The word null is an identifier, not a string. The previous step left a clip in out, so this
  // also shows that binding null empties the field.
  ASSERT_TRUE(Codec::Bind(out, Atom(SceneAtom::Kind::Ident, "null"), ctx, err));
  EXPECT_FALSE(out);
  EXPECT_EQ(Codec::Read(out).kind, StateValue::Kind::Null);

  // Two strings that lead to no clip, an identifier other than null, and an atom of the wrong
  // kind.
  const std::pair<SceneAtom::Kind, const char*> bad[] = {
      {SceneAtom::Kind::String, "audio/missing.wav"},
      {SceneAtom::Kind::String, "../secret.wav"},
      {SceneAtom::Kind::Ident, "footstep"},
      {SceneAtom::Kind::Number, ""},
  };
  for (auto [kind, text] : bad) {
    // Cleared each time, so the message has to come from this very bind.
    err.clear();
    EXPECT_FALSE(Codec::Bind(out, Atom(kind, text), ctx, err)) << text;
    EXPECT_FALSE(err.empty()) << text;
  }
}

TEST_F(AudioClipFiles, ASceneFileAuthorsASourceAndItsClip) {
  const char* text = R"(
object "Radio" {
  component AudioSource {
    clip "audio/a.wav"
    volume 0.5
    loop true
    spatialBlend 1
    rolloff Linear
  }
}
object "Quiet" {
  component AudioSource {
    clip null
  }
}
)";
  Audio::Init(AudioMode::Silent);
  World world;
  SceneParseError perr;
  auto doc = ParseSceneText(text, "radio.scene", perr);
  ASSERT_TRUE(doc) << perr.ToString();
  std::string err;
  ASSERT_NE(SceneManager::Instantiate(*doc, "Radio", &err), nullptr) << err;
  auto* radio = GameObject::Find("Radio")->GetComponent<AudioSource>();
  ASSERT_NE(radio, nullptr);
  ASSERT_TRUE(radio->clip);
  EXPECT_EQ(radio->clip, AudioClip::Load("audio/a.wav")) << "the scene's clip is the shared one";
  EXPECT_FLOAT_EQ(radio->volume, 0.5f);
  EXPECT_TRUE(radio->loop);
  EXPECT_EQ(radio->rolloff, AudioRolloff::Linear);
  EXPECT_FALSE(GameObject::Find("Quiet")->GetComponent<AudioSource>()->clip);

  // A clip that is not there fails the load and says where.
  auto bad = ParseSceneText("object \"X\" {\n  component AudioSource {\n    clip \"audio/nope.wav\"\n  }\n}\n",
                            "bad.scene", perr);
  // The text itself is well formed. The missing clip comes to light only when the scene is
  // instantiated and its fields are bound.
  ASSERT_TRUE(bad);
  EXPECT_EQ(SceneManager::Instantiate(*bad, "Bad", &err), nullptr);
  EXPECT_NE(err.find("nope.wav"), std::string::npos) << err;
  EXPECT_NE(err.find("bad.scene"), std::string::npos) << err;
}

}  // namespace
}  // namespace hw
