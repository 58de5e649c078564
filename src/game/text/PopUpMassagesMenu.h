#pragma once
// The main menu's pop-up table: loading-screen hints, read at random. Its texts come
// from <data>/XML/Menu/menu_hints_multilanguage.xml when the table is created. On a
// first launch (no play time yet, a new or lost store) it also picks the language from the
// device; after a settings reset the player's language stays.
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Static.h"
#include "engine/tasks/Event.h"
#include "game/text/PopUp.h"

class PopUpMassagesMenu : public hw::Component {
 public:
  static inline hw::Event<> ChangeLanguageEvent;
  static inline hw::Static<PopUpMassagesMenu*> Instance{nullptr};

  static constexpr const char* kFileName = "menu_hints_multilanguage.xml";

  std::vector<PopUp> popUps;
  std::string pathToHintXML;  // the authoring folder: <data>/XML/Menu

  PopUp* GetHintByName(std::string_view popUpName);
  // A pop-up drawn uniformly from the whole table (hw::Random's stream); null when empty.
  PopUp* GetRandomHint();

  void ChangePopUpLanguage();

  bool SaveToXML();
  bool LoadFromXML();
  void ReplaceEmptyStrings();

  // The language a device language code stands for: ru and es as themselves, else en.
  static Languages LanguageFromDevice(const std::string& deviceLanguage);

  static std::string DefaultFolder();
  std::string FilePath() const;

  void OnCreate() override;

 private:
};
