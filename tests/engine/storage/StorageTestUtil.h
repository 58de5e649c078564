#pragma once
// A scratch folder per test and a recorder of log lines.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/system/Log.h"

namespace hwtest {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "hw-storage-XXXXXX").string();
    if (char* made = ::mkdtemp(tmpl.data())) path = made;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

// Records every log line while alive; keeps expected warnings off the test output.
class LogCapture {
 public:
  LogCapture() {
    hw::SetLogSink(&LogCapture::Sink, this);
    hw::SetLogToStderr(false);
  }
  ~LogCapture() {
    hw::SetLogSink(nullptr, nullptr);
    hw::SetLogToStderr(true);
  }
  bool Has(std::string_view level, std::string_view part) const {
    for (const auto& [l, line] : lines)
      if (l == level && line.find(part) != std::string::npos) return true;
    return false;
  }
  size_t Count(std::string_view level) const {
    size_t n = 0;
    for (const auto& entry : lines) n += entry.first == level;
    return n;
  }
  std::vector<std::pair<std::string, std::string>> lines;

 private:
  static void Sink(std::string_view level, std::string_view line, void* user) {
    static_cast<LogCapture*>(user)->lines.emplace_back(std::string(level), std::string(line));
  }
};

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name(name) {
    if (const char* old = std::getenv(name)) previous = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (previous)
      ::setenv(name, previous->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name;
  std::optional<std::string> previous;
};

}  // namespace hwtest
