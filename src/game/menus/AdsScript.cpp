/*
 * Drives two ad SDKs behind one pending rewarded request. OnCreate claims the single instance and
 * builds the report sink, OnStart initializes both SDKs, and ShowRewarded stores the caller's
 * actions and shows whichever video is ready. SDK callbacks arrive on other threads, so they go
 * through Reports::Post to the main loop, where GrantReward runs the stored actions and the
 * opening and closing handlers mute and restore the game. The pending request is static state,
 * emptied by a reward, by the unloading of a non-persistent scene or by the service's own
 * destruction.
 */
#include "game/menus/AdsScript.h"

#include "engine/audio/Audio.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Singleton.h"
#include "engine/scene/World.h"
#include "engine/system/Device.h"
#include "engine/system/Log.h"
#include "engine/tasks/MainThreadQueue.h"
#include "engine/tasks/Time.h"

namespace ads = hw::ads;

// Reports from the SDKs' threads. The script behind it is read only on the main loop.
class AdsScript::Reports : public ads::AdsServiceListener, public std::enable_shared_from_this<AdsScript::Reports> {
 public:
  AdsScript* owner = nullptr;  // main thread only; cleared when the script goes

  // Runs fn(script) on the next frame, if the script is still there then.
  template <class F> void Post(F fn) {
    // The queued job holds only a weak pointer, so it does not prolong the sink's life. Locking it
    // at run time covers a sink that is gone, and the owner test covers a script that is gone.
    // weak_from_this needs the sink to be owned by a shared_ptr, which OnCreate provides.
    hw::MainThreadQueue::Post([self = weak_from_this(), fn = std::move(fn)] {
      auto s = self.lock();
      if (s && s->owner) fn(*s->owner);
    });
  }

  void OnInitializationFailed(ads::AdError e, const std::string& message) override {
    // The arguments are captured by value, here and in the reports below, because the job runs
    // after this call has returned and the caller's strings may no longer exist.
    Post([e, message](AdsScript& a) { a.OnServiceError(std::string(ads::ErrorName(e)) + " - " + message); });
  }
  void OnAdLoadFailed(const std::string& p, ads::AdError e, const std::string& m) override {
    Post([p, e, m](AdsScript& a) { a.OnServiceLoadFailed(p, e, m); });
  }
  void OnShowStart(const std::string& p) override {
    Post([p](AdsScript& a) { a.OnServiceStart(p); });
  }
  void OnShowFailed(const std::string& p, ads::AdError e, const std::string& m) override {
    Post([p, e, m](AdsScript& a) { a.OnServiceShowFailed(p, e, m); });
  }
  void OnShowFinish(const std::string& p, ads::ShowResult r) override {
    Post([p, r](AdsScript& a) { a.OnServiceFinish(p, r); });
  }
  void OnShowComplete(const std::string& p) override {
    Post([p](AdsScript& a) { a.OnServiceComplete(p); });
  }
  void OnError(const std::string& m) override {
    Post([m](AdsScript& a) { a.OnServiceError(m); });
  }
};

HW_COMPONENT(AdsScript) {
  t.Field("androidGameId", &AdsScript::androidGameId)
      .Field("iOSGameId", &AdsScript::iOSGameId)
      .Field("testMode", &AdsScript::testMode)
      .Field("testModeMobileAds", &AdsScript::testModeMobileAds)
      .Field("audioListenerBeforePauseValue", &AdsScript::audioListenerBeforePauseValue, false)
      .Field("pausedFromPause", &AdsScript::pausedFromPause, false)
      .Field("u_Rewarded_ID_Android", &AdsScript::u_Rewarded_ID_Android)
      .Field("u_Rewarded_ID_iOS", &AdsScript::u_Rewarded_ID_iOS)
      .Field("androidAppID", &AdsScript::androidAppID)
      .Field("androidRewartdedID", &AdsScript::androidRewartdedID)
      .Field("iOSAppID", &AdsScript::iOSAppID)
      .Field("iOSRewartdedID", &AdsScript::iOSRewartdedID)
      .Field("rewardedPlacement", &AdsScript::rewardedPlacement, false)
      .Field("testDeviceId", &AdsScript::testDeviceId);
  hw::Registry& r = hw::Registry::Get();
  r.AddQuery({"ads.blocked", [] { return hw::StateValue::Bool(AdsScript::blockAds); }});
  r.AddQuery({"ads.pending", [] { return hw::StateValue::Bool(AdsScript::HasPendingRequest()); }});
  r.AddQuery({"ads.videoOnScreen", [] { return hw::StateValue::Bool(ads::OverlayOpen()); }});
  r.AddQuery({"ads.serviceReady", [] {
    // Instance is tested first, so the query answers false instead of dereferencing null when no
    // service exists.
    return hw::StateValue::Bool(AdsScript::Instance && ads::AdsService::IsReady(AdsScript::Instance->rewardedPlacement));
  }});
  r.AddQuery({"ads.mobileReady", [] {
    return hw::StateValue::Bool(AdsScript::Instance && AdsScript::Instance->rewardedAd &&
                                AdsScript::Instance->rewardedAd->IsLoaded());
  }});
  r.AddQuery({"ads.masterVolume", [] { return hw::StateValue::Number(hw::Audio::MasterVolume()); }});
}

