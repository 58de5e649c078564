// Log lines reach the log file (appended, one per line, with their level) and any sink,
// whether or not stderr is silenced.
#include "engine/system/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("hw_log_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    file = dir / "hushwood.log";
  }
  // File, stderr switch and sink are global. The sink's user pointer may refer to a local of the
  // finished test, so it has to be cleared before anything logs again.
  void TearDown() override {
    hw::SetLogFile("");
    hw::SetLogToStderr(true);
    hw::SetLogSink(nullptr, nullptr);
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir, file;
};

TEST_F(LogFile, LinesGoToTheFileWithTheirLevelAndAreAppended) {
  hw::SetLogToStderr(false);
  hw::SetLogFile(file.string());
  hw::Log("save.dat File Loaded!!!");
  hw::LogWarning("no method 'Ping'");
  hw::LogError("scene load failed");
  // The file is read while the log still has it open, so each line must reach it without waiting
  // for a close.
  EXPECT_EQ(Slurp(file), "save.dat File Loaded!!!\nwarning: no method 'Ping'\nerror: scene load failed\n");
  // A second run appends; closing stops the writes.
  hw::SetLogFile(file.string());
  hw::Log("Game Loaded");
  hw::SetLogFile("");
  hw::Log("not in the file");
  EXPECT_EQ(Slurp(file), "save.dat File Loaded!!!\nwarning: no method 'Ping'\nerror: scene load failed\nGame Loaded\n");
}

TEST_F(LogFile, AnUnwritableLogFileIsHarmless) {
  hw::SetLogToStderr(false);
  // The parent directory does not exist. The logger must carry on without the file and must not
  // create the directory.
  hw::SetLogFile((dir / "missing" / "hushwood.log").string());
  hw::Log("still fine");
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(LogFile, ASinkSeesEveryLineAndMayLogItself) {
  struct Seen {
    std::vector<std::string> lines;
  } seen;
  hw::SetLogToStderr(false);
  hw::SetLogSink(
      [](std::string_view level, std::string_view line, void* user) {
        // The lambda captures nothing, so its state comes in through the user pointer.
        auto* s = static_cast<Seen*>(user);
        s->lines.push_back(std::string(level) + std::string(line));
        // The nested call enters this sink again, and the test on "first" ends the recursion
        // there. Since the push comes before it, "first" stays ahead of "from the sink".
        if (line == "first") hw::Log("from the sink");  // no deadlock
      },
      &seen);
  hw::Log("first");
  hw::LogError("second");
  EXPECT_EQ(seen.lines, (std::vector<std::string>{"first", "from the sink", "error: second"}));
}

}  // namespace
