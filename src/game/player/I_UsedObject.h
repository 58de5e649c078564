#pragma once
// A usable world object. UsedProcess() is the item in hand used on it. By convention each
// implementor also answers the HUD's interact events, acting only when it is the current
// target (PlayerRaycaster::usedObject).
class I_UsedObject {
 public:
  virtual void UsedProcess() = 0;

 protected:
  virtual ~I_UsedObject() = default;
};
