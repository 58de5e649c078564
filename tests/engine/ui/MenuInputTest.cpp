// Menu input in the UI: scrolling lists (the offset's range from the stacked content, clipped
// hits, a drag that takes the pointer from a button, the mouse wheel), modal canvases' keys,
// and keyboard and pad navigation.
#include <gtest/gtest.h>

#include <string>

#include "UITestUtil.h"
#include "engine/input/Input.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollRect.h"

namespace {

using hw::test::UIFixture;

// A 400 x 300 list in the middle of a 1280 x 720 screen (canvas scale 1) with ten 100-high
// rows stacked from its top, each a button: 1000 units of content, 700 of them hidden.
class Scroll : public UIFixture {
 protected:
  void SetUp() override {
    UIFixture::SetUp();
    list = Element("List", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 300}, {0, 0});
    list->gameObject->AddComponent<hw::Image>();
    group = list->gameObject->AddComponent<hw::LayoutGroup>();
    scroll = list->gameObject->AddComponent<hw::ScrollRect>();
    for (int i = 0; i < 10; ++i) {
      hw::RectTransform* row = Element("Row" + std::to_string(i), {0, 1}, {1, 1}, {0.5f, 1}, {0, 100}, {0, 0}, list->transform);
      row->gameObject->AddComponent<hw::Image>();
      rows[i] = row->gameObject->AddComponent<hw::Button>();
      rows[i]->onClick.Subscribe({}, [this, i] { clicks += std::to_string(i) + " "; });
    }
    ui->UpdateLayout();
  }
  // The list's top edge on screen is y = 210; row i's centre is 50 + 100 i below it.
  static glm::vec2 RowPoint(int i, float offset) { return {640.0f, 210.0f + 50.0f + 100.0f * float(i) - offset}; }

  hw::RectTransform* list = nullptr;
  hw::LayoutGroup* group = nullptr;
  hw::ScrollRect* scroll = nullptr;
  hw::Button* rows[10] = {};
  std::string clicks;
};

TEST_F(Scroll, OffsetRangeFollowsTheContent) {
  EXPECT_FLOAT_EQ(scroll->MaxOffset(), 700.0f);
  struct Case {
    float set, want;
  } cases[] = {{-50, 0}, {250, 250}, {700, 700}, {5000, 700}};
  for (const Case& c : cases) {
    scroll->SetOffset(c.set);
    EXPECT_FLOAT_EQ(scroll->offset, c.want) << c.set;
  }
  // Rows hidden: the content shrinks below the list's height and the offset comes back to 0.
  scroll->SetOffset(700);
  for (int i = 2; i < 10; ++i) rows[i]->gameObject->SetActive(false);
  ui->UpdateLayout();
  EXPECT_FLOAT_EQ(scroll->MaxOffset(), 0.0f);
  EXPECT_FLOAT_EQ(scroll->offset, 0.0f);
}

TEST_F(Scroll, ContentMovesUpAndOnlyWhatIsInsideIsHit) {
  scroll->SetOffset(250);
  ui->UpdateLayout();
  // Row 3 is at 260 + 300 - 250 = 310 on screen.
  EXPECT_NEAR(rows[3]->Rect()->ScreenCenter().y, 310.0f, 0.01f);
  EXPECT_EQ(ui->Raycast(RowPoint(3, 250)), rows[3]->Rect());
  // Row 0 is above the list's top now: laid out there, but not hit through the clip; the
  // point hits nothing in the list (the canvas root has no graphic).
  const glm::vec2 row0 = RowPoint(0, 250);
  EXPECT_LT(row0.y, 210.0f);
  EXPECT_EQ(ui->Raycast(row0), nullptr);
  EXPECT_FALSE(Down(1, row0));
  // Row 9, below the list's bottom at the top offset, is not hit either.
  scroll->SetOffset(0);
  ui->UpdateLayout();
  EXPECT_EQ(ui->Raycast(RowPoint(9, 0)), nullptr);
}

