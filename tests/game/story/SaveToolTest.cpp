// The save tool, run in process.
#include <gtest/gtest.h>

#include <sstream>

#include "StoryTestUtil.h"
#include "game/story/SaveFormat.h"
#include "game/story/SaveTool.h"

namespace {

struct ToolRun {
  int code;
  std::string out, err;
};

// Runs SaveToolMain with string streams for its input, output and errors. argv[0] is a program
// name, so the real arguments start at index 1. The pointers in argv borrow from args, which stays
// alive until the call has returned.
ToolRun Tool(std::vector<std::string> args, const std::string& input = "") {
  std::vector<const char*> argv{"savetool"};
  for (auto& a : args) argv.push_back(a.c_str());
  std::istringstream in(input);
  std::ostringstream out, err;
  int code = SaveToolMain(int(argv.size()), argv.data(), in, out, err);
  return {code, out.str(), err.str()};
}

TEST(SaveTool, DumpPrintsTheRecordAsOneJsonObject) {
  ToolRun r = Tool({"dump", storytest::VectorPath("basic.dat")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.err.empty());
  EXPECT_EQ(r.out.front(), '{');
  // find gives the first newline, so this holds when that newline is also the last character.
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line";
  // Fields in file order, the type by name, a float that reads back to the same value.
  EXPECT_LT(r.out.find("\"activeQuests\""), r.out.find("\"nonInvObjs\""));
  EXPECT_LT(r.out.find("\"playerParentTransformName\""), r.out.find("\"hours\""));
  EXPECT_NE(r.out.find("\"type\":\"Flashlight\""), std::string::npos);
  EXPECT_NE(r.out.find("\"ry\":0.70710677"), std::string::npos);
  EXPECT_NE(r.out.find("\"playerParentTransformName\":\"null\""), std::string::npos);
  EXPECT_NE(r.out.find("\"parentTransformName\":null"), std::string::npos);
}

TEST(SaveTool, DumpOfWhatIsNotASaveExitsOneWithOneLine) {
  storytest::UserDir dir;
  ASSERT_TRUE(hw::File::WriteAtomic(dir / "junk.dat", "junk"));
  for (const std::string& file : {dir / "junk.dat", dir / "missing.dat"}) {
    ToolRun r = Tool({"dump", file});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.empty());
    // Must come before the newline check: on an empty string find gives npos and size() - 1 wraps
    // to the same value, so the two would compare equal.
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

TEST(SaveTool, WriteThenDumpGivesTheSameText) {
  storytest::UserDir dir;
  // The dump ends with a newline, so one is added here and the same text serves as input and as
  // expected output.
  const std::string json = SaveJson::Dump(storytest::Sample()) + "\n";
  ToolRun w = Tool({"write", dir / "out.dat"}, json);
  ASSERT_EQ(w.code, 0) << w.err;
  ToolRun d = Tool({"dump", dir / "out.dat"});
  ASSERT_EQ(d.code, 0) << d.err;
  EXPECT_EQ(d.out, json);
}

TEST(SaveTool, WriteBuildsListsEntryByEntryLikeTheGame) {
  storytest::UserDir dir;
  ToolRun w = Tool({"write", dir / "items200.dat"}, storytest::ReadVector("items200.json"));
  ASSERT_EQ(w.code, 0) << w.err;
  // Capacities and counters are part of the bytes, so equal values alone would not be enough to
  // match.
  EXPECT_EQ(hw::File::ReadAll(dir / "items200.dat"), storytest::ReadVector("items200.dat"));
}

TEST(SaveTool, BadInputAndUsage) {
  storytest::UserDir dir;
  // The JSON stops after a key. That is exit code 1 and no file, while a missing or unknown
  // command is code 2.
  EXPECT_EQ(Tool({"write", dir / "x.dat"}, "{\"hours\":").code, 1);
  EXPECT_FALSE(hw::File::Exists(dir / "x.dat"));
  EXPECT_EQ(Tool({}).code, 2);
  EXPECT_EQ(Tool({"eat", "x"}).code, 2);
}

}  // namespace
