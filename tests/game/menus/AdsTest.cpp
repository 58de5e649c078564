// The rewarded-video service and the remote ad switch, over the local ad layer and loopback
// servers started by the tests.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/ads/LocalAds.h"
#include "engine/audio/Audio.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/system/Device.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Button.h"
#include "game/menus/AdBlock.h"
#include "game/menus/AdsScript.h"
#include "game/menus/HelpPanel.h"
#include "game/story/HelpSlot.h"
#include "game/story/StoryLineHelper.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttp.h"
#include "support/LoopbackTls.h"
#include "support/UserDir.h"

namespace {

namespace ads = hw::ads;
using hw::test::LoopbackHttp;

// Runs the ad service against a local ad network, with frames stepped by hand. The waiting helpers
// pair each frame with a short real sleep, so that work on other threads or on the wall clock can
// move on between frames.
class Ads : public ::testing::Test {
 protected:
  void SetUp() override {
    ads::ResetLocalNetwork();
    ads::Configure({.loadSeconds = 0.01, .videoSeconds = 0.2, .fill = true});
    hw::Registry::Get().ResetStatics();
    AdsScript::blockAds = false;
    // The flag is static and outlives a test, so it is set here and cleared only by tests that
    // want a request sent.
    AdBlock::askedThisRun = true;  // no switch unless a test asks for one
    hw::Device::SetInternetReachableOverride(true);
    world.CreateScene("Game");
    // A value other than 1 lets the tests tell a volume that was given back from one simply reset
    // to full.
    hw::Audio::SetMasterVolume(0.8f);
  }
  void TearDown() override {
    // The reachability override and the master volume are global, so they are undone here or the
    // next test would inherit them.
    hw::Device::SetInternetReachableOverride(std::nullopt);
    hw::Audio::SetMasterVolume(1.0f);
  }

  // The service as the scene places it; serviceVideos false leaves the ads service without
  // a placement, so the mobile ads SDK's videos play.
  AdsScript* MakeService(bool serviceVideos = true) {
    hw::GameObject* g = hw::GameObject::Create("Ads");
    // The object stays inactive while the component is added and its ids are changed, so the
    // service becomes active with its final ids.
    g->SetActive(false);
    auto* a = g->AddComponent<AdsScript>();
    if (!serviceVideos) a->u_Rewarded_ID_Android = a->u_Rewarded_ID_iOS = "";
    g->SetActive(true);
    return a;
  }
  // Checks before the first frame and once more after the last. The default 3000 frames take at
  // least 3 s of real time and advance the game by 60 s, so timeouts measured either way have room
  // to pass.
  bool Until(const std::function<bool()>& pred, int frames = 3000) {
    for (int i = 0; i < frames; ++i) {
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      world.Step(0.02);
    }
    return pred();
  }
  hw::Button* Overlay(const char* name) {
    hw::GameObject* g = hw::GameObject::Find(name);
    return g ? g->GetComponent<hw::Button>() : nullptr;
  }
  // There are two separate video sources. This one is asked by placement, while the mobile one
  // below is an object that may not exist yet, hence its null check.
  bool ServiceReady(AdsScript* a) { return ads::AdsService::IsReady(a->rewardedPlacement); }
  bool MobileReady(AdsScript* a) { return a->rewardedAd && a->rewardedAd->IsLoaded(); }
  // Watches the video on screen to its end and closes it; false if none came.
  bool Watch() {
    if (!Until([&] { return Overlay("AdClose") != nullptr; })) return false;
    Overlay("AdClose")->TapNow();
    // Settle always returns true, so this result depends on the overlay closing. The extra frames
    // matter because the reward may be reported after the overlay has gone.
    return Until([&] { return !ads::OverlayOpen(); }) && Settle();
  }
  // Needs a video long enough to still be running when the button is found, so callers set
  // videoSeconds to 30 first.
  bool Skip() {
    if (!Until([&] { return Overlay("AdSkip") != nullptr; })) return false;
    Overlay("AdSkip")->TapNow();
    return Settle();
  }
  // A few frames for the closing reports to come through.
  bool Settle() {
    // Twenty rounds give at least 40 ms of real time for reports to arrive and 0.4 s of game time
    // to handle them.
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      world.Step(0.02);
    }
    return true;
  }

