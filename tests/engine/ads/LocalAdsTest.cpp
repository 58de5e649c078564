// The local ad layer: both SDK shapes, their reports from the network's thread, and the
// full-screen video with Skip and Close.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/ads/LocalAds.h"
#include "engine/audio/Audio.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"

namespace {

namespace ads = hw::ads;

// Every report as one word, and whether any came on the main thread.
struct Reports {
  // Guards the list, because reports are added on the network's thread while the test reads them
  // on its own.
  std::mutex m;
  std::vector<std::string> got;
  bool onMain = false;
  // Taken when the fixture is built, which happens on the thread that runs the test.
  const std::thread::id main = std::this_thread::get_id();
  void Add(std::string s) {
    std::lock_guard lock(m);
    got.push_back(std::move(s));
    // Once set it stays set: a single report on the main thread is enough to fail the checks at
    // the end of a test.
    onMain |= std::this_thread::get_id() == main;
  }
  // Returns a copy, so the caller can compare the list without holding the lock while more reports
  // arrive.
  std::vector<std::string> Copy() {
    std::lock_guard lock(m);
    return got;
  }
  // Empties the words but keeps onMain, so a later check still covers the reports from before.
  void Clear() {
    std::lock_guard lock(m);
    got.clear();
  }
  bool Has(const std::string& s) {
    std::lock_guard lock(m);
    for (auto& g : got)
      if (g == s) return true;
    return false;
  }
};

// Turns each service callback into one word, with placement and error or result joined by colons,
// such as "loadFailed:P:NO_FILL". Message texts are dropped, so tests do not depend on their
// wording. It holds a bare pointer, so the Reports must outlive every callback.
struct Listener : ads::AdsServiceListener {
  Reports* r;
  explicit Listener(Reports* r) : r(r) {}
  void OnInitializationComplete() override { r->Add("init"); }
  void OnInitializationFailed(ads::AdError e, const std::string&) override { r->Add(std::string("initFailed:") + ads::ErrorName(e)); }
  void OnAdLoaded(const std::string& p) override { r->Add("loaded:" + p); }
  void OnAdLoadFailed(const std::string& p, ads::AdError e, const std::string&) override {
    r->Add("loadFailed:" + p + ":" + ads::ErrorName(e));
  }
  void OnShowStart(const std::string& p) override { r->Add("start:" + p); }
  void OnShowFailed(const std::string& p, ads::AdError e, const std::string&) override {
    r->Add("showFailed:" + p + ":" + ads::ErrorName(e));
  }
  void OnShowFinish(const std::string& p, ads::ShowResult res) override {
    r->Add("finish:" + p + ":" + (res == ads::ShowResult::Finished ? "finished" : res == ads::ShowResult::Skipped ? "skipped" : "failed"));
  }
  void OnShowComplete(const std::string& p) override { r->Add("complete:" + p); }
};

// Gives each test a reset ad network, a world with one scene for the overlay, and a listener that
// records the service's reports. Tests of the mobile shape set their own handlers on the ad and
// write into the same Reports.
class LocalAds : public ::testing::Test {
 protected:
  void SetUp() override {
    // The network's state is shared by the whole process, so it is reset before the test's own
    // settings and listener go in.
    ads::ResetLocalNetwork();
    ads::Configure({.loadSeconds = 0.01, .videoSeconds = 0.2, .fill = true});
    world.CreateScene("Test");
    listener = std::make_shared<Listener>(&reports);
    ads::AdsService::SetListener(listener);
  }
  // Runs while world, reports and listener still exist, since the test framework destroys the
  // fixture only after TearDown.
  void TearDown() override { ads::ResetLocalNetwork(); }

  // Frames of 20 ms until pred holds (the network answers in real time).
  bool Until(const std::function<bool()>& pred) {
    // Each pass sleeps at least 1 ms and steps the world by 20 ms, so giving up takes at least 2 s
    // of real time but 40 s of world time. A 0.2 s video on the real clock fits in about 200
    // passes.
    for (int i = 0; i < 2000; ++i) {
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      world.Step(0.02);
    }
    // The last step may have been the one that made it true, so the condition is asked once more.
    return pred();
  }
  // Null when the object is not in the scene or has no Button, which lets tests read the video's
  // stage from the buttons present.
  hw::Button* OverlayButton(const char* name) {
    hw::GameObject* g = hw::GameObject::Find(name);
    return g ? g->GetComponent<hw::Button>() : nullptr;
  }

