/*
 * Keeps two constant rule tables, one for messages shown by name and one for quest descriptions,
 * and answers look-ups in them. The first two functions hand out a table as a span, while
 * FindPopUpRule searches both, messages before quests. Nothing is built or changed at run time, so
 * no call order is needed and the spans and pointers given out stay valid for the whole run.
 */
#include "game/text/PopUpNames.h"

#include <array>

#include "game/text/PopUp.h"

namespace {

constexpr int kAlways = PopUp::kNoShowLimit;

// Tutorial hints retire after a few showings and wait a while between them; refusals
// and status lines answer every attempt; story lines show once per game (the counters
// are cleared with the settings on a new game).
constexpr std::array kCodeRules{
    PopUpRule{PopUpNames::CallForHelpHint, kAlways, 0},
    PopUpRule{PopUpNames::Charged, kAlways, 0},
    PopUpRule{PopUpNames::CloseTheDoorFirst, kAlways, 0},
    PopUpRule{PopUpNames::CutAWire, 3, 60},
    PopUpRule{PopUpNames::Discharged, kAlways, 0},
    PopUpRule{PopUpNames::Error, kAlways, 0},
    PopUpRule{PopUpNames::HelpButtonHint, 1, 0},
    PopUpRule{PopUpNames::HelpInTime, kAlways, 0},
    PopUpRule{PopUpNames::Hide, 3, 120},
    PopUpRule{PopUpNames::Intro, 1, 0},
    PopUpRule{PopUpNames::InventoryIsFull, kAlways, 0},
    PopUpRule{PopUpNames::KeyHole, 3, 120},
    PopUpRule{PopUpNames::Locked, kAlways, 0},
    PopUpRule{PopUpNames::Missing, kAlways, 0},
    PopUpRule{PopUpNames::NeedKey, kAlways, 0},
    PopUpRule{PopUpNames::NoFuel, kAlways, 0},
    PopUpRule{PopUpNames::NoInternet, kAlways, 0},
    PopUpRule{PopUpNames::NoRecharging, kAlways, 0},
    PopUpRule{PopUpNames::Open, kAlways, 0},
    PopUpRule{PopUpNames::SleepForRewarded, 3, 300},
    PopUpRule{PopUpNames::StartGeneratorNeeded, kAlways, 0},
    PopUpRule{PopUpNames::StickyGunTutorial, 2, 0},
    PopUpRule{PopUpNames::Strange, 1, 0},
    PopUpRule{PopUpNames::SuitableItem, kAlways, 0},
    PopUpRule{PopUpNames::TranquilizerGunTutorial, 2, 0},
    PopUpRule{PopUpNames::WakeUp, 1, 0},
    PopUpRule{PopUpNames::WrongKey, kAlways, 0},
};

// "SuitableItem" is a quest too; its rule above serves both.
constexpr std::array kQuestRules{
    PopUpRule{"Arrival", kAlways, 0},
    PopUpRule{"CarQuest", kAlways, 0},
    PopUpRule{"OpenYourHome", kAlways, 0},
    PopUpRule{"FindFriendsAtThePlayground", kAlways, 0},
    PopUpRule{"WhereChildren", kAlways, 0},
    PopUpRule{"MissingInfo", kAlways, 0},
    PopUpRule{"MysteriousNeighbor", kAlways, 0},
    PopUpRule{"AtticOfAbandonedBarn", kAlways, 0},
    PopUpRule{"OldFarm", kAlways, 0},
    PopUpRule{"NeighborCar", kAlways, 0},
    PopUpRule{"FarmBarn", kAlways, 0},
    PopUpRule{"AbandonedHouseAttic", kAlways, 0},
    PopUpRule{"OldBarnSearch", kAlways, 0},
    PopUpRule{"FindChildrens", kAlways, 0},
    PopUpRule{"SaveChildrens", kAlways, 0},
    PopUpRule{"CodesFound", kAlways, 0},
    PopUpRule{"RiseUp", kAlways, 0},
    PopUpRule{"FindFlashlight", kAlways, 0},
    PopUpRule{"CallForHelp", kAlways, 0},
    PopUpRule{"SuitableItem", kAlways, 0},
    PopUpRule{"NeutralizatorFind", kAlways, 0},
    PopUpRule{"UniversalChargerHint", kAlways, 0},
};

}  // namespace

std::span<const PopUpRule> CodePopUpRules() { return kCodeRules; }
std::span<const PopUpRule> QuestPopUpRules() { return kQuestRules; }

// Names are compared whole and by exact letter case: "locked" finds nothing although "Locked" has
// a rule. The result points into a constant table, so the caller does not own it.
const PopUpRule* FindPopUpRule(std::string_view name) {
  for (const PopUpRule& r : kCodeRules)
    if (r.name == name) return &r;
  // Reached only when no message has the name: "SuitableItem" is answered by the loop above, while
  // "OldFarm" gets here and matches the ninth row. Should the two "SuitableItem" rows ever differ,
  // the message row would win.
  for (const PopUpRule& r : kQuestRules)
    if (r.name == name) return &r;
  // An unknown or empty name ends here, so a caller must be ready for null.
  return nullptr;
}