namespace {
bool OnIOS() { return hw::Device::GetPlatform() == hw::Device::Platform::IOS; }

// The three parts belong to one request and are cleared together; HasPendingRequest looks only at
// the two actions.
void ClearRequest() {
  AdsScript::FinishCallback = nullptr;
  AdsScript::FinishHintCallback = nullptr;
  AdsScript::callbackString.clear();
}
}  // namespace

// Null until OnCreate has claimed the instance, and again after OnDestroyed.
std::shared_ptr<ads::AdsServiceListener> AdsScript::ReportsSink() const { return reports_; }

void AdsScript::OnCreate() {
  // An object whose claim fails keeps claimed_ false and gets no sink. OnStart then does nothing,
  // and OnDestroyed leaves the listener and pending request of the real service alone.
  if (!hw::ClaimInstance(Instance, this)) return;
  claimed_ = true;
  hw::GameObject::DontDestroyOnLoad(gameObject);
  rewardedPlacement = OnIOS() ? u_Rewarded_ID_iOS : u_Rewarded_ID_Android;
  reports_ = std::make_shared<Reports>();
  reports_->owner = this;
  sceneUnloaded_ = hw::World::Get().sceneUnloaded.Connect([](hw::Scene* s) {
    if (s && !s->persistent) ClearRequest();
  });
}

void AdsScript::OnDestroyed() {
  // Someone else may still hold the sink after the reset below, so the owner is cleared first; a
  // job that manages to lock the sink then finds no script to call.
  if (reports_) reports_->owner = nullptr;
  reports_.reset();
  if (claimed_) {
    ads::AdsService::SetListener({});
    ClearRequest();
  }
}

void AdsScript::OnStart() {
  if (!claimed_) return;
  // The ads service.
  ads::AdsService::SetListener(reports_);
  // The listener is already set at this point, so reports from initializing and from the first
  // load have somewhere to go.
  ads::AdsService::Initialize(OnIOS() ? iOSGameId : androidGameId, testMode);
  ads::AdsService::Load(rewardedPlacement);
  // The mobile ads SDK.
  if (testModeMobileAds) {
    // Configured ahead of Initialize, whose completion leads to the first ad request.
    ads::RequestConfiguration cfg;
    cfg.tagForChildDirectedTreatment = ads::ChildDirected::Unspecified;
    cfg.testDeviceIds = {"SIMULATOR", testDeviceId};
    ads::MobileAds::SetRequestConfiguration(cfg);
  }
  // A weak pointer, so a callback kept by the SDK does not keep the sink alive.
  std::weak_ptr<Reports> sink = reports_;
  ads::MobileAds::Initialize([sink] {
    if (auto s = sink.lock()) s->Post([](AdsScript& a) { a.OnMobileInitialized(); });
  });
}

// The first mobile ad is requested only once the SDK has reported that it is initialized.
void AdsScript::OnMobileInitialized() { RequestRewarded(); }

void AdsScript::RequestRewarded() {
  const std::string unit = testModeMobileAds ? ads::MobileAds::kTestRewardedUnit
                                             : (OnIOS() ? iOSRewartdedID : androidRewartdedID);
  // Each request makes a new ad object and lets go of the previous one. Its callbacks are attached
  // before LoadAd, so even a quick failure is reported.
  rewardedAd = ads::RewardedAd::Create(unit);
  // These run on the SDK's thread: each only hands the report to the main loop.
  std::weak_ptr<Reports> sink = reports_;
  auto post = [sink](auto fn) {
    if (auto s = sink.lock()) s->Post(std::move(fn));
  };
  rewardedAd->onUserEarnedReward = [post](const ads::Reward&) { post([](AdsScript& a) { a.GrantReward(); }); };
  rewardedAd->onAdOpening = [post] { post([](AdsScript& a) { a.OnVideoOpening(); }); };
  rewardedAd->onAdClosed = [post] { post([](AdsScript& a) { a.OnVideoClosed(); }); };
  // The unit is captured by value because the local is gone by the time the callback fires; it
  // names the ad in the log.
  rewardedAd->onAdFailedToLoad = [post, unit](ads::AdError e, const std::string& m) {
    post([unit, e, m](AdsScript& a) { a.OnServiceLoadFailed(unit, e, m); });
  };
  rewardedAd->onAdFailedToShow = [post, unit](ads::AdError e, const std::string& m) {
    post([unit, e, m](AdsScript& a) { a.OnServiceShowFailed(unit, e, m); });
  };
  rewardedAd->LoadAd(ads::AdRequest{});
}