  hw::World world;
  Reports reports;
  std::shared_ptr<Listener> listener;
};

TEST_F(LocalAds, ServiceChecksTheGameIdentifiersForm) {
  // Six digits, eight digits, a letter among the seven, and nothing at all: each must be refused.
  // The forms accepted in these tests are seven digits, alone or after "TEST-".
  for (const char* id : {"123456", "12345678", "TEST-12a4567", ""}) {
    ads::AdsService::Initialize(id, true);
    ASSERT_TRUE(Until([&] { return reports.Copy().size() == 1; })) << id;
    EXPECT_EQ(reports.Copy()[0], "initFailed:INVALID_ARGUMENT") << id;
    EXPECT_FALSE(ads::AdsService::IsInitialized());
    // The wait above looks for exactly one report, so each round has to start from an empty list.
    reports.Clear();
  }
  ads::AdsService::Initialize("TEST-1234567", true);
  ASSERT_TRUE(Until([&] { return reports.Has("init"); }));
  EXPECT_TRUE(ads::AdsService::IsInitialized());
  EXPECT_FALSE(reports.onMain);
}

TEST_F(LocalAds, ServiceVideoWatchedToTheEndThenClosedFinishesAndCompletes) {
  ads::AdsService::Load("Rewarded_Test");  // before initialisation: refused
  ads::AdsService::Initialize("1234567", false);
  // Sent without waiting for "init"; the list at the end shows that the load is answered after it.
  ads::AdsService::Load("Rewarded_Test");
  ASSERT_TRUE(Until([&] { return ads::AdsService::IsReady("Rewarded_Test"); }));
  ads::AdsService::Show("Rewarded_Test");
  ASSERT_TRUE(Until([&] { return ads::OverlayOpen(); }));
  EXPECT_FALSE(ads::AdsService::IsReady("Rewarded_Test")) << "a video plays once";
  hw::GameObject* overlay = hw::GameObject::Find("AdOverlay");
  ASSERT_TRUE(overlay);
  EXPECT_GT(overlay->GetComponent<hw::Canvas>()->sortOrder, 1000) << "above the game's canvases";
  ASSERT_TRUE(OverlayButton("AdSkip"));
  EXPECT_FALSE(OverlayButton("AdClose")) << "Close comes once the video is over";
  ads::AdsService::Show("Rewarded_Test");  // nothing loaded any more
  // The refusal comes from the service's thread: wait for it, so a slow machine cannot put
  // it after the close in the list below.
  ASSERT_TRUE(Until([&] { return reports.Has("showFailed:Rewarded_Test:NOT_READY"); }));
  ASSERT_TRUE(Until([&] { return OverlayButton("AdClose") != nullptr; }));
  EXPECT_FALSE(OverlayButton("AdSkip"));
  // Close is on screen, so the video has ended, yet no result is out. The mobile shape differs:
  // its reward comes at the end of the video, before the close.
  EXPECT_FALSE(reports.Has("finish:Rewarded_Test:finished")) << "the service reports when the video closes";
  OverlayButton("AdClose")->TapNow();
  ASSERT_TRUE(Until([&] { return reports.Has("complete:Rewarded_Test"); }));
  // The report comes from the service's thread; the overlay goes at the end of a frame.
  EXPECT_TRUE(Until([&] { return !ads::OverlayOpen(); }));
  // Compares the whole list, so an extra, missing or reordered report fails too. The two refusals
  // stand where their calls were made: the early load first, the second show between start and
  // finish.
  EXPECT_EQ(reports.Copy(), (std::vector<std::string>{"loadFailed:Rewarded_Test:NOT_INITIALIZED", "init", "loaded:Rewarded_Test",
                                                      "start:Rewarded_Test", "showFailed:Rewarded_Test:NOT_READY",
                                                      "finish:Rewarded_Test:finished", "complete:Rewarded_Test"}));
  EXPECT_FALSE(reports.onMain);
}

TEST_F(LocalAds, ServiceVideoSkippedFinishesSkipped) {
  // At 60 s the video cannot end by itself before the tap, so the result can only come from Skip.
  ads::Configure({.loadSeconds = 0.01, .videoSeconds = 60, .fill = true});
  ads::AdsService::Initialize("TEST-7654321", true);
  ads::AdsService::Load("P");
  ASSERT_TRUE(Until([&] { return ads::AdsService::IsReady("P"); }));
  ads::AdsService::Show("P");
  ASSERT_TRUE(Until([&] { return OverlayButton("AdSkip") != nullptr; }));
  OverlayButton("AdSkip")->TapNow();
  // "complete" is reported after a skip as well, so only the result in "finish" tells whether the
  // video was watched to the end.
  ASSERT_TRUE(Until([&] { return reports.Has("complete:P"); }));
  EXPECT_TRUE(reports.Has("finish:P:skipped"));
  EXPECT_FALSE(reports.Has("finish:P:finished"));
}

TEST_F(LocalAds, ServiceVideoHoldsTimeAndSoundAndGivesBackWhatItFound) {
  ads::AdsService::Initialize("1234567", false);
  // Two starting values are needed: code that simply set the time scale back to 1 would pass the
  // first round and fail the second.
  for (float before : {1.0f, 0.0f}) {  // in play, and behind a panel that had stopped time
    hw::Time::timeScale = before;
    hw::Audio::SetMasterVolume(0.7f);
    // A video plays once, so each round loads its own.
    ads::AdsService::Load("P");
    ASSERT_TRUE(Until([&] { return ads::AdsService::IsReady("P"); }));
    ads::AdsService::Show("P");
    ASSERT_TRUE(Until([&] { return ads::OverlayOpen(); }));
    EXPECT_EQ(hw::Time::timeScale, 0.0f);
    EXPECT_EQ(hw::Audio::MasterVolume(), 0.0f);
    ASSERT_TRUE(Until([&] { return OverlayButton("AdClose") != nullptr; }));
    OverlayButton("AdClose")->TapNow();
    // Checked straight after the tap without stepping a frame: time and sound must be back when
    // TapNow returns, although the overlay itself goes later.
    EXPECT_EQ(hw::Time::timeScale, before);
    EXPECT_FLOAT_EQ(hw::Audio::MasterVolume(), 0.7f);
    // The next round waits for OverlayOpen to become true, which would hold at once if the old
    // overlay were still there.
    ASSERT_TRUE(Until([&] { return !ads::OverlayOpen(); }));
  }
  // Both values are global, and the last round leaves the time scale at 0 and the volume at 0.7,
  // so they are put back for the tests that follow.
  hw::Time::timeScale = 1.0f;
  hw::Audio::SetMasterVolume(1.0f);
}

TEST_F(LocalAds, NoFillFailsTheLoad) {
  ads::Configure({.loadSeconds = 0.01, .videoSeconds = 0.2, .fill = false});
  ads::AdsService::Initialize("1234567", false);
  ads::AdsService::Load("P");
  // With fill off the load is still answered, by a failure, so a caller waiting for a report is
  // not left hanging.
  ASSERT_TRUE(Until([&] { return reports.Has("loadFailed:P:NO_FILL"); }));
  EXPECT_FALSE(ads::AdsService::IsReady("P"));
}

TEST_F(LocalAds, MobileRewardedAdEarnsOnceTheVideoEndsAndClosesOnClose) {
  std::vector<std::string> cfgIds{"SIMULATOR", "0123456789ABCDEF0123456789ABCDEF"};
  ads::MobileAds::SetRequestConfiguration({ads::ChildDirected::Unspecified, cfgIds});
  EXPECT_EQ(ads::MobileAds::GetRequestConfiguration().testDeviceIds, cfgIds);
  ads::MobileAds::Initialize([&] { reports.Add("mobileInit"); });
  ASSERT_TRUE(Until([&] { return reports.Has("mobileInit"); }));

  auto ad = ads::RewardedAd::Create(ads::MobileAds::kTestRewardedUnit);
  // All handlers are set before the first Show, because that call is refused and its report has to
  // be caught.
  ad->onAdLoaded = [&] { reports.Add("loaded"); };
  ad->onAdOpening = [&] { reports.Add("opening"); };
  ad->onUserEarnedReward = [&](const ads::Reward& r) { reports.Add("reward:" + std::to_string(int(r.amount))); };
  ad->onAdClosed = [&] { reports.Add("closed"); };
  ad->onAdFailedToShow = [&](ads::AdError e, const std::string&) { reports.Add(std::string("showFailed:") + ads::ErrorName(e)); };
  // Gives the "showFailed:NOT_READY" that stands before "loaded" in the final list; the refusal
  // does not spoil the ad for the load that follows.
  ad->Show();  // not loaded yet
  ad->LoadAd({});
  ASSERT_TRUE(Until([&] { return ad->IsLoaded(); }));
  ad->Show();
  ASSERT_TRUE(Until([&] { return reports.Has("reward:1"); }));
  // The reward is earned by the end of the video alone, while the overlay waits for the Close
  // button.
  EXPECT_FALSE(reports.Has("closed"));
  ASSERT_TRUE(Until([&] { return OverlayButton("AdClose") != nullptr; }));
  OverlayButton("AdClose")->TapNow();
  ASSERT_TRUE(Until([&] { return reports.Has("closed"); }));
  EXPECT_FALSE(ad->IsLoaded()) << "a shown ad is spent";
  EXPECT_EQ(reports.Copy(), (std::vector<std::string>{"mobileInit", "showFailed:NOT_READY", "loaded", "opening", "reward:1", "closed"}));
  EXPECT_FALSE(reports.onMain);
}

TEST_F(LocalAds, MobileVideoSkippedClosesWithoutReward) {
  // Long enough for the first video to stay open while the second ad is created, loaded and
  // refused.
  ads::Configure({.loadSeconds = 0.01, .videoSeconds = 60, .fill = true});
  ads::MobileAds::Initialize({});
  auto ad = ads::RewardedAd::Create("TEST-unit");
  ad->onUserEarnedReward = [&](const ads::Reward&) { reports.Add("reward"); };
  ad->onAdClosed = [&] { reports.Add("closed"); };
  ad->LoadAd({});
  ASSERT_TRUE(Until([&] { return ad->IsLoaded(); }));
  ad->Show();
  ASSERT_TRUE(Until([&] { return OverlayButton("AdSkip") != nullptr; }));
  // A second video cannot open over the first.
  auto other = ads::RewardedAd::Create("TEST-unit");
  other->onAdFailedToShow = [&](ads::AdError e, const std::string&) { reports.Add(ads::ErrorName(e)); };
  other->LoadAd({});
  ASSERT_TRUE(Until([&] { return other->IsLoaded(); }));
  other->Show();
  ASSERT_TRUE(Until([&] { return reports.Has("ALREADY_SHOWING"); }));
  // Unlike a shown ad, which is spent, a refused one can be shown later without another load.
  EXPECT_TRUE(other->IsLoaded()) << "a refused show leaves the ad loaded";
  OverlayButton("AdSkip")->TapNow();
  ASSERT_TRUE(Until([&] { return reports.Has("closed"); }));
  // Asked only after "closed" has arrived: a reward is reported before the close, so by now it
  // would be in the list.
  EXPECT_FALSE(reports.Has("reward"));
}

TEST_F(LocalAds, TheVideosClockIsRealTimeSoAPausedGameStillSeesItEnd) {
  ads::MobileAds::Initialize({});
  auto ad = ads::RewardedAd::Create("TEST-unit");
  ad->onUserEarnedReward = [&](const ads::Reward&) { reports.Add("reward"); };
  ad->LoadAd({});
  ASSERT_TRUE(Until([&] { return ad->IsLoaded(); }));
  ad->Show();
  ASSERT_TRUE(Until([&] { return ads::OverlayOpen(); }));
  // Stopped by the test itself once the video is open, so a clock that follows the time scale
  // would never reach the end and no reward would come.
  hw::Time::timeScale = 0.0f;
  // EXPECT rather than ASSERT, so that a failure still goes on to the next line and the time scale
  // is restored for other tests.
  EXPECT_TRUE(Until([&] { return reports.Has("reward"); }));
  hw::Time::timeScale = 1.0f;
}

}  // namespace
