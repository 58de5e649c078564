/*
 * Wraps POSIX calls, std::filesystem and SDL streams into whole-file reads, atomic replacement and
 * path helpers that share no state between calls. Reads gather 64 KiB chunks into a string and
 * return it only once the loop has ended. A write goes through a temporary sibling: fill, fsync,
 * close, rename, then fsync of the folder that Parent names. That order matters, since renaming
 * before the data is on disk could leave a truncated file under the final name after a crash.
 */
#include "engine/storage/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <SDL2/SDL_rwops.h>

#include "engine/system/Log.h"

namespace fs = std::filesystem;

namespace hw::File {
namespace {

// A single write may take only part of the bytes, so this advances by what was accepted until
// nothing is left; empty input succeeds without a call.
bool WriteFully(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= size_t(n);
  }
  return true;
}

int FsyncRetry(int fd) {
  int r;
  do {
    r = ::fsync(fd);
  } while (r != 0 && errno == EINTR);
  return r;
}

// The rename is only durable once the folder entry itself reaches the disk.
void SyncFolder(const std::string& folder) {
  // Parent gives "" for a bare file name, which here means the current directory.
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  FsyncRetry(fd);
  ::close(fd);
}

}  // namespace

bool Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(fs::path(path), ec);
}

bool Delete(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::remove(fs::path(path), ec);
}

bool CreateDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::create_directories(fs::path(path), ec);
  // create_directories returns false for a folder that already existed, so the result comes from
  // looking at the path afterwards.
  return fs::is_directory(fs::path(path), ec);
}

// An empty file gives an empty string, not nullopt; an error midway drops what was read so far.
std::optional<std::string> ReadAll(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, size_t(n));
  }
  ::close(fd);
  return out;
}

std::optional<std::string> ReadData(const std::string& path, size_t maxBytes, std::string* why) {
  auto refuse = [why](std::string reason) -> std::optional<std::string> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
  // On the disk the file is opened here first: non-blocking, so a FIFO or a device cannot
  // hold the open, then checked to be a regular file within the cap, then handed to SDL. A
  // name the disk does not have may still be in the app's package, which only SDL opens.
  SDL_RWops* rw = nullptr;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd >= 0) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      // Saved first because close may overwrite errno.
      const int err = errno;
      ::close(fd);
      return refuse(std::strerror(err));
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      return refuse("not a regular file");
    }
    if (uint64_t(st.st_size) > maxBytes) {
      ::close(fd);
      return refuse(tooLarge);
    }
    FILE* fp = ::fdopen(fd, "rb");
    if (!fp) {
      const int err = errno;
      ::close(fd);
      return refuse(std::strerror(err));
    }
    // SDL_TRUE hands fp, and the descriptor inside it, to the stream: SDL_RWclose then closes
    // everything. If this fails, fp is still ours, and fclose also closes fd.
    rw = SDL_RWFromFP(fp, SDL_TRUE);
    if (!rw) {
      std::fclose(fp);
      return refuse(SDL_GetError());
    }
  } else {
    const int err = errno;
    // Only a missing name goes on to SDL; other errors, such as denied permission, are final.
    if (err != ENOENT && err != ENOTDIR) return refuse(std::strerror(err));
    rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) return refuse(std::strerror(err));
  }
  std::string out;
  const Sint64 size = SDL_RWsize(rw);
  // SDL gives a negative size when it is unknown; the loop below then enforces the cap alone.
  if (size > 0) {
    if (uint64_t(size) > maxBytes) {
      SDL_RWclose(rw);
      return refuse(tooLarge);
    }
    out.reserve(size_t(size));
  }
  // Read to the end, not to the size seen at the open: a file that grew past the cap
  // meanwhile is refused, not cut.
  char buf[64 * 1024];
  for (;;) {
    const size_t n = SDL_RWread(rw, buf, 1, sizeof buf);
    if (n == 0) break;
    // With maxBytes 100000, a first chunk of 65536 passes, and a second of 34465 makes 100001 and
    // is refused.
    if (out.size() + n > maxBytes) {
      SDL_RWclose(rw);
      return refuse(tooLarge);
    }
    out.append(buf, n);
  }
  SDL_RWclose(rw);
  return out;
}

bool WriteAtomic(const std::string& path, std::string_view bytes) {
  if (path.empty()) return false;
  std::string tmpl = path + ".tmp-XXXXXX";
  // mkostemp writes the chosen name over the X's, so it needs a mutable, NUL-terminated buffer;
  // rename and unlink use that name later.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    LogError("File: cannot create a temporary file for '" + path + "': " + std::strerror(errno));
    return false;
  }
  bool ok = WriteFully(fd, bytes) && FsyncRetry(fd) == 0;
  int err = errno;
  // A close error counts only when nothing failed earlier, so err keeps the first cause for the
  // log.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(name.data(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(name.data());
    LogError("File: cannot write '" + path + "': " + std::strerror(err));
    return false;
  }
  SyncFolder(Parent(path));
  return true;
}

// Join("data/", "x") and Join("data", "x") both give "data/x"; an empty b returns a unchanged.
std::string Join(std::string_view a, std::string_view b) {
  if (a.empty() || (!b.empty() && b.front() == '/')) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string out(a);
  if (out.back() != '/') out.push_back('/');
  out.append(b);
  return out;
}

// "a/b" gives "a", "/x" gives "/" and "x" gives "".
std::string Parent(std::string_view path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return "";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

}  // namespace hw::File
