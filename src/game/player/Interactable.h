#pragma once
// What the player works with the HUD's buttons. A device is a scene script that also derives
// from Interactable (usable devices through I_UsedObject) and overrides the presses it answers.
// The targeting finds it once, when the ray comes to rest on a new object: the first
// Interactable on the object hit, else the door, drawer or usable object of the target's slots.
// The HUD then hands each press straight to it; nobody else hears of the press through this
// path, so a device never asks "am I the target?". A release goes to the device its press
// went to, even if the player looked away meanwhile. Presses reach a device only while its
// script is enabled and its object active.
//
// The HUD's static events are still raised as before, for the player and any other listener.
class Interactable {
 public:
  Interactable(const Interactable&) = delete;
  Interactable& operator=(const Interactable&) = delete;

  // The interact button's click. A device worked by the click itself (a door, a drawer)
  // acts and answers true: the click is spent, before the ladder and the usable-object
  // reaction. afterHold: the click ends a hold of the button (a peek), which works nothing.
  virtual bool InteractClick(bool afterHold) {
    (void)afterHold;
    return false;
  }
  // The click at a targeted usable object, when nothing took it before (not a climbing
  // player): the device's reaction to the interact button.
  virtual void UsedProcessFromInteract() {}
  // The interact button went down on it, and came up again (a hold on a usable object).
  virtual void InteractStart() {}
  virtual void InteractStop() {}
  // Whether a hold of the interact button runs the key-hole progress on it.
  virtual bool OffersHold() const { return true; }
  // A hold that began on it completed; it ended (completed or not).
  virtual void KeyHoleActivate() {}
  virtual void KeyHoleDeActivate() {}
  // The grab/use button: clicked, pressed, released while a device's progress shows.
  virtual void UseGrabClick() {}
  virtual void UseGrabDown() {}
  virtual void UseGrabUp() {}

 protected:
  Interactable() = default;
  // The seam forgets a device that goes, so no press reaches it afterwards.
  virtual ~Interactable();
};
