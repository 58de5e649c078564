/*
 * Plays the part of a rewarded-video network inside the process, behind two SDK shapes that share
 * one worker thread and one set of state. Initialising, loading and showing queue commands; the
 * worker runs them in due order, checks state under the mutex, and calls listeners with the mutex
 * released. A show crosses to the main thread, where an overlay plays the video and posts its
 * events back to the worker. A reset raises an epoch number, by which loads and shows begun
 * earlier find that they are stale and stop.
 */
#include "engine/ads/LocalAds.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "engine/audio/Audio.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/tasks/Connection.h"
#include "engine/tasks/MainThreadQueue.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace hw::ads {

const char* ErrorName(AdError e) {
  switch (e) {
    case AdError::None: return "NONE";
    case AdError::NotInitialized: return "NOT_INITIALIZED";
    case AdError::InvalidArgument: return "INVALID_ARGUMENT";
    case AdError::NoFill: return "NO_FILL";
    case AdError::NotReady: return "NOT_READY";
    case AdError::AlreadyShowing: return "ALREADY_SHOWING";
    case AdError::Internal: return "INTERNAL_ERROR";
  }
  return "UNKNOWN";
}

// Atomics, because the worker sets loaded and spent while IsLoaded may be asked on another thread.
// The flags only ever go from false to true, so an ad that failed to load or has been shown is
// replaced by a new object, not reused.
struct RewardedAd::State {
  std::atomic<bool> loading{false};
  std::atomic<bool> loaded{false};
  std::atomic<bool> spent{false};
};

namespace {

using Clock = std::chrono::steady_clock;

// Finished means the video has played through while the overlay still stands; the other three end
// the show.
enum class VideoEvent { Finished, Skipped, Closed, Broken };

// What one video on screen belongs to.
struct ShowTicket {
  // Stamped by BeginShow. A mismatch with the network's epoch means a reset came in between.
  uint64_t epoch = 0;
  std::string placement;               // the ads service's, or empty
  std::shared_ptr<RewardedAd> ad;      // the mobile ads SDK's, or null
  bool finished = false;               // worker thread only
};

// The network: one worker thread that runs commands when they fall due, and the state both
// SDK shapes share. Never destroyed, so its thread can outlive the program's statics.
class Network {
 public:
  static Network& Get() {
    static Network* n = new Network;
    return *n;
  }

  // Runs fn on the worker after delay seconds. Until it has run (and posted what it reports),
  // it is work in flight for a frame loop in lockstep.
  void Post(double delay, std::function<void()> fn) {
    // Counted before the command is queued, so the worker cannot reach the matching EndWork first.
    // Each count is paid back once: by Run after the command, or by Reset when it drops the
    // command.
    MainThreadQueue::BeginWork();
    std::lock_guard lock(m_);
    // The clock is read under the lock, so posts with equal delays get deadlines in the order they
    // took the lock.
    Cmd c{Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay)), seq_++,
          std::move(fn)};
    // Keeps the queue sorted by due, then seq: with commands due at 1.0 and 2.0, a new one due at
    // 1.0 lands between them because its seq is higher. std::move is only a cast, so the search
    // still sees c intact; the move itself happens inside insert.
    cmds_.insert(std::upper_bound(cmds_.begin(), cmds_.end(), c,
                                  [](const Cmd& a, const Cmd& b) { return a.due < b.due || (a.due == b.due && a.seq < b.seq); }),
                 std::move(c));
    // The worker may be asleep until a later deadline than this command's, so it has to look at
    // the front again.
    cv_.notify_one();
  }

  std::mutex m_;  // guards everything below, and cmds_
  LocalAdSettings settings;
  uint64_t epoch = 1;
  std::weak_ptr<AdsServiceListener> listener;
  bool serviceInit = false;
  enum class Slot { Loading, Ready };
  // A placement that is absent was never loaded, got no fill, or has been taken by a show.
  std::map<std::string, Slot, std::less<>> placements;
  bool mobileInit = false;
  RequestConfiguration config;
  // One flag for both SDK shapes, so a video from either blocks the other. BeginShow sets it; an
  // ending event or Reset clears it.
  bool showing = false;

  void Reset() {
    std::lock_guard lock(m_);
    ++epoch;
    // Dropped commands never reach Run's EndWork, so their counts are paid back here; otherwise a
    // frame loop in lockstep would wait for them forever. A command Run has already taken out is
    // not in the queue, and Run ends its count itself.
    for (size_t i = 0; i < cmds_.size(); ++i) MainThreadQueue::EndWork();
    cmds_.clear();
    settings = {};
    listener.reset();
    serviceInit = mobileInit = showing = false;
    placements.clear();
    config = {};
  }

 private:
  struct Cmd {
    Clock::time_point due;
    uint64_t seq;
    std::function<void()> fn;
  };

  Network() {
    MainThreadQueue::Pending();  // the queue exists before the first report is posted to it
    worker_ = std::thread([this] { Run(); });
    worker_.detach();
  }

  void Run() {
    std::unique_lock lock(m_);
    // Every wake goes back to the top and looks at the queue afresh. That one check covers a
    // spurious wake, an earlier command inserted meanwhile, and a queue emptied by Reset.
    for (;;) {
      if (cmds_.empty()) {
        cv_.wait(lock);
        continue;
      }
      // A copy: the wait reads its deadline again after waking, when a Post may have
      // moved the queue's storage.
      if (const Clock::time_point due = cmds_.front().due; Clock::now() < due) {
        cv_.wait_until(lock, due);
        continue;
      }
      // Taken out of the queue before unlocking, because fn may itself call Post, which needs this
      // mutex and can move the vector's storage.
      std::function<void()> fn = std::move(cmds_.front().fn);
      cmds_.erase(cmds_.begin());
      lock.unlock();
      fn();
      // Releases the captures while unlocked and before EndWork. The last reference to an ad or
      // ticket may go here, and its destructor still counts as work in flight.
      fn = nullptr;
      MainThreadQueue::EndWork();
      lock.lock();
    }
  }

  std::condition_variable cv_;
  std::vector<Cmd> cmds_;
  uint64_t seq_ = 0;
  std::thread worker_;
};

