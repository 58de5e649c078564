// The settings-store keys of GlobalSettings, the new-game reset, and the play-time counter.
#include <gtest/gtest.h>

#include "StoryTestUtil.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/storage/FileWriter.h"
#include "engine/tasks/Time.h"
#include "game/story/GlobalSettings.h"
#include "game/story/SaveController.h"
#include "game/story/TimeController.h"

using hw::Settings;

namespace {

// Checks how typed game settings map onto string keys in the store: which reads write a default
// back, which texts are accepted, and what a new-game reset wipes or keeps. The first fixture
// listens to the language event and notes what the store held when it was raised, which proves the
// order of storing and raising. Tests set values through one side, typed or raw, and read them
// through the other. The second fixture steps a world with a play-time counter and reads the total
// back from the same store.
class GlobalSettingsStore : public ::testing::Test {
 protected:
  void SetUp() override { GlobalSettings::ChangeLanguage.Subscribe(hw::EventKey{this}, [this] { OnChange(); }); }
  // The event outlives the fixture, and the subscribed lambda holds its address, so it must not
  // stay registered.
  void TearDown() override { GlobalSettings::ChangeLanguage.Clear(); }
  void OnChange() {
    ++raised;
    // Read at the moment of the call: a setter that raised the event before storing would leave
    // the old text or the fallback here.
    languageWhenRaised = Settings::GetString("Language", "<absent>");
  }
  storytest::UserDir dir;
  int raised = 0;
  std::string languageWhenRaised;
};

// Volumes, sensitivity and the new-game flag: the default is returned and stored.
TEST_F(GlobalSettingsStore, FirstReadStoresTheDefault) {
  struct Case {
    const char* key;
    float (*get)();
    float def;
  } cases[] = {{"MusicVolume", &GlobalSettings::GetMusicVolume, 1.0f},
               {"SFXVolume", &GlobalSettings::GetSFXVolume, 1.0f},
               {"Sensitivity", &GlobalSettings::GetSensitivity, 0.25f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Must come before the getter, which creates the key.
    EXPECT_FALSE(Settings::HasKey(c.key));
    EXPECT_FLOAT_EQ(c.get(), c.def);
    EXPECT_TRUE(Settings::HasKey(c.key));
    // The fallback of -1 matches none of the defaults, so getting the default proves it was really
    // stored.
    EXPECT_FLOAT_EQ(Settings::GetFloat(c.key, -1.0f), c.def);
  }
  EXPECT_FALSE(Settings::HasKey("NewGame"));
  EXPECT_TRUE(GlobalSettings::GetNewGame());
  EXPECT_EQ(Settings::GetString("NewGame"), "True");
}

TEST_F(GlobalSettingsStore, PlainKeysReadBackWhatWasWritten) {
  GlobalSettings::MusicVolume(0.3f);
  // Zero is a valid stored volume and must not be taken for an absent one, which would give 1.
  GlobalSettings::SFXVolume(0.0f);
  GlobalSettings::Sensitivity(0.9f);
  GlobalSettings::CurrentEnemyAvatar(2);
  EXPECT_FLOAT_EQ(GlobalSettings::MusicVolume(), 0.3f);
  EXPECT_FLOAT_EQ(GlobalSettings::SFXVolume(), 0.0f);
  EXPECT_FLOAT_EQ(GlobalSettings::Sensitivity(), 0.9f);
  EXPECT_EQ(GlobalSettings::CurrentEnemyAvatar(), 2);
  EXPECT_EQ(Settings::GetInt("CurrentEnemyAvatar"), 2);
}

TEST_F(GlobalSettingsStore, AbsentKeysWithoutAStoredDefault) {
  EXPECT_EQ(GlobalSettings::GetGameTime(), 0);
  EXPECT_EQ(GlobalSettings::GetCurrentEnemyAvatar(), 0);
  EXPECT_EQ(GlobalSettings::GetLanguage(), Languages::en);
  // Unlike the volumes, reading these leaves the store untouched.
  EXPECT_FALSE(Settings::HasKey("GameTime"));
  EXPECT_FALSE(Settings::HasKey("CurrentEnemyAvatar"));
  EXPECT_FALSE(Settings::HasKey("Language"));
}

TEST_F(GlobalSettingsStore, GameTimeSetterAdds) {
  // The argument is an amount to add, not a new total: 0 + 5 + 5 gives 10.
  GlobalSettings::SetGameTime(5);
  GlobalSettings::SetGameTime(5);
  EXPECT_EQ(GlobalSettings::GetGameTime(), 10);
  EXPECT_EQ(Settings::GetInt("GameTime"), 10);
}

TEST_F(GlobalSettingsStore, NewGameFlagIsTheTextTrueOrFalse) {
  GlobalSettings::SetNewGame(false);
  EXPECT_EQ(Settings::GetString("NewGame"), "False");
  EXPECT_FALSE(GlobalSettings::GetNewGame());
  GlobalSettings::SetNewGame(true);
  EXPECT_EQ(Settings::GetString("NewGame"), "True");
  EXPECT_TRUE(GlobalSettings::GetNewGame());
  // Just the exact text "True" counts as set; other spellings and an empty string read as false.
  // An absent key is different and reads as true.
  for (const char* text : {"true", "TRUE", "1", "", "False"}) {
    Settings::SetString("NewGame", text);
    EXPECT_FALSE(GlobalSettings::GetNewGame()) << text;
  }
}

TEST_F(GlobalSettingsStore, LanguageIsStoredByNameAndAnythingElseReadsAsEnglish) {
  struct Case {
    const char* stored;
    // The match is exact, so a capital letter, a trailing space or a number falls back to English.
    Languages read;
  } cases[] = {{"en", Languages::en}, {"ru", Languages::ru}, {"es", Languages::es}, {"RU", Languages::en},
               {"Es", Languages::en}, {"", Languages::en},   {"fr", Languages::en}, {"ru ", Languages::en},
               {"1", Languages::en}};
  for (const Case& c : cases) {
    Settings::SetString("Language", c.stored);
    EXPECT_EQ(GlobalSettings::GetLanguage(), c.read) << '"' << c.stored << '"';
  }
  for (Languages l : {Languages::ru, Languages::es, Languages::en}) {
    GlobalSettings::Language(l);
    EXPECT_EQ(Settings::GetString("Language"), GlobalSettings::LanguageName(l));
    EXPECT_EQ(GlobalSettings::Language(), l);
  }
}

TEST_F(GlobalSettingsStore, SettingTheLanguageRaisesChangeLanguageOnceAfterStoring) {
  GlobalSettings::SetLanguage(Languages::es);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(languageWhenRaised, "es");
  // Raises the event again without a new language being set, hence the second count.
  GlobalSettings::InitChangeLanguage();
  EXPECT_EQ(raised, 2);
}

TEST_F(GlobalSettingsStore, ResetKeepsLanguageAndAvatarOnly) {
  GlobalSettings::SetLanguage(Languages::ru);
  GlobalSettings::SetCurrentEnemyAvatar(3);
  GlobalSettings::SetMusicVolume(0.2f);
  GlobalSettings::SetSFXVolume(0.4f);
  GlobalSettings::SetSensitivity(0.8f);
  GlobalSettings::SetGameTime(600);
  GlobalSettings::SetNewGame(false);
  // Keys that GlobalSettings has no accessor for here; the reset has to clear them as well.
  Settings::SetString("FindedCodes", "1234; ");
  Settings::SetInt("door-1", 1);
  Settings::SetFloat("GeneratorFuel", 3.5f);
  SaveController saver;
  saver.Save();
  // Lets the write finish, so the file is there for the reset to delete.
  hw::FileWriter::Wait();
  ASSERT_TRUE(hw::File::Exists(SaveController::SavePath()));
  // SetLanguage above already raised the event, so counting restarts to cover the reset alone.
  raised = 0;

  GlobalSettings::ResetSettings();

  EXPECT_EQ(GlobalSettings::GetLanguage(), Languages::ru);
  EXPECT_EQ(GlobalSettings::GetCurrentEnemyAvatar(), 3);
  EXPECT_EQ(raised, 1) << "the language goes back through its setter";
  // The keys are gone, so these getters return their defaults again.
  EXPECT_FLOAT_EQ(GlobalSettings::GetMusicVolume(), 1.0f);
  EXPECT_FLOAT_EQ(GlobalSettings::GetSFXVolume(), 1.0f);
  EXPECT_FLOAT_EQ(GlobalSettings::GetSensitivity(), 0.25f);
  EXPECT_EQ(GlobalSettings::GetGameTime(), 0);
  EXPECT_TRUE(GlobalSettings::GetNewGame());
  for (const char* key : {"FindedCodes", "door-1", "GeneratorFuel"}) EXPECT_FALSE(Settings::HasKey(key)) << key;
  EXPECT_FALSE(hw::File::Exists(SaveController::SavePath()));
}

class PlayTime : public ::testing::Test {
 protected:
  void SetUp() override { hw::Time::Reset(); }
  void TearDown() override { hw::Time::Reset(); }
  // Rounds to whole frames: 3.5 s is 210 steps of 1/60 s.
  void Run(double seconds) {
    for (int i = 0; i < int(seconds * 60 + 0.5); ++i) world.Step(1.0 / 60);
  }
  storytest::UserDir dir;
  hw::World world;
};

TEST_F(PlayTime, CountsEverySecondFromTheStartAndNotWhilePaused) {
  world.CreateScene("Test");
  hw::GameObject::Create("TimeController")->AddComponent<TimeController>();
  Run(3.5);  // calls at 0, 1, 2 and 3 seconds
  EXPECT_EQ(GlobalSettings::GetGameTime(), 4);
  hw::Time::timeScale = 0.0f;
  // 300 frames at scale 0 add nothing, so the counter follows scaled time.
  Run(5);
  EXPECT_EQ(GlobalSettings::GetGameTime(), 4);
  hw::Time::timeScale = 1.0f;
  // Scaled time goes from 3.5 s to 4.5 s and passes one whole second, at 4, so one call is added.
  Run(1);
  EXPECT_EQ(GlobalSettings::GetGameTime(), 5);
}

}  // namespace