TEST_F(Scroll, ATapClicksADragScrollsWithoutAClick) {
  // A tap with a small wobble stays a tap.
  glm::vec2 p = RowPoint(1, 0);
  EXPECT_TRUE(Down(1, p));
  EXPECT_TRUE(Move(1, p + glm::vec2(0, 5)));
  EXPECT_TRUE(Up(1, p + glm::vec2(0, 5)));
  EXPECT_EQ(clicks, "1 ");
  EXPECT_FLOAT_EQ(scroll->offset, 0.0f);

  // A finger up by 150 px drags the list by 150 units; the row it began on gets no click.
  clicks.clear();
  EXPECT_TRUE(Down(2, p));
  EXPECT_TRUE(rows[1]->IsPressed());
  EXPECT_TRUE(Move(2, p - glm::vec2(0, 20)));
  EXPECT_TRUE(scroll->IsDragging());
  EXPECT_FALSE(rows[1]->IsPressed()) << "the drag lets go of the button";
  EXPECT_TRUE(Move(2, p - glm::vec2(0, 150)));
  EXPECT_FLOAT_EQ(scroll->offset, 150.0f);
  EXPECT_TRUE(Up(2, p - glm::vec2(0, 150)));
  EXPECT_EQ(clicks, "");
  EXPECT_FALSE(scroll->IsDragging());
  // Dragging past either end stops there.
  EXPECT_TRUE(Down(3, p));
  EXPECT_TRUE(Move(3, p + glm::vec2(0, 600)));
  EXPECT_FLOAT_EQ(scroll->offset, 0.0f);
  EXPECT_TRUE(Up(3, p));
}

TEST_F(Scroll, TheCanvasScaleTurnsPixelsIntoUnits) {
  SetScreen(2560, 1440);  // scale 2: 100 px of drag are 50 units
  ui->UpdateLayout();
  const glm::vec2 p = rows[1]->Rect()->ScreenCenter();
  EXPECT_TRUE(Down(1, p));
  EXPECT_TRUE(Move(1, p - glm::vec2(0, 100)));
  EXPECT_FLOAT_EQ(scroll->offset, 50.0f);
  EXPECT_TRUE(Up(1, p - glm::vec2(0, 100)));
}

TEST_F(Scroll, TheWheelScrollsTheListUnderTheCursor) {
  scroll->wheelStep = 60;
  ui->Wheel({640, 360}, -2);  // towards the player: down the list
  EXPECT_FLOAT_EQ(scroll->offset, 120.0f);
  ui->Wheel({640, 360}, 1);
  EXPECT_FLOAT_EQ(scroll->offset, 60.0f);
  ui->Wheel({20, 20}, -5);  // not over the list
  EXPECT_FLOAT_EQ(scroll->offset, 60.0f);
}

TEST_F(Scroll, TheFreeCursorsWheelReachesTheListThroughInput) {
  hw::Input::Reset();
  hw::UISystem* fresh = world->AddModule<hw::UISystem>();  // after the input reset, as the app does
  (void)fresh;
  hw::Input::SetCursorCaptured(false);
  hw::Input::BeginFrame();
  hw::Input::InjectMouseMotion({640, 360}, {0, 0});
  hw::Input::InjectMouseWheel(-1);
  EXPECT_EQ(hw::Input::MenuWheelTicks(), -1);
  hw::UISystem::Instance()->ConsumeInput();
  EXPECT_FLOAT_EQ(scroll->offset, scroll->wheelStep);
  hw::Input::BeginFrame();
  EXPECT_EQ(hw::Input::MenuWheelTicks(), 0) << "ticks last one frame";
}

// Action keys under a shown modal canvas press nothing; with its panels hidden it blocks
// nothing.
TEST_F(UIFixture, ModalCanvasTakesTheActionKeys) {
  hw::Button* under = MakeButton("Under", {0.5f, 0.5f}, {100, 100}, {0, 0});
  under->keyAction = "Pause";
  hw::GameObject* top = hw::GameObject::Create("Top");
  auto* topCanvas = top->AddComponent<hw::Canvas>();
  top->AddComponent<hw::RectTransform>();
  topCanvas->sortOrder = 5;
  topCanvas->blocksBelow = true;
  hw::Button* over = MakeButton("Over", {0.5f, 0.5f}, {100, 100}, {0, 0}, top->transform);
  over->keyAction = "Pause";
  int underClicks = 0, overClicks = 0;
  under->onClick.Subscribe({}, [&] { ++underClicks; });
  over->onClick.Subscribe({}, [&] { ++overClicks; });

  ui->HandleAction("Pause", true);
  ui->HandleAction("Pause", false);
  EXPECT_EQ(underClicks, 0);
  EXPECT_EQ(overClicks, 1);

  over->gameObject->SetActive(false);  // the modal canvas's only panel hidden
  ui->HandleAction("Pause", true);
  ui->HandleAction("Pause", false);
  EXPECT_EQ(underClicks, 1);
}

}  // namespace