// Returns a strong reference, so the listener outlives the callback even if its owner lets go
// meanwhile. Callers use it after the mutex is released, which lets a callback call AdsService
// again without deadlock. Null when no listener is set or it is gone.
std::shared_ptr<AdsServiceListener> ServiceListener() {
  Network& n = Network::Get();
  std::lock_guard lock(n.m_);
  return n.listener.lock();
}

// "TEST-1234567" loses its five-character prefix and passes; "123456" fails on length.
bool GameIdForm(const std::string& id) {
  std::string_view d = id;
  if (d.starts_with("TEST-")) d.remove_prefix(5);
  return d.size() == 7 && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void OnVideoEvent(std::shared_ptr<ShowTicket> t, VideoEvent e);

// ---- The overlay (main thread) -----------------------------------------------------------

class AdVideoOverlay;
// OnDestroyed or a reset clears this, not End, so OverlayOpen stays true until one of them has
// run.
AdVideoOverlay* gOverlay = nullptr;

RectTransform* AddRect(GameObject* g, glm::vec2 min, glm::vec2 max, glm::vec2 size = {0, 0}, glm::vec2 pos = {0, 0}) {
  auto* rt = g->AddComponent<RectTransform>();
  rt->SetAnchors(min, max);
  rt->sizeDelta = size;
  rt->anchoredPosition = pos;
  return rt;
}

Text* AddText(GameObject* parent, const char* name, std::string s, float size, glm::vec2 min, glm::vec2 max) {
  GameObject* g = GameObject::Create(name, parent->transform);
  AddRect(g, min, max);
  auto* t = g->AddComponent<Text>();
  t->text = std::move(s);
  t->fontSize = size;
  t->alignment = TextAnchor::MiddleCenter;
  t->color = {1, 1, 1, 1};
  return t;
}

class AdVideoOverlay : public Component {
 public:
  std::shared_ptr<ShowTicket> ticket;
  double duration = 5.0;
  double elapsed = 0.0;
  bool finished = false;
  bool reported = false;  // Skip or Close sent, or the layer was reset
  Image* video = nullptr;
  Image* progress = nullptr;
  Text* countdown = nullptr;
  GameObject* skip = nullptr;
  GameObject* close = nullptr;
  std::vector<Connection> links;
  // No real count is negative, so the first Show always writes the text.
  int shownSeconds = -1;
  // The ads service's videos hold the program as a phone does while another app's screen is
  // up: time stops and sound goes, and both come back as they were when the video ends.
  bool suspends = false;
  float savedTimeScale = 1.0f;
  float savedVolume = 1.0f;

  static void Open(std::shared_ptr<ShowTicket> t, double seconds) {
    GameObject* root = GameObject::Create("AdOverlay");
    GameObject::DontDestroyOnLoad(root);
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortOrder = 32000;  // above every canvas of the program
    AddRect(root, {0, 0}, {1, 1});
    // A black screen that swallows every pointer: nothing under the video can be touched.
    auto* back = root->AddComponent<Image>();
    back->color = {0, 0, 0, 1};

    auto* o = root->AddComponent<AdVideoOverlay>();
    o->ticket = std::move(t);
    // A negative length becomes zero, and the video then finishes on its first update.
    o->duration = std::max(0.0, seconds);

    GameObject* v = GameObject::Create("AdVideo", root->transform);
    AddRect(v, {0.1f, 0.18f}, {0.9f, 0.82f});
    o->video = v->AddComponent<Image>();
    AddText(v, "AdTitle", "Rewarded video", 44, {0, 0.55f}, {1, 0.85f});
    AddText(v, "AdNote", "local test ad", 26, {0, 0.4f}, {1, 0.55f});
    o->countdown = AddText(v, "AdCountdown", "", 36, {0, 0.12f}, {1, 0.35f});

    GameObject* track = GameObject::Create("AdProgressTrack", root->transform);
    AddRect(track, {0.1f, 0.1f}, {0.9f, 0.13f});
    track->AddComponent<Image>()->color = {0.25f, 0.25f, 0.25f, 1.0f};
    GameObject* bar = GameObject::Create("AdProgress", root->transform);
    AddRect(bar, {0.1f, 0.1f}, {0.9f, 0.13f});
    o->progress = bar->AddComponent<Image>();
    o->progress->color = {1.0f, 0.8f, 0.2f, 1.0f};
    o->progress->fillMethod = FillMethod::Horizontal;
    o->progress->SetFillAmount(0.0f);

    auto button = [&](const char* name, const char* label, void (AdVideoOverlay::*m)()) {
      GameObject* b = GameObject::Create(name, root->transform);
      AddRect(b, {1, 1}, {1, 1}, {180, 70}, {-110, -55});
      b->AddComponent<Image>()->color = {0.15f, 0.15f, 0.15f, 0.9f};
      auto* btn = b->AddComponent<Button>();
      o->links.push_back(btn->onClick.Connect(o, m));
      AddText(b, "Label", label, 30, {0, 0}, {1, 1});
      return b;
    };
    o->skip = button("AdSkip", "Skip", &AdVideoOverlay::Skip);
    o->close = button("AdClose", "Close", &AdVideoOverlay::Close);
    o->close->SetActive(false);
    // Sets the colour, bar and text now, so the overlay is not blank before its first update.
    o->Show();
    gOverlay = o;
    // Only the ads service fills in a placement, so a mobile ad's video leaves time and sound
    // alone.
    if (!o->ticket->placement.empty()) {
      o->suspends = true;
      o->savedTimeScale = Time::timeScale;
      o->savedVolume = Audio::MasterVolume();
      Time::timeScale = 0.0f;
      Audio::SetMasterVolume(0.0f);
    }
  }

  // May be called more than once for the same video. Clearing suspends first makes later calls do
  // nothing, so values the program has set since are not overwritten.
  void Resume() {
    if (!suspends) return;
    suspends = false;
    Time::timeScale = savedTimeScale;
    Audio::SetMasterVolume(savedVolume);
  }

  void OnUpdate() override {
    if (reported) return;
    // Unscaled, because Open may have set the time scale to zero and scaled time would never reach
    // the end.
    elapsed += Time::unscaledDeltaTime;
    Show();
    // Happens once. The reward is earned here, when playback completes, and not on Close; the
    // overlay then waits with Close in place of Skip.
    if (!finished && elapsed >= duration) {
      finished = true;
      skip->SetActive(false);
      close->SetActive(true);
      OnVideoEvent(ticket, VideoEvent::Finished);
    }
  }

  // The "video": a slow colour wash, the progress bar and the seconds left.
  void Show() {
    // A zero duration would divide by zero, so it counts as complete. With duration 5 and elapsed
    // 1.2, the bar is at 0.24 and the countdown shows ceil(3.8), which is 4.
    const float f = duration > 0 ? float(std::min(1.0, elapsed / duration)) : 1.0f;
    const float w = float(elapsed) * 0.9f;
    // The channels run about a third of a turn apart, so they peak one after another. At 0.9
    // radians a second a full cycle takes about 7 seconds, and red moves between 0.05 and 0.45.
    video->color = {0.25f + 0.2f * std::sin(w), 0.3f + 0.2f * std::sin(w + 2.1f), 0.45f + 0.2f * std::sin(w + 4.2f), 1.0f};
    progress->SetFillAmount(f);
    const int left = int(std::ceil(std::max(0.0, duration - elapsed)));
    if (left != shownSeconds) {
      shownSeconds = left;
      char buf[32];
      // At zero the chosen format has no %d, and printf functions ignore the extra argument.
      std::snprintf(buf, sizeof buf, left > 0 ? "%d" : "Reward earned", left);
      countdown->SetText(buf);
    }
  }

  void Skip() { End(VideoEvent::Skipped); }
  void Close() { End(VideoEvent::Closed); }

  void End(VideoEvent e) {
    if (reported) return;
    // Raised before Destroy, so OnDestroyed does not add a Broken event to this one, and a second
    // press does nothing. Time and sound are also restored before the event is posted, so the
    // listener hears of the end with the program running again.
    reported = true;
    Resume();
    OnVideoEvent(ticket, e);
    GameObject::Destroy(gameObject);
  }

  void OnDestroyed() override {
    // The check matters when another overlay has been registered before this one is torn down.
    if (gOverlay == this) gOverlay = nullptr;
    Resume();
    // The overlay went away without Skip, Close or a reset. The event is still needed, since it is
    // what clears showing; without it each later show would be refused.
    if (!reported) {
      reported = true;
      OnVideoEvent(ticket, VideoEvent::Broken);
    }
  }
};

// ---- Reports (worker thread) -------------------------------------------------------------

void OnVideoEvent(std::shared_ptr<ShowTicket> t, VideoEvent e) {
  Network& n = Network::Get();
  // Posted even though the caller is on the main thread, so callbacks run on the worker and
  // Finished is handled before the Closed that follows it.
  n.Post(0.0, [t, e] {
    Network& n = Network::Get();
    {
      std::lock_guard lock(n.m_);
      if (t->epoch != n.epoch) return;
      // After Finished the overlay is still up, so another show keeps getting AlreadyShowing until
      // Close.
      if (e != VideoEvent::Finished) n.showing = false;
    }
    if (t->ad) {
      RewardedAd& ad = *t->ad;
      if (e == VideoEvent::Finished) {
        if (ad.onUserEarnedReward) ad.onUserEarnedReward(Reward{"reward", 1.0});
      } else if (ad.onAdClosed) {
        ad.onAdClosed();
      }
      return;
    }
    if (e == VideoEvent::Finished) {
      // The service reports only at the end, so the ticket remembers that playback completed.
      t->finished = true;
      return;
    }
    auto l = ServiceListener();
    if (!l) return;
    // Broken wins even after a complete playback. Finished followed by Closed gives
    // ShowResult::Finished; Skipped alone gives ShowResult::Skipped.
    ShowResult r = e == VideoEvent::Broken ? ShowResult::Failed : t->finished ? ShowResult::Finished : ShowResult::Skipped;
    l->OnShowFinish(t->placement, r);
    l->OnShowComplete(t->placement);
  });
}

// Puts a video on screen from the worker: the overlay opens on the next frame.
bool BeginShow(std::shared_ptr<ShowTicket> t, AdError& why) {
  Network& n = Network::Get();
  double seconds;
  {
    std::lock_guard lock(n.m_);
    if (n.showing) {
      why = AdError::AlreadyShowing;
      return false;
    }
    // Tested and set under one lock, together with the epoch stamp, so a reset cannot fall between
    // claiming the screen and marking the ticket.
    n.showing = true;
    t->epoch = n.epoch;
    seconds = n.settings.videoSeconds;
  }
  MainThreadQueue::Post([t, seconds] {
    Network& n = Network::Get();
    {
      std::lock_guard lock(n.m_);
      // A reset while this task was queued has already cleared showing, so the stale video must
      // not open.
      if (t->epoch != n.epoch) return;
    }
    AdVideoOverlay::Open(t, seconds);
  });
  return true;
}

}  // namespace

