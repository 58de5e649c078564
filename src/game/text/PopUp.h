#pragma once
// A named message with one text per language, as the HUD shows it: a show limit and a
// repeat interval decide whether it may show, and how often it was shown is kept in the
// settings store under its name followed by "Count", so tutorial hints stay retired
// across runs.
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "game/story/Languages.h"

struct DisplayedText {
  std::string langName;  // the language's enum name; not written to XML
  Languages language = Languages::en;
  std::string text;
};

class PopUp {
 public:
  // A limit no counter reaches: the message shows every time it is asked for.
  static constexpr int kNoShowLimit = INT_MAX;

  PopUp() = default;
  // One empty text per language, in enum order.
  explicit PopUp(std::string popUpName);

  std::string name;
  std::vector<DisplayedText> displayedTexts;
  std::string displayedText;  // the text in the current language
  int numbersOfDisplay = 0;   // last value written through NumbersOfDisplay
  int showLimit = kNoShowLimit;
  int lastShowTime = 0;       // play time when it last finished showing; memory only
  int interval = 0;           // play-time seconds before it may show again

  // The stored display count (0 when absent). Writing also keeps it in numbersOfDisplay.
  int NumbersOfDisplay() const;
  void NumbersOfDisplay(int value);
  int GetNumbersOfDisplay() const { return NumbersOfDisplay(); }
  void SetNumbersOfDisplay(int value) { NumbersOfDisplay(value); }

  const std::string& GetHintTextOnSelectedLanguage() const { return displayedText; }

  // The settings key of the display count: name + "Count".
  const std::string& CountKey() const;

 private:
  // The key is rebuilt only when the name changes, so reading the count every frame
  // (the HUD does for status messages) allocates nothing.
  mutable std::string countKey_;
  mutable std::string countKeyName_;
  mutable bool countKeyBuilt_ = false;
};
