#include "engine/ui/UISystem.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/StateQuery.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"

namespace hw {

namespace {
// The focused element's object name ("" for none), for scripted play.
[[maybe_unused]] const bool kUIQueries = [] {
  Registry::Get().AddQuery({"ui.focused", [] {
    UISystem* ui = UISystem::Instance();
    UIElement* f = ui ? ui->Focused() : nullptr;
    return StateValue::String(f ? f->gameObject->name : "");
  }});
  return true;
}();
}  // namespace

UISystem::UISystem() {
  instance_ = this;
  nodes_.reserve(256);
  held_.reserve(16);
  lastEvents_.reserve(16);
  Input::SetClaimTest([this](glm::vec2 p) {
    if (!readInput) return false;
    UpdateLayout();
    return IsPointerOverUI(p);
  });
}

UISystem::~UISystem() {
  if (instance_ == this) {
    instance_ = nullptr;
    Input::SetClaimTest(nullptr);
  }
}

void UISystem::BeforeUpdate() {
  if (readInput) ConsumeInput();
}

void UISystem::ConsumeInput() {
  std::span<const PointerEvent> events = Input::PointerEvents();
  bool same = !events.empty() && events.size() == lastEvents_.size() &&
              std::equal(events.begin(), events.end(), lastEvents_.begin(), [](const PointerEvent& a, const PointerEvent& b) {
                return a.id == b.id && a.phase == b.phase && a.position == b.position;
              });
  if (!same) {
    lastEvents_.assign(events.begin(), events.end());
    for (const PointerEvent& e : events)
      if (e.owner == TouchOwner::UI) HandlePointer(e);
  }
  if (const int ticks = Input::MenuWheelTicks()) Wheel(Input::MousePosition(), ticks);
  // Key edges: a second press of a held button is refused and a release of a button the key
  // does not hold is nothing, so a frame taken twice does no harm here.
  const auto& actions = Input::Bindings().actions;
  for (size_t i = 0; i < actions.size(); ++i) {
    const ActionId id{int16_t(i)};
    if (Input::GetButtonDown(id)) HandleAction(actions[i].name, true);
    if (Input::GetButtonUp(id)) HandleAction(actions[i].name, false);
    if (Input::CursorCaptured()) continue;  // in play the same keys move and jump
    const std::string& n = actions[i].name;
    const NavigationActions& nav_ = Nav();
    if (Input::GetButtonDown(id)) {
      if (n == nav_.up) Navigate(NavDir::Up);
      if (n == nav_.down) Navigate(NavDir::Down);
      if (n == nav_.left) Navigate(NavDir::Left);
      if (n == nav_.right) Navigate(NavDir::Right);
      if (n == nav_.submit) Submit(true);
    } else if (Input::GetButtonUp(id) && n == nav_.submit) {
      Submit(false);
    }
  }
}

void UISystem::LateFrame() {
  UpdateLayout();
  Draw();
}

void UISystem::UpdateLayout() {
  ++pass_;
  nodes_.clear();
  roots_.clear();
  scrolls_.clear();
  clipOn_ = false;
  // Sliders move their fill and handle by anchors, which this layout must already see.
  for (Slider* s : Slider::All()) s->UpdateVisual();
  for (Canvas* c : Canvas::All()) {
    if (!c->IsActiveAndEnabled()) continue;
    // A canvas inside another is laid out as an element of the outer one.
    Transform* p = c->transform->Parent();
    if (p && p->gameObject->GetComponentInParent<Canvas>()) continue;
    roots_.push_back(c);
  }
  // The order of creation breaks ties, so a plain sort is stable here; and unlike a stable
  // sort it needs no scratch buffer each frame.
  std::sort(roots_.begin(), roots_.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortOrder != b->sortOrder ? a->sortOrder < b->sortOrder : a->order_ < b->order_;
  });
  glm::vec2 screen(float(Screen::width), float(Screen::height));
  for (Canvas* c : roots_) {
    float s = c->Scale();
    glm::vec2 size = screen / s;
    // Canvas units (y up, origin bottom-left) to pixels (y down, origin top-left).
    Affine2D m{{s, 0.0f}, {0.0f, -s}, {0.0f, screen.y}};
    if (RectTransform* rt = c->GetComponent<RectTransform>()) {
      rt->rectMin_ = {0, 0};
      rt->rectSize_ = size;
      rt->toScreen_ = m;
      rt->parentToScreen_ = m;
      rt->parentRectMin_ = {0, 0};
      rt->parentRectSize_ = size;
      rt->canvas_ = c;
      rt->laidOutFrame_ = pass_;
      nodes_.push_back(rt);
    }
    // Controls stay inside the safe area; a canvas child marked ignoreSafeArea (a black-out,
    // a vignette) still covers the whole screen. Insets that leave no room are not applied.
    glm::vec2 safeMin(float(Screen::safeLeft), float(Screen::safeBottom));
    glm::vec2 safeSize = screen - safeMin - glm::vec2(float(Screen::safeRight), float(Screen::safeTop));
    if (safeSize.x < screen.x * 0.25f || safeSize.y < screen.y * 0.25f) {
      safeMin = {0, 0};
      safeSize = screen;
    }
    safeMin_ = safeMin / s;
    safeSize_ = safeSize / s;
    fullSize_ = size;
    Visit(c->transform, c, safeMin_, safeSize_, m);
  }
}

