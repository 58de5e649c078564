#pragma once
// The file the fixed UI texts are authored in, texts_multilanguage.xml:
//
//   <ArrayOfLocalizationForText>
//     <LocalizationForText id="pause.resume">
//       <Languages>
//         <Language language="en">Resume</Language>
//         ...
#include <functional>
#include <string>
#include <vector>

#include "game/text/LocalizationForText.h"

namespace hw {
class XmlDocument;
}

namespace LocalizationXml {

inline constexpr const char* kFileName = "texts_multilanguage.xml";
inline constexpr const char* kListPath = "ArrayOfLocalizationForText/LocalizationForText";
inline constexpr const char* kTextsPath = "Languages/Language";

std::string ToXml(const std::vector<const LocalizationForText*>& records);

struct ReadResult {
  bool ok = false;
  int records = 0;
  std::string error;
};
// Resolves each record's id to the record its texts go to (null: no such record, which
// stops the read); onText is told of every text set. The first fault stops the read and
// what was set before it stays.
using Resolve = std::function<LocalizationForText*(const std::string& id)>;
using OnText = std::function<void(LocalizationForText& record, const LanguagesForText& entry)>;
ReadResult Read(const hw::XmlDocument& doc, const Resolve& resolve, const OnText& onText = {});

}  // namespace LocalizationXml
