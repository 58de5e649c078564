#include "engine/storage/Paths.h"

#include <gtest/gtest.h>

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
    std::optional<std::string> xdg;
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
    Paths::SetPersistentDataPath(c.setter ? dir / "cli" : "");
    EXPECT_EQ(Paths::PersistentDataPath(), c.expected);
    EXPECT_TRUE(hw::File::Exists(c.expected)) << "created on use";
  }
  Paths::SetPersistentDataPath("");
}

TEST(Paths, DataPathPrecedence) {
  TempDir dir;
  {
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
