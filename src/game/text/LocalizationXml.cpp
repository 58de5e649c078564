/*
 * Converts localization records to and from XML. Reading creates nothing itself: the caller's
 * resolver supplies the record for each id, and texts go into language entries that record already
 * has. Languages are matched by enum name, so renaming one breaks existing files.
 */
#include "game/text/LocalizationXml.h"

#include "engine/formats/Xml.h"
#include "game/text/TextLanguages.h"

namespace LocalizationXml {

std::string ToXml(const std::vector<const LocalizationForText*>& records) {
  hw::XmlWriter w;
  w.StartElement("ArrayOfLocalizationForText").SerializerNamespaces();
  for (const LocalizationForText* r : records) {
    if (!r) continue;
    w.StartElement("LocalizationForText").Attribute("id", r->instanceID);
    w.StartElement("Languages");
    for (const LanguagesForText& l : r->languages)
      w.TextElement("Language", "language", LanguageEnumName(l.language), l.text);
    w.EndElement();
    w.EndElement();
  }
  return w.Finish();
}

ReadResult Read(const hw::XmlDocument& doc, const Resolve& resolve, const OnText& onText) {
  ReadResult r;
  for (const hw::XmlElement& e : doc.Select(kListPath)) {
    std::optional<std::string> id = e.Attribute("id");
    if (!id) {
      r.error = "a LocalizationForText element has no id";
      return r;
    }
    // An empty resolver counts as finding no record, so the read stops at the first id.
    LocalizationForText* record = resolve ? resolve(*id) : nullptr;
    if (!record) {
      r.error = "no text has the id '" + *id + "'";
      return r;
    }
    // Counted before its texts are read, so a record that fails on a language is still included.
    ++r.records;
    for (const hw::XmlElement& l : e.Select(kTextsPath)) {
      std::optional<std::string> lang = l.Attribute("language");
      if (!lang) {
        r.error = "a Language of '" + *id + "' has no language";
        return r;
      }
      LanguagesForText* entry = nullptr;
      // The first entry with that name takes the text. A language repeated in the file overwrites
      // it, so the last one stays.
      for (LanguagesForText& x : record->languages)
        if (LanguageEnumName(x.language) == *lang) {
          entry = &x;
          break;
        }
      if (!entry) {
        r.error = "'" + *id + "' has no text for language '" + *lang + "'";
        return r;
      }
      entry->text = l.Text();
      if (onText) onText(*record, *entry);
    }
  }
  // Reached only when no element failed; a document with no matching elements also succeeds, with
  // 0 records.
  r.ok = true;
  return r;
}

}  // namespace LocalizationXml