void UISystem::Visit(Transform* t, Canvas* canvas, glm::vec2 pMin, glm::vec2 pSize, const Affine2D& pm) {
  const bool anyScroll = !ScrollRect::All().empty();
  for (Transform* child : t->Children()) {
    GameObject* go = child->gameObject;
    if (!go->ActiveInHierarchy()) continue;
    RectTransform* rt = go->GetComponent<RectTransform>();
    if (!rt || !rt->Enabled()) continue;
    const bool fullScreen = rt->ignoreSafeArea && t == canvas->transform;
    const glm::vec2 rMin = fullScreen ? glm::vec2(0.0f) : pMin;
    const glm::vec2 rSize = fullScreen ? fullSize_ : pSize;
    glm::vec2 aMin = rMin + rt->anchorMin * rSize;
    glm::vec2 aMax = rMin + rt->anchorMax * rSize;
    glm::vec2 size = (aMax - aMin) + rt->sizeDelta;
    glm::vec2 pivotPos = aMin + (aMax - aMin) * rt->pivot + rt->anchoredPosition;
    // Scale and Z rotation of the object's transform act about the pivot.
    glm::vec3 sc = child->LocalScale();
    glm::vec3 xAxis = child->LocalRotation() * glm::vec3(1, 0, 0);
    float ang = std::atan2(xAxis.y, xAxis.x);
    float cs = std::cos(ang), sn = std::sin(ang);
    Affine2D local{{cs * sc.x, sn * sc.x}, {-sn * sc.y, cs * sc.y}, pivotPos};
    rt->parentToScreen_ = pm;
    rt->parentRectMin_ = rMin;
    rt->parentRectSize_ = rSize;
    rt->toScreen_ = pm * local;
    rt->rectSize_ = size;
    rt->rectMin_ = -rt->pivot * size;
    rt->canvas_ = canvas;
    rt->laidOutFrame_ = pass_;
    rt->clipped_ = clipOn_;
    rt->clip_ = clip_;
    if (rt->culled) continue;  // placed, but neither drawn nor hit
    nodes_.push_back(rt);
    auto* group = go->GetComponent<LayoutGroup>();
    if (group && group->Enabled()) group->Arrange();
    // Most screens have no list: then no element pays for the lookup.
    ScrollRect* scroll = anyScroll ? go->GetComponent<ScrollRect>() : nullptr;
    if (!scroll || !scroll->Enabled()) {
      Visit(child, canvas, rt->rectMin_, size, rt->toScreen_);
      continue;
    }
    // A scrolling list: its children move up by the offset and show only inside it.
    scrolls_.push_back(scroll);
    const float content = group && group->Enabled() ? group->ContentLength() : 0.0f;
    scroll->maxOffset_ = std::max(0.0f, content - size.y);
    scroll->SetOffset(scroll->offset);
    const bool savedOn = clipOn_;
    const glm::vec4 saved = clip_;
    const glm::vec4 r = rt->ScreenRect();
    glm::vec4 c{r.x, r.y, r.x + r.z, r.y + r.w};
    if (clipOn_) c = {std::max(c.x, saved.x), std::max(c.y, saved.y), std::min(c.z, saved.z), std::min(c.w, saved.w)};
    clipOn_ = true;
    clip_ = c;
    const Affine2D shift{{1, 0}, {0, 1}, {0, scroll->offset}};
    Visit(child, canvas, rt->rectMin_, size, rt->toScreen_ * shift);
    clipOn_ = savedOn;
    clip_ = saved;
  }
}

