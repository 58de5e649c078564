/*
 * Gathers newspapers as the inventory reports them and, when the list reaches the level's count,
 * moves the quest line on.
 */
#include "game/story/NewsPaperQuestHelper.h"

#include <algorithm>

#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"
#include "game/inventory/InventoryItem.h"
#include "game/story/StoryLineHelper.h"

HW_COMPONENT(NewsPaperQuestHelper) {
  t.Field("newspapersOnLevel", &NewsPaperQuestHelper::newspapersOnLevel)
      .Range(1, 1000)
      .ExposeGetter("findedCount", [](const NewsPaperQuestHelper& h) { return int(h.findedNewsPapers.size()); });
}

void NewsPaperQuestHelper::OnCreate() { hw::ClaimInstance(Instance, this); }

void NewsPaperQuestHelper::AddFindedNewspaper(const InventoryItem* item) {
  // Newspapers are recognised by name but told apart by address, so two items both named
  // "Newspaper" count as two.
  if (!item || item->name != "Newspaper") return;
  if (std::find(findedNewsPapers.begin(), findedNewsPapers.end(), item) != findedNewsPapers.end()) return;
  findedNewsPapers.push_back(item);
  // Exactly at the count: a later newspaper (from a second call-in) does not end it again.
  if (int(findedNewsPapers.size()) != newspapersOnLevel) return;
  if (StoryLineHelper* story = StoryLineHelper::Instance) {
    // With a count of 4, the fourth different newspaper gets here; repeats returned earlier.
    story->FinishQuest("MissingInfo");
    story->StartQuest("MysteriousNeighbor", false);
  }
}
