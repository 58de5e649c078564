/*
 * Checks how the player's writable folder and the game's data folder are chosen from a setter,
 * environment variables and defaults. The chosen paths are shared by the whole process, so tests
 * pass an empty string to the setter to drop an earlier choice before the environment can decide.
 * Overrides of the environment are ScopedEnv objects that must outlive the calls they affect. The
 * last tests take away every home variable and look at the folder made under TMPDIR: its name,
 * owner, mode and what happens when the name is already taken.
 */
#include "engine/storage/Paths.h"

#include <gtest/gtest.h>

#include <SDL2/SDL_error.h>
#include <SDL2/SDL_filesystem.h>
#include <SDL2/SDL_stdinc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "StorageTestUtil.h"
#include "engine/storage/File.h"

using hwtest::ScopedEnv;
using hwtest::TempDir;
namespace Paths = hw::Paths;

namespace {

TEST(Paths, PersistentDataPathPrecedence) {
  TempDir dir;
  struct Case {
    const char* name;
    bool setter;
    bool userEnv;
    // Unset and set to an empty string are separate cases here, though both must fall through to
    // HOME.
    std::optional<std::string> xdg;
    // True in every case of this table; having no HOME is left to the FallbackFolder tests.
    bool home;
    std::string expected;
  };
  const Case cases[] = {
      {"setter wins", true, true, dir / "xdg", true, dir / "cli"},
      {"then the environment", false, true, dir / "xdg", true, dir / "env"},
      {"then XDG_DATA_HOME", false, false, dir / "xdg", true, dir / "xdg/hushwood"},
      {"then HOME", false, false, std::nullopt, true, dir / "home/.local/share/hushwood"},
      {"empty XDG is unset", false, false, std::string(""), true, dir / "home/.local/share/hushwood"},
      {"relative XDG is ignored", false, false, std::string("rel/xdg"), true, dir / "home/.local/share/hushwood"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv user("HUSHWOOD_USER_DIR", c.userEnv ? std::optional(dir / "env") : std::nullopt);
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home ? std::optional(dir / "home") : std::nullopt);
    // Called in every pass, since an empty string also clears the folder the case before had set.
    Paths::SetPersistentDataPath(c.setter ? dir / "cli" : "");
    EXPECT_EQ(Paths::PersistentDataPath(), c.expected);
    EXPECT_TRUE(hw::File::Exists(c.expected)) << "created on use";
  }
  // Without this, later tests would still be given a path inside this test's temporary folder.
  Paths::SetPersistentDataPath("");
}

// On a Linux desktop the user folder is the platform's per-app folder as SDL names it, so the
// phone builds (which ask SDL) and the desktop agree on where a player's files live.
TEST(Paths, TheUserFolderIsTheOneSdlNamesForTheApp) {
  TempDir dir;
  for (bool withXdg : {true, false}) {
    SCOPED_TRACE(withXdg ? "XDG_DATA_HOME set" : "HOME only");
    // This variable outranks both XDG_DATA_HOME and HOME, so one set by the caller's shell would
    // hide what is compared here.
    ScopedEnv user("HUSHWOOD_USER_DIR", std::nullopt);
    ScopedEnv xdg("XDG_DATA_HOME", withXdg ? std::optional(dir / "xdg") : std::nullopt);
    ScopedEnv home("HOME", dir / "home");
    Paths::SetPersistentDataPath("");
    // With an empty organisation name SDL adds no folder level for it, only the app's. The string
    // belongs to the caller and is released with SDL_free once copied.
    char* pref = SDL_GetPrefPath("", "hushwood");
    ASSERT_NE(pref, nullptr) << SDL_GetError();
    std::string sdl(pref);
    SDL_free(pref);
    // SDL ends the path with a separator and PersistentDataPath does not.
    if (!sdl.empty() && sdl.back() == '/') sdl.pop_back();
    EXPECT_EQ(Paths::PersistentDataPath(), sdl);
  }
}

TEST(Paths, DataPathPrecedence) {
  TempDir dir;
  {
    // The inner block ends this override before the same variable is unset further down.
    ScopedEnv env("HUSHWOOD_DATA_DIR", dir / "env-data");
    Paths::SetDataPath(dir / "cli-data");
    EXPECT_EQ(Paths::DataPath(), dir / "cli-data");
    Paths::SetDataPath("");
    EXPECT_EQ(Paths::DataPath(), dir / "env-data");
    EXPECT_FALSE(hw::File::Exists(dir / "env-data")) << "the read-only folder is never created";
  }
  ScopedEnv env("HUSHWOOD_DATA_DIR", std::nullopt);
  // No installed copy beside the test binary: the source tree's folder.
  EXPECT_EQ(Paths::DataPath(), HW_SOURCE_DATA_DIR);
}

}  // namespace

