#pragma once
// The quest line: every quest of the story (authored in questsList), which ones run (in the
// order they started) and which single-time ones are done. Each running quest has an entry in
// the help panel and, when its hint was paid for, markers towards its hint points. The running
// and finished names go into the save file at every change and come back on a continued game.
// One per game scene.
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Static.h"
#include "engine/tasks/Task.h"
#include "game/story/Quest.h"

namespace hw {
class GameObject;
class Transform;
}  // namespace hw
class CarAIController;
class Child_AI_Controller;
class DoorController;

class StoryLineHelper : public hw::Component {
 public:
  static inline hw::Static<StoryLineHelper*> Instance{nullptr};

  std::vector<Quest> questsList;            // authored; its order fixes questIndex; never resized at run time
  std::vector<Quest*> activeQuests;         // into questsList, in start order
  std::vector<std::string> completedQuestsNames;  // finished single-time quests; a name may come twice
  hw::Transform* playerHomeKey = nullptr;   // default: the object "SilverKey"
  CarAIController* carAIController = nullptr;
  DoorController* yourHouseDoor = nullptr;
  DoorController* enemyCarTrunk = nullptr;
  DoorController* cageDoor = nullptr;
  // The newspaper counter, found by its type's name before the first frame (none is fine).
  hw::Component* newsPaperQuestHelper = nullptr;
  std::vector<Child_AI_Controller*> child_AI_Controllers;
  hw::GameObject* PoliceZone = nullptr;     // the final zone: inactive until the elevator wakes it

  // Paid hints granted while their quest ran (for scripted play and the help panel's tests).
  std::vector<std::string> hintedQuestNames;

  // Unknown names, running quests and finished single-time ones are ignored. Saves unless fromLoad.
  void StartQuest(std::string_view questName, bool fromLoad);
  // Finishes a running quest (and saves); an idle single-time one is marked done without a save.
  void FinishQuest(std::string_view questName);
  bool IsInActiveQuests(std::string_view questName) const;
  bool IsInCompletedeQuests(std::string_view questName) const;
  // The running and finished names into the save record, then a save.
  void SaveActiveQuests();
  // Every running quest's help text in the current language (language change, panel opened).
  void UpdateQuests();
  // The running quest's help text: its description, a blank, then codesString.
  void UpdateFindedCodes(std::string_view codesString, std::string_view questName);
  // The paid hint: the running quest's markers show for up to 90 s, or until the player is near.
  void EnableQuestHint(const std::string& questName);
  void DisableQuestHints(const std::string& questName);
  void CheckOpenDoorInteraction(DoorController* eventSender);
  void StartNightReaction();

  // Every child's scene object on (the rescue zone; they were switched off at the start).
  void ActivateChildren();

  // The quest of that name in questsList, or null.
  Quest* FindQuest(std::string_view questName);
  // Whether this scene began as a new game (read once, at creation).
  bool StartedAsNewGame() const { return newGame_; }

  static constexpr float kMarkerSeconds = 90.0f;
  static constexpr float kMarkerNearDistance = 1.5f;

  void OnCreate() override;
  void OnStart() override;

 private:
  Quest* FindActive(std::string_view questName) const;
  HelpSlot* MakeHelpSlot(Quest& q);
  void ShowDescription(Quest& q, std::string_view extra);
  void ForgetHelpSlot(Quest& q);
  hw::Task MarkerCor(size_t quest, size_t hint, float limit);
  bool newGame_ = false;
};
