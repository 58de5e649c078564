/*
 * Keeps one shared map from text id to translations, filled on demand: the first Find reads the
 * default XML file and later calls answer from memory. Load gives the XML reader a callback that
 * creates a record for each new id, so the file decides which ids exist. Pointers from Find go
 * stale after Clear or another Load.
 */
#include "game/text/LocalizationCatalog.h"

#include <map>

#include "engine/formats/Xml.h"
#include "engine/storage/File.h"
#include "engine/storage/Paths.h"
#include "engine/system/Log.h"
#include "game/text/LocalizationXml.h"
#include "game/text/TextLanguages.h"

namespace {

struct CatalogState {
  std::map<std::string, LocalizationForText, std::less<>> records;
  bool loaded = false;
};

CatalogState& State() {
  static CatalogState s;
  return s;
}

}  // namespace

std::string LocalizationCatalog::DefaultPath() {
  return hw::File::Join(hw::File::Join(hw::Paths::DataPath(), "XML"), LocalizationXml::kFileName);
}

bool LocalizationCatalog::Load(const std::string& path) {
  CatalogState& s = State();
  s.records.clear();
  // Set before the read, so a missing or faulty file is tried once and not again at every Find.
  s.loaded = true;
  hw::XmlDocument doc;
  std::string error;
  LocalizationXml::ReadResult r;
  if (doc.LoadFile(path, &error)) {
    r = LocalizationXml::Read(doc, [&s](const std::string& id) {
      auto it = s.records.find(id);
      if (it == s.records.end()) {
        // The reader fills only entries that exist, so a new record needs one per language; a
        // language the file leaves out keeps its placeholder.
        LocalizationForText record(kLanguagesCount);
        record.instanceID = id;
        it = s.records.emplace(id, std::move(record)).first;
      }
      // Map nodes do not move, so this pointer survives later inserts.
      return &it->second;
    });
    error = r.error;
  }
  if (!r.ok) {
    hw::LogWarning(path + ": " + error);
    hw::LogError("Node not found.");
    return false;
  }
  return true;
}

const LocalizationForText* LocalizationCatalog::Find(std::string_view id) {
  CatalogState& s = State();
  if (!s.loaded) Load(DefaultPath());
  auto it = s.records.find(id);
  return it == s.records.end() ? nullptr : &it->second;
}

void LocalizationCatalog::Clear() {
  State().records.clear();
  State().loaded = false;
}

size_t LocalizationCatalog::Count() { return State().records.size(); }
