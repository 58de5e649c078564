#pragma once
// The save record as one JSON object, for the save tool and for test data.
//
// Fields by name in file order; lists as arrays of objects; an item's type by its name
// ("Battery"; a number when it has none); an absent string as null. Floats are written
// with the fewest digits that read back as the same 32-bit value; the three that JSON has
// no number for are the strings "NaN", "Infinity" and "-Infinity".
#include <string>
#include <string_view>

#include "game/story/SaveData.h"

namespace SaveJson {

std::string Dump(const SaveData& data);
// Builds each list entry by entry, as the game does. Fields left out keep their defaults;
// an unknown field is an error. On failure returns false with a reason.
bool Parse(std::string_view text, SaveData& out, std::string& error);

}  // namespace SaveJson