void AdsScript::ShowRewarded(std::function<void()> callback, std::function<void(const std::string&)> hintCallBack,
                             const std::string& hintID) {
  // Stored whether or not a video can show now: the next reward any video earns answers it.
  FinishCallback = std::move(callback);
  FinishHintCallback = std::move(hintCallBack);
  callbackString = hintID;
  // The ads service has priority and the mobile ad is the fallback. With neither ready nothing is
  // shown, and the request simply stays pending.
  if (ads::AdsService::IsReady(rewardedPlacement)) ads::AdsService::Show(rewardedPlacement);
  else if (rewardedAd && rewardedAd->IsLoaded()) rewardedAd->Show();
}

void AdsScript::ShowRewardedForced(std::function<void()> callback, std::function<void(const std::string&)> hintCallBack,
                                   const std::string& hintID) {
  // A refusal calls neither action and leaves an earlier pending request untouched.
  if (blockAds) return;
  ShowRewarded(std::move(callback), std::move(hintCallBack), hintID);
}

void AdsScript::GrantReward() {
  // Taken out first: an action that asks for another video leaves that request pending.
  auto callback = std::move(FinishCallback);
  auto hint = std::move(FinishHintCallback);
  std::string text = std::move(callbackString);
  // Moving from a std::function does not guarantee that it is empty, so the statics are cleared
  // explicitly before any action runs.
  ClearRequest();
  if (callback) callback();
  // Passes the local copy: if callback has just stored a new request, callbackString already holds
  // the new hint's text.
  if (hint) hint(text);
  hw::Log("Reward the player");
}

void AdsScript::OnServiceFinish(const std::string& placement, ads::ShowResult result) {
  switch (result) {
    case ads::ShowResult::Finished:
      // Only a video watched to the end on the service's own placement earns the reward.
      if (placement == rewardedPlacement) GrantReward();
      break;
    case ads::ShowResult::Skipped: hw::Log("The player skipped the video - DO NOT REWARD!"); break;
    case ads::ShowResult::Failed: hw::Log("Video failed to show"); break;
  }
}

void AdsScript::OnServiceComplete(const std::string& placement) {
  // Loads the next video, so that IsReady can hold again for a later request.
  if (placement == rewardedPlacement) ads::AdsService::Load(rewardedPlacement);
}

// Serves both SDKs: placement is the service's placement or the mobile ad's unit.
void AdsScript::OnServiceLoadFailed(const std::string& placement, ads::AdError error, const std::string& message) {
  hw::Log("Error loading Ad Unit: " + placement + " - " + ads::ErrorName(error) + " - " + message);
}

void AdsScript::OnServiceShowFailed(const std::string& placement, ads::AdError error, const std::string& message) {
  hw::Log("Error showing Ad Unit " + placement + ": " + ads::ErrorName(error) + " - " + message);
}

void AdsScript::OnServiceStart(const std::string& /*placement*/) { hw::Log("End-users triggers an ad"); }

void AdsScript::OnServiceError(const std::string& message) { hw::Log(message); }

void AdsScript::OnVideoOpening() {
  pausedFromPause = hw::Time::timeScale != 0.0f;
  hw::Time::timeScale = 0.0f;
  // Read before the mute on the next line; the other way round, closing would restore silence.
  audioListenerBeforePauseValue = hw::Audio::MasterVolume();
  hw::Audio::SetMasterVolume(0.0f);
}

void AdsScript::OnVideoClosed() {
  StartTask(RequestAfterCloseCor(), "RequestAfterCloseCor");
  hw::Audio::SetMasterVolume(audioListenerBeforePauseValue);
  // Opened at time scale 1, the flag is true and closing sets 1 again. Opened in a paused game at
  // 0, the flag is false and the game stays paused.
  if (pausedFromPause) hw::Time::timeScale = 1.0f;
}

hw::Task AdsScript::RequestAfterCloseCor() {
  // Real time, because the time scale may still be 0 after closing if the game was paused before
  // the video.
  co_await hw::RealSeconds(1.0);
  RequestRewarded();
}
