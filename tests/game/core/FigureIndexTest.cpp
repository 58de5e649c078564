// The figures folder is read through its index (an app's package cannot list a folder): the
// index must name every look file there, and only those, or a look is silently lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".figure") names.insert(e.path().stem().string());
  return names;
}

std::set<std::string> IndexOf(const std::string& dir, std::string& problems) {
  std::set<std::string> names;
  std::ifstream in(dir + "/index.txt");
  EXPECT_TRUE(in.good()) << dir << "/index.txt is missing";
  std::string line;
  while (std::getline(in, line)) {
    if (size_t c = line.find("//"); c != std::string::npos) line.resize(c);
    line.erase(0, line.find_first_not_of(" \t\r"));
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (line.empty()) continue;
    if (!names.insert(line).second) problems += " '" + line + "' twice;";
  }
  return names;
}

TEST(FigureIndex, NamesExactlyTheLookFilesOfTheFolder) {
  // The game's looks, and the copy the engine's tests read.
  for (const std::string& dir :
       {std::string(HW_SOURCE_DATA_DIR "/figures"), std::string(HW_TEST_DATA_DIR "/figures")}) {
    SCOPED_TRACE(dir);
    std::string problems;
    const std::set<std::string> index = IndexOf(dir, problems);
    const std::set<std::string> files = FilesIn(dir);
    for (const std::string& f : files)
      if (!index.count(f)) problems += " " + f + ".figure is not in index.txt;";
    for (const std::string& n : index)
      if (!files.count(n)) problems += " index.txt names " + n + " but there is no " + n + ".figure;";
    EXPECT_EQ(problems, "");
    EXPECT_FALSE(files.empty());
  }
}

}  // namespace
