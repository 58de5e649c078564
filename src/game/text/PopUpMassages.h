#pragma once
// The game scene's pop-up table: every message the code shows by name, and one per
// quest (its help-panel description). The texts are read from
// <data>/XML/hints_multilanguage.xml when the table is created; how often each may
// show comes from PopUpNames.
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Static.h"
#include "engine/tasks/Event.h"
#include "game/text/PopUp.h"

class PopUpMassages : public hw::Component {
 public:
  // Raised after the pop-ups switched language (the quest line refreshes its slots).
  static inline hw::Event<> ChangeLanguageEvent;
  static inline hw::Static<PopUpMassages*> Instance{nullptr};

  static constexpr const char* kFileName = "hints_multilanguage.xml";

  std::vector<PopUp> popUps;
  std::string pathToHintXML;  // the authoring folder: <data>/XML

  // The first pop-up of exactly that name, or null. The pointer stays valid until the
  // table is edited (a load that appends).
  PopUp* GetHintByName(std::string_view popUpName);
  // Instance->GetHintByName(name), or null without a table.
  static PopUp* Find(std::string_view popUpName);

  // Every pop-up takes the stored language's text; then ChangeLanguageEvent.
  void ChangePopUpLanguage();

  // Authoring: write the table to, and fill it from, <pathToHintXML>/hints_multilanguage.xml.
  // Both log what happened; false when they stopped early.
  bool SaveToXML();
  bool LoadFromXML();
  // Authoring normalization: one text per language, no empty text; resets pathToHintXML.
  void ReplaceEmptyStrings();

  static std::string DefaultFolder();
  std::string FilePath() const;

  void OnCreate() override;
  void OnStart() override;

 private:
  void LoadAuthoredTable();
};
