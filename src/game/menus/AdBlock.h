#pragma once
// The remote ad switch: one web GET at start to an authored address; an answer of exactly
// "off" blocks the forced rewarded request (AdsScript::blockAds). The request runs on a
// worker thread with a timeout and a size cap; the frame only looks whether it is done.
// Any failure leaves ads unblocked and logs one line.
#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "engine/system/HttpGet.h"
#include "engine/tasks/Task.h"

class AdBlock : public hw::Component {
 public:
  std::string blockLinkAndroid;  // the switch's address per platform
  std::string blockLinkIOS;
  std::string blockLink;         // the one in use
  float timeoutSeconds = 5.0f;   // the whole request
  int maxAnswerBytes = 4096;     // the answer is one word; anything longer is not an answer
  std::string caFile;            // extra trusted certificates (tests); empty: the system's

  // Set by the first switch that starts; kept for the whole run (tests clear it).
  static inline bool askedThisRun = false;

  // What an answer does to the switch (the text as it came).
  static void ApplyAnswer(const std::string& text);

  void OnStart() override;
  void OnDestroyed() override;
  bool Asked() const { return request_ != nullptr; }

 private:
  hw::Task CheckCor();
  std::unique_ptr<hw::HttpGet> request_;
};
