/*
 * Sets up a pop-up's texts per language and keeps its display count in the settings store, under a
 * cached key.
 */
#include "game/text/PopUp.h"

#include "engine/storage/Settings.h"
#include "game/text/TextLanguages.h"

PopUp::PopUp(std::string popUpName) : name(std::move(popUpName)) {
  displayedTexts.reserve(kLanguagesCount);
  for (int i = 0; i < kLanguagesCount; ++i)
    displayedTexts.push_back(DisplayedText{LanguageEnumName(i), static_cast<Languages>(i), std::string()});
}

const std::string& PopUp::CountKey() const {
  // The flag covers an empty name, which would equal the initial countKeyName_ and leave the key
  // unbuilt.
  if (!countKeyBuilt_ || countKeyName_ != name) {
    countKeyName_ = name;
    countKey_ = name + "Count";
    countKeyBuilt_ = true;
  }
  return countKey_;
}

int PopUp::NumbersOfDisplay() const { return hw::Settings::GetInt(CountKey(), 0); }

void PopUp::NumbersOfDisplay(int value) {
  numbersOfDisplay = value;
  hw::Settings::SetInt(CountKey(), value);
}
