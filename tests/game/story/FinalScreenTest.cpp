// The final screen: its clip plays, then the game ends once (time stops, the settings reset
// keeping the language and the neighbour's look, the save deleted), and only then does its
// button lead to the main menu. A menu that does not load leaves the world stopped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "StoryTestUtil.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/ClipAnimation.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/storage/File.h"
#include "engine/storage/FileWriter.h"
#include "engine/storage/Paths.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/story/FinalScreenHelper.h"
#include "game/story/GlobalSettings.h"
#include "game/story/SaveController.h"
#include "support/LogCapture.h"

using hw::Settings;

namespace {

// Drives the final screen panel through a world stepped by hand and checks what it leaves in the
// settings store, the save file, the time scale and the active scene. The fixture first plants the
// traces of a played game, each value unlike its default, so that both a wipe and a kept value
// show. A test then builds the panel, activates it, steps past or short of its half-second clip,
// and compares the result with either the kept or the ended state. Scenes and clips come from a
// temporary data folder, so whether a menu can load is up to the test.
constexpr float kFrame = 1.0f / 60.0f;

// A data folder of its own: the screen's clip (0.5 s, real time) and, when asked, a menu.
class DataDir {
 public:
  // The process id keeps parallel runs apart and the counter keeps apart two folders alive in one
  // test. The folder built last is the one the engine reads from.
  explicit DataDir(bool withMenu) {
    static int made = 0;
    path = std::filesystem::temp_directory_path() /
           ("hw-final-data-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
    std::filesystem::create_directories(path / "clips");
    std::filesystem::create_directories(path / "scenes");
    // Alpha runs from 0 to 1 over 0.5 s in unscaled time. The temporary stream closes at the end
    // of the statement, so the clip is on disk before the data path points here.
    std::ofstream(path / "clips" / "FinalTest.clip") << "length 0.5\ntime unscaled\ntrack \"\" float alpha\n  0 0\n  0.5 1\n";
    if (withMenu) std::ofstream(path / "scenes" / "MainMenu.scene") << "scene \"MainMenu\"\nobject \"MenuRoot\" { }\n";
    hw::Paths::SetDataPath(path.string());
  }
  ~DataDir() {
    hw::Paths::SetDataPath("");
    std::error_code ec;
    // The error_code overload reports failure without throwing, which matters inside a destructor.
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

class FinalScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::Registry::Get().ResetStatics();
    hw::Time::timeScale = 1.0f;
    world.CreateScene("MyTestScene");
    world.AddModule<hw::AnimationSystem>();
    // What a played game leaves: preferences, a door's state, a save.
    GlobalSettings::SetLanguage(Languages::ru);
    // Not 0, which an absent key reads as, so a kept avatar can be told from a wiped one.
    GlobalSettings::SetCurrentEnemyAvatar(2);
    GlobalSettings::SetMusicVolume(0.3f);
    Settings::SetInt("NH_StudyDoor_Locked", 0);
    GlobalSettings::SetNewGame(false);
    // The content is no real save; these tests ask just whether the file exists.
    ASSERT_TRUE(hw::File::WriteAtomic(SaveController::SavePath(), "a save"));
  }
  void TearDown() override {
    // A finished game leaves the scale at 0, which would stop scaled time in whichever test runs
    // next.
    hw::Time::timeScale = 1.0f;
    hw::Registry::Get().ResetStatics();
  }

  // The panel as the HUD has it: text, button, clip; Init called, then hidden.
  FinalScreenHelper* Screen(bool init = true) {
    hw::GameObject* panel = hw::GameObject::Create("FinalScreen");
    panel->AddComponent<hw::Image>();
    panel->AddComponent<hw::ClipAnimation>()->clips = {"FinalTest"};
    hw::GameObject::Create("Text", panel->transform)->AddComponent<hw::Text>();
    button = hw::GameObject::Create("MainMenuFinal", panel->transform)->AddComponent<hw::Button>();
    auto* screen = panel->AddComponent<FinalScreenHelper>();
    if (init) {
      screen->Init();
      panel->SetActive(false);
    }
    return screen;
  }
  // Rounds to the nearest whole frame: 0.2 s is 12 steps and 0.05 s is 3.
  void Seconds(float s) {
    for (int i = 0; i < int(s / kFrame + 0.5f); ++i) world.Step(kFrame);
  }
  // The game's progress is still all there.
  void ExpectProgressKept() {
    EXPECT_EQ(hw::Time::timeScale, 1.0f);
    EXPECT_TRUE(hw::File::Exists(SaveController::SavePath()));
    EXPECT_TRUE(Settings::HasKey("NH_StudyDoor_Locked"));
    EXPECT_FALSE(GlobalSettings::GetNewGame());
  }
  void ExpectGameOver() {
    EXPECT_EQ(hw::Time::timeScale, 0.0f);
    EXPECT_FALSE(hw::File::Exists(SaveController::SavePath()));
    // The door was stored as 0, so its value would read the same as a missing one; the key itself
    // has to be gone.
    EXPECT_FALSE(Settings::HasKey("NH_StudyDoor_Locked"));
    EXPECT_FLOAT_EQ(GlobalSettings::GetMusicVolume(), 1.0f);
    EXPECT_TRUE(GlobalSettings::GetNewGame());
    EXPECT_EQ(GlobalSettings::GetLanguage(), Languages::ru);
    EXPECT_EQ(GlobalSettings::GetCurrentEnemyAvatar(), 2);
  }

  // Members are destroyed in reverse order, so the world goes first, while the data folder and the
  // user folder still exist.
  storytest::UserDir dir;
  DataDir data{true};
  hw::World world;
  hw::Button* button = nullptr;
};

TEST_F(FinalScreen, TheGameEndsOnceTheClipHasPlayedAndOnlyThenDoesTheButtonWork) {
  FinalScreenHelper* screen = Screen();
  EXPECT_EQ(screen->mainMenuBtn, button);
  EXPECT_NE(screen->text, nullptr);
  EXPECT_FALSE(button->interactable);
  Seconds(0.2f);
  ExpectProgressKept();  // hidden, nothing happens

  screen->gameObject->SetActive(true);
  // 24 frames, or 0.4 s of a 0.5 s clip. The 3 frames further down bring it to 0.45 s, still short
  // of the end.
  Seconds(0.4f);
  EXPECT_FALSE(screen->Finished());
  EXPECT_FALSE(button->Tap()) << "the menu is not reached before the game has ended";
  Seconds(0.05f);
  ExpectProgressKept();
  EXPECT_EQ(hw::SceneManager::ActiveSceneName(), "MyTestScene");

  // 39 frames since activation, 0.65 s, so the clip has ended.
  Seconds(0.2f);
  EXPECT_TRUE(screen->Finished());
  ExpectGameOver();
  EXPECT_TRUE(button->interactable);

  // Once: shown again, or asked again, it wipes nothing that came later.
  Settings::SetInt("Later", 1);
  // Neither the 0 that ending the game sets nor the normal 1, so a second ending would be noticed.
  hw::Time::timeScale = 0.5f;
  screen->gameObject->SetActive(false);
  screen->gameObject->SetActive(true);
  screen->FinishGame();
  Seconds(1.0f);
  EXPECT_TRUE(Settings::HasKey("Later"));
  EXPECT_EQ(hw::Time::timeScale, 0.5f);
}

TEST_F(FinalScreen, ActiveAtTheScenesStartBeforeTheHudSetItUpItEndsNothing) {
  FinalScreenHelper* screen = Screen(false);
  // Twice the clip's length, so only the missing Init can be what holds the ending back.
  Seconds(1.0f);
  EXPECT_FALSE(screen->Finished());
  ExpectProgressKept();
}

TEST_F(FinalScreen, TheButtonLoadsTheMainMenuWithTimeRunning) {
  FinalScreenHelper* screen = Screen();
  screen->gameObject->SetActive(true);
  Seconds(0.7f);
  ASSERT_TRUE(screen->Finished());
  ASSERT_TRUE(button->Tap());
  EXPECT_FALSE(button->interactable) << "one load, however often it is clicked";
  // The load is given a few frames to take effect before the active scene is checked.
  Seconds(0.1f);
  EXPECT_EQ(hw::SceneManager::ActiveSceneName(), "MainMenu");
  EXPECT_NE(hw::GameObject::Find("MenuRoot"), nullptr);
  EXPECT_EQ(hw::Time::timeScale, 1.0f);
  EXPECT_FALSE(hw::File::Exists(SaveController::SavePath()));
}

TEST_F(FinalScreen, LeavingBeforeTheClipEndedStillEndsTheGameFirst) {
  FinalScreenHelper* screen = Screen();
  screen->gameObject->SetActive(true);
  Seconds(0.1f);
  // Called directly, because the button does not respond this early in the clip.
  screen->LoadMainMenu();
  // Checked before any further step: the save and the progress must be gone by the time the call
  // returns.
  EXPECT_FALSE(hw::File::Exists(SaveController::SavePath()));
  EXPECT_FALSE(Settings::HasKey("NH_StudyDoor_Locked"));
  Seconds(0.1f);
  EXPECT_EQ(hw::SceneManager::ActiveSceneName(), "MainMenu");
  EXPECT_EQ(hw::Time::timeScale, 1.0f);
}

TEST_F(FinalScreen, AMenuThatDoesNotLoadLeavesTheWorldStoppedAndTheButtonWorking) {
  hw::test::LogCapture log;
  // Built after the fixture's folder, so its path is the one in force; it has the clip but no menu
  // scene.
  DataDir noMenu{false};
  FinalScreenHelper* screen = Screen();
  screen->gameObject->SetActive(true);
  Seconds(0.7f);
  ASSERT_TRUE(button->Tap());
  Seconds(0.1f);
  EXPECT_EQ(hw::SceneManager::ActiveSceneName(), "MyTestScene");
  EXPECT_EQ(hw::Time::timeScale, 0.0f);
  // The tap switched the button off, and the failed load must switch it on again or the player
  // would be stuck on a stopped screen.
  EXPECT_TRUE(button->interactable);
  EXPECT_TRUE(log.Has("error: ", "MainMenu")) << "the refusal is one clear line";
}

}  // namespace
