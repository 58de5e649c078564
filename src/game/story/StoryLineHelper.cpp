#include "game/story/StoryLineHelper.h"

#include <algorithm>

#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"

HW_COMPONENT(StoryLineHelper) {
  t.Method("StartQuest", &StoryLineHelper::StartQuest);
  t.Field("activeQuestNames", &StoryLineHelper::activeQuestNames)
      .Field("completedQuestNames", &StoryLineHelper::completedQuestNames);
  // Scripted play asks "quests.active contains Arrival"; with no quest line, both are empty.
  auto names = [](std::vector<std::string> StoryLineHelper::*list) {
    return [list] {
      hw::StateValue v;
      v.kind = hw::StateValue::Kind::List;
      if (StoryLineHelper::Instance)
        for (const std::string& n : StoryLineHelper::Instance->*list) v.list.push_back(hw::StateValue::String(n));
      return v;
    };
  };
  hw::Registry::Get().AddQuery({"quests.active", names(&StoryLineHelper::activeQuestNames)});
  hw::Registry::Get().AddQuery({"quests.completed", names(&StoryLineHelper::completedQuestNames)});
  hw::Registry::Get().AddQuery({"quests.hinted", names(&StoryLineHelper::hintedQuestNames)});
}

void StoryLineHelper::OnCreate() { hw::ClaimInstance(Instance, this); }

bool StoryLineHelper::IsInActiveQuests(std::string_view questName) const {
  return std::find(activeQuestNames.begin(), activeQuestNames.end(), questName) != activeQuestNames.end();
}

void StoryLineHelper::StartQuest(std::string_view questName, bool /*fromLoad*/) {
  if (IsInActiveQuests(questName)) return;
  if (std::find(completedQuestNames.begin(), completedQuestNames.end(), questName) != completedQuestNames.end()) return;
  activeQuestNames.emplace_back(questName);
}

void StoryLineHelper::FinishQuest(std::string_view questName) {
  auto it = std::find(activeQuestNames.begin(), activeQuestNames.end(), questName);
  if (it == activeQuestNames.end()) return;
  activeQuestNames.erase(it);
}

void StoryLineHelper::UpdateFindedCodes(std::string_view codes, std::string_view /*questName*/) { findedCodes.assign(codes); }
void StoryLineHelper::EnableQuestHint(const std::string& questName) {
  if (!IsInActiveQuests(questName)) return;
  hintedQuestNames.push_back(questName);
}
