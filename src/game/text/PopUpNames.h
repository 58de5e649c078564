#pragma once
// Every pop-up the game's code asks the in-game table for, in one place, with how
// often each may show. The texts live in data/XML/hints_multilanguage.xml; a test
// checks that every name here has a text in every language.
//
// Callers name pop-ups through these constants rather than string literals, so a
// new message cannot miss its texts:
//   hud->ShowPopUp(PopUpMassages::Instance->GetHintByName(PopUpNames::Locked), 2);
#include <span>
#include <string_view>

namespace PopUpNames {
inline constexpr std::string_view CallForHelpHint = "CallForHelpHint";
inline constexpr std::string_view Charged = "Charged";
inline constexpr std::string_view CloseTheDoorFirst = "CloseTheDoorFirst";
inline constexpr std::string_view CutAWire = "CutAWire";
inline constexpr std::string_view Discharged = "Discharged";
inline constexpr std::string_view Error = "Error";
inline constexpr std::string_view HelpButtonHint = "HelpButtonHint";
inline constexpr std::string_view HelpInTime = "HelpInTime";
inline constexpr std::string_view Hide = "Hide";
inline constexpr std::string_view Intro = "Intro";
inline constexpr std::string_view InventoryIsFull = "InventoryIsFull";
inline constexpr std::string_view KeyHole = "KeyHole";
inline constexpr std::string_view Locked = "Locked";
inline constexpr std::string_view Missing = "Missing?";
inline constexpr std::string_view NeedKey = "NeedKey";
inline constexpr std::string_view NoFuel = "NoFuel";
inline constexpr std::string_view NoInternet = "NoInternet";
inline constexpr std::string_view NoRecharging = "NoRecharging";
inline constexpr std::string_view Open = "Open";
inline constexpr std::string_view SleepForRewarded = "SleepForRewarded";
inline constexpr std::string_view StartGeneratorNeeded = "StartGeneratorNeeded";
inline constexpr std::string_view StickyGunTutorial = "StickyGunTutorial";
inline constexpr std::string_view Strange = "Strange";
inline constexpr std::string_view SuitableItem = "SuitableItem";
inline constexpr std::string_view TranquilizerGunTutorial = "TranquilizerGunTutorial";
inline constexpr std::string_view WakeUp = "WakeUp";
inline constexpr std::string_view WrongKey = "WrongKey";
}  // namespace PopUpNames

// How one pop-up of the in-game table may show. A pop-up starts each scene with
// lastShowTime = -interval, so its first showing is never held back by the interval.
struct PopUpRule {
  std::string_view name;
  int showLimit;  // PopUp::kNoShowLimit: every time
  int interval;   // play-time seconds between showings
};

// Messages the code shows by name (refusals every time, tutorial hints a few times).
std::span<const PopUpRule> CodePopUpRules();
// One per quest name: the quest's description in the help panel.
std::span<const PopUpRule> QuestPopUpRules();
// The rule of a name from either list, or null.
const PopUpRule* FindPopUpRule(std::string_view name);
