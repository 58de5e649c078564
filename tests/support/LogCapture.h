#pragma once
// Records every log line while alive, with its level ("", "warning: ", "error: "), and keeps
// expected warnings off the test output.
#include <string>
#include <string_view>
#include <vector>

#include "engine/system/Log.h"

namespace hw::test {

class LogCapture {
 public:
  struct Line {
    std::string level;
    std::string text;
  };

  LogCapture() {
    hw::SetLogSink(&LogCapture::Sink, this);
    hw::SetLogToStderr(false);
  }
  ~LogCapture() {
    hw::SetLogSink(nullptr, nullptr);
    hw::SetLogToStderr(true);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // A line of that level holding part.
  bool Has(std::string_view level, std::string_view part) const {
    for (const Line& l : lines)
      if (l.level == level && l.text.find(part) != std::string::npos) return true;
    return false;
  }
  // A line of any level holding part.
  bool Has(std::string_view part) const { return CountHolding(part) > 0; }
  size_t Count(std::string_view level) const {
    size_t n = 0;
    for (const Line& l : lines) n += l.level == level;
    return n;
  }
  size_t CountHolding(std::string_view part) const {
    size_t n = 0;
    for (const Line& l : lines) n += l.text.find(part) != std::string::npos;
    return n;
  }

  std::vector<Line> lines;

 private:
  static void Sink(std::string_view level, std::string_view line, void* user) {
    static_cast<LogCapture*>(user)->lines.push_back({std::string(level), std::string(line)});
  }
};

}  // namespace hw::test
