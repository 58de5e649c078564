#include "game/devices/CodeLockUI.h"

#include <algorithm>
#include <charconv>

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/atmosphere/AudioController.h"
#include "game/devices/DoorController.h"
#include "game/player/M_FPSController.h"
#include "game/player/M_UIElementsController.h"
#include "game/player/PlayerRaycaster.h"
#include "game/story/GlobalSettings.h"
#include "game/text/LocalizationForTextEditor.h"
#include "game/text/PopUp.h"
#include "game/text/PopUpMassages.h"
#include "game/text/PopUpNames.h"

HW_COMPONENT(CodeLockUI) {
  t.Field("buttoClick", &CodeLockUI::buttoClick)
      .Field("rightCode", &CodeLockUI::rightCode)
      .Field("wrongCode", &CodeLockUI::wrongCode)
      .Expose("code", &CodeLockUI::code)
      .ExposeGetter("blocked", [](const CodeLockUI& k) { return k.Blocked(); })
      .ExposeGetter("codeText", [](const CodeLockUI& k) { return k.CodeText() ? k.CodeText()->text : std::string(); })
      .ExposeGetter("enterRaised", [](const CodeLockUI& k) { return k.EnterRaised(); })
      .Method("Enable", &CodeLockUI::Enable)
      .Method("Disable", &CodeLockUI::Disable)
      .Method("Clear", &CodeLockUI::Clear)
      .Method("EnterCode", &CodeLockUI::EnterCode)
      .Method("Close", &CodeLockUI::Close)
      .Method("EnterNumber", &CodeLockUI::EnterNumber);
  hw::RegisterEvent("CodeLockUI.EnterCodeBtnClick", &CodeLockUI::EnterCodeBtnClick);
}

namespace {

constexpr float kPause = 1.0f;  // the error, or the right code, shows this long
constexpr size_t kMaxDigits = 12;  // longer than any code lock's code

void Click(const hw::AudioClipRef& clip) {
  if (clip && AudioController::Instance) AudioController::Instance->Play2DSoundOneShoot(clip);
}

// The keyboard's digits, top row and keypad, in order 0..9.
constexpr SDL_Scancode kRow[10] = {SDL_SCANCODE_0, SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4,
                                   SDL_SCANCODE_5, SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8, SDL_SCANCODE_9};
constexpr SDL_Scancode kPad[10] = {SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3,
                                   SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_7,
                                   SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_9};

}  // namespace

void CodeLockUI::OnCreate() {
  if (!hw::ClaimInstance(Instance, this)) return;
  // The display and the buttons, by their scene-object names.
  if (hw::Transform* t = transform->FindDeep("CodeText")) codeText = t->gameObject->GetComponent<hw::Text>();
  buttons.clear();
  gameObject->GetComponentsInChildren<hw::Button>(buttons, true);
  gameObject->GetComponentsInChildren<LocalizationForTextEditor>(captions_, true);
  for (hw::Button* b : buttons) {
    const std::string& name = b->gameObject->name;
    if (name == "Clear") {
      links_.push_back(b->onClick.Connect(this, &CodeLockUI::Clear));
    } else if (name == "Enter") {
      links_.push_back(b->onClick.Connect(this, &CodeLockUI::EnterCode));
    } else if (name == "Close") {
      links_.push_back(b->onClick.Connect(this, &CodeLockUI::Close));
    } else {
      int value = 0;
      const char* end = name.data() + name.size();
      auto [p, ec] = std::from_chars(name.data(), end, value);
      // A button whose name is no digit is left alone rather than typing a made-up one.
      if (ec == std::errc() && p == end && value >= 0 && value <= 9) links_.push_back(b->onClick.Connect([this, value] { EnterNumber(value); }));
    }
  }
}

DoorController* CodeLockUI::Door() { return PlayerRaycaster::doorController; }

void CodeLockUI::Enable() {
  // The pop-up line sits where the keys are: the keypad takes the player's eyes now.
  if (M_UIElementsController* hud = M_UIElementsController::Instance) hud->HidePopUpFast();
  // The captions in the language of the moment (it may have changed since the last time).
  const Languages language = GlobalSettings::GetLanguage();
  for (LocalizationForTextEditor* caption : captions_) caption->ApplyLanguage(language);
  if (Door()) Clear();
}

