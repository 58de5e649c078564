// The HUD noise meter and the broadcast of noises to everyone who listens.
#include "PerceptionFixture.h"

#include "engine/ui/Image.h"
#include "game/enemy/BaseNotMainEnemy.h"

namespace hwtest {
namespace {

using S = EnemyState;

struct ColorCase {
  float level;
  glm::vec3 rgb;
};

class MeterColorTest : public PerceptionTest, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(MeterColorTest, GreenThroughYellowToRedKeepingAlpha) {
  const ColorCase& c = GetParam();
  hw::GameObject* g = hw::GameObject::Create("NoiseMeter");
  auto* image = g->AddComponent<hw::Image>();
  // Grey with an alpha of 0.6 matches no row of the table, so the check shows that the colour is
  // replaced while the transparency is left alone.
  image->color = {0.3f, 0.3f, 0.3f, 0.6f};
  auto* meter = g->AddComponent<NoiseMeterController>();
  Frames(1);
  meter->ChangeNoiseMeterIndicator(c.level);
  EXPECT_NEAR(image->color.r, c.rgb.r, 1e-5f) << c.level;
  EXPECT_NEAR(image->color.g, c.rgb.g, 1e-5f) << c.level;
  EXPECT_NEAR(image->color.b, c.rgb.b, 1e-5f) << c.level;
  EXPECT_FLOAT_EQ(image->color.a, 0.6f);
  EXPECT_EQ(g->transform->LocalScale(), glm::vec3(1, c.level, 1));
}

// Up to 0.5 red rises as 2 x level with green full; from there green falls as 2 x (1 - level) with
// red full. So 0.25 gives red 0.5 and 0.75 gives green 0.5. The rows at 0.49 and 0.5 check that
// the halves meet without a jump.
INSTANTIATE_TEST_SUITE_P(Table, MeterColorTest,
                         ::testing::Values(ColorCase{0.0f, {0, 1, 0}}, ColorCase{0.25f, {0.5f, 1, 0}},
                                           ColorCase{0.49f, {0.98f, 1, 0}}, ColorCase{0.5f, {1, 1, 0}},
                                           ColorCase{0.75f, {1, 0.5f, 0}}, ColorCase{1.0f, {1, 0, 0}}));

// A guard that writes down what it heard, and what the neighbour was doing by then.
class ListeningGuard : public BaseNotMainEnemy {
 public:
  std::vector<NoiseInfo> heard;
  // Runs parallel to heard: entry i is the neighbour's state at the moment noise i arrived, or
  // None when there is no neighbour.
  std::vector<S> neighbourState;
  void Hearing(const NoiseInfo& n) override {
    heard.push_back(n);
    neighbourState.push_back(AI_Enemy_Controller::Instance ? AI_Enemy_Controller::Instance->state : S::None);
  }
};

class MeterTest : public PerceptionTest {
 protected:
  // framesBefore: frames the program ran before this scene came in.
  void Build(int framesBefore = 0) {
    Floor();
    Bake();
    Frames(framesBefore);
    // Taken after the earlier frames and before the scene's objects exist, so the quiet time can
    // be measured from the scene's start.
    loadedAt = hw::Time::frameCount;
    player = Player({-8, 0.05f, 6});
    enemy = Enemy({0, 0, 0});
    // The guard has to exist before the noise controller is made, because guards created later are
    // not in its list.
    guard = hw::GameObject::Create("Guard")->AddComponent<ListeningGuard>();
    noises = Noises();
    hw::GameObject* g = hw::GameObject::Create("NoiseMeter");
    image = hw::GameObject::Create("Bar", g->transform)->AddComponent<hw::Image>();
    meter = g->AddComponent<NoiseMeterController>();
    Frames(1);
  }
  uint64_t loadedAt = 0;
  M_FPSController* player = nullptr;
  AI_Enemy_Controller* enemy = nullptr;
  ListeningGuard* guard = nullptr;
  NoiseController* noises = nullptr;
  hw::Image* image = nullptr;
  NoiseMeterController* meter = nullptr;
};

TEST_F(MeterTest, ShowsTheLevelAndFadesItOut) {
  Build();
  ASSERT_EQ(meter->noiseImage, image) << "the bar below the meter";
  EXPECT_EQ(image->transform->LocalScale().y, 0.0f);
  meter->NoiseLevel(0.8f);
  EXPECT_EQ(meter->noiseLevel, 0.8f);
  Seconds(0.3f);
  // 0.8 less 0.3 s at one unit a second leaves 0.5. The fade works on shownLevel, while noiseLevel
  // keeps the level as it was given.
  EXPECT_NEAR(meter->shownLevel, 0.5f, 0.03f) << "one level unit a second";
  EXPECT_NEAR(image->transform->LocalScale().y, meter->shownLevel, 1e-6f);
  // A new noise starts over at its own level, even a lower one.
  meter->NoiseLevel(0.2f);
  EXPECT_NEAR(meter->shownLevel, 0.2f, 0.02f);
  // A level of 0.2 is gone after 0.2 s. The extra time shows that the fade stops at exactly 0 and
  // does not go below it.
  Seconds(0.4f);
  EXPECT_EQ(meter->shownLevel, 0.0f);
  EXPECT_EQ(image->transform->LocalScale(), glm::vec3(1, 0, 1));
  EXPECT_EQ(glm::vec3(image->color), glm::vec3(0, 1, 0)) << "reset to green";
}

class MeterStartTest : public MeterTest, public ::testing::WithParamInterface<int> {};

TEST_P(MeterStartTest, NothingIsBroadcastInTheFirst120FramesOfTheScene) {
  Build(GetParam());
  // Ten frames before the quiet time ends: the meter moves, but the noise count must stay at 0.
  PastFrame(loadedAt + NoiseMeterController::kQuietFrames - 10);
  meter->NoiseLevel(0.7f);
  EXPECT_EQ(noises->noiseCount, 0);
  EXPECT_GT(meter->shownLevel, 0.6f) << "the meter still shows it";
  PastFrame(loadedAt + NoiseMeterController::kQuietFrames);
  meter->NoiseLevel(1.5f);
  ASSERT_EQ(noises->noiseCount, 1);
  // NoiseLevel is given no position, so the broadcast uses the player's.
  EXPECT_EQ(noises->NoiseInfo().noisePosition, player->transform->Position());
  EXPECT_EQ(noises->NoiseInfo().noiseLevel, 1.0f) << "clamped to 1";
  EXPECT_EQ(meter->noiseLevel, 1.5f) << "the level as given";
}

INSTANTIATE_TEST_SUITE_P(AfterFrames, MeterStartTest, ::testing::Values(0, 500));

TEST_F(MeterTest, BroadcastReachesTheNeighbourFirstThenEveryGuard) {
  Build();
  // This gets past the neighbour's 30 deaf frames. The meter's longer quiet time does not matter,
  // as the noise goes straight to the controller.
  PastFrame(40);
  // There is no danger zone in this scene, so by day he would not react to the noise.
  TimeNWeatherController::day = false;
  ASSERT_EQ(noises->notMainEnemyList.size(), 1u);
  noises->NoiseInfo(NoiseInfo({0, 0, 10}, 1.0f));
  EXPECT_EQ(enemy->state, S::RunToPoint);
  ASSERT_EQ(guard->heard.size(), 1u);
  EXPECT_EQ(guard->heard[0].noisePosition, glm::vec3(0, 0, 10));
  // The state was noted inside the guard's own call, so it proves the order; checking the
  // neighbour after the broadcast could not.
  EXPECT_EQ(guard->neighbourState[0], S::RunToPoint) << "the neighbour reacted before the guard heard it";
}

TEST_F(PerceptionTest, GuardsAreThoseOfTheSceneWhenTheBroadcastStarts) {
  hw::GameObject* off = hw::GameObject::Create("Kennel");
  // The parent is switched off before the guard is added below it, so that guard is inactive in
  // the scene and must be left out of the list.
  off->SetActive(false);
  hw::GameObject::Create("Sleeper", off->transform)->AddComponent<BaseNotMainEnemy>();
  auto* first = hw::GameObject::Create("Guard1")->AddComponent<BaseNotMainEnemy>();
  // The controller is made between the two guards. Guard2 exists before the first frame runs and
  // is still missing from the list, so the list is filled when the controller is created.
  NoiseController* noises = Noises();
  hw::GameObject::Create("Guard2")->AddComponent<BaseNotMainEnemy>();
  Frames(1);
  ASSERT_EQ(noises->notMainEnemyList.size(), 1u);
  EXPECT_EQ(noises->notMainEnemyList[0], first);
  // Without a neighbour a noise still goes to the guards.
  noises->NoiseInfo(NoiseInfo({1, 2, 3}, 0.5f));
  EXPECT_EQ(noises->noiseCount, 1);
}

}  // namespace
}  // namespace hwtest
