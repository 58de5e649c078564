#include "engine/storage/Paths.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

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

std::string ResolveUserDir() {
  if (!gUserOverride.empty()) return gUserOverride;
  if (std::string env = Env("HUSHWOOD_USER_DIR"); !env.empty()) return env;
  // XDG says a relative XDG_DATA_HOME is invalid and must be ignored.
  if (std::string xdg = Env("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/')
    return File::Join(xdg, "hushwood");
  if (std::string home = Env("HOME"); !home.empty())
    return File::Join(home, ".local/share/hushwood");
  // No home at all (a bare service account): stay somewhere writable rather than fail.
  return File::Join("/tmp", "hushwood-" + std::to_string(::getuid()));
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
