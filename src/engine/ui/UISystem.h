#pragma once
// The UI's engine module: lays out every canvas, routes pointers and action keys to buttons
// and sliders, and draws through Draw2D.
//
// Its phase (UI) runs before rendering, so its triangles are in the frame the renderer draws,
// whichever of the two was added first:
//   world.AddModule<UISystem>(); world.AddModule<Renderer>(&window);
// Without a GL context (headless) the same layout and input logic runs; Draw2D only counts.
//
// Input: it asks Input to hand it the fingers that go down over a UI element (the claim
// test), and before the scripts' updates it takes this frame's claimed pointer events and
// the edges of the logical actions (keys, pad) from Input: a button whose keyAction names an
// action is pressed by that action's key. Tests and scripted play may also call
// HandlePointer and HandleAction directly. (Input::Reset drops the claim test: make the UI
// module after it.)
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/input/Input.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIDraw.h"

namespace hw {

class Camera;
class Canvas;
class Transform;
class ScrollRect;
class UIElement;

class UISystem : public EngineModule {
 public:
  UISystem();
  ~UISystem() override;
  const char* Name() const override { return "UI"; }
  ModulePhase Phase() const override { return ModulePhase::UI; }
  void BeforeUpdate() override;
  void LateFrame() override;

  // Lays out every canvas for the current Screen (LateFrame and the input entry points call it).
  void UpdateLayout();
  // Builds this frame's triangles and submits them (LateFrame calls it after the layout).
  void Draw();

  // True when the pointer is taken by the UI (it began over a UI element, or it is held).
  // Only the phases Began, Moved, Ended and Cancelled mean anything.
  bool HandlePointer(const PointerEvent& e);
  // Takes this frame's claimed pointer events and action edges from Input (BeforeUpdate
  // calls it). A frame stepped again without Input::BeginFrame is not taken twice.
  void ConsumeInput();
  bool readInput = true;  // false: only the direct calls reach the UI
  // A logical action's key went down or up: the buttons bound to it are pressed or released.
  // True when some button took it.
  bool HandleAction(std::string_view action, bool down);
  // Mouse wheel ticks at a screen point: the list under it scrolls (+ goes up the list).
  void Wheel(glm::vec2 screen, int ticks);

  // Keyboard and gamepad navigation, while the cursor is free (menus): the game names its
  // actions for the four directions and for pressing. A direction moves the focus to the
  // nearest button or slider that way (the first press focuses the top-left one) in the
  // topmost modal layer; left and right change a focused slider by a twentieth of its range;
  // the press action presses the focused button as a key would. The focus is framed.
  struct NavigationActions {
    std::string up, down, left, right, submit;
  };
  static void SetNavigation(NavigationActions actions);
  enum class NavDir { Up, Down, Left, Right };
  void Navigate(NavDir dir);
  void Submit(bool down);
  UIElement* Focused() const { return focused_; }
  void SetFocus(UIElement* e) { focused_ = e; }

  // The topmost element that catches pointers at a screen point, or null.
  RectTransform* Raycast(glm::vec2 screen);
  bool IsPointerOverUI(glm::vec2 screen) { return Raycast(screen) != nullptr; }
  // The element a pointer id is holding (a button or slider), or null.
  UIElement* Held(int64_t pointerId) const;

  // Elements laid out last, in draw order.
  const std::vector<RectTransform*>& Elements() const { return nodes_; }
  const UIDrawList& DrawList() const { return draw_; }
  bool drawing = true;  // false: lay out and take input, build no triangles

  static UISystem* Instance() { return instance_; }
  // An element going away drops every pointer holding it.
  void Forget(UIElement* e);

 private:
  // The rank (in draw order of the root canvases) of the topmost shown modal canvas, 0 when
  // none; and the rank of an element's root canvas as last laid out.
  size_t ModalFloor() const;
  size_t RootRank(const UIElement* e) const;
  static bool InsideClip(const RectTransform& rt, glm::vec2 p);
  // A pointer that went down in a list: true when the list takes this event (it drags).
  bool ScrollPointer(const PointerEvent& e);
  void Visit(Transform* t, Canvas* canvas, glm::vec2 pMin, glm::vec2 pSize, const Affine2D& pm);
  struct HeldPointer {
    int64_t id;
    UIElement* element;
  };
  std::vector<PointerEvent> lastEvents_;
  std::vector<RectTransform*> nodes_;
  std::vector<Canvas*> roots_;
  std::vector<HeldPointer> held_;
  std::vector<ScrollRect*> scrolls_;
  UIElement* focused_ = nullptr;
  bool Focusable(UIElement* e, size_t floor) const;
  static NavigationActions& Nav();  // a function static: set from static initialisers  // the lists laid out last, in draw order
  bool clipOn_ = false;               // the clip of the list being laid out
  glm::vec2 safeMin_{0.0f};           // the canvas being laid out: its safe area and whole size, canvas units
  glm::vec2 safeSize_{0.0f};
  glm::vec2 fullSize_{0.0f};
  glm::vec4 clip_{0.0f};
  UIDrawList draw_;
  uint64_t pass_ = 0;
  static inline UISystem* instance_ = nullptr;
};

// Puts an element's pivot on the screen point of a world position as a camera sees it.
// A point behind the camera culls the element (not drawn, not hit; its active flag is left
// alone) and returns false.
bool PlaceAtWorldPoint(RectTransform& rt, const Camera& camera, const glm::vec3& world);

}  // namespace hw
