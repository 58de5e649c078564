/*
 * Checks how the Device functions turn locale names into language codes, choose the system
 * language, and report platform, reachability and quit requests. The language tests go from plain
 * parsing, to the environment lookup, to the override that sits on top of both. Overrides and the
 * quit flag outlive a single call, so the tests reset them around their checks, and a scoped
 * helper does the same for the environment variables.
 */
#include "engine/system/Device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace Device = hw::Device;

namespace {

TEST(Device, LanguageFromLocaleNames) {
  struct Case {
    const char* locale;
    const char* code;
  };
  // The code is the part before the first '_', '-', '.' or '@', in lower case: "RU_ru" gives "ru".
  // It must be two or three letters, so "fil_PH" passes while "r_RU" and "12_34" fall back to
  // "en", as do "C" and "POSIX".
  const Case cases[] = {
      {"es_ES.UTF-8", "es"}, {"ru_RU.UTF-8", "ru"}, {"en_US", "en"},   {"de", "de"},
      {"pt-BR", "pt"},       {"sr_RS@latin", "sr"}, {"fr.UTF-8", "fr"}, {"RU_ru", "ru"},
      {"fil_PH", "fil"},     {"C", "en"},           {"POSIX", "en"},    {"C.UTF-8", "en"},
      {"", "en"},            {"12_34", "en"},       {"english_US", "en"}, {"r_RU", "en"},
  };
  for (const Case& c : cases) EXPECT_EQ(Device::LanguageFromLocale(c.locale), c.code) << '"' << c.locale << '"';
}

// Sets the three locale variables for one scope, where a null argument means unset, and puts the
// old values back at the end.
class ScopedLocaleEnv {
 public:
  ScopedLocaleEnv(const char* lcAll, const char* lcMessages, const char* lang) {
    for (int i = 0; i < 3; ++i)
      if (const char* v = std::getenv(kNames[i])) saved[i] = v;
    Set("LC_ALL", lcAll);
    Set("LC_MESSAGES", lcMessages);
    Set("LANG", lang);
  }
  ~ScopedLocaleEnv() {
    for (int i = 0; i < 3; ++i) Set(kNames[i], saved[i] ? saved[i]->c_str() : nullptr);
  }

 private:
  static void Set(const char* name, const char* v) {
    if (v)
      ::setenv(name, v, 1);
    else
      ::unsetenv(name);
  }
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  // Holds copies, since setenv may invalidate what getenv returned. An empty optional means the
  // variable was unset, which differs from set but empty. Indexes match kNames.
  std::optional<std::string> saved[3];
};

TEST(Device, SystemLanguageTakesTheFirstSetVariable) {
  struct Case {
    const char *lcAll, *lcMessages, *lang, *code;
  };
  const Case cases[] = {
      {"ru_RU.UTF-8", "es_ES.UTF-8", "en_US.UTF-8", "ru"},
      {nullptr, "es_ES.UTF-8", "ru_RU.UTF-8", "es"},
      {"", "", "ru_RU.UTF-8", "ru"},  // empty counts as unset
      {nullptr, nullptr, "es_MX", "es"},
      {nullptr, nullptr, nullptr, "en"},
      {"C", "ru_RU.UTF-8", nullptr, "en"},  // an explicit C locale wins
  };
  // A pinned language would hide the environment from every case below.
  Device::SetSystemLanguageOverride(std::nullopt);
  for (const Case& c : cases) {
    ScopedLocaleEnv env(c.lcAll, c.lcMessages, c.lang);
    EXPECT_EQ(Device::SystemLanguage(), c.code)
        << (c.lcAll ? c.lcAll : "-") << " / " << (c.lcMessages ? c.lcMessages : "-") << " / " << (c.lang ? c.lang : "-");
  }
}

TEST(Device, SystemLanguageOverrideBeatsTheEnvironment) {
  ScopedLocaleEnv env("ru_RU.UTF-8", nullptr, nullptr);
  Device::SetSystemLanguageOverride("es_AR.UTF-8");
  EXPECT_EQ(Device::SystemLanguage(), "es");
  Device::SetSystemLanguageOverride(std::nullopt);
  EXPECT_EQ(Device::SystemLanguage(), "ru");
}

}  // namespace

namespace {

TEST(Device, PlatformReachabilityAndQuit) {
#if defined(__linux__) && !defined(__ANDROID__)
  EXPECT_EQ(Device::GetPlatform(), Device::Platform::Linux);
  EXPECT_EQ(Device::PlatformName(), "Linux");
#endif
  // Pinned answers win over the interfaces, and unpinning goes back to them.
  Device::SetInternetReachableOverride(false);
  EXPECT_FALSE(Device::InternetReachable());
  Device::SetInternetReachableOverride(true);
  EXPECT_TRUE(Device::InternetReachable());
  Device::SetInternetReachableOverride(std::nullopt);
  (void)Device::InternetReachable();  // whatever the machine says, it must not block or crash

  Device::ClearQuitRequest();
  EXPECT_FALSE(Device::QuitRequested());
  Device::Quit();
  Device::Quit();  // twice is one request
  EXPECT_TRUE(Device::QuitRequested());
  // Leaves no pending quit behind for later tests in this process.
  Device::ClearQuitRequest();
  EXPECT_FALSE(Device::QuitRequested());
}

}  // namespace
