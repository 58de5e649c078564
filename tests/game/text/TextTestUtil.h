#pragma once
// Shared set-up of the text tests: a scratch settings store, the real data folder, and a
// stand-in UI text for localized texts to write to.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/storage/Paths.h"
#include "engine/storage/Settings.h"
#include "engine/storage/StorageTestUtil.h"
#include "engine/system/Device.h"
#include "game/text/LocalizationCatalog.h"
#include "game/text/TextTarget.h"

namespace hwtest {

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
