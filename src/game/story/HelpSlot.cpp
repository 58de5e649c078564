/*
 * Binds a help panel entry's button and answers its click with a rewarded video. Init prepares the
 * template and binds at once; InitCopy only finds the pieces, and OnEnable completes the copy by
 * taking over the template's caption and binding. Both paths end in the same click handler, which
 * passes on questName.
 */
#include "game/story/HelpSlot.h"

#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/system/Device.h"
#include "engine/system/Log.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/menus/AdsScript.h"
#include "game/player/M_UIElementsController.h"
#include "game/story/StoryLineHelper.h"
#include "game/text/PopUpMassages.h"
#include "game/text/PopUpNames.h"

HW_COMPONENT(HelpSlot) {
  t.Field("questName", &HelpSlot::questName)
      .Expose("_text", &HelpSlot::_text)
      .Expose("_button", &HelpSlot::_button)
      .ExposeGetter("text", [](const HelpSlot& s) { return s._text ? s._text->text : std::string(); });
  t.Method("ButtonClickReaction", &HelpSlot::ButtonClickReaction);
}

void HelpSlot::FindPieces() {
  _parent = transform->Parent();
  // Cleared first, so a slot without a "QuestText" child ends with null instead of an earlier
  // find.
  _text = nullptr;
  std::vector<hw::Text*> texts;
  gameObject->GetComponentsInChildren<hw::Text>(texts, true);
  for (hw::Text* t : texts)
    if (t->gameObject->name == "QuestText") {
      _text = t;
      break;
    }
  _button = gameObject->GetComponentInChildren<hw::Button>(true);
  _buttonText = _button ? _button->gameObject->GetComponentInChildren<hw::Text>(true) : nullptr;
}

void HelpSlot::Bind() {
  // Without this check each reopening of the panel would add a connection, and one click would ask
  // for several videos.
  if (link_.Connected() || !_button) return;
  link_ = _button->onClick.Connect(this, &HelpSlot::ButtonClickReaction);
}

void HelpSlot::Init() {
  FindPieces();
  Bind();
}

void HelpSlot::InitCopy(const HelpSlot& from) {
  // Kept as a bare pointer and read at each enabling, so the template must outlive its copies.
  template_ = &from;
  FindPieces();
}

void HelpSlot::OnEnable() {
  // Copies are enabled each time the help panel opens; their button is bound once.
  if (!template_ || hw::Time::frameCount == 0 || !M_UIElementsController::Instance) return;
  if (_buttonText && template_->_buttonText) _buttonText->text = template_->_buttonText->text;
  Bind();
}

void HelpSlot::ButtonClickReaction() {
  hw::Log(questName + " hint activation");
  // The quest name travels as an argument and the callback captures nothing, so the reward does
  // not depend on this slot still existing.
  if (AdsScript::Instance)
    AdsScript::Instance->ShowRewarded({}, [](const std::string& quest) {
      // Looked up when the reward comes: the quest line of that moment, if any.
      if (StoryLineHelper::Instance) StoryLineHelper::Instance->EnableQuestHint(quest);
    }, questName);
  if (!hw::Device::InternetReachable())
    if (M_UIElementsController* hud = M_UIElementsController::Instance)
      hud->ShowPopUp(PopUpMassages::Find(PopUpNames::NoInternet), 3.0f);
}
