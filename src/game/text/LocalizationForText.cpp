/*
 * Builds records of placeholder texts, one per language, and finds entries by their language value
 * rather than by position.
 */
#include "game/text/LocalizationForText.h"

#include "game/text/TextLanguages.h"

LocalizationForText::LocalizationForText(int count) {
  // Also keeps a negative count from turning into a huge reserve.
  if (count <= 0) return;
  languages.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    std::string name = LanguageEnumName(i);
    languages.push_back(LanguagesForText{name, static_cast<Languages>(i), name + " text"});
  }
}

const LanguagesForText* LocalizationForText::Find(Languages language) const {
  for (const LanguagesForText& l : languages)
    if (l.language == language) return &l;
  return nullptr;
}
