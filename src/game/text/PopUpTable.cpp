/*
 * Works on a caller's list of pop-ups: finds one by name, switches the shown text, evens out the
 * per-language entries, and moves the texts to and from XML. Loading goes from LoadFromFile
 * through ReadFile to Read, and saving from SaveToFile to ToXml; the outer functions add the log
 * lines. No state is kept here, so everything a call changes is in the list it was given.
 */
#include "game/text/PopUpTable.h"

#include <unordered_map>

#include "engine/formats/Xml.h"
#include "engine/storage/File.h"
#include "engine/system/Log.h"
#include "game/text/TextLanguages.h"

namespace PopUpTable {

// The pointer leads into the vector, so it must not be kept across anything that adds pop-ups,
// such as Read.
PopUp* Find(std::vector<PopUp>& popUps, std::string_view popUpName) {
  for (PopUp& p : popUps)
    if (p.name == popUpName) return &p;
  return nullptr;
}

void ApplyLanguage(std::vector<PopUp>& popUps, Languages language) {
  for (PopUp& p : popUps)
    for (const DisplayedText& t : p.displayedTexts)
      if (t.language == language) {
        p.displayedText = t.text;
        // Ends only the search in this pop-up: the first entry of the language wins and the outer
        // loop goes on.
        break;
      }
}

void Normalize(std::vector<PopUp>& popUps) {
  for (PopUp& p : popUps) {
    p.displayedTexts.resize(kLanguagesCount);  // appends separate records, or cuts from the end
    for (int i = 0; i < kLanguagesCount; ++i) {
      DisplayedText& t = p.displayedTexts[size_t(i)];
      // The position decides the language, whatever the entry said before: a text at index 1
      // becomes "ru". A list with a single text gains "ru_text" and "es_text".
      t.language = static_cast<Languages>(i);
      t.langName = LanguageEnumName(i);
      if (t.text.empty()) t.text = t.langName + "_text";
    }
  }
}

std::string ToXml(const std::vector<PopUp>& popUps) {
  hw::XmlWriter w;
  w.StartElement("ArrayOfPopUp").SerializerNamespaces();
  for (const PopUp& p : popUps) {
    w.StartElement("PopUp").Attribute("name", p.name);
    w.StartElement("Hints");
    for (const DisplayedText& t : p.displayedTexts)
      w.TextElement("Hint", "language", LanguageEnumName(t.language), t.text);
    w.EndElement();
    w.EndElement();
  }
  return w.Finish();
}

ReadResult Read(std::vector<PopUp>& popUps, const hw::XmlDocument& doc) {
  ReadResult r;
  // Name to the first pop-up of that name (what Find gives), built once: a look-up per
  // element would make a large file quadratic.
  std::unordered_map<std::string, size_t> byName;
  // emplace leaves an existing key alone, so the first of two equal names keeps its index.
  for (size_t i = 0; i < popUps.size(); ++i) byName.emplace(popUps[i].name, i);
  const std::vector<hw::XmlElement> elements = doc.Select(kListPath);
  byName.reserve(popUps.size() + elements.size());
  for (const hw::XmlElement& e : elements) {
    std::optional<std::string> name = e.Attribute("name");
    if (!name) {
      r.error = "a PopUp element has no name";
      return r;
    }
    // Counted before its texts are read, so an element that fails further down is included.
    ++r.elements;
    // The index is the place a new pop-up is about to take: with 5 in the table, a new name maps
    // to 5 and emplace_back then fills popUps[5]. The pointer below is taken only after that,
    // because growing the vector may move its elements.
    auto [at, added] = byName.emplace(*name, popUps.size());
    if (added) popUps.emplace_back(*name);
    PopUp* p = &popUps[at->second];
    for (const hw::XmlElement& h : e.Select(kTextsPath)) {
      std::optional<std::string> lang = h.Attribute("language");
      if (!lang) {
        r.error = "a Hint of '" + *name + "' has no language";
        return r;
      }
      DisplayedText* entry = nullptr;
      for (DisplayedText& t : p->displayedTexts)
        if (LanguageEnumName(t.language) == *lang) {
          entry = &t;
          break;
        }
      if (!entry) {
        r.error = "'" + *name + "' has no text for language '" + *lang + "'";
        return r;
      }
      entry->text = h.Text();
    }
  }
  r.ok = true;
  return r;
}

ReadResult ReadFile(std::vector<PopUp>& popUps, const std::string& path) {
  hw::XmlDocument doc;
  ReadResult r;
  if (!doc.LoadFile(path, &r.error)) return r;
  return Read(popUps, doc);
}

bool SaveToFile(const std::vector<PopUp>& popUps, const std::string& folder, const std::string& path) {
  if (!hw::File::CreateDirectories(folder) || !hw::File::WriteAtomic(path, ToXml(popUps))) {
    hw::LogError("Hints were not saved: cannot write " + path);
    return false;
  }
  hw::Log("Hints are saved!!!");
  return true;
}

bool LoadFromFile(std::vector<PopUp>& popUps, const std::string& path) {
  ReadResult r = ReadFile(popUps, path);
  if (!r.ok) {
    hw::LogWarning(path + ": " + r.error);
    hw::LogError("Node not found.");
    return false;
  }
  // Only a note, and the load still counts as done. The size includes pop-ups just appended: 3
  // known names and 1 new one against a table of 5 compare 4 with 6.
  if (size_t(r.elements) < popUps.size()) hw::Log("xmlNodeList.Count < popUps.Count");
  hw::Log("Hints are loaded!!!");
  return true;
}

}  // namespace PopUpTable
