#include "engine/storage/Settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <variant>

#include "StorageTestUtil.h"
#include "engine/storage/File.h"

using hw::Settings;
using hw::test::LogCapture;
using hwtest::ScopedEnv;
using hwtest::TempDir;

namespace {

constexpr std::string_view kWarning = "warning: ";
constexpr std::string_view kError = "error: ";

using Value = std::variant<int, float, std::string>;
struct Entry {
  std::string key;
  Value value;
};

// Keys and values that would break a store built by pasting text into SQL.
const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = {
      {"MusicVolume", 0.75f},
      {"GameTime", 12345},
      {"Language", std::string("ru")},
      {"int.min", INT_MIN},
      {"int.max", INT_MAX},
      {"float.tiny", FLT_MIN},
      {"float.max", -FLT_MAX},
      {"float.negzero", -0.0f},
      {"float.inf", INFINITY},
      {"quote'key\"", std::string("it's \"quoted\"")},
      {"'); DROP TABLE settings; --", std::string("x'); DELETE FROM settings; --")},
      {"Ключ", std::string("значение: ñandú, 日本語, 🦉")},
      {"empty.value", std::string("")},
      {"", std::string("empty key")},
      {"number.text", std::string("007")},
      {std::string("nul\0key", 7), std::string("a\0b", 3)},
  };
  return entries;
}

void Put(const Entry& e) {
  if (const int* i = std::get_if<int>(&e.value))
    Settings::SetInt(e.key, *i);
  else if (const float* f = std::get_if<float>(&e.value))
    Settings::SetFloat(e.key, *f);
  else
    Settings::SetString(e.key, std::get<std::string>(e.value));
}

// Checks the value and that the getters of the two other types give their defaults.
void ExpectStored(const Entry& e) {
  SCOPED_TRACE("key '" + e.key + "'");
  ASSERT_TRUE(Settings::HasKey(e.key));
  if (const int* i = std::get_if<int>(&e.value)) {
    EXPECT_EQ(Settings::GetInt(e.key, -7), *i);
    EXPECT_EQ(Settings::GetFloat(e.key, -7.5f), -7.5f);
    EXPECT_EQ(Settings::GetString(e.key, "def"), "def");
  } else if (const float* f = std::get_if<float>(&e.value)) {
    float got = Settings::GetFloat(e.key, -7.5f);
    EXPECT_EQ(std::memcmp(&got, f, sizeof got), 0) << got << " vs " << *f;  // bit for bit, -0 too
    EXPECT_EQ(Settings::GetInt(e.key, -7), -7);
    EXPECT_EQ(Settings::GetString(e.key, "def"), "def");
  } else {
    EXPECT_EQ(Settings::GetString(e.key, "def"), std::get<std::string>(e.value));
    EXPECT_EQ(Settings::GetInt(e.key, -7), -7);
    EXPECT_EQ(Settings::GetFloat(e.key, -7.5f), -7.5f);
  }
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    file = dir / "settings.db";
    Settings::Open(file);
  }
  void TearDown() override { Settings::Close(); }
  void Reopen() {
    Settings::Close();
    Settings::Open(file);
  }

  TempDir dir;
  std::string file;
};

TEST_F(SettingsTest, ValuesOfEveryTypeSurviveAReopenExactly) {
  for (const Entry& e : Entries()) Put(e);
  for (const Entry& e : Entries()) ExpectStored(e);
  Reopen();
  EXPECT_EQ(Settings::OpenFile(), file);
  for (const Entry& e : Entries()) ExpectStored(e);
  EXPECT_FALSE(Settings::HasKey("nul"));  // the key with a NUL in it is not cut short
}

TEST_F(SettingsTest, NaNRoundTripsAsNaN) {
  Settings::SetFloat("nan", NAN);
  Reopen();
  ASSERT_TRUE(Settings::HasKey("nan"));
  EXPECT_TRUE(std::isnan(Settings::GetFloat("nan", 1.0f)));
}

TEST_F(SettingsTest, MissingKeysGiveTheDefault) {
  EXPECT_FALSE(Settings::HasKey("Sensitivity"));
  EXPECT_EQ(Settings::GetInt("Sensitivity", 3), 3);
  EXPECT_EQ(Settings::GetFloat("Sensitivity", 0.25f), 0.25f);
  EXPECT_EQ(Settings::GetString("Sensitivity", "True"), "True");
  EXPECT_EQ(Settings::GetInt("Sensitivity"), 0);
  EXPECT_EQ(Settings::GetString("Sensitivity"), "");
  EXPECT_FALSE(Settings::HasKey("Sensitivity"));  // a get never creates a key
}

