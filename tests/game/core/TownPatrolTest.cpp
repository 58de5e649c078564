// The neighbour left to patrol the real town for ten game minutes, seed after seed: he never
// walks in circles round one spot for a minute, reaches every point he sets off to, and his
// patrol takes him to bed and to his television on its own (nothing puts him there).
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/UserDir.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/audio/Audio.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/system/Random.h"
#include "engine/tasks/Time.h"
#include "engine/ui/UISystem.h"
#include "game/core/TownPlaces.h"
#include "game/enemy/AI_Enemy_Controller.h"

namespace {

using S = EnemyState;

// Thirty frames a second: twice the pace of play, the same behaviour (the physics keeps its
// own fixed step).
constexpr double kFrame = 1.0 / 30.0;
constexpr double kRunSeconds = 600.0;

struct PatrolRecord {
  int seed = 0;
  int walks = 0;        // destinations he set off to and finished with
  std::vector<std::string> missed;  // of those, the ones never reached
  double longestCircling = 0.0;     // seconds walking without leaving 3 m of one spot
  std::string circlingAt;
  float longestJump = 0.0f;         // metres in one frame (a teleport would show)
  int sleeps = 0, tv = 0;           // entered from a walk's arrival
  int arrivals = 0, progressResets = 0;
};

bool Walking(S s) { return s == S::WalkToPoint || s == S::RunToPoint; }

std::string Str(const glm::vec3& v) {
  char b[64];
  std::snprintf(b, sizeof b, "(%.1f %.1f %.1f)", double(v.x), double(v.y), double(v.z));
  return b;
}

PatrolRecord Patrol(int seed) {
  PatrolRecord r;
  r.seed = seed;
  hw::test::UserDir dir("hw-town-patrol");
  hw::Random::Seed(uint64_t(seed));
  hw::Time::Reset();
  hw::Audio::Init(hw::AudioMode::Silent);
  {
    hw::World world;
    world.AddModule<hw::AnimationSystem>();
    world.AddModule<hw::PhysicsWorld>();
    world.AddModule<hw::NavigationWorld>()->settings = TownPlaces::NavSettings();
    world.AddModule<hw::UISystem>();
    if (!hw::SceneManager::LoadSceneNow(TownPlaces::kSceneName)) {
      ADD_FAILURE() << "the town did not load";
      return r;
    }
    world.Step(kFrame);
    AI_Enemy_Controller* e = AI_Enemy_Controller::Instance;
    if (!e) {
      ADD_FAILURE() << "no neighbour";
      return r;
    }
    glm::vec3 prev = e->transform->Position();
    S prevState = e->state;
    // The walk under way: where to, and whether he got there.
    bool onWalk = false, reached = false;
    glm::vec3 dest(0.0f);
    int reroutes = e->doorReroutes;
    // Circling: where the present stretch of walking began, and when.
    glm::vec3 anchor = prev;
    double anchorTime = hw::Time::time;
    const int frames = int(kRunSeconds / kFrame);
    for (int i = 0; i < frames; ++i) {
      world.Step(kFrame);
      const glm::vec3 at = e->transform->Position();
      const S s = e->state;
      r.longestJump = std::max(r.longestJump, glm::distance(at, prev));

      // Every finished walk ended where it was going (a door he may not pass sends him on
      // to another point: that one counts instead).
      const bool walking = Walking(s);
      if (walking && (!onWalk || glm::distance(e->walkDestination, dest) > 0.01f)) {
        if (onWalk && !reached && e->doorReroutes == reroutes) r.missed.push_back(Str(dest));
        if (onWalk) ++r.walks;
        onWalk = true;
        reached = false;
        dest = e->walkDestination;
        reroutes = e->doorReroutes;
      }
      if (onWalk && glm::distance(at, dest) <= 1.0f) reached = true;
      if (onWalk && !walking) {
        ++r.walks;
        if (!reached)
          r.missed.push_back(Str(dest) + " (ended " + AI_Enemy_Controller::StateName(s) + " at " + Str(at) + ", " +
                             std::to_string(hw::Time::time) + " s)");
        onWalk = false;
      }

      // A minute of walking without leaving 3 m of one spot is going round in circles.
      if (!walking || glm::distance(at, anchor) > 3.0f) {
        anchor = at;
        anchorTime = hw::Time::time;
      } else if (hw::Time::time - anchorTime > r.longestCircling) {
        r.longestCircling = hw::Time::time - anchorTime;
        r.circlingAt = Str(anchor);
      }

      // Into bed or the seat straight from his patrol (the wait after arriving).
      if (s != prevState && (prevState == S::Wait || Walking(prevState))) {
        if (s == S::Sleep) ++r.sleeps;
        if (s == S::WatchTV) ++r.tv;
      }
      prev = at;
      prevState = s;
    }
    r.arrivals = e->arrivals;
    r.progressResets = e->progressResets;
  }
  hw::Audio::Shutdown();
  return r;
}

// Four seeds a run, three runs side by side: each four together see him asleep and watching.
class TownPatrol : public ::testing::TestWithParam<int> {};

TEST_P(TownPatrol, TenMinutesReachEveryPointAndEndInBedAndAtTheTelevision) {
  int sleeps = 0, tv = 0;
  for (int k = 0; k < 4; ++k) {
    const PatrolRecord r = Patrol(GetParam() * 4 + k + 1);
    SCOPED_TRACE("seed " + std::to_string(r.seed));
    EXPECT_GE(r.walks, 8) << "he patrols";
    std::string missed;
    for (const std::string& m : r.missed) missed += " " + m;
    EXPECT_TRUE(r.missed.empty()) << r.missed.size() << " of " << r.walks << " points not reached:" << missed;
    EXPECT_LT(r.longestCircling, 60.0) << "walking round " << r.circlingAt;
    EXPECT_LT(r.longestJump, 0.5f) << "nothing moves him but his legs";
    EXPECT_EQ(r.progressResets, 0) << "no walk gets stuck";
    sleeps += r.sleeps;
    tv += r.tv;
    std::printf("seed %d: %d walks, %d arrivals, %d sleeps, %d at the TV, longest circling %.0f s\n", r.seed, r.walks,
                r.arrivals, r.sleeps, r.tv, r.longestCircling);
  }
  EXPECT_GE(sleeps, 1) << "his patrol takes him to bed";
  EXPECT_GE(tv, 1) << "his patrol takes him to the television";
}

INSTANTIATE_TEST_SUITE_P(Seeds, TownPatrol, ::testing::Values(0, 1, 2));

}  // namespace