namespace {

using hw::test::UIFixture;

// Keyboard and pad navigation over a grid of buttons:
//   A  B
//   C  D   and E, not interactable, below C.
class Navigation : public UIFixture {
 protected:
  void SetUp() override {
    UIFixture::SetUp();
    a = MakeButton("A", {0.25f, 0.75f}, {100, 60}, {0, 0});
    b = MakeButton("B", {0.75f, 0.75f}, {100, 60}, {0, 0});
    c = MakeButton("C", {0.25f, 0.5f}, {100, 60}, {0, 0});
    d = MakeButton("D", {0.75f, 0.5f}, {100, 60}, {0, 0});
    e = MakeButton("E", {0.25f, 0.25f}, {100, 60}, {0, 0});
    e->SetInteractable(false);
    ui->UpdateLayout();
  }
  std::string Focus() const { return ui->Focused() ? ui->Focused()->gameObject->name : ""; }
  hw::Button *a, *b, *c, *d, *e;
};

TEST_F(Navigation, DirectionsMoveTheFocusAndSkipWhatCannotBePressed) {
  using D = hw::UISystem::NavDir;
  ui->Navigate(D::Down);
  EXPECT_EQ(Focus(), "A") << "the first press focuses the top-left button";
  struct Step {
    D dir;
    const char* want;
  } steps[] = {{D::Right, "B"}, {D::Down, "D"}, {D::Left, "C"}, {D::Down, "C"} /* E is greyed */,
               {D::Up, "A"},    {D::Up, "A"},   {D::Left, "A"}};
  for (const Step& s : steps) {
    ui->Navigate(s.dir);
    EXPECT_EQ(Focus(), s.want);
  }
}

TEST_F(Navigation, SubmitClicksTheFocusedButtonOnTheRelease) {
  int clicks = 0;
  b->onClick.Subscribe({}, [&] { ++clicks; });
  ui->SetFocus(b);
  ui->Submit(true);
  EXPECT_TRUE(b->IsPressed());
  EXPECT_EQ(clicks, 0);
  ui->Submit(false);
  EXPECT_EQ(clicks, 1);
  // A focus hidden meanwhile is not pressed.
  b->gameObject->SetActive(false);
  ui->Submit(true);
  ui->Submit(false);
  EXPECT_EQ(clicks, 1);
}

TEST_F(Navigation, AFocusedSliderMovesByATwentieth) {
  hw::RectTransform* rt = Element("S", {0.5f, 0.1f}, {0.5f, 0.1f}, {0.5f, 0.5f}, {300, 30}, {0, 0});
  rt->gameObject->AddComponent<hw::Image>();
  auto* s = rt->gameObject->AddComponent<hw::Slider>();
  s->SetValue(0.5f);
  ui->UpdateLayout();
  ui->SetFocus(s);
  ui->Navigate(hw::UISystem::NavDir::Right);
  EXPECT_FLOAT_EQ(s->value, 0.55f);
  ui->Navigate(hw::UISystem::NavDir::Left);
  ui->Navigate(hw::UISystem::NavDir::Left);
  EXPECT_FLOAT_EQ(s->value, 0.45f);
  ui->Navigate(hw::UISystem::NavDir::Up);
  EXPECT_NE(Focus(), "S") << "up leaves the slider";
}

TEST_F(Navigation, ADestroyedFocusIsForgotten) {
  ui->SetFocus(c);
  hw::GameObject::Destroy(c->gameObject);
  world->Step(1.0 / 60);
  EXPECT_EQ(ui->Focused(), nullptr);
}

}  // namespace
