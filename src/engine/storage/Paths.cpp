#include "engine/storage/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <SDL2/SDL_filesystem.h>
#include <SDL2/SDL_stdinc.h>

#include "engine/storage/File.h"
#include "engine/system/Log.h"

#ifndef HW_SOURCE_DATA_DIR
#define HW_SOURCE_DATA_DIR "data"
#endif

namespace hw::Paths {
namespace {

std::mutex gMutex;
std::string gUserOverride;
std::string gDataOverride;
std::string gFailedUserDir;  // the last folder that could not be made, reported once
std::string gFallbackDir;    // a private folder made after the usual one was refused, for the rest of the run

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

bool IsDir(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

std::string ExeDir() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  return File::Parent(std::string_view(buf, size_t(n)));
}

// A folder in the shared temp folder: anyone may have made that name first, so it is used
// only when it is a real folder of ours with no access for others; else a fresh one is made.
std::string FallbackDir() {
  if (!gFallbackDir.empty()) return gFallbackDir;
  std::string base = Env("TMPDIR");
  if (base.empty() || base.front() != '/') base = "/tmp";
  const std::string dir = File::Join(base, "hushwood-" + std::to_string(::getuid()));
  ::mkdir(dir.c_str(), 0700);
  struct stat st {};
  std::string why;
  if (::lstat(dir.c_str(), &st) != 0)
    why = "cannot be made";
  else if (S_ISLNK(st.st_mode))
    why = "is a symbolic link";
  else if (!S_ISDIR(st.st_mode))
    why = "is not a folder";
  else if (st.st_uid != ::getuid())
    why = "belongs to another user";
  else if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
    why = "is open to other users";
  if (why.empty()) return dir;  // checked on every call, as the folder may be replaced meanwhile
  std::string fresh = dir + "-XXXXXX";
  if (::mkdtemp(fresh.data())) {
    LogError("Paths: '" + dir + "' " + why + "; not using it; the user data goes to '" + fresh + "' for this run");
    return gFallbackDir = fresh;
  }
  LogError("Paths: '" + dir + "' " + why + ", and no folder of our own can be made in '" + base + "'");
  return gFallbackDir = dir + "-unusable";
}

std::string ResolveUserDir() {
  if (!gUserOverride.empty()) return gUserOverride;
  if (std::string env = Env("HUSHWOOD_USER_DIR"); !env.empty()) return env;
#if !defined(__linux__) || defined(__ANDROID__)
  // The platform's per-app folder: the app's internal storage on Android, Application Support
  // on iOS and macOS, AppData on Windows.
  if (char* pref = SDL_GetPrefPath("", "hushwood")) {
    std::string dir(pref);
    SDL_free(pref);
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    if (!dir.empty()) return dir;
  }
#endif
  // A Linux desktop: the folder SDL_GetPrefPath("", "hushwood") gives, worked out here so that
  // a relative XDG_DATA_HOME is ignored, as XDG asks (SDL would take it).
  // XDG says a relative XDG_DATA_HOME is invalid and must be ignored.
  if (std::string xdg = Env("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/')
    return File::Join(xdg, "hushwood");
  if (std::string home = Env("HOME"); !home.empty())
    return File::Join(home, ".local/share/hushwood");
  // No home at all (a bare service account): stay somewhere writable rather than fail.
  return FallbackDir();
}

std::string ResolveDataDir() {
  if (!gDataOverride.empty()) return gDataOverride;
  if (std::string env = Env("HUSHWOOD_DATA_DIR"); !env.empty()) return env;
#ifdef HW_INSTALL_DATA_DIR
  if (IsDir(HW_INSTALL_DATA_DIR)) return HW_INSTALL_DATA_DIR;
#endif
  if (std::string exe = ExeDir(); !exe.empty()) {
    for (const char* rel : {"data", "../share/hushwood", "../share/games/hushwood"}) {
      std::string dir = File::Join(exe, rel);
      if (IsDir(dir)) return std::filesystem::path(dir).lexically_normal().string();
    }
  }
  return HW_SOURCE_DATA_DIR;
}

}  // namespace

std::string PersistentDataPath() {
  std::lock_guard lock(gMutex);
  std::string dir = ResolveUserDir();
  // Checked on every call (a stat when it exists): the folder may vanish while the game runs.
  if (File::CreateDirectories(dir)) {
    gFailedUserDir.clear();
  } else if (dir != gFailedUserDir) {
    LogError("Paths: cannot create the user data folder '" + dir + "'");
    gFailedUserDir = dir;
  }
  return dir;
}

void SetPersistentDataPath(const std::string& path) {
  std::lock_guard lock(gMutex);
  gUserOverride = path;
  gFallbackDir.clear();  // checked anew when next needed
}

std::string DataPath() {
  std::lock_guard lock(gMutex);
  return ResolveDataDir();
}

void SetDataPath(const std::string& path) {
  std::lock_guard lock(gMutex);
  gDataOverride = path;
}

}  // namespace hw::Paths
