// Named looks from a folder of files: a file changes the figure without a rebuild, and a
// broken one is reported with its file and line and left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "AnimTestUtil.h"
#include "engine/system/Log.h"

namespace {

// Runs the figure look loader on files the tests write themselves. Each test fills a temporary
// folder, usually through Write, which also names the look in index.txt, then hands the folder to
// SetLooksFolder and asks for looks by name. Log lines are caught in lines_ by a sink, and Logged
// searches them, since a rejected file shows itself as a message plus a default look. The folder
// and the log sink are shared by the whole process, so TearDown puts both back.
class FigureLooks : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("hw-looks-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    // The sink is a plain function with a user pointer, so the lambda captures nothing and lines_
    // travels through that pointer.
    hw::SetLogSink(
        [](std::string_view, std::string_view line, void* user) {
          static_cast<std::vector<std::string>*>(user)->emplace_back(line);
        },
        &lines_);
    hw::SetLogToStderr(false);
  }
  void TearDown() override {
    // The sink goes first: it holds the address of lines_, which dies with this fixture.
    hw::SetLogSink(nullptr, nullptr);
    hw::SetLogToStderr(true);
    hw::Figures::SetLooksFolder(HW_TEST_DATA_DIR "/figures");  // the other tests' looks
    std::filesystem::remove_all(dir_);
  }
  // A look file, named in the folder's index as the game's data names it.
  void Write(const std::string& name, const std::string& text) {
    // Opening without append replaces the old text, so a test can write the same file again with
    // new content.
    std::ofstream(dir_ / name) << text;
    const std::string look = name.substr(0, name.find(".figure"));
    // insert reports true for a new name alone, so a look rewritten several times still has one
    // line in the index. The name is the part before ".figure".
    if (listed_.insert(look).second) std::ofstream(dir_ / "index.txt", std::ios::app) << look << "\n";
  }
  bool Logged(const std::string& part) const {
    for (const std::string& l : lines_)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::filesystem::path dir_;
  std::vector<std::string> lines_;
  std::set<std::string> listed_;
};

TEST_F(FigureLooks, AFileGivesItsLookAndTheRestKeepTheDefaults) {
  Write("Tall.figure", "// a comment\nkind Humanoid\nheight 2.1\nshirt 0.1 0.2 0.3\nhair Long\nhat true\n");
  Write("Pup.figure", "kind Quadruped\nshoulderHeight 0.3\n");
  hw::Figures::SetLooksFolder(dir_.string());
  const hw::HumanoidLook tall = hw::HumanoidLook::Preset("Tall");
  EXPECT_EQ(tall.name, "Tall");
  EXPECT_FLOAT_EQ(tall.height, 2.1f);
  // The file gives three numbers; the fourth, alpha, comes out as 1.
  EXPECT_EQ(tall.shirt, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
  EXPECT_EQ(tall.hair, hw::HumanoidLook::HairStyle::Long);
  EXPECT_TRUE(tall.hat);
  // Trousers are not in the file, so they must match a freshly made look.
  EXPECT_EQ(tall.trousers, hw::HumanoidLook{}.trousers);
  EXPECT_FLOAT_EQ(hw::QuadrupedLook::Preset("Pup").shoulderHeight, 0.3f);
  EXPECT_EQ(hw::HumanoidLook::PresetNames(), std::vector<std::string>{"Tall"}) << "four legs are not humanoid";
  EXPECT_TRUE(lines_.empty());
}

TEST_F(FigureLooks, ABrokenFileIsReportedWithItsLineAndLeftOut) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"height 2\n", "Bad.figure:1: the first line is 'kind Humanoid'"},
      {"kind Humanoid\nheight tall\n", "Bad.figure:2: 'height' takes one number"},
      {"kind Humanoid\n\nshirt 1 0\n", "Bad.figure:3: 'shirt' takes a colour"},
      {"kind Humanoid\nhair Curly\n", "Bad.figure:2: 'hair' is None, Short, Balding or Long"},
      {"kind Quadruped\nhat true\n", "Bad.figure:2: a four-legged look has"},
      {"kind Humanoid\nwings 2\n", "Bad.figure:2: unknown key 'wings'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Messages of the case before would otherwise satisfy this one.
    lines_.clear();
    Write("Bad.figure", c.text);
    // Set again in each round, although the path is the same, so that the rewritten file is read.
    hw::Figures::SetLooksFolder(dir_.string());
    const hw::HumanoidLook look = hw::HumanoidLook::Preset("Bad");
    EXPECT_TRUE(Logged(c.error)) << (lines_.empty() ? "nothing logged" : lines_.front());
    EXPECT_FLOAT_EQ(look.height, hw::HumanoidLook{}.height) << "left out: the default look";
  }
}

// The index is what is read (a phone's package cannot list a folder): a file it does not
// name stays unread, and what is wrong with it is said with its line.
TEST_F(FigureLooks, TheIndexNamesTheLooksThatAreRead) {
  // Written directly and not with Write, which would add it to the index.
  std::ofstream(dir_ / "Unlisted.figure") << "kind Humanoid\nheight 2.2\n";
  std::ofstream(dir_ / "index.txt") << "// looks\n\n  Tall  // the tall one\nGone\n../Escape\nTall\n";
  std::ofstream(dir_ / "Tall.figure") << "kind Humanoid\nheight 2.1\n";
  hw::Figures::SetLooksFolder(dir_.string());
  EXPECT_EQ(hw::HumanoidLook::PresetNames(), std::vector<std::string>{"Tall"}) << "named twice, read once";
  EXPECT_FLOAT_EQ(hw::HumanoidLook::Preset("Tall").height, 2.1f);
  EXPECT_TRUE(Logged("Gone.figure: cannot be read (No such file or directory)"));
  EXPECT_TRUE(Logged("index.txt:5: '../Escape' is not a look's name"));
  // The file exists and says 2.2, so getting the default height shows that it was not read.
  EXPECT_FLOAT_EQ(hw::HumanoidLook::Preset("Unlisted").height, hw::HumanoidLook{}.height);

  lines_.clear();
  // Tall.figure is still in the folder; without the index no look may be found.
  std::filesystem::remove(dir_ / "index.txt");
  hw::Figures::SetLooksFolder(dir_.string());
  EXPECT_TRUE(hw::HumanoidLook::PresetNames().empty());
  EXPECT_TRUE(Logged("cannot read the index")) << "a folder without its index says so";
}

TEST_F(FigureLooks, AnUnknownNameWarnsAndGivesTheDefaultsUnderThatName) {
  // Nothing was written, so the missing index may be reported as well. Logged looks through all
  // the lines and does not depend on their order.
  hw::Figures::SetLooksFolder(dir_.string());
  const hw::HumanoidLook look = hw::HumanoidLook::Preset("Nobody");
  EXPECT_EQ(look.name, "Nobody");
  EXPECT_FLOAT_EQ(look.height, hw::HumanoidLook{}.height);
  EXPECT_TRUE(Logged("no humanoid look 'Nobody'"));
}

}  // namespace
