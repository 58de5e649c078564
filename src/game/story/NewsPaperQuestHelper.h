#pragma once
// Counts the newspapers the player takes while "MissingInfo" runs; the last one ends that
// search and starts "MysteriousNeighbor". One per game scene. The count is not saved: a
// continued game counts again from zero.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Static.h"

class InventoryItem;

class NewsPaperQuestHelper : public hw::Component {
 public:
  static inline hw::Static<NewsPaperQuestHelper*> Instance{nullptr};

  int newspapersOnLevel = 4;  // how many different newspapers end the search
  // The newspapers found in this run of the scene, each item once. Only compared, never
  // followed: the items belong to their scene objects.
  std::vector<const InventoryItem*> findedNewsPapers;

  // The inventory hands over every item taken while "MissingInfo" runs; anything but a
  // newspaper, and a newspaper already counted, is ignored.
  void AddFindedNewspaper(const InventoryItem* item);

  void OnCreate() override;
};