  hw::test::UserDir dir;
  hw::test::LogCapture log;
  // Declared last, so it is destroyed first, while the log capture and the user directory still
  // exist.
  hw::World world;
};

// Two quests are running, so the hint has to follow the name the slot passed with its request.
// That name waits in callbackString until the video ends and is emptied once the reward is given.
TEST_F(Ads, AHelpSlotHintAfterAWatchedVideoShowsThatQuestsHint) {
  auto* story = hw::GameObject::Create("Story")->AddComponent<StoryLineHelper>();
  story->questsList.resize(2);
  story->questsList[0].questName = "FindTheKey";
  story->questsList[1].questName = "Other";
  story->StartQuest("FindTheKey", true);
  story->StartQuest("Other", true);
  auto* slot = hw::GameObject::Create("Slot")->AddComponent<HelpSlot>();
  slot->questName = "FindTheKey";
  AdsScript* a = MakeService();
  ASSERT_TRUE(Until([&] { return ServiceReady(a); }));

  slot->ButtonClickReaction();
  EXPECT_TRUE(log.Has("FindTheKey hint activation"));
  EXPECT_TRUE(AdsScript::HasPendingRequest());
  ASSERT_TRUE(Watch());
  EXPECT_EQ(story->hintedQuestNames, std::vector<std::string>{"FindTheKey"});
  EXPECT_FALSE(AdsScript::HasPendingRequest());
  EXPECT_EQ(AdsScript::callbackString, "");
  // Counting the lines, not just finding one, catches a reward handed out twice for one video.
  EXPECT_EQ(log.CountHolding("Reward the player"), 1u);
  EXPECT_TRUE(Until([&] { return ServiceReady(a); })) << "the placement loads again after the video";
}

TEST_F(Ads, TheSlotsOwnButtonAsksForItsHint) {
  AdsScript* a = MakeService();
  (void)a;
  hw::GameObject* g = hw::GameObject::Create("Slot");
  auto* slot = g->AddComponent<HelpSlot>();
  slot->questName = "Q";
  hw::GameObject* b = hw::GameObject::Create("HintBtn", g->transform);
  auto* button = b->AddComponent<hw::Button>();
  slot->Init();
  slot->Init();  // bound once, however often it is initialised
  button->TapNow();
  // Two bindings from the two Init calls would log this line twice for the single tap.
  EXPECT_EQ(log.CountHolding("Q hint activation"), 1u);
  EXPECT_EQ(AdsScript::callbackString, "Q");
}

TEST_F(Ads, WithoutInternetTheSlotStillAsks) {
  hw::Device::SetInternetReachableOverride(false);
  AdsScript* a = MakeService();
  (void)a;
  auto* slot = hw::GameObject::Create("Slot")->AddComponent<HelpSlot>();
  slot->questName = "Q";
  slot->ButtonClickReaction();
  // The request is recorded by the click itself: no frame has run since, and with no connection no
  // video has answered it.
  EXPECT_TRUE(AdsScript::HasPendingRequest());
  EXPECT_EQ(AdsScript::callbackString, "Q");
}

TEST_F(Ads, AChargerVideoRunsThePlainActionAndNoTextAction) {
  AdsScript* a = MakeService();
  ASSERT_TRUE(Until([&] { return ServiceReady(a); }));
  int charged = 0;
  // The text action is left empty, as a charger has no quest to name, so the reward must run the
  // plain action without calling the missing one.
  a->ShowRewarded([&] { ++charged; }, {}, "");
  ASSERT_TRUE(Watch());
  EXPECT_EQ(charged, 1);
  EXPECT_FALSE(AdsScript::HasPendingRequest());
}