void Configure(const LocalAdSettings& s) {
  Network& n = Network::Get();
  std::lock_guard lock(n.m_);
  // A load already requested keeps the delay it read, but fill is read when the load completes, so
  // a change here still reaches it.
  n.settings = s;
}

LocalAdSettings CurrentSettings() {
  Network& n = Network::Get();
  std::lock_guard lock(n.m_);
  return n.settings;
}

void ResetLocalNetwork() {
  // Comes before the overlay check: once the epoch is raised, an opening still queued for the main
  // thread does nothing.
  Network::Get().Reset();
  if (gOverlay) {
    // Keeps OnDestroyed from posting Broken for a show the reset has already forgotten.
    gOverlay->reported = true;
    gOverlay->Resume();
    GameObject::Destroy(gOverlay->gameObject);
    gOverlay = nullptr;
  }
}

bool OverlayOpen() { return gOverlay != nullptr; }

// ---- Ads service ---------------------------------------------------------------------------

void AdsService::SetListener(std::weak_ptr<AdsServiceListener> listener) {
  Network& n = Network::Get();
  std::lock_guard lock(n.m_);
  n.listener = std::move(listener);
}

void AdsService::Initialize(const std::string& gameId, bool /*testMode: the local network has only test videos*/) {
  Network::Get().Post(0.0, [gameId] {
    Network& n = Network::Get();
    const bool ok = GameIdForm(gameId);
    {
      std::lock_guard lock(n.m_);
      // A malformed identifier also undoes an earlier successful initialisation.
      n.serviceInit = ok;
    }
    if (auto l = ServiceListener()) {
      if (ok) l->OnInitializationComplete();
      else l->OnInitializationFailed(AdError::InvalidArgument, "a game identifier is seven digits");
    }
  });
}

