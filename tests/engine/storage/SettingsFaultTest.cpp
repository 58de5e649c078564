// The settings store under faults: another program holding the database, a write refused,
// a folder we may not write, and values too large to be anything but damage.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "StorageTestUtil.h"
#include "engine/storage/File.h"
#include "engine/storage/Settings.h"

using hw::Settings;
using hwtest::LogCapture;
using hwtest::TempDir;

namespace {

size_t Lines(const LogCapture& log, std::string_view part) {
  size_t n = 0;
  for (const auto& [level, line] : log.lines) n += line.find(part) != std::string::npos;
  return n;
}

void Exec(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

class SettingsFault : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings::Open(file);
    Settings::SetString("Language", "ru");
    Settings::SetInt("GameTime", 12345);
    Settings::SetString("door.basement.code", "4711");
    Settings::Close();
  }
  void TearDown() override { Settings::Close(); }
  TempDir dir;
  std::string file = dir / "settings.db";
};

TEST_F(SettingsFault, ALockedStoreTurnsMemoryOnlyAtTheFirstBusyWrite) {
  Settings::Open(file);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  LogCapture log;
  for (int second = 0; second < 50; ++second) Settings::SetInt("GameTime", 12345 + second);
  Settings::SetString("Language", "es");
  Settings::Flush();  // the writer thread meets the lock
  EXPECT_EQ(Settings::OpenFile(), "") << "no write after the first asks the locked file again";
  EXPECT_EQ(Lines(log, "locked by another program"), 1u);
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(Settings::GetInt("GameTime"), 12345 + 49);
  EXPECT_EQ(Settings::GetString("Language"), "es");
  // Once the other program lets go, this run still stays in memory...
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  Settings::SetInt("GameTime", 1);
  Settings::Flush();
  EXPECT_EQ(Settings::OpenFile(), "");
  EXPECT_EQ(log.lines.size(), 1u);
  // ...and the file holds what was stored before the lock.
  Settings::Close();
  Settings::Open(file);
  EXPECT_EQ(Settings::GetInt("GameTime"), 12345);
  EXPECT_EQ(Settings::GetString("Language"), "ru");
}

