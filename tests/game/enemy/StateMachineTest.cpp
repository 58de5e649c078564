// The transition rule, waiting, the looks, the watchdog and the pursuit events.
#include "EnemyFixture.h"

#include "engine/tasks/Event.h"
#include "engine/sky/SkyController.h"
#include "game/atmosphere/TimeNWeatherController.h"

namespace hwtest {
namespace {

using S = EnemyState;

// One row of the transition table. A row whose expect equals its from is a request that changes
// nothing at once, either because it is refused or because he has to stand up first.
struct GuardCase {
  const char* what;
  S from;
  S next;
  bool stopAll;
  S expect;  // the state right after the request
};

class GuardTest : public EnemyTest, public ::testing::WithParamInterface<GuardCase> {};

// The starting state is written straight into the field, so no transition rule runs for it. The
// result is read without advancing a frame, which means only the immediate decision of
// StopCurrentRunNextCor is checked and not what its task does later.
TEST_P(GuardTest, StopCurrentRunNextCorGuard) {
  const GuardCase& c = GetParam();
  AI_Enemy_Controller* e = Enemy({0, 0, 0}, false);
  Frames(1);
  e->state = c.from;
  e->StopCurrentRunNextCor(c.next, glm::vec3(0.0f), c.stopAll);
  EXPECT_EQ(int(e->state), int(c.expect)) << c.what;
}

// Rows with the same starting state differ in one input to pin down the rule. From Pursuit a Wait
// is dropped without stopAll and taken with it, while Dizzy gets through without the flag.
// CatchUP, Paralized and Tranquilized hold even against the requests that would end a chase. Eat
// is not run as asked but turned into Wait.
INSTANTIATE_TEST_SUITE_P(
    Branches, GuardTest,
    ::testing::Values(GuardCase{"a catch ignores every request", S::CatchUP, S::Wait, false, S::CatchUP},
                      GuardCase{"a catch ignores stop-all and hits", S::CatchUP, S::Dizzy, true, S::CatchUP},
                      GuardCase{"a chase ends only by stop-all", S::Pursuit, S::Wait, false, S::Pursuit},
                      GuardCase{"a chase ended by stop-all", S::Pursuit, S::Wait, true, S::Wait},
                      GuardCase{"a hit ends a chase", S::Pursuit, S::Dizzy, false, S::Dizzy},
                      GuardCase{"a chase ignores a walk", S::Pursuit, S::WalkToPoint, false, S::Pursuit},
                      GuardCase{"dizzy ignores a wait", S::Dizzy, S::Wait, false, S::Dizzy},
                      GuardCase{"knocked down ignores stop-all", S::Paralized, S::Wait, true, S::Paralized},
                      GuardCase{"asleep from a dart ignores a hit", S::Tranquilized, S::Dizzy, false, S::Tranquilized},
                      GuardCase{"waiting takes a walk", S::Wait, S::WalkToPoint, false, S::WalkToPoint},
                      GuardCase{"walking takes a run", S::WalkToPoint, S::RunToPoint, false, S::RunToPoint},
                      GuardCase{"none takes a wait", S::None, S::Wait, false, S::Wait},
                      GuardCase{"an odd state waits", S::None, S::Eat, false, S::Wait},
                      GuardCase{"sleeping first stands up", S::Sleep, S::Wait, false, S::Sleep},
                      GuardCase{"watching TV first stands up", S::WatchTV, S::RunToPoint, false, S::WatchTV}));

// Sleep is not left directly: the request starts a stand-up task, marked by standProcess, and the
// state stays Sleep until that task ends. The second request arrives in the middle of it and must
// neither change the state nor cut the task short.
TEST_F(EnemyTest, SleepingStandsUpOnceAndRetriesWhileSittingDown) {
  AI_Enemy_Controller* e = Enemy({0, 0, 0}, false);
  Frames(1);
  e->state = S::Sleep;
  e->StopCurrentRunNextCor(S::WalkToPoint, {3, 0, 3}, false);
  EXPECT_TRUE(e->standProcess) << "the stand-up task runs";
  // A second request while standing up waits for it instead of starting another.
  e->StopCurrentRunNextCor(S::Wait, glm::vec3(0.0f), false);
  EXPECT_EQ(e->state, S::Sleep);
  Seconds(3.5f);
  // The stand-up ends: the walk asked first (the player's position) and then the queued wait.
  EXPECT_FALSE(e->standProcess);
  // Two requests are pending when he gets up, so the check is only that he has left Sleep, not
  // which of the two states he is in.
  EXPECT_NE(e->state, S::Sleep);
}

// The floor is laid and baked before the neighbour is made, because his walk needs a navigation
// mesh to plan on. The test then follows one round from None to Wait to WalkToPoint.
TEST_F(EnemyTest, StartsWaitingAndWalksToAPatrolPointAfterTheWait) {
  Floor();
  Bake();
  NeighborPoints* pts = Points({{8, 0, 0}, {-8, 0, 4}});
  AI_Enemy_Controller* e = Enemy({0, 0, 0});
  e->maxWaitTime = 4.0f;
  Frames(1);
  EXPECT_EQ(e->state, S::None);
  Seconds(0.2f);
  EXPECT_EQ(e->state, S::Wait) << "0.1 s after creation";
  // 0.2 s and 4.2 s make 4.4 s since creation, just past the 0.1 s start delay plus the longest
  // wait of 4 s.
  Seconds(4.2f);
  EXPECT_EQ(e->state, S::WalkToPoint);
  ASSERT_NE(pts->currentPoint, nullptr);
  // The destination is compared exactly: it is the chosen point's own position, not a nearby one.
  EXPECT_EQ(e->walkDestination, pts->currentPoint->Position());
  // He walks: the driver moves him along the agent's plan, and he arrives and waits again.
  const glm::vec3 start = e->transform->Position();
  Seconds(1.0f);
  EXPECT_GT(glm::distance(start, e->transform->Position()), 0.3f);
  Seconds(20.0f);
  // Arrival and the next departure are not timed exactly, so 21 s into the walk both states of the
  // patrol round are accepted.
  EXPECT_TRUE(e->state == S::Wait || e->state == S::WalkToPoint);
}

// Both rows put him in the zone of a SleepTrigger and let his wait run out. The trigger's
// sleepPlace flag alone decides the outcome: true ends in Sleep, false in WatchTV.
TEST_F(EnemyTest, WaitEndsInSleepOrTelevisionBySleepZone) {
  struct {
    bool zone, bed;
    S expect;
  } cases[] = {{true, true, S::Sleep}, {true, false, S::WatchTV}};
  for (auto& c : cases) {
    hw::GameObject* place = hw::GameObject::Create("Bed");
    hw::GameObject* trig = hw::GameObject::Create("Trigger", place->transform);
    hw::GameObject* sp = hw::GameObject::Create("SleepPoint", place->transform);
    // The sleep point is only 0.02 away from its parent, so reaching it takes next to no travel.
    sp->transform->SetPosition({0.02f, 0, 0});
    auto* st = trig->AddComponent<SleepTrigger>();
    st->sleepPlace = c.bed;
    hw::GameObject* g = hw::GameObject::Create("Neighbour");
    auto* e = g->AddComponent<AI_Enemy_Controller>();
    e->maxWaitTime = 3.0f;
    Frames(1);
    // Enter is called by hand in place of a body moving into the trigger, so the test needs no
    // physics contact.
    st->Enter();
    // 4 s cover the short start delay and the longest wait of 3 s, with some time left for the
    // change of state.
    Seconds(4.0f);
    EXPECT_EQ(int(e->state), int(c.expect));
    hw::GameObject::Destroy(g);
    hw::GameObject::Destroy(place);
    Frames(1);
    // Static state outlives the destroyed objects, so it is reset here. Otherwise the second row
    // could start with what the first one left behind.
    hw::Registry::Get().ResetStatics();
  }
}

// The saved key is an index into the list of looks. Keys 0 to 2 match the three looks, and 5 lies
// past the end and must leave them all inactive instead of falling back to one of them.
TEST_F(EnemyTest, SelectedLookIsTheOnlyOneActive) {
  struct {
    int key;
    int active;  // -1: none
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {5, -1}};
  for (auto& c : cases) {
    hw::Settings::SetInt("CurrentEnemyAvatar", c.key);
    hw::GameObject* g = hw::GameObject::Create("Neighbour");
    g->AddComponent<hw::Animator>();
    std::vector<hw::GameObject*> looks;
    for (int i = 0; i < 3; ++i) looks.push_back(hw::GameObject::Create("Look" + std::to_string(i), g->transform));
    // Created by hand so that the authored lists are in place before OnCreate.
    auto* e = g->AddComponent<AI_Enemy_Controller>();
    // The list is emptied and filled with the three test objects, then EnableAvatar is called
    // directly so that the choice is made among exactly these.
    e->enemyAvatarsDatas.clear();
    for (auto* l : looks) e->enemyAvatarsDatas.push_back({l->name, l, "", ""});
    e->EnableAvatar();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(looks[size_t(i)]->ActiveSelf(), i == c.active) << "key " << c.key << " look " << i;
    if (c.active >= 0) {
      // The chosen look also becomes the first child of the neighbour. With key 2, for example,
      // Look2 was created third and has to move to index 0.
      EXPECT_EQ(looks[size_t(c.active)]->transform->SiblingIndex(), 0);
    }
    hw::GameObject::Destroy(g);
    Frames(1);
  }
}

// The mask is set to the opposite of what the event should give for key 0, so that look has to
// change it both times. For key 1 the same starting values must survive, which shows that the
// events leave the mask alone.
TEST_F(EnemyTest, NightMaskOnlyForTheDefaultLook) {
  for (int key : {0, 1}) {
    hw::Settings::SetInt("CurrentEnemyAvatar", key);
    hw::GameObject* g = hw::GameObject::Create("Neighbour");
    hw::GameObject* mask = hw::GameObject::Create("SM_Item_Mask_Clown_01", g->transform);
    auto* e = g->AddComponent<AI_Enemy_Controller>();
    mask->SetActive(false);
    e->NightStart();
    EXPECT_EQ(mask->ActiveSelf(), key == 0) << key;
    mask->SetActive(true);
    e->DayStart();
    EXPECT_EQ(mask->ActiveSelf(), key != 0) << key;
    hw::GameObject::Destroy(g);
    Frames(1);
  }
}

// A scene that starts at night after a night (the clock's day flag already false) raises no
// night event: the look he puts on when created has to be the night one already.
TEST_F(EnemyTest, StartedAtNightHeWearsTheMaskWithoutANightEvent) {
  // The hour and the leftover day flag are varied independently. Rows with the same hour expect
  // the same mask whatever the flag was, so the look has to come from the hour and not from a
  // change of the flag.
  struct {
    float hour;
    bool dayBefore;
    bool mask;
  } cases[] = {{23.0f, false, true}, {12.0f, true, false}, {12.0f, false, false}, {23.0f, true, true}};
  hw::Settings::SetInt("CurrentEnemyAvatar", 0);
  for (auto& c : cases) {
    // The flag is static, so writing it before the sky and the controller exist imitates what an
    // earlier scene left behind.
    TimeNWeatherController::day = c.dayBefore;
    hw::GameObject* sky = hw::GameObject::Create("Sky");
    sky->AddComponent<hw::SkyController>()->hour = c.hour;
    sky->AddComponent<TimeNWeatherController>();
    hw::GameObject* g = hw::GameObject::Create("Neighbour");
    hw::GameObject* mask = hw::GameObject::Create("SM_Item_Mask_Clown_01", g->transform);
    g->AddComponent<AI_Enemy_Controller>();
    Frames(3);
    EXPECT_EQ(mask->ActiveSelf(), c.mask) << "hour " << c.hour << (c.dayBefore ? " after a day" : " after a night");
    hw::GameObject::Destroy(g);
    hw::GameObject::Destroy(sky);
    Frames(1);
  }
  // Put the static flag back so that later tests do not depend on the last row.
  TimeNWeatherController::day = false;
}

// The limit is bracketed from both sides. Once resetStarted is seen, the walk must still stand 29
// s later and be replaced by Wait 2 s after that, so the reset falls between 29 and 31 s.
TEST_F(EnemyTest, WatchdogResetsAStuckWalkToWaitingAfterThirtySeconds) {
  AI_Enemy_Controller* e = Enemy({0, 0, 0}, false);
  Frames(10);
  // Stuck: a walk that nothing moves (no agent).
  e->StopCurrentRunNextCor(S::WalkToPoint, {5, 0, 5}, false);
  Frames(95);
  EXPECT_TRUE(e->resetStarted);
  EXPECT_EQ(e->state, S::WalkToPoint);
  Seconds(29.0f);
  EXPECT_EQ(e->state, S::WalkToPoint);
  Seconds(2.0f);
  EXPECT_EQ(e->state, S::Wait);
}

// A reset scheduled in one state must not hit the state that follows it. The test lets a reset
// become pending on the sofa, gets him up into a walk, and waits past the moment when the old
// reset was due.
TEST_F(EnemyTest, WatchdogResetPendingFromTheSofaSparesTheWalkHeGetsUpTo) {
  AI_Enemy_Controller* e = Enemy({0, 0, 0}, false);
  Frames(10);
  e->state = S::WatchTV;
  // The frame count is only an upper bound, so the loop cannot hang if no reset is ever scheduled.
  // The assertion after it tells the two endings apart.
  for (int i = 0; i < 200 && !e->resetStarted; ++i) Frames(1);
  ASSERT_TRUE(e->resetStarted) << "sitting still schedules a reset";
  Seconds(10.0f);
  e->StartStandUp(S::WalkToPoint, {5, 0, 5});
  for (int i = 0; i < 600 && e->state != S::WalkToPoint; ++i) Frames(1);
  ASSERT_EQ(e->state, S::WalkToPoint);
  // The reset from the sofa would have fired about 17 s into the walk.
  Seconds(20.0f);
  EXPECT_EQ(e->state, S::WalkToPoint) << "only a stuck walk of its own is ended";
  // Together with the 20 s before, this makes 35 s of walking without moving, enough for the
  // walk's own 30 s reset.
  Seconds(15.0f);
  EXPECT_EQ(e->state, S::Wait) << "and that one still is";
}

TEST_F(EnemyTest, WatchdogLeavesIncapacitatedAloneUntilTheLongLimit) {
  AI_Enemy_Controller* e = Enemy({0, 0, 0}, false);
  Frames(1);
  e->state = S::Dizzy;
  // The stun is made far longer than the test, so that if Dizzy ends, the watchdog ended it and
  // not the stun's own timer.
  e->dizzyTime = 1000.0f;
  Seconds(35.0f);
  EXPECT_EQ(e->state, S::Dizzy) << "a short stop never ends a stun";
  // The low-speed counter is set just over the 120 s limit instead of waiting that long. Clearing
  // resetStarted lets a new reset be scheduled, and 33 s are enough for it to fire.
  e->extraReset = 121.0f;
  e->resetStarted = false;
  Seconds(33.0f);
  EXPECT_EQ(e->state, S::Wait) << "past 120 s of low speed every state is reset";
  // Left alone, the counter would be at 121 or more. A value under 40 shows that the reset put it
  // back and that only the time since then has been added.
  EXPECT_LT(e->extraReset, 40.0f);
}

// Events follow from comparing the state at the end of frames, not from the assignment, so starts
// is still 0 right after Pursuit is written and stays at 1 over several frames of chase.
TEST_F(EnemyTest, PursuitEventsOncePerChangeAfterTheFrame) {
  AI_Enemy_Controller* e = Enemy({0, 0, 0}, false);
  int starts = 0, stops = 0;
  hw::EventKey key{this};
  AI_Enemy_Controller::startPursuit.Subscribe(key, [&] { ++starts; });
  AI_Enemy_Controller::stopPursuit.Subscribe(key, [&] { ++stops; });
  Frames(1);
  e->state = S::Pursuit;
  EXPECT_EQ(starts, 0);
  Frames(3);
  EXPECT_EQ(starts, 1);
  // In and out within one frame: only the end-of-frame value counts.
  e->state = S::Wait;
  e->state = S::Pursuit;
  Frames(1);
  EXPECT_EQ(stops, 0);
  // The stop-all flag is needed here, as a chase refuses a plain Wait and no stop event would
  // follow.
  e->StopCurrentRunNextCor(S::Wait, glm::vec3(0.0f), true);
  Frames(1);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(starts, 1);
  // The events are static and the lambdas hold references to this test's local counters. Without
  // clearing, a later raise would write to variables that no longer exist.
  AI_Enemy_Controller::startPursuit.Clear();
  AI_Enemy_Controller::stopPursuit.Clear();
}

}  // namespace
}  // namespace hwtest