bool AdsService::IsInitialized() {
  Network& n = Network::Get();
  std::lock_guard lock(n.m_);
  return n.serviceInit;
}

void AdsService::Load(const std::string& placement) {
  Network& n = Network::Get();
  double delay;
  {
    std::lock_guard lock(n.m_);
    delay = n.settings.loadSeconds;
  }
  // The initialisation posted before this runs first: commands keep their order.
  n.Post(0.0, [placement, delay] {
    Network& n = Network::Get();
    AdError why = AdError::None;
    {
      std::lock_guard lock(n.m_);
      if (!n.serviceInit) why = AdError::NotInitialized;
      else if (placement.empty()) why = AdError::InvalidArgument;
      else n.placements[placement] = Network::Slot::Loading;
    }
    if (why != AdError::None) {
      if (auto l = ServiceListener()) l->OnAdLoadFailed(placement, why, "cannot load");
      return;
    }
    const uint64_t epoch = [&] {
      std::lock_guard lock(n.m_);
      return n.epoch;
    }();
    // The second stage settles the outcome after the delay. With loadSeconds at 2, the placement
    // stays Loading for about two seconds, then becomes Ready or is removed.
    n.Post(delay, [placement, epoch] {
      Network& n = Network::Get();
      bool fill;
      {
        std::lock_guard lock(n.m_);
        if (epoch != n.epoch) return;
        fill = n.settings.fill;
        if (fill) n.placements[placement] = Network::Slot::Ready;
        else n.placements.erase(placement);
      }
      if (auto l = ServiceListener()) {
        if (fill) l->OnAdLoaded(placement);
        else l->OnAdLoadFailed(placement, AdError::NoFill, "no video to show");
      }
    });
  });
}

