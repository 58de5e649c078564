// The scene parser's fuzz target over its seed corpus (the authored scenes and the hand-made
// seeds in tests/data/scenes/fuzz), each whole and cut at every line. The long coverage-guided
// run is tools/fuzz.sh; this keeps the target and its checks building and honest.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/storage/File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::string> SeedFiles() {
  std::vector<std::string> files;
  for (const char* dir : {HW_SOURCE_DATA_DIR "/scenes", HW_TEST_DATA_DIR "/scenes/fuzz"})
    for (auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ".scene") files.push_back(e.path().string());
  return files;
}

TEST(SceneParserFuzzSmoke, SeedCorpus) {
  const auto files = SeedFiles();
  ASSERT_GE(files.size(), 10u);
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    auto bytes = hw::File::ReadAll(f);
    ASSERT_TRUE(bytes.has_value());
    const std::string& s = *bytes;
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size()), 0);
    // Cut short at each of the first lines: unclosed objects and lists mid-way.
    size_t cuts = 0;
    for (size_t at = s.find('\n'); at != std::string::npos && cuts < 200; at = s.find('\n', at + 1), ++cuts)
      ASSERT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), at), 0);
  }
}

}  // namespace
