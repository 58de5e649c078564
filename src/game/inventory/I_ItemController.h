#pragma once
// An item that works by itself in hand (the flashlight): the grab/use button uses or reloads it.
class I_ItemController {
 public:
  virtual void Use() = 0;
  virtual void Reload() = 0;
  // The controller to keep in the item's record; an implementation returns itself.
  virtual I_ItemController* GetThisController() = 0;

 protected:
  ~I_ItemController() = default;
};
