/*
 * Asks a web address once per run whether ads should be blocked and stores the answer in
 * AdsScript::blockAds. OnStart picks the platform's address and starts the request, CheckCor polls
 * it each tenth of a second, and ApplyAnswer interprets a successful body.
 */
#include "game/menus/AdBlock.h"

#include <algorithm>

#include "engine/scene/Registry.h"
#include "engine/system/Device.h"
#include "engine/system/Log.h"
#include "game/menus/AdsScript.h"

HW_COMPONENT(AdBlock) {
  t.Field("blockLinkAndroid", &AdBlock::blockLinkAndroid)
      .Field("blockLinkIOS", &AdBlock::blockLinkIOS)
      .Field("blockLink", &AdBlock::blockLink, false)
      .Field("timeoutSeconds", &AdBlock::timeoutSeconds)
      .Range(0.1, 30)
      .Field("maxAnswerBytes", &AdBlock::maxAnswerBytes)
      .Range(1, 1 << 20)
      .Field("caFile", &AdBlock::caFile);
}

namespace {
// A remote text goes into the log as one short line, whatever it holds.
std::string LogSafe(const std::string& s) {
  constexpr size_t kMax = 80;
  std::string out;
  for (size_t i = 0; i < s.size() && i < kMax; ++i) {
    // Without the unsigned cast, bytes from 0x80 up could compare as negative and turn into '?',
    // spoiling UTF-8 text.
    unsigned char c = static_cast<unsigned char>(s[i]);
    out += (c < 0x20 || c == 0x7f) ? '?' : char(c);
  }
  if (s.size() > kMax) out += "...";
  return out;
}
}  // namespace

void AdBlock::ApplyAnswer(const std::string& text) {
  // An HTML page or an empty body leaves blockAds as it was.
  if (text.empty() || text.find("!DOCTYPE") != std::string::npos || text.find("!doctype") != std::string::npos) {
    hw::Log("Ad switch: \"" + LogSafe(text) + "\" is no answer; Break");
    return;
  }
  AdsScript::blockAds = text == "off";
  hw::Log("Ad switch: \"" + LogSafe(text) + "\"");
}

void AdBlock::OnStart() {
  // One request for the whole run, whichever scene placed the switch first.
  if (askedThisRun) return;
  // Set before the address check, so an empty address also uses up the run's one attempt.
  askedThisRun = true;
  blockLink = hw::Device::GetPlatform() == hw::Device::Platform::IOS ? blockLinkIOS : blockLinkAndroid;
  if (blockLink.empty()) {
    hw::Log("Ad switch: no address; ads stay unblocked");
    return;
  }
  hw::HttpGetOptions o;
  o.timeoutSeconds = timeoutSeconds;
  // Connecting may not outlast the whole request: a timeout of 5 gives 3 seconds here, a timeout
  // of 2 gives 2.
  o.connectTimeoutSeconds = std::min(3.0, double(timeoutSeconds));
  o.maxBytes = size_t(maxAnswerBytes);
  o.maxRedirects = 3;
  o.caFile = caFile;
  request_ = hw::HttpGet::Start(blockLink, o);
  StartTask(CheckCor(), "CheckCor");
}

hw::Task AdBlock::CheckCor() {
  // Real time: the check goes on behind a paused game.
  while (!request_->Done()) co_await hw::RealSeconds(0.1);
  const hw::HttpGetResult& r = request_->Result();
  if (!r.ok) {
    hw::Log("Ad switch: " + r.error + "; ads stay unblocked");
    AdsScript::blockAds = false;
  } else if (r.status < 200 || r.status >= 300) {
    hw::Log("Ad switch: the server answered " + std::to_string(r.status) + "; Break");
  } else {
    ApplyAnswer(r.body);
  }
  // Comes last because r refers to a result reached through request_.
  request_.reset();  // released
}

void AdBlock::OnDestroyed() { request_.reset(); }
