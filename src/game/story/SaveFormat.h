#pragma once
// "save.dat" as bytes: the save record in the remoting binary format, with the class and
// library names the file has always used.
#include <string>
#include <string_view>

#include "engine/formats/nrbf/Nrbf.h"
#include "game/story/SaveData.h"

namespace SaveFormat {

// The display name of the game's code library, as the file names it.
inline constexpr const char* kLibrary = "Hushwood, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// The allow-list of the file's classes: SaveData and its parts, and their lists.
const hw::nrbf::Schema& GetSchema();

// The record as the file's bytes. Equal strings are written once and referenced after; a
// string that is not UTF-8 has its bad bytes replaced by U+FFFD. Empty when the record is
// beyond what Deserialize accepts (too many entries, too large).
std::string Serialize(const SaveData& data);
// The same bytes through the general codec (an object graph, then nrbf::Write): slower,
// kept as the reference the direct writer is checked against.
std::string SerializeThroughGraph(const SaveData& data);
// Reads a whole file. On failure returns false with a reason and leaves out untouched.
bool Deserialize(std::string_view bytes, SaveData& out, std::string& error);

}  // namespace SaveFormat
