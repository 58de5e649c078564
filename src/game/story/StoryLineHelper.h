#pragma once
// The quest line. So far it only answers which quests are running; the quest records, their
// start and completion plug in here.
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Static.h"

class StoryLineHelper : public hw::Component {
 public:
  static inline hw::Static<StoryLineHelper*> Instance{nullptr};

  // Names of the running quests (authored for scenes that start mid-story).
  std::vector<std::string> activeQuestNames;
  std::vector<std::string> completedQuestNames;

  bool IsInActiveQuests(std::string_view questName) const;
  // Starts a quest by name (running and finished ones are left alone). The quest records,
  // their pop-ups and the save come with the quest line; fromLoad then skips the save.
  void StartQuest(std::string_view questName, bool fromLoad);
  // Finishes a running quest (the quest records will also mark single-time ones done).
  void FinishQuest(std::string_view questName);
  // The codes found so far ("1752; "), for the quest's help entry; kept until the quest
  // records show them.
  void UpdateFindedCodes(std::string_view codes, std::string_view questName);
  std::string findedCodes;
  // The reward of a help slot's video: the running quest's hint markers show for a while.
  // The markers come with the quest records; until then the request is only recorded.
  void EnableQuestHint(const std::string& questName);
  std::vector<std::string> hintedQuestNames;

  void OnCreate() override;
};
