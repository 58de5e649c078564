#pragma once
// What the in-game and the menu pop-up tables share: look-up, the language switch,
// normalization, and the XML file both are authored in:
//
//   <ArrayOfPopUp>
//     <PopUp name="Locked">
//       <Hints>
//         <Hint language="en">It's locked.</Hint>
//         ...
#include <string>
#include <string_view>
#include <vector>

#include "game/text/PopUp.h"

namespace hw {
class XmlDocument;
}

namespace PopUpTable {

inline constexpr const char* kListPath = "ArrayOfPopUp/PopUp";
inline constexpr const char* kTextsPath = "Hints/Hint";

// The first pop-up whose name equals popUpName exactly, or null.
PopUp* Find(std::vector<PopUp>& popUps, std::string_view popUpName);

// Copies each pop-up's text of that language into displayedText; a pop-up without such
// an entry keeps its previous text.
void ApplyLanguage(std::vector<PopUp>& popUps, Languages language);

// Exactly one text per language in enum order, entry i being language i; empty texts
// become the language name followed by "_text".
void Normalize(std::vector<PopUp>& popUps);

// The whole table in the file layout above.
std::string ToXml(const std::vector<PopUp>& popUps);

struct ReadResult {
  bool ok = false;
  int elements = 0;   // pop-up elements read before the end (or the failure)
  std::string error;  // what stopped the read
};
// Fills texts from a parsed file: a pop-up the table lacks is appended as PopUp(name)
// first. The first fault (missing attribute, a language no entry has) stops the read;
// what was filled before it stays.
ReadResult Read(std::vector<PopUp>& popUps, const hw::XmlDocument& doc);
// The same from a file; a missing or malformed file fails before anything changes.
ReadResult ReadFile(std::vector<PopUp>& popUps, const std::string& path);

// The authoring operations of both tables, with their log lines: write the table to its
// file (creating the folder), and fill it from the file ("Node not found." on a fault).
// False when they stopped early.
bool SaveToFile(const std::vector<PopUp>& popUps, const std::string& folder, const std::string& path);
bool LoadFromFile(std::vector<PopUp>& popUps, const std::string& path);

}  // namespace PopUpTable