void UISystem::Draw() {
  draw_.submit = drawing;
  draw_.Begin();
  if (!drawing) return;
  if (Font* f = Font::Default()) {
    draw_.whiteTexture = f->WhiteTexture();
    draw_.whiteUv = f->WhiteUv();
  } else {
    draw_.whiteTexture = 0;
    draw_.whiteUv = {0.5f, 0.5f};
  }
  for (RectTransform* rt : nodes_) {
    const auto& comps = rt->gameObject->Components();
    for (auto& c : comps) {
      if (auto* b = dynamic_cast<Button*>(c.get())) b->UpdateVisual();
    }
    if (rt->clipped_) {
      const glm::vec4& c = rt->clip_;
      const glm::ivec4 box{int(std::floor(c.x)), int(std::floor(c.y)), std::max(0, int(std::ceil(c.z - c.x))),
                           std::max(0, int(std::ceil(c.w - c.y)))};
      draw_.SetScissor(&box);
    } else {
      draw_.SetScissor(nullptr);
    }
    for (auto& c : comps)
      if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->Enabled()) g->Populate(draw_, *rt);
  }
  // The focus frame, over everything.
  if (focused_ && Focusable(focused_, 0)) {
    draw_.SetScissor(nullptr);
    const glm::vec4 r = focused_->Rect()->ScreenRect();
    const float w = std::max(2.0f, std::round(float(Screen::height) / 240.0f));
    const glm::vec4 c{1.0f, 0.85f, 0.35f, 1.0f};
    const glm::vec2 a{r.x - w, r.y - w}, b{r.x + r.z + w, r.y + r.w + w};
    const glm::vec4 sides[4] = {{a.x, a.y, b.x, a.y + w}, {a.x, b.y - w, b.x, b.y}, {a.x, a.y, a.x + w, b.y}, {b.x - w, a.y, b.x, b.y}};
    for (const glm::vec4& s : sides) {
      const Vertex2D v[4] = {{{s.x, s.y}, draw_.whiteUv, c}, {{s.z, s.y}, draw_.whiteUv, c},
                             {{s.z, s.w}, draw_.whiteUv, c}, {{s.x, s.w}, draw_.whiteUv, c}};
      draw_.Quad(draw_.whiteTexture, v);
    }
  }
  draw_.Flush();
}

UISystem::NavigationActions& UISystem::Nav() {
  static NavigationActions n;
  return n;
}

void UISystem::SetNavigation(NavigationActions actions) { Nav() = std::move(actions); }

bool UISystem::Focusable(UIElement* e, size_t floor) const {
  // Only what is in the lists laid out last: a destroyed or hidden element is not there.
  const RectTransform* rt = nullptr;
  for (const RectTransform* n : nodes_)
    if (n->gameObject == e->gameObject) rt = n;
  if (!rt || !e->Enabled()) return false;
  if (auto* b = dynamic_cast<Button*>(e); b && !b->interactable) return false;
  if (auto* s = dynamic_cast<Slider*>(e); s && !s->interactable) return false;
  if (rt->clipped_) {
    const glm::vec2 c = rt->ScreenCenter();
    if (!InsideClip(*rt, c)) return false;
  }
  return RootRank(e) >= floor;
}

void UISystem::Navigate(NavDir dir) {
  UpdateLayout();
  const size_t floor = ModalFloor();
  std::vector<UIElement*> all;
  for (Button* b : Button::All()) all.push_back(b);
  for (Slider* s : Slider::All()) all.push_back(s);
  // Slider handles and fills are not targets of their own: only the slider is.
  std::erase_if(all, [&](UIElement* e) { return !Focusable(e, floor); });
  if (all.empty()) {
    focused_ = nullptr;
    return;
  }
  if (focused_ && std::find(all.begin(), all.end(), focused_) != all.end()) {
    if (auto* s = dynamic_cast<Slider*>(focused_); s && (dir == NavDir::Left || dir == NavDir::Right)) {
      const float step = (s->maxValue - s->minValue) / 20.0f;
      s->SetValue(s->value + (dir == NavDir::Right ? step : -step));
      return;
    }
    const glm::vec2 from = focused_->Rect()->ScreenCenter();
    const glm::vec2 d = dir == NavDir::Up ? glm::vec2(0, -1) : dir == NavDir::Down ? glm::vec2(0, 1)
                        : dir == NavDir::Left ? glm::vec2(-1, 0) : glm::vec2(1, 0);
    UIElement* best = nullptr;
    float bestScore = 1e30f;
    for (UIElement* e : all) {
      if (e == focused_) continue;
      const glm::vec2 v = e->Rect()->ScreenCenter() - from;
      const float along = glm::dot(v, d);
      if (along <= 1.0f) continue;
      const float across = std::abs(v.x * d.y - v.y * d.x);
      if (across > 2.0f * along) continue;  // far more aside than ahead: not that way
      const float score = along + 2.0f * across;  // straight ahead wins over nearer but aside
      if (score < bestScore) {
        bestScore = score;
        best = e;
      }
    }
    if (best) focused_ = best;
    return;
  }
  // Nothing focused yet: the top-left element, rows first.
  focused_ = *std::min_element(all.begin(), all.end(), [](UIElement* a, UIElement* b) {
    const glm::vec2 pa = a->Rect()->ScreenCenter(), pb = b->Rect()->ScreenCenter();
    if (std::abs(pa.y - pb.y) > 4.0f) return pa.y < pb.y;
    return pa.x < pb.x;
  });
}

