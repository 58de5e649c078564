// Fuzz target for the two XML readers: the pop-up tables' and the UI texts'. Any input
// must either be refused or read without a crash, leave a table that normalizes to its
// invariant, and whatever the writer makes of the result must read back unchanged.
//
// The test binary drives it with a fixed-seed mutation run (XmlReadersFuzzTest.cpp). For
// a coverage-guided run with libFuzzer (clang), from the repository root (one line):
//
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc
//     tests/game/text/XmlReadersFuzz.cpp src/engine/formats/Xml.cpp
//     src/game/text/{PopUp,PopUpTable,LocalizationForText,LocalizationXml,TextLanguages}.cpp
//     src/engine/storage/{File,Paths,Settings}.cpp src/engine/system/Log.cpp
//     -lpugixml -lsqlite3 -o build/xml_readers_fuzz
//   build/xml_readers_fuzz -max_total_time=300 data/XML data/XML/Menu
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/formats/Xml.h"
#include "game/text/LocalizationXml.h"
#include "game/text/PopUpTable.h"
#include "game/text/TextLanguages.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

// Strings the writer must drop (XML cannot carry them) make an exact comparison moot.
bool Writable(const std::string& s) {
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

void FuzzPopUps(const hw::XmlDocument& doc) {
  std::vector<PopUp> table{PopUp("Locked"), PopUp("KeyHole")};
  PopUpTable::ReadResult r = PopUpTable::Read(table, doc);
  Require(r.ok || !r.error.empty());
  PopUpTable::Normalize(table);
  bool writable = true;
  for (const PopUp& p : table) {
    Require(p.displayedTexts.size() == size_t(kLanguagesCount));
    for (int i = 0; i < kLanguagesCount; ++i) {
      Require(int(p.displayedTexts[size_t(i)].language) == i);
      Require(!p.displayedTexts[size_t(i)].text.empty());
      writable = writable && Writable(p.displayedTexts[size_t(i)].text);
    }
    writable = writable && Writable(p.name);
  }
  PopUpTable::ApplyLanguage(table, Languages::ru);

  hw::XmlDocument again;
  Require(again.Parse(PopUpTable::ToXml(table)));
  std::vector<PopUp> back;
  PopUpTable::ReadResult r2 = PopUpTable::Read(back, again);
  Require(r2.ok);
  if (!writable) return;
  Require(back.size() == table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    Require(back[i].name == table[i].name);
    for (size_t l = 0; l < size_t(kLanguagesCount); ++l)
      Require(back[i].displayedTexts[l].text == table[i].displayedTexts[l].text);
  }
}

void FuzzLocalizations(const hw::XmlDocument& doc) {
  std::map<std::string, std::unique_ptr<LocalizationForText>> records;
  std::vector<const LocalizationForText*> order;
  auto create = [&](const std::string& id) {
    auto& slot = records[id];
    if (!slot) {
      slot = std::make_unique<LocalizationForText>(kLanguagesCount);
      slot->instanceID = id;
      order.push_back(slot.get());
    }
    return slot.get();
  };
  LocalizationXml::ReadResult r = LocalizationXml::Read(doc, create);
  Require(r.ok || !r.error.empty());
  // The strict reader of the authoring tool: nothing matches, so it stops at the first record.
  LocalizationXml::ReadResult strict = LocalizationXml::Read(doc, [](const std::string&) { return nullptr; });
  Require(!strict.ok || strict.records == 0);

  bool writable = true;
  for (const LocalizationForText* rec : order) {
    writable = writable && Writable(rec->instanceID);
    for (const LanguagesForText& l : rec->languages) writable = writable && Writable(l.text);
  }
  hw::XmlDocument again;
  Require(again.Parse(LocalizationXml::ToXml(order)));
  std::map<std::string, std::unique_ptr<LocalizationForText>> backRecords;
  std::vector<LocalizationForText*> backOrder;
  LocalizationXml::ReadResult r2 = LocalizationXml::Read(again, [&](const std::string& id) {
    auto& slot = backRecords[id];
    if (!slot) {
      slot = std::make_unique<LocalizationForText>(kLanguagesCount);
      slot->instanceID = id;
      backOrder.push_back(slot.get());
    }
    return slot.get();
  });
  Require(r2.ok);
  if (!writable) return;
  Require(backOrder.size() == order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    Require(backOrder[i]->instanceID == order[i]->instanceID);
    for (size_t l = 0; l < order[i]->languages.size(); ++l)
      Require(backOrder[i]->languages[l].text == order[i]->languages[l].text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hw::XmlDocument doc;
  std::string error;
  if (!doc.Parse(std::string_view(reinterpret_cast<const char*>(data), size), &error)) {
    Require(!error.empty() && !doc.Loaded());
    return 0;
  }
  FuzzPopUps(doc);
  FuzzLocalizations(doc);
  return 0;
}