// With no home at all the user folder lives in the shared temp folder, where anyone may have
// planted that name first.
namespace {

class FallbackFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(tmp.path.c_str(), 0755);
    // The members below are built before SetUp runs, so the environment is already bare when the
    // next call chooses a folder.
    hw::Paths::SetPersistentDataPath("");
  }
  // Runs before the members are destroyed, so the path is dropped while its temporary folder still
  // exists.
  void TearDown() override { hw::Paths::SetPersistentDataPath(""); }
  // The user id is part of the name: for user 1000 it is hushwood-1000 under TMPDIR.
  std::string Expected() const { return tmp / ("hushwood-" + std::to_string(::getuid())); }
  // Has to stay above tmpdir, which reads tmp.path when it is built; members are built in the
  // order they are declared.
  TempDir tmp;
  ScopedEnv user{"HUSHWOOD_USER_DIR", std::nullopt};
  ScopedEnv xdg{"XDG_DATA_HOME", std::nullopt};
  ScopedEnv home{"HOME", std::nullopt};
  ScopedEnv tmpdir{"TMPDIR", tmp.path};
};

TEST_F(FallbackFolder, IsMadeOursWithNoAccessForOthers) {
  hwtest::LogCapture log;
  EXPECT_EQ(Paths::PersistentDataPath(), Expected());
  struct stat st {};
  // lstat does not follow links, so a symlink to a folder would fail the S_ISDIR check.
  ASSERT_EQ(::lstat(Expected().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(log.lines.size(), 0u);
  // A folder of ours left open to others is closed again.
  ::chmod(Expected().c_str(), 0777);
  // The setter is not called in between, so the mode is put right even for a folder already in
  // use.
  EXPECT_EQ(Paths::PersistentDataPath(), Expected());
  ASSERT_EQ(::lstat(Expected().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(FallbackFolder, APlantedLinkOrSomeoneElsesFolderIsRefused) {
  struct Case {
    const char* name;
    std::function<void(const std::string&, const std::string&)> plant;  // (the name, a victim folder)
    // Text that the one logged error must contain; it also picks out the case that needs root.
    const char* why;
  };
  const Case cases[] = {
      {"a symlink to another user's folder",
       [](const std::string& at, const std::string& victim) { ASSERT_EQ(::symlink(victim.c_str(), at.c_str()), 0); },
       "symbolic link"},
      {"a folder owned by someone else",
       [](const std::string& at, const std::string&) {
         ASSERT_EQ(::mkdir(at.c_str(), 0777), 0);
         ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
       },
       "another user"},
      {"a plain file", [](const std::string& at, const std::string&) { std::ofstream(at) << "x"; }, "not a folder"},
  };
  {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Removes a symlink itself and not what it points to, so the last case's link goes and the
      // victim folder stays.
      std::filesystem::remove_all(Expected());
      const std::string victim = tmp / "victim";
      std::filesystem::create_directories(victim);
      if (std::string(c.why) == "another user" && ::getuid() != 0) continue;  // only root can give a folder away
      c.plant(Expected(), victim);
      hw::Paths::SetPersistentDataPath("");  // forget a fresh folder made for the case before
      // Starts after the planting, so the count of one further down covers just the two
      // PersistentDataPath calls.
      hwtest::LogCapture log;
      const std::string got = Paths::PersistentDataPath();
      EXPECT_NE(got, Expected());
      // The replacement keeps the expected name and adds a dash and an ending, such as
      // hushwood-1000-something.
      EXPECT_TRUE(got.starts_with(Expected() + "-")) << got;
      struct stat st {};
      ASSERT_EQ(::lstat(got.c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(st.st_uid, ::getuid());
      EXPECT_EQ(st.st_mode & 0777, 0700u);
      EXPECT_TRUE(log.Has("error: ", c.why));
      EXPECT_EQ(Paths::PersistentDataPath(), got) << "the same folder for the rest of the run";
      EXPECT_EQ(log.lines.size(), 1u);
      // Nothing may have been written through the planted link into the folder behind it.
      EXPECT_TRUE(std::filesystem::is_empty(victim));
    }
  }
}

}  // namespace
