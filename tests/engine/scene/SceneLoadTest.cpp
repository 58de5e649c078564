// Loading by name: immediate and in the background, with progress, held activation and
// the loaded/unloaded notifications.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/storage/Paths.h"
#include "engine/system/Log.h"
#include "engine/tasks/Time.h"

namespace {

struct Kept : hw::Component {
  hw::GameObject* other = nullptr;
};
HW_COMPONENT(Kept) { t.Field("other", &Kept::other); }

class SceneLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("hw_scenes_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "One.scene") << "object \"A\" { }\n";
    std::ofstream(dir / "scenes" / "Two.scene") << "include \"parts.scene\"\nobject \"B\" { }\n";
    std::ofstream(dir / "scenes" / "parts.scene") << "object \"FromInclude\" { }\n";
    std::ofstream(dir / "scenes" / "Broken.scene") << "object \"C\" {\n";
    std::ofstream(dir / "scenes" / "Unbound.scene") << "object \"D\" {\n  component NoSuchType { }\n}\n";
    std::ofstream(dir / "scenes" / "Dangling.scene") << "object \"E\" {\n  component Kept { other @\"A\" }\n}\n";
    hw::Paths::SetDataPath(dir.string());
    world.sceneLoaded.Subscribe(hw::EventKey{this, {}}, [this](hw::Scene* s) { events.push_back("+" + s->name); });
    world.sceneUnloaded.Subscribe(hw::EventKey{this, {}}, [this](hw::Scene* s) { events.push_back("-" + s->name); });
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  std::vector<std::string> events;
  hw::World world;
};

TEST_F(SceneLoad, ImmediateLoadReplacesTheSceneAndNotifies) {
  ASSERT_NE(hw::SceneManager::LoadSceneNow("One"), nullptr);
  ASSERT_NE(hw::SceneManager::LoadSceneNow("Two"), nullptr);
  EXPECT_EQ(hw::GameObject::Find("A"), nullptr);
  EXPECT_NE(hw::GameObject::Find("B"), nullptr);
  EXPECT_NE(hw::GameObject::Find("FromInclude"), nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"+One", "-One", "+Two"}));
  EXPECT_EQ(hw::SceneManager::ActiveSceneName(), "Two");
}

TEST_F(SceneLoad, TimeSinceTheSceneLoadedStartsOverAtEachLoad) {
  ASSERT_NE(hw::SceneManager::LoadSceneNow("One"), nullptr);
  for (int i = 0; i < 10; ++i) world.Step(0.01);
  EXPECT_NEAR(hw::Time::TimeSinceLevelLoad(), 0.1, 1e-6);
  EXPECT_EQ(hw::Time::frameCount, 10u);
  hw::SceneManager::LoadScene("Two");  // at the end of the next frame
  world.Step(0.01);
  EXPECT_NEAR(hw::Time::TimeSinceLevelLoad(), 0.0, 1e-6);
  world.Step(0.01);
  EXPECT_NEAR(hw::Time::TimeSinceLevelLoad(), 0.01, 1e-6);
  EXPECT_NEAR(hw::Time::time, 0.12, 1e-6);  // scaled time itself goes on
  EXPECT_EQ(hw::Time::frameCount, 12u);
}

TEST_F(SceneLoad, BadNamesAndBrokenFilesFailWithAReason) {
  hw::SetLogToStderr(false);
  std::string err;
  EXPECT_EQ(hw::SceneManager::LoadSceneNow("Missing", &err), nullptr);
  EXPECT_NE(err.find("no scene named 'Missing'"), std::string::npos) << err;
  EXPECT_EQ(hw::SceneManager::LoadSceneNow("../etc/passwd", &err), nullptr);
  EXPECT_NE(err.find("bad scene name"), std::string::npos) << err;
  ASSERT_NE(hw::SceneManager::LoadSceneNow("One"), nullptr);
  EXPECT_EQ(hw::SceneManager::LoadSceneNow("Broken", &err), nullptr);
  EXPECT_NE(err.find("Broken.scene:2: missing '}'"), std::string::npos) << err;
  hw::SetLogToStderr(true);
  EXPECT_NE(hw::GameObject::Find("A"), nullptr);  // a failed load keeps the current scene
  // The background load refuses the same names, at once.
  for (const char* bad : {"../etc/passwd", "..", "a\\b", ""}) {
    auto op = hw::SceneManager::LoadSceneAsync(bad);
    EXPECT_TRUE(op->isDone) << bad;
    EXPECT_NE(op->error.find("bad scene name"), std::string::npos) << bad << ": " << op->error;
  }
  // A missing file fails in the background, with the reason, and keeps the current scene.
  hw::SetLogToStderr(false);
  auto missing = hw::SceneManager::LoadSceneAsync("Missing");
  for (int i = 0; i < 200 && !missing->isDone; ++i) {
    world.Step(0.01);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  hw::SetLogToStderr(true);
  EXPECT_TRUE(missing->isDone);
  EXPECT_NE(missing->error.find("Missing.scene"), std::string::npos) << missing->error;
  EXPECT_NE(hw::GameObject::Find("A"), nullptr);
}

TEST_F(SceneLoad, BackgroundLoadHoldsActivationUntilAllowed) {
  ASSERT_NE(hw::SceneManager::LoadSceneNow("One"), nullptr);
  auto op = hw::SceneManager::LoadSceneAsync("Two");
  op->allowSceneActivation = false;
  for (int i = 0; i < 200 && op->progress < 0.9f; ++i) {
    world.Step(0.01);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  for (int i = 0; i < 5; ++i) world.Step(0.01);
  EXPECT_FALSE(op->isDone);
  EXPECT_NE(hw::GameObject::Find("A"), nullptr);  // still the old scene
  op->allowSceneActivation = true;
  world.Step(0.01);
  EXPECT_TRUE(op->isDone);
  EXPECT_FLOAT_EQ(op->progress, 1.0f);
  EXPECT_EQ(hw::GameObject::Find("A"), nullptr);
  EXPECT_NE(hw::GameObject::Find("B"), nullptr);
  EXPECT_TRUE(op->error.empty());
}

TEST(SceneLoadEnd, AWorldEndingDuringABackgroundLoadWaitsForTheReaderAndFailsTheLoad) {
  auto dir = std::filesystem::temp_directory_path() / ("hw_scenes_end_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "scenes");
  // Scene files are read as regular files only, so the reader cannot be held on a pipe; a
  // large file keeps it busy parsing while the world ends instead. Either way the load was
  // not handed over before the end, so it must fail, and the reader must be gone.
  {
    std::ofstream f(dir / "scenes" / "Slow.scene");
    for (int i = 0; i < 60000; ++i) f << "object \"S" << i << "\" {\n  position 1 2 3\n}\n";
  }
  hw::Paths::SetDataPath(dir.string());
  std::shared_ptr<hw::AsyncSceneLoad> op;
  {
    hw::World world;
    world.CreateScene("Old");
    op = hw::SceneManager::LoadSceneAsync("Slow");
    world.Step(0.01);
  }
  EXPECT_EQ(op.use_count(), 1);
  EXPECT_TRUE(op->isDone);
  EXPECT_NE(op->error.find("world ended"), std::string::npos) << op->error;
  hw::Paths::SetDataPath("");
  std::filesystem::remove_all(dir);
}

}  // namespace
