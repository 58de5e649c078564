#pragma once
// On the HUD of the game scene: collects every localized UI text of the scene once, when
// the HUD initialises, keeps their records consistent, and rewrites all of them at once
// whenever the language changes.
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "game/text/LocalizationForText.h"

class LocalizationForTextEditor;

class TextLanguageChanger : public hw::Component {
 public:
  ~TextLanguageChanger() override;

  std::vector<LocalizationForTextEditor*> localizations;
  std::string pathToTranslatesXML;  // the folder of texts_multilanguage.xml; <data>/XML when empty

  // Called by the HUD during its initialisation.
  void StartInit();
  // Collects every localized text of this scene, inactive ones included, with their
  // records in the same order, and normalizes each record.
  void FindTexts();
  // Every collected text shows the stored language; all in this call.
  void ChangeLanguageOnTextComponents();

  // Authoring: write the collected records to, and fill them from, the translations
  // file. Both log what happened; false when they stopped early ("Node not found.").
  bool SaveLocalizationsArray();
  bool LoadLocalizationsArray();

  std::string FilePath() const;
  const std::vector<LocalizationForText*>& Records() const { return localizationForTexts; }

  void OnCreate() override;
  void OnStart() override;

 private:
  friend class LocalizationForTextEditor;
  void Forget(LocalizationForTextEditor* editor);
  void Release();

  std::vector<LocalizationForText*> localizationForTexts;  // each collected text's own record
};
