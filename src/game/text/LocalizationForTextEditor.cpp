/*
 * Puts the right translation on one UI text. Each entry point first makes sure of its target and
 * its record, so it works whether or not OnCreate and OnStart have run. Languages come in through
 * ChangeLanguage, which reads the stored one, or ApplyLanguage, which is handed it; both end in
 * Show.
 */
#include "game/text/LocalizationForTextEditor.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "game/story/GlobalSettings.h"
#include "game/text/LocalizationCatalog.h"
#include "game/text/TextLanguageChanger.h"
#include "game/text/TextLanguages.h"
#include "game/text/TextTarget.h"

HW_COMPONENT(LocalizationForTextEditor) {
  t.Field("_text", &LocalizationForTextEditor::_text)
      .Field("uID", &LocalizationForTextEditor::uID)
      .ExposeGetter("shownText", [](const LocalizationForTextEditor& e) { return e.ShownText(); })
      .Method("ChangeObject", &LocalizationForTextEditor::ChangeObject)
      .Method("SetDefaultText", &LocalizationForTextEditor::SetDefaultText)
      .Method("ChangeLanguage", &LocalizationForTextEditor::ChangeLanguage);
}

LocalizationForTextEditor::~LocalizationForTextEditor() {
  // The changer that collected this text must drop it before the object is gone.
  if (changer_) changer_->Forget(this);
}

void LocalizationForTextEditor::OnCreate() { EnsureRecord(); }

void LocalizationForTextEditor::OnStart() { EnsureTextTarget(); }

void LocalizationForTextEditor::EnsureTextTarget() {
  // The TextTarget hooks may be unset, in which case the target stays null and a later call tries
  // again.
  if (!_text && TextTarget::find && gameObject) _text = TextTarget::find(gameObject);
}

void LocalizationForTextEditor::EnsureRecord() {
  // An authored record wins over the catalog. The catalog's record is copied, so edits here do not
  // reach it.
  if (!localizations.languages.empty() || uID.empty()) return;
  if (const LocalizationForText* authored = LocalizationCatalog::Find(uID)) {
    localizations = *authored;
    localizations.instanceID = uID;
  }
}

void LocalizationForTextEditor::Show(const std::string& value) {
  // Remembered even without a target, so ShownText still tells what was chosen.
  shownText_ = value;
  if (_text && TextTarget::set) TextTarget::set(_text, value);
}

void LocalizationForTextEditor::ChangeObject() {
  EnsureTextTarget();
  EnsureRecord();
  for (size_t i = 0; i < localizations.languages.size(); ++i) {
    LanguagesForText& l = localizations.languages[i];
    // Position decides the language: whatever entry 0 was before, it becomes language 0 and keeps
    // its text. No entries are added, so an empty record stays empty.
    l.language = static_cast<Languages>(int(i));
    l.langName = LanguageEnumName(int(i));
    if (l.text.empty()) l.text = l.langName + " text";
  }
  if (localizations.instanceID != uID || localizations.instanceID.empty()) localizations.instanceID = uID;
}

void LocalizationForTextEditor::SetDefaultText() {
  EnsureTextTarget();
  EnsureRecord();
  if (localizations.languages.empty()) return;
  const LanguagesForText* en = localizations.Find(Languages::en);
  if (en && !en->text.empty() && _text) Show(en->text);
}

void LocalizationForTextEditor::ChangeLanguage() { ApplyLanguage(GlobalSettings::GetLanguage()); }

void LocalizationForTextEditor::ApplyLanguage(Languages language) {
  EnsureTextTarget();
  EnsureRecord();
  // A missing entry leaves the shown text alone, but an entry with an empty text blanks it.
  if (const LanguagesForText* l = localizations.Find(language)) Show(l->text);
}
