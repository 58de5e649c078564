#include "engine/system/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace hw {
namespace {
std::mutex gMutex;
FILE* gFile = nullptr;
std::string gPath;
long gFileBytes = 0;
bool gStderr = true;
LogSink gSink = nullptr;
void* gSinkUser = nullptr;
// The line last written and how often it came again since, so a failure repeated every
// frame costs one line and a count.
std::string gLast;
long gRepeats = 0;

// Opens for appending without following a planted link, and only a regular file (a FIFO
// would block, a device would take anything).
FILE* OpenAppend(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, O_APPEND);  // blocking writes again
  FILE* f = ::fdopen(fd, "a");
  if (!f) {
    ::close(fd);
    return nullptr;
  }
  gFileBytes = long(st.st_size);
  return f;
}

// The old log becomes <log>.1 (replacing an older one) and a fresh one starts: the two
// together stay under twice the cap.
void RotateLocked() {
  if (gFile) std::fclose(gFile);
  gFile = nullptr;
  std::rename(gPath.c_str(), (gPath + ".1").c_str());  // renames a link itself, never its target
  gFile = OpenAppend(gPath);
}

void EmitLocked(const std::string& text) {
  if (gStderr) std::fprintf(stderr, "%s\n", text.c_str());
  if (gFile) {
    if (gFileBytes + long(text.size()) + 1 > kMaxLogFileBytes) RotateLocked();
    if (gFile) {
      std::fprintf(gFile, "%s\n", text.c_str());
      std::fflush(gFile);
      gFileBytes += long(text.size()) + 1;
    }
  }
}

void FlushRepeatsLocked() {
  if (gRepeats > 0) EmitLocked("(the line above came " + std::to_string(gRepeats) + " more times)");
  gRepeats = 0;
  gLast.clear();
}

void Write(std::string_view level, std::string_view line) {
  LogSink sink;
  void* user;
  {
    std::lock_guard lock(gMutex);
    std::string text;
    text.reserve(level.size() + line.size());
    text.append(level).append(line);
    // One line per line: an embedded newline or NUL would forge or cut lines.
    for (char& c : text)
      if (c == '\n' || c == '\r' || c == '\0') c = ' ';
    if (!gLast.empty() && text == gLast) {
      ++gRepeats;
    } else {
      FlushRepeatsLocked();
      EmitLocked(text);
      gLast = std::move(text);
    }
    sink = gSink;
    user = gSinkUser;
  }
  // Outside the lock, so a sink may log. It sees every line, repeats too.
  if (sink) sink(level, line, user);
}

void FlushAtExit() {
  std::lock_guard lock(gMutex);
  FlushRepeatsLocked();
}
}  // namespace

void Log(std::string_view line) { Write("", line); }
void LogWarning(std::string_view line) { Write("warning: ", line); }
void LogError(std::string_view line) { Write("error: ", line); }

void SetLogFile(const std::string& path) {
  static const bool atExit = (std::atexit(FlushAtExit), true);
  (void)atExit;
  std::lock_guard lock(gMutex);
  FlushRepeatsLocked();
  if (gFile) std::fclose(gFile);
  gFile = nullptr;
  gPath = path;
  if (path.empty()) return;
  gFile = OpenAppend(path);
  if (gFile && gFileBytes >= kMaxLogFileBytes) RotateLocked();
  if (!gFile && gStderr)
    std::fprintf(stderr, "warning: cannot open the log file %s (missing folder, a link, or not a regular file)\n",
                 path.c_str());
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