void CodeLockUI::Clear() {
  if (blocked) return;
  code.clear();
  Click(buttoClick);
  if (DoorController* door = Door(); door && codeText) {
    display_.assign(door->code.size(), '-');
    codeText->SetText(display_);
  }
}

void CodeLockUI::EnterNumber(int value) {
  if (blocked) return;
  if (DoorController* door = Door(); door && code.size() >= door->code.size()) return;
  // With no door to size it, the entry still stops growing (a key held down, a long walk).
  if (code.size() >= kMaxDigits) return;
  code.push_back(value);
  if (codeText) {
    // The dashes give way from the left, one per digit typed.
    const std::string& shown = codeText->text;
    std::string next = DoorController::CodeString(code);
    if (shown.size() >= code.size()) next.append(shown, code.size(), std::string::npos);
    display_ = std::move(next);
    codeText->SetText(display_);
  }
  Click(buttoClick);
}

void CodeLockUI::ShowRecord(const char* name) {
  if (!codeText) return;
  const PopUp* record = PopUpMassages::Find(name);
  codeText->SetText(record ? std::string_view(record->displayedText) : std::string_view(name));
}

void CodeLockUI::EnterCode() {
  DoorController* door = Door();
  if (blocked || !door) return;
  if (code.size() != door->code.size()) {
    ShowRecord("Error");
    StopTask(errorCor);
    errorCor = StartTask(ErrorPause(), "ErrorPause");
    return;
  }
  bool right = true;
  for (size_t i = 0; i < code.size(); ++i) {
    if (code[i] != door->code[i]) {
      right = false;
      break;
    }
  }
  if (right) {
    ShowRecord("Open");
    door->locked = false;
    Click(rightCode);
    blocked = true;
    StopTask(closeCor);
    closeCor = StartTask(CloseAfterRight(), "CloseAfterRight");
  } else {
    ShowRecord("Error");
    Click(wrongCode);
    StopTask(errorCor);
    errorCor = StartTask(ErrorPause(), "ErrorPause");
  }
  ++enterRaised_;
  EnterCodeBtnClick.Raise();
}

hw::Task CodeLockUI::ErrorPause() {
  blocked = true;
  co_await hw::Seconds(kPause);
  blocked = false;
  Clear();
}

hw::Task CodeLockUI::CloseAfterRight() {
  co_await hw::Seconds(kPause);
  blocked = false;
  gameObject->SetActive(false);
}

void CodeLockUI::Close() {
  StopTask(errorCor);
  StopTask(closeCor);
  blocked = false;
  Clear();
  gameObject->SetActive(false);
}

// ---- the desktop: a free cursor and the keyboard ------------------------------------------------

void CodeLockUI::HoldSlotKeys(bool hold) {
  if (hold) {
    for (hw::Button* b : hw::Button::All())
      if (b->interactable && b->keyAction.starts_with("Slot")) {
        b->SetInteractable(false);
        heldSlots_.push_back(b);
      }
    return;
  }
  // Only buttons still there: a slot may have gone while the panel was up.
  const std::vector<hw::Button*>& all = hw::Button::All();
  for (hw::Button* b : heldSlots_)
    if (std::find(all.begin(), all.end(), b) != all.end()) b->SetInteractable(true);
  heldSlots_.clear();
}

void CodeLockUI::OnEnable() {
  if (Instance.Get() != this) return;
  hw::Input::SetCursorCaptured(false);
  HoldSlotKeys(true);
}

void CodeLockUI::OnDisable() {
  if (Instance.Get() != this) return;
  HoldSlotKeys(false);
  // Back to looking around, unless the player's controls are off (a menu is up).
  if (M_FPSController* player = M_FPSController::Instance; player && player->IsActiveAndEnabled())
    hw::Input::SetCursorCaptured(true);
}

void CodeLockUI::OnUpdate() {
  // A menu closed over the open keypad gives the player's controls the cursor back: free it.
  if (hw::Input::CursorCaptured()) hw::Input::SetCursorCaptured(false);
  for (int d = 0; d < 10; ++d)
    if (hw::Input::GetKeyDown(kRow[d]) || hw::Input::GetKeyDown(kPad[d])) EnterNumber(d);
  if (hw::Input::GetKeyDown(SDL_SCANCODE_BACKSPACE)) Clear();
  if (hw::Input::GetKeyDown(SDL_SCANCODE_RETURN) || hw::Input::GetKeyDown(SDL_SCANCODE_KP_ENTER)) EnterCode();
}
