#pragma once
// One HUD slot of the inventory: a single item, or a stack of items of one name (oldest
// first). Its icon is the last image in its hierarchy and its count the first text; a click
// (a tap, or the key of its button's action) takes its item in hand, puts it away, or swaps.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/tasks/Connection.h"

namespace hw {
class Image;
class Text;
}  // namespace hw
class InventoryItem;

class InventorySlot : public hw::Component {
 public:
  hw::Image* s_image = nullptr;  // the icon
  hw::Text* s_text = nullptr;    // the stack count
  bool isEmpty = true;
  InventoryItem* singleObject = nullptr;
  std::vector<InventoryItem*> collectableObjects;

  // The item a click takes: the single item, or the oldest of the stack; null when empty.
  InventoryItem* FirstItem() const;
  // How many items it holds.
  int Count() const;

  void SetValues(InventoryItem* item);
  void ClearSlot();
  // After an item left the stack: an empty stack clears the slot, else the count shows.
  void CheckCollectableObjects();
  // The click reaction.
  void OnClick();

  void OnCreate() override;
  void OnStart() override;

 private:
  void FindParts();
  hw::Connection click_;
};