// The service keeps a single pending request, so a second call replaces both actions and the text
// of the first. The plain action runs before the text action, which receives "B".
TEST_F(Ads, OfTwoRequestsBeforeAnyVideoEndsOnlyTheSecondsActionsRun) {
  AdsScript* a = MakeService();
  ASSERT_TRUE(Until([&] { return ServiceReady(a) && MobileReady(a); }));
  std::vector<std::string> ran;
  a->ShowRewarded([&] { ran.push_back("first"); }, [&](const std::string& s) { ran.push_back("first:" + s); }, "A");
  a->ShowRewarded([&] { ran.push_back("second"); }, [&](const std::string& s) { ran.push_back("second:" + s); }, "B");
  ASSERT_TRUE(Watch());
  EXPECT_EQ(ran, (std::vector<std::string>{"second", "second:B"}));
}

TEST_F(Ads, ASkippedVideoRunsNothingAndALaterWatchedOneRunsThePendingActions) {
  AdsScript* a = MakeService();
  ASSERT_TRUE(Until([&] { return ServiceReady(a); }));
  // Set after the first video has loaded and before it is shown, so the skip button is reached
  // long before the video could finish and earn the reward.
  ads::Configure({.loadSeconds = 0.01, .videoSeconds = 30, .fill = true});
  int runs = 0;
  a->ShowRewarded([&] { ++runs; }, {}, "");
  ASSERT_TRUE(Skip());
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(log.Has("The player skipped the video - DO NOT REWARD!"));
  EXPECT_TRUE(AdsScript::HasPendingRequest()) << "a skip clears nothing";

  // Back to a short video, so that Watch can see it through to the end within its frame limit.
  ads::Configure({.loadSeconds = 0.01, .videoSeconds = 0.2, .fill = true});
  ASSERT_TRUE(Until([&] { return ServiceReady(a); }));
  ads::AdsService::Show(a->rewardedPlacement);  // a video started by anyone answers the request
  ASSERT_TRUE(Watch());
  EXPECT_EQ(runs, 1);
}

TEST_F(Ads, AMobileVideoInPlayPausesAndMutesAndGivesBothBackOnClose) {
  AdsScript* a = MakeService(false);
  ASSERT_TRUE(Until([&] { return MobileReady(a); }));
  // Kept so that the video requested after closing can be told from the one just played.
  auto first = a->rewardedAd;
  int runs = 0;
  a->ShowRewarded([&] { ++runs; }, {}, "");
  // The overlay may be up before the service has handled the report that stops time, so the wait
  // covers both.
  ASSERT_TRUE(Until([&] { return ads::OverlayOpen() && hw::Time::timeScale == 0.0f; }));
  EXPECT_EQ(hw::Audio::MasterVolume(), 0.0f);
  // The flag records that this video stopped the clock itself, so closing it must start the clock
  // again.
  EXPECT_TRUE(a->pausedFromPause);
  ASSERT_TRUE(Watch());
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(hw::Time::timeScale, 1.0f);
  EXPECT_FLOAT_EQ(hw::Audio::MasterVolume(), 0.8f);
  // A second of real time later a new video is requested and loads.
  EXPECT_TRUE(Until([&] { return a->rewardedAd != first && MobileReady(a); }));
}

TEST_F(Ads, AMobileVideoBehindTheHelpPanelLeavesTimeStopped) {
  AdsScript* a = MakeService(false);
  ASSERT_TRUE(Until([&] { return MobileReady(a); }));
  hw::Time::timeScale = 0.0f;  // the help panel is open
  int runs = 0;
  a->ShowRewarded([&] { ++runs; }, {}, "");
  ASSERT_TRUE(Watch());
  EXPECT_EQ(runs, 1);
  // Time was already at zero when the video opened, so the service did not stop it and must not
  // restart it. The sound is given back in either case.
  EXPECT_FALSE(a->pausedFromPause);
  EXPECT_EQ(hw::Time::timeScale, 0.0f);
  EXPECT_FLOAT_EQ(hw::Audio::MasterVolume(), 0.8f);
}