void UISystem::Submit(bool down) {
  auto* b = dynamic_cast<Button*>(focused_);
  if (!b) return;
  if (down) {
    UpdateLayout();
    if (Focusable(b, ModalFloor())) b->Press(Button::kNavPointer);
  } else if (b->HeldBy() == Button::kNavPointer) {
    b->Release(Button::kNavPointer, true);
  }
}

RectTransform* UISystem::Raycast(glm::vec2 screen) {
  for (size_t i = nodes_.size(); i-- > 0;) {
    RectTransform* rt = nodes_[i];
    bool target = false;
    for (auto& c : rt->gameObject->Components())
      if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->Enabled() && g->raycastTarget) {
        target = true;
        break;
      }
    if (target && rt->ContainsScreenPoint(screen) && InsideClip(*rt, screen)) return rt;
  }
  return nullptr;
}

UIElement* UISystem::Held(int64_t pointerId) const {
  for (const HeldPointer& h : held_)
    if (h.id == pointerId) return h.element;
  return nullptr;
}

void UISystem::Forget(UIElement* e) {
  if (focused_ == e) focused_ = nullptr;
  std::erase_if(held_, [e](const HeldPointer& h) { return h.element == e; });
}

bool UISystem::HandlePointer(const PointerEvent& e) {
  using Phase = TouchPhase;
  if (e.phase == Phase::Stationary) return Held(e.id) != nullptr;
  if (e.phase == Phase::Began) {
    // A pointer that begins again lost its release somewhere: cancel the old press first.
    if (Held(e.id)) HandlePointer({e.id, Phase::Cancelled, e.position, TouchOwner::UI});
    UpdateLayout();
    RectTransform* hit = Raycast(e.position);
    if (!hit) return false;
    // A pointer down in a list may turn into a drag of it.
    for (Transform* t = hit->transform; t; t = t->Parent()) {
      if (auto* s = t->gameObject->GetComponent<ScrollRect>(); s && s->Enabled()) {
        s->candidate_ = e.id;
        s->dragPointer_ = ScrollRect::kNone;
        s->startY_ = e.position.y;
        s->startOffset_ = s->offset;
        break;
      }
      if (t->gameObject->GetComponent<Canvas>()) break;
    }
    // The nearest button or slider at or above what was hit takes the pointer.
    for (Transform* t = hit->transform; t; t = t->Parent()) {
      GameObject* go = t->gameObject;
      if (auto* b = go->GetComponent<Button>(); b && b->Enabled()) {
        if (b->Press(e.id)) held_.push_back({e.id, b});
        return true;
      }
      if (auto* s = go->GetComponent<Slider>(); s && s->Enabled()) {
        if (s->PointerDown(e.id, e.position)) held_.push_back({e.id, s});
        return true;
      }
      if (go->GetComponent<Canvas>()) break;
    }
    return true;  // a plain image or panel swallows it
  }
  if (ScrollPointer(e)) return true;
  auto it = std::find_if(held_.begin(), held_.end(), [&](const HeldPointer& h) { return h.id == e.id; });
  if (it == held_.end()) return false;
  UIElement* el = it->element;
  if (e.phase == Phase::Moved) {
    if (auto* s = dynamic_cast<Slider*>(el)) {
      UpdateLayout();
      s->PointerMove(e.id, e.position);
    }
    return true;
  }
  held_.erase(it);
  if (auto* b = dynamic_cast<Button*>(el)) {
    bool over = false;
    if (e.phase == Phase::Ended) {
      UpdateLayout();
      // Released over the button itself (or a child of it), not over something on top.
      RectTransform* hit = Raycast(e.position);
      over = hit && hit->transform->IsChildOf(b->transform);
    }
    b->Release(e.id, over);
  } else if (auto* s = dynamic_cast<Slider*>(el)) {
    s->PointerUp(e.id);
  }
  return true;
}