TEST_F(SettingsFault, ChangesAFailedWriteRefusedAreStoredWhenWritingWorksAgain) {
  Settings::Open(file);
  // Another program makes every write of one key fail, as a full disk would any write.
  Exec(file, "CREATE TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.key = 'door.cellar.code' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  LogCapture log;
  Settings::SetInt("GameTime", 20000);
  Settings::SetString("door.cellar.code", "1234");
  Settings::DeleteKey("door.basement.code");
  Settings::Flush();
  EXPECT_EQ(Lines(log, "cannot write"), 1u);
  Settings::SetInt("GameTime", 20001);  // still refused: the cellar code is in every try
  Settings::Flush();
  EXPECT_EQ(Lines(log, "cannot write"), 1u) << "logged once, not at every try";
  Exec(file, "DROP TRIGGER refuse");
  Settings::SetString("Language", "es");
  Settings::Flush();
  EXPECT_EQ(Lines(log, "works again"), 1u);
  EXPECT_EQ(Settings::OpenFile(), file);
  // A kill now would find everything: the reopen reads what is in the file.
  Settings::Close();
  Settings::Open(file);
  EXPECT_EQ(Settings::GetString("door.cellar.code"), "1234") << "the refused change was dropped";
  EXPECT_EQ(Settings::GetInt("GameTime"), 20001);
  EXPECT_FALSE(Settings::HasKey("door.basement.code"));
  EXPECT_EQ(Settings::GetString("Language"), "es");
}

TEST_F(SettingsFault, ChangesAFailedWriteRefusedAreTriedAgainAtClose) {
  Settings::Open(file);
  Exec(file, "CREATE TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.key = 'door.cellar.code' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  LogCapture log;
  Settings::SetString("door.cellar.code", "1234");
  Settings::Flush();
  EXPECT_EQ(Lines(log, "cannot write"), 1u);
  Exec(file, "DROP TRIGGER refuse");
  Settings::Close();  // nothing new was handed over: Close alone must store the code
  Settings::Open(file);
  EXPECT_EQ(Settings::GetString("door.cellar.code"), "1234");
}

// Runs `body` in a child process that cannot write `dir` (dropping root, which could).
// Returns the child's exit code.
int AsReader(const std::string& dir, int (*body)(const std::string&)) {
  ::chmod(dir.c_str(), 0555);
  for (const char* suffix : {"", "-wal", "-shm"}) ::chmod((dir + "/settings.db" + suffix).c_str(), 0444);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
    ::_exit(body(dir + "/settings.db"));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::chmod(dir.c_str(), 0700);
  ::chmod((dir + "/settings.db").c_str(), 0644);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST_F(SettingsFault, AReadOnlyFolderStillGivesTheStoredValues) {
  ::chmod(dir.path.c_str(), 0755);  // the reader must reach it
  int rc = AsReader(dir.path, [](const std::string& file) {
    LogCapture log;
    Settings::Open(file);
    if (Settings::GetString("Language") != "ru") return 1;
    if (Settings::GetInt("GameTime") != 12345) return 2;
    if (Settings::GetString("door.basement.code") != "4711") return 3;
    Settings::SetString("Language", "es");  // kept for this run
    Settings::SetInt("GameTime", 12346);
    if (Settings::GetString("Language") != "es" || Settings::GetInt("GameTime") != 12346) return 4;
    if (Lines(log, "read-only") != 1 || log.lines.size() != 1) return 5;
    return 0;
  });
  EXPECT_EQ(rc, 0) << "1-3: a stored value read as its default, 4: a change was lost, 5: not one log line";
  Settings::Open(file);
  EXPECT_EQ(Settings::GetString("Language"), "ru") << "the read-only file is left as it was";
  EXPECT_FALSE(hw::File::Exists(file + ".corrupt-1"));
}

TEST_F(SettingsFault, AValueOverTheCapIsRefusedAndTheRestKept) {
  // Damage from outside: one huge row between others, in key order.
  Exec(file, "INSERT INTO settings VALUES('a.before','int',1),('z.after','string','zed');"
             "INSERT INTO settings VALUES('m.huge','string', printf('%.*c', 8000000, 'x'));");
  LogCapture log;
  Settings::Open(file);
  EXPECT_FALSE(Settings::HasKey("m.huge"));
  EXPECT_EQ(Settings::GetInt("a.before"), 1);
  EXPECT_EQ(Settings::GetString("z.after"), "zed");
  EXPECT_EQ(Settings::GetString("Language"), "ru");
  EXPECT_EQ(Settings::GetInt("GameTime"), 12345);
  EXPECT_TRUE(log.Has("warning: ", "larger than")) << "the refusal is logged";
  EXPECT_TRUE(hw::File::Exists(file + ".corrupt-1")) << "the damaged file is kept for a look";
  // The next start finds a clean store with everything but the refused value.
  Settings::Close();
  LogCapture again;
  Settings::Open(file);
  EXPECT_EQ(again.lines.size(), 0u);
  EXPECT_EQ(Settings::GetString("z.after"), "zed");
  EXPECT_EQ(Settings::GetString("door.basement.code"), "4711");
}

TEST_F(SettingsFault, AValueOverTheCapIsNotWritten) {
  Settings::Open(file);
  LogCapture log;
  const std::string huge(2u << 20, 'x');
  Settings::SetString("Notes", huge);
  Settings::SetString("Notes", huge + "y");
  EXPECT_EQ(Settings::GetString("Notes").size(), huge.size() + 1) << "kept for this run";
  EXPECT_EQ(Lines(log, "larger than"), 1u);
  Settings::SetString("Language", "es");  // the store still works
  Settings::Close();
  Settings::Open(file);
  EXPECT_FALSE(Settings::HasKey("Notes"));
  EXPECT_EQ(Settings::GetString("Language"), "es");
}

}  // namespace
