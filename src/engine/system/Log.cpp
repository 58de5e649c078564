#include "engine/system/Log.h"

#include <cstdio>
#include <mutex>

namespace hw {
namespace {
std::mutex gMutex;
FILE* gFile = nullptr;
bool gStderr = true;
LogSink gSink = nullptr;
void* gSinkUser = nullptr;

void Write(std::string_view level, std::string_view line) {
  LogSink sink;
  void* user;
  {
    std::lock_guard lock(gMutex);
    if (gStderr) {
      std::fprintf(stderr, "%.*s%.*s\n", int(level.size()), level.data(), int(line.size()), line.data());
    }
    if (gFile) {
      std::fprintf(gFile, "%.*s%.*s\n", int(level.size()), level.data(), int(line.size()), line.data());
      std::fflush(gFile);
    }
    sink = gSink;
    user = gSinkUser;
  }
  // Outside the lock, so a sink may log.
  if (sink) sink(level, line, user);
}
}  // namespace

void Log(std::string_view line) { Write("", line); }
void LogWarning(std::string_view line) { Write("warning: ", line); }
void LogError(std::string_view line) { Write("error: ", line); }

void SetLogFile(const std::string& path) {
  std::lock_guard lock(gMutex);
  if (gFile) std::fclose(gFile);
  gFile = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
}

void SetLogToStderr(bool on) {
  std::lock_guard lock(gMutex);
  gStderr = on;
}

void SetLogSink(LogSink sink, void* user) {
  std::lock_guard lock(gMutex);
  gSink = sink;
  gSinkUser = user;
}

}  // namespace hw
