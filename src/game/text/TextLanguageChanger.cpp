/*
 * Gathers the scene's localized texts and drives them together: a language change, a save or a
 * load runs over the same collected list. FindTexts fills two parallel lists, the text components
 * and pointers to the records inside them, and marks each component with its collector. Until it
 * has run, a language change finds nothing to update. Release and Forget undo the links, and both
 * lists must always change together, since loading uses an index from one in the other.
 */
#include "game/text/TextLanguageChanger.h"

#include <algorithm>

#include "engine/formats/Xml.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "engine/storage/File.h"
#include "engine/storage/Paths.h"
#include "engine/system/Log.h"
#include "game/story/GlobalSettings.h"
#include "game/text/LocalizationForTextEditor.h"
#include "game/text/LocalizationXml.h"

HW_COMPONENT(TextLanguageChanger) {
  t.Field("pathToTranslatesXML", &TextLanguageChanger::pathToTranslatesXML)
      .ExposeGetter("textCount", [](const TextLanguageChanger& c) { return int(c.localizations.size()); })
      .Method("StartInit", &TextLanguageChanger::StartInit)
      .Method("FindTexts", &TextLanguageChanger::FindTexts)
      .Method("ChangeLanguageOnTextComponents", &TextLanguageChanger::ChangeLanguageOnTextComponents);
}

TextLanguageChanger::~TextLanguageChanger() { Release(); }

void TextLanguageChanger::Release() {
  // Clears only links that still lead here; a text since taken over by another changer keeps its
  // new one.
  for (LocalizationForTextEditor* e : localizations)
    if (e && e->changer_ == this) e->changer_ = nullptr;
  localizations.clear();
  localizationForTexts.clear();
}

void TextLanguageChanger::Forget(LocalizationForTextEditor* editor) {
  // Runs from the back, so that erasing entry i does not shift the entries still to be visited.
  // The same index goes from both lists to keep them parallel.
  for (size_t i = localizations.size(); i-- > 0;)
    if (localizations[i] == editor) {
      localizations.erase(localizations.begin() + std::ptrdiff_t(i));
      localizationForTexts.erase(localizationForTexts.begin() + std::ptrdiff_t(i));
    }
}

std::string TextLanguageChanger::FilePath() const {
  return hw::File::Join(pathToTranslatesXML, LocalizationXml::kFileName);
}

void TextLanguageChanger::OnCreate() {
  // Subscribed here so that the event raised in OnStart already reaches this object.
  SubscribeWhileEnabled(GlobalSettings::ChangeLanguage, &TextLanguageChanger::ChangeLanguageOnTextComponents);
  if (pathToTranslatesXML.empty()) pathToTranslatesXML = hw::File::Join(hw::Paths::DataPath(), "XML");
}

// Raising the event lets every subscriber (these texts, the pop-up tables) apply the
// stored language before the first frame is drawn.
void TextLanguageChanger::OnStart() { GlobalSettings::InitChangeLanguage(); }

void TextLanguageChanger::StartInit() { FindTexts(); }

void TextLanguageChanger::FindTexts() {
  // Old links go first, so a repeated call does not collect a text twice; without a scene both
  // lists stay empty.
  Release();
  hw::Scene* scene = gameObject ? gameObject->GetScene() : nullptr;
  if (!scene) return;
  std::vector<LocalizationForTextEditor*> found;
  for (hw::Transform* root : scene->Roots()) root->gameObject->GetComponentsInChildren(found, true);
  for (LocalizationForTextEditor* e : found) {
    if (e->gameObject->IsDestroyed()) continue;
    // A text belongs to one changer at a time. The former owner drops its pointers before the link
    // is overwritten, or it would go on updating a text that no longer knows about it.
    if (e->changer_ && e->changer_ != this) e->changer_->Forget(e);
    e->changer_ = this;
    localizations.push_back(e);
    localizationForTexts.push_back(&e->localizations);
  }
  for (LocalizationForTextEditor* e : localizations) e->ChangeObject();
}

void TextLanguageChanger::ChangeLanguageOnTextComponents() {
  const Languages language = GlobalSettings::GetLanguage();
  for (LocalizationForTextEditor* e : localizations) e->ApplyLanguage(language);
}

bool TextLanguageChanger::SaveLocalizationsArray() {
  // Rebuilt from the components in their order, so index i still means the same text in both lists
  // afterwards.
  localizationForTexts.clear();
  std::vector<const LocalizationForText*> records;
  for (LocalizationForTextEditor* e : localizations) {
    localizationForTexts.push_back(&e->localizations);
    records.push_back(&e->localizations);
  }
  if (!hw::File::CreateDirectories(pathToTranslatesXML) ||
      !hw::File::WriteAtomic(FilePath(), LocalizationXml::ToXml(records))) {
    hw::LogError("Text localizations were not saved: cannot write " + FilePath());
    return false;
  }
  hw::Log("Saved!!!");
  return true;
}

bool TextLanguageChanger::LoadLocalizationsArray() {
  hw::XmlDocument doc;
  std::string error;
  LocalizationXml::ReadResult r;
  if (doc.LoadFile(FilePath(), &error)) {
    LocalizationForTextEditor* current = nullptr;
    r = LocalizationXml::Read(
        doc,
        [this, &current](const std::string& id) -> LocalizationForText* {
          // Cleared for each look-up, so an id that is not found cannot leave the previous
          // component to be refreshed by the second callback. Of several records with the same id,
          // the first is used.
          current = nullptr;
          for (size_t i = 0; i < localizationForTexts.size(); ++i)
            if (localizationForTexts[i]->instanceID == id) {
              current = localizations[i];
              return localizationForTexts[i];
            }
          return nullptr;
        },
        [&current](LocalizationForText&, const LanguagesForText& entry) {
          hw::Log(entry.text);
          // The record alone was filled by the reader; its component is told here, through the
          // pointer the look-up left behind.
          if (current) current->SetDefaultText();
        });
    error = r.error;
  }
  if (!r.ok) {
    hw::LogWarning(FilePath() + ": " + error);
    hw::LogError("Node not found.");
    return false;
  }
  hw::Log("Text localizations are loaded!!!");
  return true;
}
