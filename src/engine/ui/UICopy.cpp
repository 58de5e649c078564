/*
 * Duplicates a UI object with its children in two passes. CopyTree builds the copy recursively
 * with each object switched off, carrying over chosen fields of the components it knows.
 * CopyUIElement then walks copy and source side by side to restore the active flags, and switches
 * the root last.
 */
#include "engine/ui/UICopy.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace hw {

namespace {

// Covers just the fields that Image and Text share through Graphic; their own fields are copied by
// CopyTree.
void CopyGraphic(const Graphic& from, Graphic& to) {
  to.color = from.color;
  to.raycastTarget = from.raycastTarget;
}

GameObject* CopyTree(const GameObject& source, Transform* parent) {
  GameObject* g = GameObject::Create(source.name, parent);
  g->tag = source.tag;
  g->layer = source.layer;
  // Inactive while it is built, so no script of the copy sees a half-made element.
  g->SetActive(false);
  g->transform->SetLocalPosition(source.transform->LocalPosition());
  g->transform->SetLocalRotation(source.transform->LocalRotation());
  g->transform->SetLocalScale(source.transform->LocalScale());
  // Only the authored placement is copied; the computed rectangle and screen transform are filled
  // in by the UI system's next layout.
  if (const auto* r = source.GetComponent<RectTransform>()) {
    auto* c = g->AddComponent<RectTransform>();
    c->anchorMin = r->anchorMin;
    c->anchorMax = r->anchorMax;
    c->pivot = r->pivot;
    c->sizeDelta = r->sizeDelta;
    c->anchoredPosition = r->anchoredPosition;
  }
  if (const auto* i = source.GetComponent<Image>()) {
    auto* c = g->AddComponent<Image>();
    CopyGraphic(*i, *c);
    c->sprite = i->sprite;
    c->fillMethod = i->fillMethod;
    c->fillOrigin = i->fillOrigin;
    c->fillClockwise = i->fillClockwise;
    c->fillAmount = i->fillAmount;
    c->preserveAspect = i->preserveAspect;
    c->sliceBorder = i->sliceBorder;
    c->SetEnabled(i->Enabled());
  }
  if (const auto* t = source.GetComponent<Text>()) {
    auto* c = g->AddComponent<Text>();
    CopyGraphic(*t, *c);
    c->text = t->text;
    c->fontSize = t->fontSize;
    c->alignment = t->alignment;
    c->wrap = t->wrap;
    c->lineSpacing = t->lineSpacing;
    c->font = t->font;
    c->SetEnabled(t->Enabled());
  }
  if (const auto* b = source.GetComponent<Button>()) {
    auto* c = g->AddComponent<Button>();
    // The template's keyAction is not carried over, nor are its event calls; a new Button field
    // must be added here to reach the copies.
    c->interactable = b->interactable;
    c->normalColor = b->normalColor;
    c->pressedColor = b->pressedColor;
    c->disabledColor = b->disabledColor;
    c->pressedSprite = b->pressedSprite;
    c->disabledSprite = b->disabledSprite;
    c->SetEnabled(b->Enabled());
  }
  // Children are made in the source's order, which lets CopyUIElement pair them by index.
  for (const Transform* ch : source.transform->Children()) CopyTree(*ch->gameObject, g->transform);
  return g;
}

}  // namespace

GameObject* CopyUIElement(const GameObject& source, Transform* parent) {
  GameObject* g = CopyTree(source, parent);
  // Children were built under an inactive parent; each takes its template's own flag.
  std::vector<Transform*> todo{g->transform};
  // Both stacks are pushed and popped together, so t is always the copy of f.
  std::vector<const Transform*> from{source.transform};
  while (!todo.empty()) {
    Transform* t = todo.back();
    const Transform* f = from.back();
    todo.pop_back();
    from.pop_back();
    const auto& tc = t->Children();
    const auto& fc = f->Children();
    for (size_t k = 0; k < tc.size() && k < fc.size(); ++k) {
      // The root is still inactive here, so a child switched on does not become active in the
      // hierarchy yet.
      tc[k]->gameObject->SetActive(fc[k]->gameObject->ActiveSelf());
      todo.push_back(tc[k]);
      from.push_back(fc[k]);
    }
  }
  // Last, so the finished tree goes live at once. ActiveSelf is the source's own flag: a template
  // that is on under a hidden parent gives a copy that is on.
  g->SetActive(source.ActiveSelf());
  return g;
}

}  // namespace hw
