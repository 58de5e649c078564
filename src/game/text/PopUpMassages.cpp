/*
 * Builds the scene's pop-up table and keeps it in the current language. OnCreate claims the
 * instance, subscribes to language changes and loads the table; OnStart then applies the language
 * and tells the listeners. The table work itself is done by PopUpTable, on the popUps list held
 * here.
 */
#include "game/text/PopUpMassages.h"

#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"
#include "engine/storage/File.h"
#include "engine/storage/Paths.h"
#include "game/story/GlobalSettings.h"
#include "game/text/PopUpNames.h"
#include "game/text/PopUpTable.h"

HW_COMPONENT(PopUpMassages) {
  t.Field("pathToHintXML", &PopUpMassages::pathToHintXML)
      .ExposeGetter("popUpCount", [](const PopUpMassages& m) { return int(m.popUps.size()); })
      .Method("ChangePopUpLanguage", &PopUpMassages::ChangePopUpLanguage)
      .Method("ReplaceEmptyStrings", &PopUpMassages::ReplaceEmptyStrings);
}

std::string PopUpMassages::DefaultFolder() { return hw::File::Join(hw::Paths::DataPath(), "XML"); }

std::string PopUpMassages::FilePath() const { return hw::File::Join(pathToHintXML, kFileName); }

PopUp* PopUpMassages::GetHintByName(std::string_view popUpName) { return PopUpTable::Find(popUps, popUpName); }

PopUp* PopUpMassages::Find(std::string_view popUpName) {
  return Instance ? Instance->GetHintByName(popUpName) : nullptr;
}

void PopUpMassages::OnCreate() {
  // A component that fails to claim the instance stops here, with no subscription and no table
  // loaded.
  if (!hw::ClaimInstance(Instance, this)) return;
  SubscribeWhileEnabled(GlobalSettings::ChangeLanguage, &PopUpMassages::ChangePopUpLanguage);
  if (pathToHintXML.empty()) pathToHintXML = DefaultFolder();
  LoadAuthoredTable();
}

// Every name the code asks for gets its entry and its show rules first, then the texts
// come from the authored file, then the table is made whole so that a missing text
// shows as a visible placeholder rather than as nothing.
void PopUpMassages::LoadAuthoredTable() {
  auto add = [this](const PopUpRule& rule) {
    PopUp* p = GetHintByName(rule.name);
    // A name present in both rule lists keeps one entry, and the later rule's limits replace the
    // earlier ones.
    if (!p) {
      popUps.emplace_back(std::string(rule.name));
      // Taken after the append, since growing the vector can move its entries.
      p = &popUps.back();
    }
    p->showLimit = rule.showLimit;
    p->interval = rule.interval;
    // Makes the wait count as already over at the start: with an interval of 30, play time 0 gives
    // 0 - (-30) = 30 seconds elapsed.
    p->lastShowTime = -rule.interval;
  };
  for (const PopUpRule& r : CodePopUpRules()) add(r);
  for (const PopUpRule& r : QuestPopUpRules()) add(r);
  LoadFromXML();
  PopUpTable::Normalize(popUps);
}

void PopUpMassages::OnStart() {
  // Without this test a component that lost the claim would raise the shared event too.
  if (Instance == this) ChangePopUpLanguage();
}

void PopUpMassages::ChangePopUpLanguage() {
  PopUpTable::ApplyLanguage(popUps, GlobalSettings::GetLanguage());
  // Raised last, so that listeners read texts already switched.
  if (!ChangeLanguageEvent.Empty()) ChangeLanguageEvent.Raise();
}

bool PopUpMassages::SaveToXML() { return PopUpTable::SaveToFile(popUps, pathToHintXML, FilePath()); }

bool PopUpMassages::LoadFromXML() { return PopUpTable::LoadFromFile(popUps, FilePath()); }

void PopUpMassages::ReplaceEmptyStrings() {
  PopUpTable::Normalize(popUps);
  // Later saves and loads use the default folder, even if another was set before.
  pathToHintXML = DefaultFolder();
}
