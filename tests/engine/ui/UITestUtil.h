/*
 * Stands up a world with a UI system and one canvas before each test, and gives tests short calls
 * to build elements and send pointer events. Elements built without a parent hang from the canvas
 * object, and the pointer calls pass straight to the UI system and return its answer. Time and
 * screen values are static, so they are set before the world is built, and the screen is put back
 * once it is gone.
 */
#pragma once
// A world with the UI module and a canvas, and builders for elements.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

namespace hw::test {

class UIFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    SetScreen(1280, 720);
    world = std::make_unique<World>();
    world->CreateScene("UI");
    ui = world->AddModule<UISystem>();
    canvasObject = GameObject::Create("Canvas");
    canvas = canvasObject->AddComponent<Canvas>();
    canvasObject->AddComponent<RectTransform>();
  }
  void TearDown() override {
    // The raw pointers below are not cleared here, so they must not be used once the world is
    // gone.
    world.reset();
    SetScreen(1280, 720);
  }
  static void SetScreen(int w, int h, float dpi = 1.0f) {
    Screen::width = w;
    Screen::height = h;
    Screen::dpiScale = dpi;
    // Every call clears the safe area, so a test that needs insets must set them after SetScreen.
    Screen::safeLeft = Screen::safeTop = Screen::safeRight = Screen::safeBottom = 0;
  }

  // An element under parent (the canvas by default) with its rect set.
  RectTransform* Element(const std::string& name, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot,
                         glm::vec2 size, glm::vec2 pos, Transform* parent = nullptr) {
    GameObject* g = GameObject::Create(name, parent ? parent : canvasObject->transform);
    auto* rt = g->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->sizeDelta = size;
    rt->anchoredPosition = pos;
    return rt;
  }
  Button* MakeButton(const std::string& name, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos,
                     Transform* parent = nullptr) {
    // One anchor serves as both minimum and maximum, which ties the button to a point of its
    // parent.
    RectTransform* rt = Element(name, anchor, anchor, {0.5f, 0.5f}, size, pos, parent);
    rt->gameObject->AddComponent<Image>();
    return rt->gameObject->AddComponent<Button>();
  }
  PointerEvent Ptr(int id, TouchPhase ph, glm::vec2 p) { return PointerEvent{id, ph, p}; }
  bool Down(int id, glm::vec2 p) { return ui->HandlePointer(Ptr(id, TouchPhase::Began, p)); }
  bool Move(int id, glm::vec2 p) { return ui->HandlePointer(Ptr(id, TouchPhase::Moved, p)); }
  bool Up(int id, glm::vec2 p) { return ui->HandlePointer(Ptr(id, TouchPhase::Ended, p)); }
  glm::vec2 CenterOf(Component* c) {
    // Layout runs first so that the centre reflects elements added or changed since the last pass.
    // The component's object must have a RectTransform, as the lookup is used unchecked.
    ui->UpdateLayout();
    return c->GetComponent<RectTransform>()->ScreenCenter();
  }

  std::unique_ptr<World> world;
  UISystem* ui = nullptr;
  GameObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
};

}  // namespace hw::test
