#pragma once
// The languages as the text tables see them: entry i of every per-language list is
// language i, named by its enum name.
#include <optional>
#include <string>
#include <string_view>

#include "game/story/Languages.h"

inline constexpr int kLanguagesCount = 3;

// "en", "ru", "es" for 0..2; the number itself for anything past the last language
// (an over-long list is still written out, as the number, before it is cut).
std::string LanguageEnumName(int index);
inline std::string LanguageEnumName(Languages language) { return LanguageEnumName(static_cast<int>(language)); }
// The language of an enum name, exact letter case; nullopt for anything else.
std::optional<Languages> LanguageFromEnumName(std::string_view name);
