#pragma once
// The authored translations of the fixed UI texts, read once from
// <data>/XML/texts_multilanguage.xml: a text component whose own record is empty takes
// the record of its uID from here, so translators edit only the XML file.
#include <cstddef>
#include <string>
#include <string_view>

#include "game/text/LocalizationForText.h"

class LocalizationCatalog {
 public:
  // The record of an id, or null. The first call reads the default file.
  static const LocalizationForText* Find(std::string_view id);
  // Replaces the catalog with a file's records. A fault stops the read with the error
  // "Node not found."; the records read before it stay. False then.
  static bool Load(const std::string& path);
  // Forgets everything; the next Find reads the default file again.
  static void Clear();
  static size_t Count();
  static std::string DefaultPath();

  LocalizationCatalog() = delete;
};