bool UISystem::HandleAction(std::string_view action, bool down) {
  if (action.empty()) return false;
  bool took = false;
  // A copy: handlers may enable or disable buttons (key edges are rare; the copy is cheap).
  std::vector<Button*> buttons = Button::All();
  UpdateLayout();
  const size_t floor = ModalFloor();
  for (Button* b : buttons) {
    if (b->keyAction != action) continue;
    if (down) {
      if (RootRank(b) < floor) continue;  // under a modal panel; a held key still releases
      took |= b->Press(Button::kKeyPointer);
    } else if (b->HeldBy() == Button::kKeyPointer) {
      b->Release(Button::kKeyPointer, true);
      took = true;
    }
  }
  return took;
}

bool UISystem::InsideClip(const RectTransform& rt, glm::vec2 p) {
  return !rt.clipped_ || (p.x >= rt.clip_.x && p.y >= rt.clip_.y && p.x <= rt.clip_.z && p.y <= rt.clip_.w);
}

bool UISystem::ScrollPointer(const PointerEvent& e) {
  ScrollRect* s = nullptr;
  for (ScrollRect* c : scrolls_)
    if (c->candidate_ == e.id || c->dragPointer_ == e.id) s = c;
  if (!s) return false;
  const RectTransform* rt = s->Rect();
  const float scale = rt && rt->canvas_ ? std::max(1e-6f, rt->canvas_->Scale()) : 1.0f;
  if (e.phase == TouchPhase::Moved) {
    if (s->dragPointer_ != e.id) {
      if (std::abs(e.position.y - s->startY_) < s->dragThreshold) return false;
      // The pointer drags the list now: what it pressed is let go without a click.
      s->dragPointer_ = e.id;
      s->candidate_ = ScrollRect::kNone;
      auto it = std::find_if(held_.begin(), held_.end(), [&](const HeldPointer& h) { return h.id == e.id; });
      if (it != held_.end()) {
        UIElement* el = it->element;
        held_.erase(it);
        if (auto* b = dynamic_cast<Button*>(el)) b->Release(e.id, false);
        if (auto* sl = dynamic_cast<Slider*>(el)) sl->PointerUp(e.id);
      }
    }
    // Screen y grows downwards: a finger moving up shows what is further down the list.
    s->SetOffset(s->startOffset_ + (s->startY_ - e.position.y) / scale);
    return true;
  }
  // Ended or cancelled.
  const bool dragged = s->dragPointer_ == e.id;
  s->candidate_ = ScrollRect::kNone;
  s->dragPointer_ = ScrollRect::kNone;
  return dragged;
}

void UISystem::Wheel(glm::vec2 screen, int ticks) {
  UpdateLayout();
  // The topmost list under the cursor, drawn last.
  for (size_t i = scrolls_.size(); i-- > 0;) {
    RectTransform* rt = scrolls_[i]->Rect();
    if (rt && rt->laidOutFrame_ == pass_ && rt->ContainsScreenPoint(screen) && InsideClip(*rt, screen)) {
      // A tick away from the player goes back up the list.
      scrolls_[i]->ScrollBy(-float(ticks) * scrolls_[i]->wheelStep);
      return;
    }
  }
}

size_t UISystem::ModalFloor() const {
  for (size_t i = roots_.size(); i-- > 0;) {
    if (!roots_[i]->blocksBelow) continue;
    // A canvas that keeps its panels as hidden children blocks only while one shows.
    const Transform* t = roots_[i]->transform;
    if (t->ChildCount() == 0) return i;
    for (int c = 0; c < t->ChildCount(); ++c)
      if (t->GetChild(c)->gameObject->ActiveSelf()) return i;
  }
  return 0;
}

size_t UISystem::RootRank(const UIElement* e) const {
  const RectTransform* rt = e->Rect();
  if (!rt || rt->laidOutFrame_ != pass_) return 0;
  for (size_t i = 0; i < roots_.size(); ++i)
    if (roots_[i] == rt->canvas_) return i;
  return 0;
}

bool PlaceAtWorldPoint(RectTransform& rt, const Camera& camera, const glm::vec3& world) {
  glm::vec3 p = camera.WorldToScreenPoint(world);
  if (p.z <= 0.0f) {
    rt.culled = true;
    return false;
  }
  rt.culled = false;
  rt.SetScreenPosition({p.x, p.y});
  return true;
}

}  // namespace hw