TEST_F(SettingsTest, SettingAnotherTypeReplacesTheKey) {
  struct Case {
    Value first, second;
  };
  const Case cases[] = {
      {1, 2.5f}, {1, std::string("one")}, {2.5f, 7}, {2.5f, std::string("x")}, {std::string("x"), 9}, {std::string("x"), 0.5f},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string key = "k" + std::to_string(n++);
    Put({key, c.first});
    Put({key, c.second});
  }
  for (int pass = 0; pass < 2; ++pass) {
    n = 0;
    for (const Case& c : cases) ExpectStored({"k" + std::to_string(n++), c.second});
    Reopen();
  }
}

TEST_F(SettingsTest, DeleteKeyAndDeleteAllLastAcrossReopen) {
  for (const Entry& e : Entries()) Put(e);
  Settings::DeleteKey("GameTime");
  Settings::DeleteKey("Ключ");
  Settings::DeleteKey("never.there");
  EXPECT_FALSE(Settings::HasKey("GameTime"));
  Reopen();
  EXPECT_FALSE(Settings::HasKey("GameTime"));
  EXPECT_FALSE(Settings::HasKey("Ключ"));
  EXPECT_TRUE(Settings::HasKey("Language"));

  Settings::DeleteAll();
  EXPECT_FALSE(Settings::HasKey("Language"));
  Settings::SetString("Language", "es");  // the store stays usable after a wipe
  Reopen();
  for (const Entry& e : Entries()) EXPECT_EQ(Settings::HasKey(e.key), e.key == "Language") << e.key;
  EXPECT_EQ(Settings::GetString("Language"), "es");
}

TEST_F(SettingsTest, OverwritingKeepsOneValue) {
  for (int i = 0; i < 50; ++i) Settings::SetInt("GameTime", i);
  Reopen();
  EXPECT_EQ(Settings::GetInt("GameTime"), 49);
}

// Writes that replace a change still waiting for the writer keep their order with the others.
TEST_F(SettingsTest, InterleavedOverwritesKeepTheLastOfEach) {
  for (int i = 0; i < 200; ++i) {
    Settings::SetFloat("GeneratorFuel", float(i));
    if (i % 7 == 0) Settings::SetInt("AlarmEnabled", i);
    if (i == 150) Settings::DeleteKey("GeneratorFuel");
  }
  Settings::SetString("GeneratorFuel", "last");
  Reopen();
  EXPECT_EQ(Settings::GetString("GeneratorFuel", "?"), "last");
  EXPECT_EQ(Settings::GetInt("AlarmEnabled"), 196);
}

// --- Two processes ------------------------------------------------------------
//
// The second process is this test binary run again with HW_SETTINGS_CHILD set: it
// opens the store, checks what the parent wrote, writes its own keys, waits for the
// writer thread to store them and then kills itself, so nothing is closed on the way out. A fresh exec, not a bare
// fork, because an SQLite connection must not be carried into a forked child.

constexpr const char* kChildEnv = "HW_SETTINGS_CHILD";

const std::vector<Entry>& ChildEntries() {
  static const std::vector<Entry> entries = {
      {"child.int", 4242}, {"child.float", 0.125f}, {"child.string", std::string("from the child ✓")},
      {"GameTime", 99},  // overwrites the parent's
  };
  return entries;
}

[[maybe_unused]] const bool kChildRan = [] {
  const char* file = std::getenv(kChildEnv);
  if (!file) return false;
  Settings::Open(file);
  bool ok = true;
  for (const Entry& e : Entries()) {
    if (e.key == "GameTime") continue;
    if (!Settings::HasKey(e.key)) ok = false;
  }
  if (Settings::GetInt("GameTime") != 12345) ok = false;
  if (!ok) ::_exit(3);
  for (const Entry& e : ChildEntries()) Put(e);
  Settings::Flush();
  ::kill(::getpid(), SIGKILL);
  ::_exit(4);
}();

int RunChild(const std::string& file) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv(kChildEnv, file.c_str(), 1);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    ::execv(self, argv);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST_F(SettingsTest, WritesAreSeenByAnotherProcessAndSurviveItsCrash) {
  for (const Entry& e : Entries()) Put(e);
  Settings::Flush();
  // The parent keeps its connection open: the child must see committed writes anyway.
  int status = RunChild(file);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1)
                                   << " (3: it did not see the parent's writes)";
  ASSERT_EQ(WTERMSIG(status), SIGKILL);

  Reopen();
  for (const Entry& e : ChildEntries()) ExpectStored(e);
  for (const Entry& e : Entries())
    if (e.key != "GameTime") ExpectStored(e);
}