// Giving back time and sound belongs to the close and the reward to a finished video, so a skip
// must do the first without the second and leave the request pending.
TEST_F(Ads, AMobileVideoSkippedGivesTimeAndSoundBackAndRewardsNothing) {
  AdsScript* a = MakeService(false);
  ASSERT_TRUE(Until([&] { return MobileReady(a); }));
  ads::Configure({.loadSeconds = 0.01, .videoSeconds = 30, .fill = true});
  int runs = 0;
  a->ShowRewarded([&] { ++runs; }, {}, "");
  ASSERT_TRUE(Skip());
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(hw::Time::timeScale, 1.0f);
  EXPECT_FLOAT_EQ(hw::Audio::MasterVolume(), 0.8f);
  EXPECT_TRUE(AdsScript::HasPendingRequest());
}

// Reports may arrive on the SDK's own thread, while game code may only run in a frame. The sink
// therefore holds them until the next world step, and this test checks the state on both sides of
// that step.
TEST_F(Ads, NoReportIsHandledOffTheMainLoop) {
  AdsScript* a = MakeService();
  ASSERT_TRUE(Until([&] { return ServiceReady(a); }));
  std::thread::id ranOn;
  const std::thread::id main = std::this_thread::get_id();
  a->ShowRewarded([&] { ranOn = std::this_thread::get_id(); }, {}, "");
  // Done after the request is made, so that the only reports to arrive are the two sent by hand
  // below.
  ads::ResetLocalNetwork();  // the local network stays out of it: the test is the SDK
  auto sink = a->ReportsSink();
  const std::string placement = a->rewardedPlacement;
  hw::Time::timeScale = 1.0f;
  std::thread sdk([&] {
    sink->OnShowFinish(placement, ads::ShowResult::Finished);
    sink->OnShowStart(placement);
  });
  sdk.join();
  // A default thread id stands for no thread, so equality means the action has not run. The join
  // above makes reading ranOn here free of a race.
  EXPECT_EQ(ranOn, std::thread::id{}) << "nothing ran on the reporting thread";
  EXPECT_TRUE(AdsScript::HasPendingRequest());
  EXPECT_FALSE(log.Has("End-users triggers an ad"));
  world.Step(0.02);
  EXPECT_EQ(ranOn, main);
  EXPECT_FALSE(AdsScript::HasPendingRequest());
  EXPECT_TRUE(log.Has("End-users triggers an ad"));
}

TEST_F(Ads, AReportForAServiceThatIsGoneIsDropped) {
  AdsScript* a = MakeService();
  // The sink is held separately from the component, as an SDK would hold its listener, so it is
  // still there to be called after the service is destroyed.
  auto sink = a->ReportsSink();
  int runs = 0;
  a->ShowRewarded([&] { ++runs; }, {}, "");
  const std::string placement = a->rewardedPlacement;
  hw::GameObject::Destroy(a->gameObject);
  world.Step(0.02);  // gone at the end of this frame
  EXPECT_EQ(AdsScript::Instance, nullptr);
  // The SDK still holds the listener and reports into the void.
  std::thread([&] { sink->OnShowFinish(placement, ads::ShowResult::Finished); }).join();
  // A frame is run because a report kept in a queue would only be handled here. Without it the
  // checks below would pass even if the report had not been dropped.
  world.Step(0.02);
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(log.Has("Reward the player"));
}

TEST_F(Ads, ServiceReportsBecomeTheirLogLines) {
  AdsScript* a = MakeService();
  auto sink = a->ReportsSink();
  // Sent from another thread, so the lines can only be expected after the step. The first report
  // uses the finish callback with a Failed result, which must be logged as a failure and not
  // rewarded.
  std::thread([&] {
    sink->OnShowFinish("P", ads::ShowResult::Failed);
    sink->OnAdLoadFailed("P", ads::AdError::NoFill, "none");
    sink->OnShowFailed("P", ads::AdError::NotReady, "later");
    sink->OnError("boom");
  }).join();
  world.Step(0.02);
  EXPECT_TRUE(log.Has("Video failed to show"));
  EXPECT_TRUE(log.Has("Error loading Ad Unit: P - NO_FILL - none"));
  EXPECT_TRUE(log.Has("Error showing Ad Unit P: NOT_READY - later"));
  EXPECT_TRUE(log.Has("boom"));
}

