// Class-level state belongs to the scene that set it: the real town, played into a chase and
// a catch, leaves every registered Static back at its reset value when it unloads, and the
// town loaded again starts as a fresh one does.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/story/GlobalSettings.h"
#include "game/story/SaveController.h"

#include "support/UserDir.h"
#include "engine/audio/Audio.h"
#include "engine/storage/FileWriter.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/system/Random.h"
#include "engine/tasks/Time.h"
#include "engine/ui/UISystem.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/core/TownPlaces.h"
#include "game/enemy/AI_Enemy_Controller.h"
#include "game/player/M_FPSController.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

std::vector<std::string> NotAtReset() {
  std::vector<std::string> out;
  for (const hw::StaticReset& r : hw::Registry::Get().Resets())
    if (!r.atReset()) out.push_back(r.name.empty() ? r.where : r.name);
  return out;
}

std::string Join(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
  return s;
}

// Every named static as scripted play reads it.
std::map<std::string, std::string> NamedValues() {
  std::map<std::string, std::string> out;
  for (const auto& [name, f] : hw::Registry::Get().Statics()) out[name] = f.read().ToString();
  return out;
}

class SceneStatics : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::Random::Seed(5);
    hw::Time::Reset();
    hw::Audio::Init(hw::AudioMode::Silent);
    hw::Registry::Get().ResetStatics();
    TimeNWeatherController::day = false;  // whole-run state: as a program start has it
    world.AddModule<hw::PhysicsWorld>();
    world.AddModule<hw::NavigationWorld>()->settings = TownPlaces::NavSettings();
    world.AddModule<hw::UISystem>();
  }
  void TearDown() override {
    hw::Registry::Get().ResetStatics();
    TimeNWeatherController::day = false;
    hw::Audio::Shutdown();
  }
  void Seconds(double s) {
    for (int i = 0, n = int(s / kFrame + 0.5); i < n; ++i) world.Step(kFrame);
  }
  // Steps until the neighbour is in `state`, at most `limit` seconds.
  bool Until(EnemyState state, double limit) {
    for (int i = 0, n = int(limit / kFrame); i < n; ++i) {
      if (AI_Enemy_Controller::Instance && AI_Enemy_Controller::Instance->state == state) return true;
      world.Step(kFrame);
    }
    return AI_Enemy_Controller::Instance && AI_Enemy_Controller::Instance->state == state;
  }
  static void Teleport(const char* path, glm::vec3 at, float yaw) {
    hw::GameObject* g = hw::GameObject::FindByPath(path);
    ASSERT_NE(g, nullptr) << path;
    g->transform->SetPosition(at);
    g->transform->SetEulerAngles({0.0f, yaw, 0.0f});
  }

  hw::test::UserDir dir{"hw-scene-statics"};
  hw::World world;
};

TEST_F(SceneStatics, EveryStaticIsBackAtItsResetValueWhenTheTownUnloadsMidChase) {
  // Both loads continue a game: a new game's arrival would make the second one a continued game.
  GlobalSettings::SetNewGame(false);
  ASSERT_TRUE(hw::SceneManager::LoadSceneNow(TownPlaces::kSceneName));
  Seconds(1.0);
  const std::map<std::string, std::string> fresh = NamedValues();
  ASSERT_TRUE(TimeNWeatherController::day) << "the chase below is the daytime one";

  // By day, inside the danger zone, ten metres in front of him: seen, chased, caught.
  Teleport("Player", {60, 0.1f, -43}, -90);
  Teleport("Neighbour", {50, 0.05f, -43}, 90);
  ASSERT_TRUE(Until(EnemyState::Pursuit, 1.5)) << "no chase";
  ASSERT_TRUE(Until(EnemyState::CatchUP, 10)) << "no catch";
  Seconds(0.5);
  ASSERT_TRUE(M_FPSController::disableControllers) << "the catch freezes the player";
  // The play reached state a leak would show: the slots are taken and the catch is on.
  const std::vector<std::string> set = NotAtReset();
  EXPECT_GE(set.size(), 10u) << Join(set);

  world.UnloadAll();
  EXPECT_EQ(Join(NotAtReset()), "") << "not back at their reset values after the unload";

  // Loaded again, the town starts as the first load did (the clock's day flag, whole-run
  // state, is as the first load found it). The chase saved the game; without that save the
  // second load continues from nothing, as the first did, rather than from the danger zone.
  hw::FileWriter::Wait();
  SaveController::DeleteSaveFile();
  TimeNWeatherController::day = false;
  hw::Random::Seed(5);
  hw::Time::Reset();
  ASSERT_TRUE(hw::SceneManager::LoadSceneNow(TownPlaces::kSceneName));
  Seconds(1.0);
  const std::map<std::string, std::string> again = NamedValues();
  for (const auto& [name, value] : fresh) {
    auto it = again.find(name);
    ASSERT_NE(it, again.end()) << name;
    EXPECT_EQ(it->second, value) << name << " differs from a fresh load";
  }
}

}  // namespace