// --- A kill during a burst of writes --------------------------------------------
//
// The child (this binary again, with HW_SETTINGS_BURST set) writes generation after
// generation of the same keys: 33 ints, as the doors store their locks, then a long text.
// Killed at any moment, the store must open clean and hold a prefix of that sequence: the
// keys up to some point at generation g, the rest at g - 1. Each child carries on from the
// store the last one left, whose first generation follows key 0's: in that generation "the
// rest" still hold what the last child left, which may itself be a generation behind.

constexpr const char* kBurstEnv = "HW_SETTINGS_BURST";
constexpr int kBurstInts = 33;

std::string BurstKey(int k) { return "door." + std::to_string(k) + ".locked"; }
std::string BurstText(int gen) { return std::string(8000, char('a' + gen % 26)) + std::to_string(gen); }

[[maybe_unused]] const bool kBurstRan = [] {
  const char* file = std::getenv(kBurstEnv);
  if (!file) return false;
  Settings::Open(file);
  if (const char* fd = std::getenv("HW_SETTINGS_BURST_FD")) {  // tell the parent the burst begins
    if (::write(std::atoi(fd), "s", 1) != 1) ::_exit(2);
  }
  for (int gen = Settings::GetInt(BurstKey(0)) + 1;; ++gen) {
    for (int k = 0; k < kBurstInts; ++k) Settings::SetInt(BurstKey(k), gen);
    Settings::SetString("burst.text", BurstText(gen));
    ::usleep(100);  // a frame's worth of other work, so the queue does not run away
  }
}();

TEST_F(SettingsTest, AKillDuringABurstOfWritesLeavesOldOrNewValues) {
  Settings::Close();
  int progressed = 0;
  std::vector<int> before(kBurstInts + 1, 0);  // the store as the last child left it
  for (int delayMs : {15, 40, 70, 110, 160, 230}) {
    SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      ::setenv(kBurstEnv, file.c_str(), 1);
      ::setenv("HW_SETTINGS_BURST_FD", std::to_string(fds[1]).c_str(), 1);
      char self[] = "/proc/self/exe";
      char* argv[] = {self, nullptr};
      ::execv(self, argv);
      ::_exit(127);
    }
    ::close(fds[1]);
    char started;
    ASSERT_EQ(::read(fds[0], &started, 1), 1) << "the child did not start";
    ::close(fds[0]);
    ::usleep(useconds_t(delayMs) * 1000);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    LogCapture log;
    Settings::Open(file);
    EXPECT_EQ(log.Count(kWarning) + log.Count(kError), 0u) << "the store opens as it was left";
    EXPECT_FALSE(hw::File::Exists(file + ".corrupt-1"));
    std::vector<int> gens;
    for (int k = 0; k < kBurstInts; ++k) gens.push_back(Settings::GetInt(BurstKey(k)));
    const std::string text = Settings::GetString("burst.text");
    int textGen = 0;
    if (!text.empty()) {
      textGen = std::atoi(text.c_str() + 8000);
      EXPECT_EQ(text, BurstText(textGen)) << "the text is one generation's, whole";
    }
    gens.push_back(textGen);
    // The keys before `cut` hold the newest generation; every key after must hold what came
    // just before it in the sequence.
    const int gen = gens[0];
    const int firstGen = before[0] + 1;
    EXPECT_GE(gen, before[0]) << "key 0 went back";
    if (gen == before[0]) {
      EXPECT_EQ(gens, before) << "nothing of this child's is in, so the store is as it was";
    }
    size_t cut = 0;
    while (cut < gens.size() && gens[cut] == gen) ++cut;
    for (size_t i = cut; i < gens.size(); ++i) {
      const int older = gen > firstGen ? gen - 1 : before[i];
      EXPECT_EQ(gens[i], older) << "key " << i << " after keys at generation " << gen << " (the last child left it at "
                                << before[i] << ")";
    }
    progressed += gen > before[0];
    before = gens;
    Settings::Close();
  }
  EXPECT_GT(progressed, 0) << "the child never got a write in";
}

// --- Unreadable store files ---------------------------------------------------

void WriteBytes(const std::string& path, const std::string& bytes) { ASSERT_TRUE(hw::File::WriteAtomic(path, bytes)); }