TEST_F(Ads, TheServiceIsOneForTheRunAndOutlivesTheScene) {
  AdsScript* a = MakeService();
  // The second service must give way to the first: Instance stays on the one created earlier.
  AdsScript* b = MakeService();
  world.Step(0.02);
  EXPECT_EQ(AdsScript::Instance, a);
  EXPECT_TRUE(hw::GameObject::Find("Ads"));
  (void)b;
  int runs = 0;
  a->ShowRewarded([&] { ++runs; }, {}, "");
  // The game scene goes: the service stays, the request made there goes with it.
  hw::Scene* game = world.ActiveScene();
  world.CreateScene("Next");
  world.UnloadScene(*game);
  EXPECT_EQ(AdsScript::Instance, a);
  // The pending actions may refer to objects of the scene that went, so they must not survive into
  // the next one even though the service does.
  EXPECT_FALSE(AdsScript::HasPendingRequest());
}

TEST_F(Ads, TheForcedRequestIsRefusedWhileTheSwitchBlocks) {
  AdsScript* a = MakeService();
  AdsScript::blockAds = true;
  // The switch is checked when the call is made: nothing is stored for later, and the same call is
  // accepted once the switch is cleared.
  a->ShowRewardedForced([] {}, {}, "");
  EXPECT_FALSE(AdsScript::HasPendingRequest());
  AdsScript::blockAds = false;
  a->ShowRewardedForced([] {}, {}, "");
  EXPECT_TRUE(AdsScript::HasPendingRequest());
}

TEST_F(Ads, TheHelpPanelsContinueGivesBackTheVolumeAVideoLeftAtZero) {
  hw::GameObject* g = hw::GameObject::Create("HelpPanel");
  auto* panel = g->AddComponent<HelpPanel>();
  hw::Audio::SetMasterVolume(0.6f);
  // Init remembers the volume at this moment, 0.6, so it has to run before the volume drops to
  // zero. Close then restores the remembered value and not the current one.
  panel->Init();
  hw::Time::timeScale = 0.0f;
  hw::Audio::SetMasterVolume(0.0f);
  panel->Close();
  EXPECT_EQ(hw::Time::timeScale, 1.0f);
  EXPECT_FLOAT_EQ(hw::Audio::MasterVolume(), 0.6f);
  EXPECT_FALSE(g->ActiveSelf());
}

// ---- The remote switch ---------------------------------------------------------------------

class Switch : public Ads {
 protected:
  // Starts a switch at url and runs frames until it has its answer; false if it never did.
  bool Ask(const std::string& url, const std::string& caFile = "") {
    // Cleared because one request per run is the rule, and several tests ask more than once.
    AdBlock::askedThisRun = false;
    auto* s = hw::GameObject::Create("Switch")->AddComponent<AdBlock>();
    // Both platforms get the same address, so the test works whichever one the build picks.
    s->blockLinkAndroid = s->blockLinkIOS = url;
    // Short enough that a silent server runs into the timeout well within the 3 s or more that
    // Until allows.
    s->timeoutSeconds = 0.5f;
    s->maxAnswerBytes = 4096;
    s->caFile = caFile;
    // Counted before the first frame, since a fast answer could log its line during that frame and
    // the wait would then never see the count grow.
    const size_t before = Lines();
    world.Step(0.02);
    // The frames go on while the request waits (the switch never holds one up), until its
    // outcome is logged; a fast answer may be in before the first frame ends.
    return Until([&] { return !s->Asked() && Lines() > before; });
  }
  // The log keeps growing through a test, so callers compare counts from before and after instead
  // of expecting a fixed total.
  size_t Lines() { return log.CountHolding("Ad switch"); }
};

