// The log file under abuse: a link planted where it goes, a failure repeated for hours, and
// a run long enough to fill the disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/system/Log.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class LogLimits : public ::testing::Test {
 protected:
  // The process id keeps test processes that run at once out of each other's directory. An earlier
  // process with the same id may have left files behind, so the directory is cleared before use.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("hw_loglimits_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "hushwood.log";
    hw::SetLogToStderr(false);
  }
  void TearDown() override {
    // The log settings are global and outlive the fixture, so they are put back here, before the
    // directory goes.
    hw::SetLogFile("");
    hw::SetLogToStderr(true);
    fs::remove_all(dir);
  }
  fs::path dir, file;
};

TEST_F(LogLimits, APlantedLinkIsNotFollowed) {
  const fs::path victim = dir / "someone-elses.txt";
  std::ofstream(victim) << "precious\n";
  fs::create_symlink(victim, file);
  hw::SetLogFile(file.string());
  for (int i = 0; i < 4; ++i) hw::LogError("cannot write the save file");
  hw::SetLogFile("");
  EXPECT_EQ(Slurp(victim), "precious\n");
  // The link must also survive: the logger may neither write through it nor replace it with a file
  // of its own.
  EXPECT_TRUE(fs::is_symlink(file));
}

TEST_F(LogLimits, AFifoIsNotOpened) {
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  // Nothing is asserted after these calls: the test passes by returning from them.
  hw::SetLogFile(file.string());  // would block for ever waiting for a reader
  hw::Log("still fine");
}

TEST_F(LogLimits, ARepeatedLineIsWrittenOnceWithACount) {
  hw::SetLogFile(file.string());
  hw::Log("Game started");
  for (int i = 0; i < 400; ++i) hw::LogError("SaveController: cannot write 'save.dat' (No space left on device)");
  // A count is written only once the run of equal lines ends. Here a different line ends it: 400
  // errors give one line plus 399 repeats. For the last pair, closing the file does.
  hw::Log("Game saved");
  hw::LogError("again");
  hw::LogError("again");
  hw::SetLogFile("");
  EXPECT_EQ(Slurp(file),
            "Game started\n"
            "error: SaveController: cannot write 'save.dat' (No space left on device)\n"
            "(the line above came 399 more times)\n"
            "Game saved\n"
            "error: again\n"
            "(the line above came 1 more times)\n");
}

TEST_F(LogLimits, ALineCannotForgeAnother) {
  hw::SetLogFile(file.string());
  // The explicit length of 23 keeps the text after the embedded NUL, where a plain C string would
  // stop. Newline and NUL each come out as one space.
  hw::LogWarning(std::string("no scene 'a\nerror: b\0c'", 23));
  hw::SetLogFile("");
  EXPECT_EQ(Slurp(file), "warning: no scene 'a error: b c'\n");
}

TEST_F(LogLimits, TheFileIsCappedRotatingOnce) {
  const std::string line(999, 'x');
  auto sizes = [&] {
    return std::pair(fs::file_size(file), fs::exists(dir / "hushwood.log.1") ? fs::file_size(dir / "hushwood.log.1") : 0);
  };
  hw::SetLogFile(file.string());
  const long lines = 3 * hw::kMaxLogFileBytes / 1000;  // three caps' worth
  // Each line is 999 + 1 characters and a newline, 1001 bytes. The alternating last letter stops
  // the lines from being folded into a repeat count.
  for (long i = 0; i < lines; ++i) hw::Log(line + (i % 2 ? "a" : "b"));  // no two alike in a row
  auto [now, old] = sizes();
  EXPECT_LE(now, uintmax_t(hw::kMaxLogFileBytes));
  EXPECT_LE(old, uintmax_t(hw::kMaxLogFileBytes));
  EXPECT_GT(old, uintmax_t(hw::kMaxLogFileBytes) - 2000) << "the rotated file holds a full cap";
  // Three caps' worth needs more than one rotation, so two entries show that the older rotated
  // file was replaced.
  EXPECT_EQ(std::count_if(fs::directory_iterator(dir), fs::directory_iterator(), [](auto&) { return true; }), 2);
  // A run that starts over the cap rotates at once.
  hw::SetLogFile("");
  {
    std::ofstream grow(file, std::ios::app);
    grow << std::string(size_t(hw::kMaxLogFileBytes), 'y');
  }
  hw::SetLogFile(file.string());
  hw::Log("next run");
  hw::SetLogFile("");
  EXPECT_EQ(Slurp(file), "next run\n");
  EXPECT_GE(fs::file_size(dir / "hushwood.log.1"), uintmax_t(hw::kMaxLogFileBytes));
}

TEST_F(LogLimits, TheFileIsPrivate) {
  hw::SetLogFile(file.string());
  hw::Log("x");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask picks the group and other bits: 0600 gives 0, while 0644 would give 044 and fail.
  EXPECT_EQ(st.st_mode & 077, 0u);
}

}  // namespace
