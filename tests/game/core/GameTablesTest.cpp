// The game's own tables, as the engine reads them: the animation table parses, every look a
// scene names is a file, the input table binds the keys the controls promise, and the entry
// gives the app what it starts with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "engine/animation/AnimationTable.h"
#include "engine/animation/Figures.h"
#include "engine/input/Input.h"
#include "engine/storage/File.h"
#include "engine/storage/Paths.h"
#include "game/core/HushwoodEntry.h"
#include "game/core/TownPlaces.h"

namespace {

// Both lookups return an index, with a negative one meaning the name is absent. The names are
// checked with EXPECT, so one run reports every missing name, while a table that fails to load
// ends the test with the loader's error.
TEST(GameTables, TheAnimationTableReadsAndHasEveryPostureThePlayerAndEnemiesUse) {
  std::string error;
  auto t = hw::AnimationTable::Load(hw::File::Join(HW_SOURCE_DATA_DIR, "animation/postures.anim"), error);
  ASSERT_NE(t, nullptr) << error;
  for (const char* p : {"Standing", "Climbing", "Sitting", "Lying", "Tranquilized", "Barking"})
    EXPECT_GE(t->FindPosture(p), 0) << p;
  for (const char* p : {"Speed", "Climbing", "ClimbingFromTop", "StandUp", "GetOutFromCar", "Bark_b"})
    EXPECT_GE(t->FindParam(p), 0) << p;
}

TEST(GameTables, EveryLookASceneNamesIsAFile) {
  // Group 1 is the name without its quotes: preset "abc" yields abc. The raw string needs its own
  // delimiter, re, because the pattern itself contains a bracket followed by a quote, which would
  // end a plain one.
  const std::regex preset(R"re(preset\s+"([^"]+)")re");
  std::set<std::string> named;
  for (const auto& e : std::filesystem::recursive_directory_iterator(HW_SOURCE_DATA_DIR "/scenes")) {
    if (e.path().extension() != ".scene") continue;
    std::ifstream f(e.path());
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string text = ss.str();
    // The iterator keeps positions inside text, so the string has to be a named variable that
    // outlives the loop. The set folds repeated names into one check.
    for (std::sregex_iterator it(text.begin(), text.end(), preset), end; it != end; ++it) named.insert((*it)[1]);
  }
  // Without this, a pattern or folder that yields no names would let the loop below pass with
  // nothing checked.
  ASSERT_FALSE(named.empty());
  for (const std::string& n : named)
    EXPECT_TRUE(std::filesystem::exists(std::string(HW_SOURCE_DATA_DIR "/figures/") + n + ".figure")) << n;
}

TEST(GameTables, TheControlsAreBound) {
  struct Case {
    const char* action;
    SDL_Scancode key;
  } cases[] = {{"Interact", SDL_SCANCODE_E}, {"GrabUse", SDL_SCANCODE_F}, {"Throw", SDL_SCANCODE_G},
               {"Jump", SDL_SCANCODE_SPACE}, {"Crouch", SDL_SCANCODE_C},  {"Pause", SDL_SCANCODE_ESCAPE},
               {"Help", SDL_SCANCODE_H},     {"Run", SDL_SCANCODE_LSHIFT}, {"DevOverlay", SDL_SCANCODE_F3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    hw::Input::Reset();
    // The frame begins before the key is injected, so the press falls within the frame
    // GetButtonDown is asked about. The reset before it keeps the previous case's key from
    // counting.
    hw::Input::BeginFrame();
    hw::Input::InjectKey(c.key, true);
    EXPECT_TRUE(hw::Input::GetButtonDown(hw::Input::Action(c.action)));
  }
  hw::Input::Reset();
  hw::Input::InjectKey(SDL_SCANCODE_W, true);
  // W alone pushes the stick to 0.6 rather than a full 1.
  EXPECT_FLOAT_EQ(hw::Input::Stick().y, 0.6f) << "W walks";
  hw::Input::Reset();
}

TEST(GameTables, TheEntryStartsAtTheMenuAndToursTheTown) {
  hw::GameEntry& entry = hw::game::Entry();
  EXPECT_EQ(entry.StartScene(), "MainMenu");
  EXPECT_EQ(entry.TourScene(), TownPlaces::kSceneName);
  const auto views = entry.TourViews();
  // Sizes must match before the loop, which uses one index for both lists; the views must also
  // keep the order of the places.
  ASSERT_EQ(views.size(), TownPlaces::Places().size());
  for (size_t i = 0; i < views.size(); ++i) EXPECT_EQ(views[i].name, TownPlaces::Places()[i].name);
  EXPECT_FLOAT_EQ(entry.NavSettings().cellSize, TownPlaces::NavSettings().cellSize);
}

}  // namespace