// The body is compared as it came, with no trimming or change of case, so "off" with a newline
// unblocks. An empty body or an HTML page is no answer and keeps the earlier value, which is why
// both are tried from the blocked and the unblocked side or with "off" inside the page.
TEST_F(Switch, OnlyExactlyOffBlocksAndNoAnswerChangesNothing) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    bool blockedBefore, blockedAfter;
  } cases[] = {
      {"off", 200, "off", false, true},
      {"OFF in capitals", 200, "OFF", true, false},
      {"off with a newline", 200, "off\n", true, false},
      {"on", 200, "on", true, false},
      {"empty, unblocked", 200, "", false, false},
      {"empty, blocked", 200, "", true, true},
      {"an HTML page", 200, "<!DOCTYPE html><html>off</html>", true, true},
      {"a lower-case HTML page", 200, "<!doctype html>", false, false},
      {"an error status", 404, "off", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh server for each case, so that no answer can come from the case before.
    LoopbackHttp server(LoopbackHttp::Mode::Status, c.body, c.status);
    AdsScript::blockAds = c.blockedBefore;
    const size_t before = Lines();
    ASSERT_TRUE(Ask(server.Url()));
    EXPECT_EQ(AdsScript::blockAds, c.blockedAfter);
    EXPECT_EQ(Lines() - before, 1u);
  }
}

// A failed request differs from an empty answer: it actively clears the block instead of keeping
// the earlier value.
TEST_F(Switch, EveryFailureLeavesAdsUnblockedWithOneLine) {
  LoopbackHttp silent(LoopbackHttp::Mode::Silent);
  LoopbackHttp flood(LoopbackHttp::Mode::Flood);
  hw::test::LoopbackTls tls;
  ASSERT_TRUE(tls.Ready());
  struct Case {
    const char* name;
    std::string url;
  } cases[] = {
      {"a server that never answers", silent.Url()},
      {"a server that sends 100 MB", flood.Url()},
      {"a refused connection", "http://127.0.0.1:" + std::to_string(LoopbackHttp::RefusingPort()) + "/"},
      {"a bad certificate", tls.Url()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts blocked, so that finding ads unblocked afterwards proves the failure changed the
    // value.
    AdsScript::blockAds = true;
    const size_t before = Lines();
    ASSERT_TRUE(Ask(c.url));
    EXPECT_FALSE(AdsScript::blockAds);
    EXPECT_EQ(Lines() - before, 1u);
    EXPECT_TRUE(log.Has("ads stay unblocked"));
  }
}

TEST_F(Switch, FramesRunWhileTheServerSaysNothing) {
  LoopbackHttp silent(LoopbackHttp::Mode::Silent);
  AdBlock::askedThisRun = false;
  auto* s = hw::GameObject::Create("Switch")->AddComponent<AdBlock>();
  s->blockLinkAndroid = s->blockLinkIOS = silent.Url();
  // Much longer than the half second used by Ask, so the request is still open when the frames
  // below have run.
  s->timeoutSeconds = 5.0f;
  world.Step(0.02);
  // Waits for the connection first, otherwise the fifty frames could pass before the request had
  // even reached the server.
  ASSERT_TRUE(Until([&] { return silent.Connections() > 0; }, 500));
  for (int i = 0; i < 50; ++i) world.Step(0.02);  // fifty frames while it waits
  EXPECT_TRUE(s->Asked()) << "still waiting for the answer";
  EXPECT_EQ(Lines(), 0u);
}

TEST_F(Switch, OneRequestForTheRunAndNoneWithoutAnAddress) {
  LoopbackHttp server(LoopbackHttp::Mode::Answer, "off");
  ASSERT_TRUE(Ask(server.Url()));
  auto* again = hw::GameObject::Create("Switch2")->AddComponent<AdBlock>();
  again->blockLinkAndroid = again->blockLinkIOS = server.Url();
  world.Step(0.02);
  // The first switch has used up the run's single request, so this one must not start its own. The
  // connection count confirms it from the server's side.
  EXPECT_FALSE(again->Asked());
  EXPECT_EQ(server.Connections(), 1);

  // Cleared by hand so that the third switch gets past the once-per-run check and reaches the one
  // for an address, which it was never given.
  AdBlock::askedThisRun = false;
  hw::GameObject::Create("Switch3")->AddComponent<AdBlock>();
  world.Step(0.02);
  EXPECT_TRUE(log.Has("Ad switch: no address"));
  // The block still comes from the first server's "off", so it shows that a switch without an
  // address leaves the value alone, unlike a failed request.
  EXPECT_TRUE(AdsScript::blockAds) << "no address changes nothing";
}

}  // namespace
