/*
 * Gathers messages about the UI in three passes over rectangles that an earlier layout left
 * behind, in screen pixels. The first pass tests each visible button against the safe area and
 * collects it, the second compares the collected buttons pair by pair, and the third walks down
 * the canvases measuring texts. These comparisons share one half-pixel slack, and an empty result
 * means that nothing was found.
 */
#include "engine/ui/LayoutCheck.h"

#include <algorithm>
#include <cstdio>

#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace hw {

namespace {

// Half a pixel of rounding is no fault.
constexpr float kSlack = 0.5f;

std::string Rect(const glm::vec4& r) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.0f, %.0f) %.0fx%.0f", r.x, r.y, r.z, r.w);
  return buf;
}

// Shown on screen: active, laid out this pass, not culled, and not see-through.
bool Shown(const RectTransform* rt) {
  if (!rt || !rt->gameObject->ActiveInHierarchy() || !rt->LaidOut() || rt->culled) return false;
  const glm::vec4 r = rt->ScreenRect();
  return r.z > 0.0f && r.w > 0.0f;
}

// Keeps climbing past the first canvas found, so the outermost enabled one wins and a nested
// canvas counts as part of its outer one; null when there is none.
Canvas* RootCanvas(const GameObject* g) {
  Canvas* root = nullptr;
  for (Transform* t = g->transform; t; t = t->Parent())
    if (auto* c = t->gameObject->GetComponent<Canvas>(); c && c->IsActiveAndEnabled()) root = c;
  return root;
}

void VisitTexts(Transform* t, std::vector<std::string>& out) {
  for (Transform* child : t->Children()) {
    GameObject* g = child->gameObject;
    if (!g->ActiveInHierarchy()) continue;
    // Children come before this object's own test, because the skips below would otherwise drop a
    // whole subtree whenever its parent has no visible text.
    VisitTexts(child, out);
    auto* text = g->GetComponent<Text>();
    auto* rt = g->GetComponent<RectTransform>();
    if (!text || !text->Enabled() || text->text.empty() || !Shown(rt) || text->color.a <= 0.0f) continue;
    if (!text->UpdateLayout()) continue;
    const glm::vec4 r = rt->ScreenRect();
    const glm::vec2 extent = text->Layout().extent;
    if (extent.x > r.z + kSlack || extent.y > r.w + kSlack) {
      char buf[96];
      std::snprintf(buf, sizeof buf, " needs %.0fx%.0f", extent.x, extent.y);
      out.push_back(g->name + " text \"" + text->text + "\" overflows its box " + Rect(r) + buf);
    }
  }
}

}  // namespace

std::vector<std::string> CheckLayout() {
  std::vector<std::string> out;
  // Held as left, top, right and bottom edges, unlike ScreenRect's x, y, width and height; hence
  // the sums in the test below.
  const glm::vec4 safe{float(Screen::safeLeft), float(Screen::safeTop), float(Screen::width - Screen::safeRight),
                       float(Screen::height - Screen::safeBottom)};
  std::vector<const Button*> shown;
  for (const Button* b : Button::All()) {
    const auto* rt = b->GetComponent<RectTransform>();
    if (!Shown(rt)) continue;
    const Graphic* g = b->Target();
    // A button whose target graphic is disabled or fully transparent is left out of both button
    // tests; one without a target still counts.
    if (g && (!g->Enabled() || g->color.a <= 0.0f)) continue;
    shown.push_back(b);
    const glm::vec4 r = rt->ScreenRect();
    if (r.x < safe.x - kSlack || r.y < safe.y - kSlack || r.x + r.z > safe.z + kSlack || r.y + r.w > safe.w + kSlack)
      out.push_back(b->gameObject->name + " leaves the safe area: " + Rect(r));
  }
  // Stable order for the messages: by name, then by position.
  std::sort(shown.begin(), shown.end(), [](const Button* a, const Button* b) {
    return a->gameObject->name != b->gameObject->name ? a->gameObject->name < b->gameObject->name
                                                      : a->GetComponent<RectTransform>()->ScreenRect().x <
                                                            b->GetComponent<RectTransform>()->ScreenRect().x;
  });
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const GameObject* a = shown[i]->gameObject;
      const GameObject* b = shown[j]->gameObject;
      // A button inside another is part of it; buttons of two canvases are layers (a menu over the HUD).
      if (a->transform->IsChildOf(b->transform) || b->transform->IsChildOf(a->transform)) continue;
      if (RootCanvas(a) != RootCanvas(b)) continue;
      const glm::vec4 ra = shown[i]->GetComponent<RectTransform>()->ScreenRect();
      const glm::vec4 rb = shown[j]->GetComponent<RectTransform>()->ScreenRect();
      // Nearest right edge minus farthest left edge: spans 10 to 110 and 100 to 150 give 110 - 100
      // = 10 pixels shared. A gap comes out negative and touching edges give 0, so neither is
      // reported.
      const float w = std::min(ra.x + ra.z, rb.x + rb.z) - std::max(ra.x, rb.x);
      const float h = std::min(ra.y + ra.w, rb.y + rb.w) - std::max(ra.y, rb.y);
      if (w > kSlack && h > kSlack) out.push_back(a->name + " " + Rect(ra) + " overlaps " + b->name + " " + Rect(rb));
    }
  for (Canvas* c : Canvas::All()) {
    if (!c->IsActiveAndEnabled()) continue;
    Transform* p = c->transform->Parent();
    if (p && p->gameObject->GetComponentInParent<Canvas>()) continue;  // visited with its outer canvas
    VisitTexts(c->transform, out);
  }
  return out;
}

}  // namespace hw
