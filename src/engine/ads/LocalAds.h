#pragma once
// The local ad layer: rewarded videos with the shapes of the two advertising SDKs a phone
// build uses (an ads service keyed by placements, and a mobile ads SDK with rewarded-ad
// objects), played here by a local network. A phone build replaces only this layer.
//
// Like the SDKs, the layer reports from its own thread: every listener call and every
// RewardedAd callback runs on the network's worker thread, never on the main loop. Callers
// hand the reports to the main loop themselves (MainThreadQueue::Post) before they touch
// anything. Loads answer on that thread (after loadSeconds); showing opens a full-screen
// overlay (a few seconds of "video" with a progress bar, Skip while it plays and Close once
// it is over), drawn by the UI above every canvas and timed in the frame loop's unscaled
// time, so it runs on behind a paused game and lasts as many frames in every headless run. While a video of the
// ads service plays, the program is held as a phone holds it under another app's screen: the
// time scale and the master volume are 0, and come back as they were when it closes. Videos
// of the mobile ads SDK leave both to the caller, as that SDK does.
//
// Identifiers are checked for their form: a game identifier is seven decimal digits, with an
// optional "TEST-" in front; placements and unit identifiers are non-empty. The layer only
// plays its own test videos, so any identifier marked "TEST-" is what it expects.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hw::ads {

enum class AdError { None, NotInitialized, InvalidArgument, NoFill, NotReady, AlreadyShowing, Internal };
const char* ErrorName(AdError e);

enum class ShowResult { Finished, Skipped, Failed };

// How the local network behaves (tests and headless runs shorten or starve it).
struct LocalAdSettings {
  // Real time from a load request to its answer. None by default: the local videos are at
  // hand, so a load answers within a frame or two however fast the frames run (headless).
  double loadSeconds = 0.0;
  double videoSeconds = 5.0;   // real (unscaled) time a video plays
  bool fill = true;            // false: every load fails with NoFill
};
void Configure(const LocalAdSettings& s);
LocalAdSettings CurrentSettings();
// Forgets every load, initialisation and listener, closes the overlay without reports and
// drops commands not yet run (a test's start).
void ResetLocalNetwork();
// Whether a video is on screen (main thread).
bool OverlayOpen();

// ---- The ads service SDK's shape ---------------------------------------------------------

// Reports of the ads service, on the network's thread.
class AdsServiceListener {
 public:
  virtual ~AdsServiceListener() = default;
  virtual void OnInitializationComplete() {}
  virtual void OnInitializationFailed(AdError /*error*/, const std::string& /*message*/) {}
  virtual void OnAdLoaded(const std::string& /*placement*/) {}
  virtual void OnAdLoadFailed(const std::string& /*placement*/, AdError, const std::string& /*message*/) {}
  virtual void OnShowStart(const std::string& /*placement*/) {}
  virtual void OnShowFailed(const std::string& /*placement*/, AdError, const std::string& /*message*/) {}
  // The video ended (watched to the end, skipped, or broken off); then OnShowComplete.
  virtual void OnShowFinish(const std::string& /*placement*/, ShowResult) {}
  virtual void OnShowComplete(const std::string& /*placement*/) {}
  virtual void OnError(const std::string& /*message*/) {}
};

struct AdsService {
  // The listener is held weakly: reports stop when its owner lets it go.
  static void SetListener(std::weak_ptr<AdsServiceListener> listener);
  static void Initialize(const std::string& gameId, bool testMode);
  static bool IsInitialized();
  static void Load(const std::string& placement);
  static bool IsReady(const std::string& placement);  // any thread; never waits on the network
  static void Show(const std::string& placement);
};

// ---- The mobile ads SDK's shape ----------------------------------------------------------

enum class ChildDirected { Unspecified, Yes, No };

struct RequestConfiguration {
  ChildDirected tagForChildDirectedTreatment = ChildDirected::Unspecified;
  std::vector<std::string> testDeviceIds;
};

struct AdRequest {};

struct Reward {
  std::string type;
  double amount = 0.0;
};

struct MobileAds {
  // The layer's own test unit, used when a caller asks for test ads.
  static constexpr const char* kTestRewardedUnit = "TEST-rewarded";
  static void SetRequestConfiguration(const RequestConfiguration& config);
  static RequestConfiguration GetRequestConfiguration();
  // onComplete runs on the network's thread once the SDK is up.
  static void Initialize(std::function<void()> onComplete);
  static bool IsInitialized();
};

// One rewarded video. Set the callbacks before LoadAd and leave them alone afterwards: they
// run on the network's thread. A shown ad is spent; request a new one for the next video.
class RewardedAd : public std::enable_shared_from_this<RewardedAd> {
 public:
  static std::shared_ptr<RewardedAd> Create(std::string unitId);
  const std::string& UnitId() const { return unitId_; }

  std::function<void()> onAdLoaded;
  std::function<void(AdError, const std::string&)> onAdFailedToLoad;
  std::function<void()> onAdOpening;
  std::function<void(const Reward&)> onUserEarnedReward;
  std::function<void()> onAdClosed;
  std::function<void(AdError, const std::string&)> onAdFailedToShow;

  void LoadAd(const AdRequest& request);
  bool IsLoaded() const;  // any thread
  void Show();

  struct State;
  explicit RewardedAd(std::string unitId);
  ~RewardedAd();

 private:
  std::string unitId_;
  std::shared_ptr<State> state_;
};

}  // namespace hw::ads
