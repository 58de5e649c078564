#pragma once
// Facts about the device the game runs on, and the request to quit.
#include <optional>
#include <string>
#include <string_view>

namespace hw::Device {

enum class Platform { Linux, Windows, MacOS, Android, IOS, Other };

Platform GetPlatform();
// "Linux", "Windows", "MacOS", "Android", "IOS" or "Other".
std::string PlatformName();

// The user's language as a lowercase ISO 639-1 code ("en", "ru", "es", ...), from
// the first non-empty of LC_ALL, LC_MESSAGES, LANG; "en" for "C", "POSIX" or none.
std::string SystemLanguage();
// Makes SystemLanguage() answer as if the locale were `locale` (a locale name such
// as "es_ES.UTF-8" or a bare code); nullopt goes back to the environment.
void SetSystemLanguageOverride(std::optional<std::string> locale);
// The language code of one locale name: "es_ES.UTF-8" -> "es", "C" -> "en".
std::string LanguageFromLocale(std::string_view locale);

// Whether a network is likely there: some non-loopback interface is up with a
// routable address. Cheap and never blocks (the answer is kept for a second);
// a real request can still fail, so callers keep their own timeouts.
bool InternetReachable();
// Pins the answer of InternetReachable() (tests, the offline switch); nullopt unpins.
void SetInternetReachableOverride(std::optional<bool> reachable);

// Asks the app loop to end after the current frame.
void Quit();
bool QuitRequested();
// Forgets a quit request (a test that runs the loop again).
void ClearQuitRequest();

}  // namespace hw::Device
