#pragma once
// Sits on a fixed UI text and gives it the text of the stored language. Its record is
// authored, or, when left empty, taken from the translations file by uID
// (LocalizationCatalog). The UI text it drives is reached through TextTarget.
#include <string>

#include "engine/scene/Component.h"
#include "game/text/LocalizationForText.h"

class TextLanguageChanger;

class LocalizationForTextEditor : public hw::Component {
 public:
  ~LocalizationForTextEditor() override;

  hw::Component* _text = nullptr;  // the UI text; when not set, the one on this object
  std::string uID;                 // unique per localized text
  LocalizationForText localizations;

  // Normalizes the record: entry i is language i, an empty text becomes "<name> text",
  // and the record's id becomes uID.
  void ChangeObject();
  // Shows the English text, if there is one.
  void SetDefaultText();
  // Shows the stored language's text; without one the UI text keeps what it shows.
  void ChangeLanguage();
  // ChangeLanguage for a language already read (one read for many texts).
  void ApplyLanguage(Languages language);

  // What this component last put on its UI text (also kept without a UI text).
  const std::string& ShownText() const { return shownText_; }

  void OnCreate() override;
  void OnStart() override;

 private:
  friend class TextLanguageChanger;
  void EnsureTextTarget();
  void EnsureRecord();
  void Show(const std::string& value);

  std::string shownText_;
  TextLanguageChanger* changer_ = nullptr;  // the changer that collected this text, if any
};