bool AdsService::IsReady(const std::string& placement) {
  Network& n = Network::Get();
  std::lock_guard lock(n.m_);
  auto it = n.placements.find(placement);
  return it != n.placements.end() && it->second == Network::Slot::Ready;
}

void AdsService::Show(const std::string& placement) {
  Network::Get().Post(0.0, [placement] {
    Network& n = Network::Get();
    bool ready;
    {
      std::lock_guard lock(n.m_);
      auto it = n.placements.find(placement);
      ready = it != n.placements.end() && it->second == Network::Slot::Ready;
      if (ready) n.placements.erase(it);  // a video plays once
    }
    auto l = ServiceListener();
    if (!ready) {
      if (l) l->OnShowFailed(placement, AdError::NotReady, "no video loaded");
      return;
    }
    auto t = std::make_shared<ShowTicket>();
    t->placement = placement;
    AdError why = AdError::None;
    if (!BeginShow(t, why)) {
      if (l) l->OnShowFailed(placement, why, "another video is on screen");
      return;
    }
    // BeginShow has only queued the overlay, so this can arrive before the video is on screen.
    if (l) l->OnShowStart(placement);
  });
}

// ---- Mobile ads ----------------------------------------------------------------------------

void MobileAds::SetRequestConfiguration(const RequestConfiguration& config) {
  Network& n = Network::Get();
  std::lock_guard lock(n.m_);
  n.config = config;
}

