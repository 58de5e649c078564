#pragma once
// The one ad service of the program, kept across scene changes: it sets up the two ad SDKs
// (the ads service and the mobile ads SDK) and offers one request, a rewarded video whose
// reward runs the caller's actions. Every report of the SDKs comes from their own thread and
// is handed to the main loop before it touches anything (the time scale, the master volume,
// the pending actions).
//
// The identifiers are account data of whoever publishes the game; the scene that places the
// service (data/scenes/ads.scene) authors them, here with marked test values only.
#include <functional>
#include <memory>
#include <string>

#include "engine/ads/LocalAds.h"
#include "engine/scene/Component.h"
#include "engine/tasks/Connection.h"
#include "engine/tasks/Task.h"

class AdsScript : public hw::Component {
 public:
  // The pending request: at most one; a new request replaces it. Kept for the whole run,
  // like the service, but dropped when the scene that asked for it unloads (its actions
  // would reach objects that are gone).
  static inline std::function<void()> FinishCallback;
  static inline std::function<void(const std::string&)> FinishHintCallback;
  static inline std::string callbackString;
  static inline AdsScript* Instance = nullptr;

  // The ads service's game identifiers in the two stores: seven digits ("TEST-" marks a test value).
  std::string androidGameId = "TEST-0000000";
  std::string iOSGameId = "TEST-0000000";
  bool testMode = true;           // the ads service in test mode
  bool testModeMobileAds = true;  // test devices and the mobile ads SDK's own test unit
  static inline bool blockAds = false;  // set by the remote switch (AdBlock)
  float audioListenerBeforePauseValue = 1.0f;
  bool pausedFromPause = false;   // true when the game was running as the video opened
  std::shared_ptr<hw::ads::RewardedAd> rewardedAd;
  std::string u_Rewarded_ID_Android = "TEST-Rewarded_Android";
  std::string u_Rewarded_ID_iOS = "TEST-Rewarded_iOS";
  std::string androidAppID = "TEST-android-app";
  std::string androidRewartdedID = "TEST-android-rewarded";
  std::string iOSAppID = "TEST-ios-app";
  std::string iOSRewartdedID = "TEST-ios-rewarded";
  std::string rewardedPlacement;
  // The test device the mobile ads SDK is told about besides "SIMULATOR": 32 hex digits.
  std::string testDeviceId = "00000000000000000000000000000000";

  // Either action may be empty.
  void ShowRewarded(std::function<void()> callback, std::function<void(const std::string&)> hintCallBack,
                    const std::string& hintID);
  // The same, refused while the remote switch blocks ads.
  void ShowRewardedForced(std::function<void()> callback, std::function<void(const std::string&)> hintCallBack,
                          const std::string& hintID);
  static bool HasPendingRequest() { return bool(FinishCallback) || bool(FinishHintCallback); }

  // Reports, on the main loop.
  void GrantReward();
  void OnServiceFinish(const std::string& placement, hw::ads::ShowResult result);
  void OnServiceComplete(const std::string& placement);
  void OnServiceLoadFailed(const std::string& placement, hw::ads::AdError error, const std::string& message);
  void OnServiceShowFailed(const std::string& placement, hw::ads::AdError error, const std::string& message);
  void OnServiceStart(const std::string& placement);
  void OnServiceError(const std::string& message);
  void OnMobileInitialized();
  void OnVideoOpening();
  void OnVideoClosed();

  // The listener the SDKs report to, from their own threads: each report it gets is posted
  // to the main loop and reaches this script there, if it is still alive.
  class Reports;
  std::shared_ptr<hw::ads::AdsServiceListener> ReportsSink() const;

  void OnCreate() override;
  void OnStart() override;
  void OnDestroyed() override;

 private:
  void RequestRewarded();
  hw::Task RequestAfterCloseCor();
  std::shared_ptr<Reports> reports_;
  hw::Connection sceneUnloaded_;
  bool claimed_ = false;
};
