#pragma once
// Shared set-up of the text tests: a scratch settings store, the real data folder, and a
// stand-in UI text for localized texts to write to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/storage/Paths.h"
#include "engine/storage/Settings.h"
#include "engine/storage/StorageTestUtil.h"
#include "engine/system/Device.h"
#include "game/text/LocalizationCatalog.h"
#include "game/text/TextTarget.h"
#include "support/LogCapture.h"

namespace hwtest {

// UTF-8 to code points (the authored files are checked to be UTF-8 when they are read).
inline std::u32string Decode(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n && i + size_t(k) < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
    out.push_back(cp);
    i += size_t(n);
  }
  return out;
}

// Where a test keeps a picture for a look: $HW_TEST_OUTPUT_DIR, else <tmp>/hushwood-shots.
inline std::string ShotPath(const std::string& name) {
  const char* env = std::getenv("HW_TEST_OUTPUT_DIR");
  std::filesystem::path dir = env && *env ? std::filesystem::path(env)
                                          : std::filesystem::temp_directory_path() / "hushwood-shots";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return (dir / name).string();
}

// What the UI module's text component will be: here it only keeps the string.
class FakeUiText : public hw::Component {
 public:
  void SetText(const std::string& value) {
    text = value;
    ++writes;
  }
  std::string text;
  int writes = 0;
};

class TextFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::Settings::Open(dir / "settings.db");
    hw::Paths::SetDataPath(HW_SOURCE_DATA_DIR);
    hw::Device::SetSystemLanguageOverride(std::string("en_GB.UTF-8"));
    LocalizationCatalog::Clear();
    TextTarget::Install<FakeUiText>();
  }
  void TearDown() override {
    TextTarget::Reset();
    LocalizationCatalog::Clear();
    hw::Device::SetSystemLanguageOverride(std::nullopt);
    hw::Paths::SetDataPath("");
    hw::Settings::Close();
  }
  std::string DataXml(const std::string& name) const { return std::string(HW_SOURCE_DATA_DIR) + "/XML/" + name; }

  TempDir dir;
};

}  // namespace hwtest