void MakeForeignDatabase(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

class UnreadableStoreTest : public ::testing::Test {
 protected:
  void TearDown() override { Settings::Close(); }

  // Opens the store at file and checks it was replaced by an empty, working one.
  void ExpectMovedAsideAndFresh(const std::string& original, int n = 1) {
    LogCapture log;
    Settings::Open(file);
    std::string aside = file + ".corrupt-" + std::to_string(n);
    EXPECT_TRUE(log.Has(kWarning, aside)) << "no warning naming " << aside;
    EXPECT_EQ(log.Count(kError), 0u);
    std::optional<std::string> kept = hw::File::ReadAll(aside);
    ASSERT_TRUE(kept.has_value()) << aside << " is missing";
    EXPECT_TRUE(*kept == original) << "the bad file is kept as it was (" << kept->size() << " bytes, was "
                                   << original.size() << ")";
    EXPECT_EQ(Settings::OpenFile(), file);
    EXPECT_FALSE(Settings::HasKey("Language"));
    Settings::SetString("Language", "es");
    Settings::Close();
    Settings::Open(file);
    EXPECT_EQ(Settings::GetString("Language"), "es");
  }

  TempDir dir;
  std::string file = dir / "settings.db";
};

TEST_F(UnreadableStoreTest, GarbageFilesAreMovedAside) {
  const std::string garbage[] = {
      "this is not a database at all",
      std::string(4096, '\xff'),
      std::string("SQLite format 3\0", 16) + std::string(2000, 'x'),  // right magic, broken header
  };
  int n = 0;
  for (const std::string& bytes : garbage) {
    SCOPED_TRACE(n);
    Settings::Close();
    WriteBytes(file, bytes);
    ExpectMovedAsideAndFresh(bytes, ++n);  // each bad file gets its own name, none is lost
  }
}

TEST_F(UnreadableStoreTest, ForeignDatabasesAreMovedAsideNotUsed) {
  const char* foreign[] = {
      "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('keep me');",
      "CREATE TABLE settings(key TEXT PRIMARY KEY, value);",  // same table name, no marks of ours
      // Our marks but a layout from some other version.
      "CREATE TABLE settings(k, v); PRAGMA application_id=1213682516; PRAGMA user_version=1;",
      "PRAGMA application_id=1213682516; PRAGMA user_version=7; CREATE TABLE t(x);",
  };
  int n = 0;
  for (const char* sql : foreign) {
    SCOPED_TRACE(sql);
    Settings::Close();
    hw::File::Delete(file);
    MakeForeignDatabase(file, sql);
    std::string original = hw::File::ReadAll(file).value();
    ExpectMovedAsideAndFresh(original, ++n);
  }
}

TEST_F(UnreadableStoreTest, DamagedPagesAreDetected) {
  Settings::Open(file);
  for (int i = 0; i < 400; ++i) Settings::SetString("popup" + std::to_string(i) + "Count", std::string(100, 'a' + i % 26));
  Settings::Close();  // checkpoints everything into the main file
  std::string bytes = hw::File::ReadAll(file).value();
  ASSERT_GT(bytes.size(), 4u * 4096);
  for (size_t i = 2 * 4096; i < 3 * 4096; ++i) bytes[i] = char(i * 7);  // scribble over page 3
  WriteBytes(file, bytes);
  hw::File::Delete(file + "-wal");
  ExpectMovedAsideAndFresh(bytes);
}

TEST_F(UnreadableStoreTest, AStoreThatCannotBeCreatedStillWorksInMemory) {
  LogCapture log;
  Settings::Open("/proc/hw-no-such-folder/settings.db");
  EXPECT_TRUE(log.Has(kError, "/proc/hw-no-such-folder/settings.db"));
  EXPECT_EQ(Settings::OpenFile(), "");
  Settings::SetInt("GameTime", 5);
  EXPECT_EQ(Settings::GetInt("GameTime"), 5);
}

TEST_F(UnreadableStoreTest, AStoreLockedByAnotherWriterIsReadNotMovedAside) {
  Settings::Open(file);
  Settings::SetInt("GameTime", 77);
  Settings::Close();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO settings VALUES('x','int',1);", nullptr, nullptr, nullptr),
            SQLITE_OK);
  LogCapture log;
  Settings::Open(file);
  EXPECT_EQ(log.Count(kWarning) + log.Count(kError), 0u);
  EXPECT_EQ(Settings::GetInt("GameTime"), 77);
  EXPECT_FALSE(Settings::HasKey("x"));  // not committed
  EXPECT_FALSE(hw::File::Exists(file + ".corrupt-1"));
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

TEST(SettingsDefaultStore, FirstUseWithoutOpenUsesTheUserFolder) {
  TempDir dir;
  ScopedEnv env("HUSHWOOD_USER_DIR", dir / "user");
  Settings::Close();
  EXPECT_FALSE(Settings::HasKey("NewGame"));  // opens lazily
  Settings::SetString("NewGame", "False");
  EXPECT_EQ(Settings::OpenFile(), dir / "user/settings.db");
  Settings::Close();
  Settings::Open(dir / "user/settings.db");
  EXPECT_EQ(Settings::GetString("NewGame"), "False");
  Settings::Close();
}

}  // namespace
