#include "game/story/StoryLineHelper.h"

#include <algorithm>

#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"

HW_COMPONENT(StoryLineHelper) { t.Field("activeQuestNames", &StoryLineHelper::activeQuestNames); }

void StoryLineHelper::OnCreate() { hw::ClaimInstance(Instance, this); }

bool StoryLineHelper::IsInActiveQuests(std::string_view questName) const {
  return std::find(activeQuestNames.begin(), activeQuestNames.end(), questName) != activeQuestNames.end();
}
