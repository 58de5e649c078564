#include "game/text/PopUpMassagesMenu.h"

#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"
#include "engine/storage/File.h"
#include "engine/storage/Paths.h"
#include "engine/storage/Settings.h"
#include "engine/system/Device.h"
#include "engine/system/Random.h"
#include "game/story/GlobalSettings.h"
#include "game/text/PopUpTable.h"

HW_COMPONENT(PopUpMassagesMenu) {
  t.Field("pathToHintXML", &PopUpMassagesMenu::pathToHintXML)
      .ExposeGetter("popUpCount", [](const PopUpMassagesMenu& m) { return int(m.popUps.size()); })
      .Method("ChangePopUpLanguage", &PopUpMassagesMenu::ChangePopUpLanguage)
      .Method("ReplaceEmptyStrings", &PopUpMassagesMenu::ReplaceEmptyStrings);
}

std::string PopUpMassagesMenu::DefaultFolder() {
  return hw::File::Join(hw::File::Join(hw::Paths::DataPath(), "XML"), "Menu");
}

std::string PopUpMassagesMenu::FilePath() const { return hw::File::Join(pathToHintXML, kFileName); }

PopUp* PopUpMassagesMenu::GetHintByName(std::string_view popUpName) { return PopUpTable::Find(popUps, popUpName); }

PopUp* PopUpMassagesMenu::GetRandomHint() {
  if (popUps.empty()) return nullptr;
  return &popUps[size_t(hw::Random::Range(0, int(popUps.size())))];
}

Languages PopUpMassagesMenu::LanguageFromDevice(const std::string& deviceLanguage) {
  if (deviceLanguage == "ru") return Languages::ru;
  if (deviceLanguage == "es") return Languages::es;
  return Languages::en;
}

void PopUpMassagesMenu::OnCreate() {
  // A first launch (or a lost store): speak the device's language. A settings reset (a new
  // game, the end of the game) keeps the language the player chose; it stores the new-game
  // flag itself, so a store that has the flag and not by default has seen the player.
  const bool storeIsNew = !hw::Settings::HasKey("NewGame") || GlobalSettings::NewGameByDefault();
  if (GlobalSettings::GetGameTime() <= 1 && storeIsNew)
    GlobalSettings::SetLanguage(LanguageFromDevice(hw::Device::SystemLanguage()));
  if (!hw::ClaimInstance(Instance, this)) return;
  SubscribeWhileEnabled(GlobalSettings::ChangeLanguage, &PopUpMassagesMenu::ChangePopUpLanguage);
  if (pathToHintXML.empty()) pathToHintXML = DefaultFolder();
  LoadFromXML();
  PopUpTable::Normalize(popUps);
  ChangePopUpLanguage();
}

void PopUpMassagesMenu::ChangePopUpLanguage() {
  PopUpTable::ApplyLanguage(popUps, GlobalSettings::GetLanguage());
  if (!ChangeLanguageEvent.Empty()) ChangeLanguageEvent.Raise();
}

bool PopUpMassagesMenu::SaveToXML() { return PopUpTable::SaveToFile(popUps, pathToHintXML, FilePath()); }

bool PopUpMassagesMenu::LoadFromXML() { return PopUpTable::LoadFromFile(popUps, FilePath()); }

void PopUpMassagesMenu::ReplaceEmptyStrings() {
  PopUpTable::Normalize(popUps);
  pathToHintXML = DefaultFolder();
}