RequestConfiguration MobileAds::GetRequestConfiguration() {
  Network& n = Network::Get();
  std::lock_guard lock(n.m_);
  return n.config;
}

void MobileAds::Initialize(std::function<void()> onComplete) {
  Network::Get().Post(0.0, [onComplete = std::move(onComplete)] {
    Network& n = Network::Get();
    {
      std::lock_guard lock(n.m_);
      n.mobileInit = true;
    }
    if (onComplete) onComplete();
  });
}

bool MobileAds::IsInitialized() {
  Network& n = Network::Get();
  std::lock_guard lock(n.m_);
  return n.mobileInit;
}

RewardedAd::RewardedAd(std::string unitId) : unitId_(std::move(unitId)), state_(std::make_shared<State>()) {}
RewardedAd::~RewardedAd() = default;

std::shared_ptr<RewardedAd> RewardedAd::Create(std::string unitId) { return std::make_shared<RewardedAd>(std::move(unitId)); }

bool RewardedAd::IsLoaded() const { return state_->loaded.load() && !state_->spent.load(); }

void RewardedAd::LoadAd(const AdRequest& /*request*/) {
  // The exchange tests and sets in one step, so of two simultaneous calls just one goes on. The
  // flag is not lowered after a failure.
  if (state_->loading.exchange(true)) return;  // one load per ad
  // Keeps the ad alive until the command has run or been dropped, even if the caller lets go. It
  // needs the ad to be owned by a shared_ptr, as Create makes it.
  auto self = shared_from_this();
  Network& n = Network::Get();
  double delay;
  uint64_t epoch;
  {
    std::lock_guard lock(n.m_);
    delay = n.settings.loadSeconds;
    epoch = n.epoch;
  }
  n.Post(delay, [self, epoch] {
    Network& n = Network::Get();
    AdError why = AdError::None;
    {
      std::lock_guard lock(n.m_);
      if (epoch != n.epoch) return;
      if (!n.mobileInit) why = AdError::NotInitialized;
      else if (self->unitId_.empty()) why = AdError::InvalidArgument;
      else if (!n.settings.fill) why = AdError::NoFill;
    }
    if (why != AdError::None) {
      if (self->onAdFailedToLoad) self->onAdFailedToLoad(why, "cannot load");
      return;
    }
    // Set before the callback, so a Show or IsLoaded made from it sees the ad as loaded.
    self->state_->loaded = true;
    if (self->onAdLoaded) self->onAdLoaded();
  });
}

void RewardedAd::Show() {
  auto self = shared_from_this();
  Network::Get().Post(0.0, [self] {
    if (!self->IsLoaded()) {
      if (self->onAdFailedToShow) self->onAdFailedToShow(AdError::NotReady, "no video loaded");
      return;
    }
    auto t = std::make_shared<ShowTicket>();
    // With ad set and placement empty, OnVideoEvent takes the mobile callbacks instead of the
    // listener.
    t->ad = self;
    AdError why = AdError::None;
    if (!BeginShow(t, why)) {
      if (self->onAdFailedToShow) self->onAdFailedToShow(why, "another video is on screen");
      return;
    }
    // Marked only once the show is accepted, so an ad refused because another video is up stays
    // loaded and can be shown later.
    self->state_->spent = true;
    if (self->onAdOpening) self->onAdOpening();
  });
}

}  // namespace hw::ads
