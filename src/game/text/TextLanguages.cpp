#include "game/text/TextLanguages.h"

#include <array>

namespace {
// The same names GlobalSettings stores; kept here so the text readers stand on their own
// (a test holds the two lists together).
constexpr std::array<std::string_view, kLanguagesCount> kNames{"en", "ru", "es"};
}  // namespace

std::string LanguageEnumName(int index) {
  if (index >= 0 && index < kLanguagesCount) return std::string(kNames[size_t(index)]);
  return std::to_string(index);
}

std::optional<Languages> LanguageFromEnumName(std::string_view name) {
  for (int i = 0; i < kLanguagesCount; ++i)
    if (name == kNames[size_t(i)]) return static_cast<Languages>(i);
  return std::nullopt;
}
