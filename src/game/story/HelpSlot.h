#pragma once
// One entry of the help panel: a running quest's description and the button that buys its
// hint with a rewarded video. The scene holds one template (the HUD calls its Init and hides
// it); the quest line makes a copy per running quest under the template's parent.
#include <string>

#include "engine/scene/Component.h"
#include "engine/tasks/Connection.h"

namespace hw {
class Button;
class Text;
class Transform;
}  // namespace hw

class HelpSlot : public hw::Component {
 public:
  hw::Text* _text = nullptr;        // the description: the text on the child "QuestText"
  hw::Button* _button = nullptr;    // the paid-hint button: the first button on the slot or below
  hw::Text* _buttonText = nullptr;  // its caption: the first text on the button or below
  hw::Transform* _parent = nullptr; // where copies go
  std::string questName;            // the quest this copy belongs to

  // On the template: finds its pieces and binds its button.
  void Init();
  // On a copy of template: finds its own pieces; the button is bound when it is first enabled
  // after the first frame.
  void InitCopy(const HelpSlot& from);
  // The paid-hint button: a rewarded video whose reward shows the quest's markers.
  void ButtonClickReaction();

  void OnEnable() override;

 private:
  void FindPieces();
  void Bind();
  const HelpSlot* template_ = nullptr;
  hw::Connection link_;
};
