#pragma once
// The per-language texts of one fixed UI text (a button caption, a panel title, a help
// line), keyed by the id its component carries.
#include <string>
#include <vector>

#include "game/story/Languages.h"

struct LanguagesForText {
  std::string langName;  // the language's enum name; not written to XML
  Languages language = Languages::en;
  std::string text;
};

class LocalizationForText {
 public:
  LocalizationForText() = default;
  // count entries, entry i being language i with the text "<name> text".
  explicit LocalizationForText(int count);

  std::string instanceID;  // XML attribute "id": the uID of the text's component
  std::vector<LanguagesForText> languages;

  // The first entry of that language, or null.
  const LanguagesForText* Find(Languages language) const;
};
