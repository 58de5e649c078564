// The safe area a notch or rounded corners leave, the canvas that fits any screen shape, and the
// layout check the phone plays run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "UITestUtil.h"
#include "engine/ui/LayoutCheck.h"
#include "engine/ui/Text.h"

namespace {

using hw::Screen;
using hw::test::UIFixture;

// Exercises the path from a line of inset text to screen rectangles: the text fills four static
// insets on Screen, a canvas in expand mode picks its scale, the layout places elements inside the
// insets, and CheckLayout turns the resulting rectangles into fault messages. The insets are
// shared state that stays until it is written again, so the parsing test clears them around its
// cases. The layout tests write them directly and must run UpdateLayout before they read a
// rectangle or ask for faults.
TEST(SafeArea, ReadsFourPixelCountsAndRefusesAnythingElse) {
  struct Case {
    const char* insets;
    bool ok;
    // The text gives left, top, right, bottom in that order: "132,0,132,63" is 132 at both sides,
    // nothing on top and 63 at the bottom.
    int l, t, r, b;
  } cases[] = {
      {"132,0,132,63", true, 132, 0, 132, 63},
      {"0,0,0,0", true, 0, 0, 0, 0},
      {"1,2,3", false, 0, 0, 0, 0},
      {"1,2,3,4,5", false, 0, 0, 0, 0},
      {"1,2,x,4", false, 0, 0, 0, 0},
      {"-1,2,3,4", false, 0, 0, 0, 0},
      {"1,2,3,99999", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
      {"1, 2,3,4", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Known zeros before each call make a half-done parse visible: one that stored numbers as it
    // read them would leave 1 and 2 behind from "1,2,x,4".
    Screen::safeLeft = Screen::safeTop = Screen::safeRight = Screen::safeBottom = 0;
    EXPECT_EQ(Screen::SetSafeArea(c.insets), c.ok) << c.insets;
    EXPECT_EQ(Screen::safeLeft, c.l) << c.insets << ": a refused text leaves the insets as they were";
    EXPECT_EQ(Screen::safeTop, c.t) << c.insets;
    EXPECT_EQ(Screen::safeRight, c.r) << c.insets;
    EXPECT_EQ(Screen::safeBottom, c.b) << c.insets;
  }
  // The statics outlive this test, and a layout run later in the same process would be shifted by
  // leftovers.
  Screen::safeLeft = Screen::safeTop = Screen::safeRight = Screen::safeBottom = 0;
}

TEST(CanvasExpand, TheWholeReferenceFitsEveryShape) {
  hw::Canvas c;
  c.referenceResolution = {1280, 720};
  c.expand = true;
  for (glm::vec2 screen : {glm::vec2(1280, 720), glm::vec2(2400, 1080), glm::vec2(1080, 2400), glm::vec2(2048, 1536),
                           glm::vec2(800, 600)}) {
    // The checks below pin the scale to the smaller of the two side ratios. 2400 x 1080 gives
    // 1.875 and 1.5, so the scale is 1.5 and the canvas is 1600 x 720 units; 1080 x 2400 gives
    // 0.84375 and about 2844 units of height.
    float s = c.ScaleFor(screen, 3.0f);
    glm::vec2 units = screen / s;
    EXPECT_GE(units.x, 1280.0f - 0.01f) << screen.x << "x" << screen.y;
    EXPECT_GE(units.y, 720.0f - 0.01f) << screen.x << "x" << screen.y;
    // Without this a scale that is too small would pass, since it makes both sides larger than the
    // reference.
    EXPECT_TRUE(std::abs(units.x - 1280.0f) < 0.01f || std::abs(units.y - 720.0f) < 0.01f)
        << "one side matches the reference exactly";
  }
}

class SafeAreaLayout : public UIFixture {};

TEST_F(SafeAreaLayout, ControlsStayInsideTheInsetsAndBackdropsReachTheEdges) {
  hw::RectTransform* topRight = Element("TopRight", {1, 1}, {1, 1}, {1, 1}, {100, 50}, {0, 0});
  hw::RectTransform* bottomLeft = Element("BottomLeft", {0, 0}, {0, 0}, {0, 0}, {80, 80}, {0, 0});
  hw::RectTransform* child = Element("Child", {0, 0}, {0, 0}, {0, 0}, {10, 10}, {5, 5}, bottomLeft->transform);
  hw::RectTransform* backdrop = Element("Backdrop", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // Anchors from 0 to 1 with no size delta fill the parent area, so this flag alone decides
  // whether that area is the whole screen or what the insets leave.
  backdrop->ignoreSafeArea = true;
  // Marked below the canvas's own children it has no effect: a panel's children follow the panel.
  hw::RectTransform* inner = Element("Inner", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, topRight->transform);
  inner->ignoreSafeArea = true;
  struct Case {
    const char* name;
    int l, t, r, b;
    bool applied;  // insets that leave too little room are not applied
  } cases[] = {
      {"none", 0, 0, 0, 0, true},
      {"landscape notch", 132, 0, 132, 63, true},
      {"portrait notch", 0, 132, 0, 63, true},
      {"all but nothing", 600, 300, 600, 300, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // At the reference size one canvas unit is one pixel, so insets in pixels compare directly
    // with offsets in units.
    SetScreen(1280, 720);
    Screen::safeLeft = c.l;
    Screen::safeTop = c.t;
    Screen::safeRight = c.r;
    Screen::safeBottom = c.b;
    ui->UpdateLayout();
    // The last case leaves 1280 - 1200 = 80 by 720 - 600 = 120 pixels, and the layout is then
    // expected to be the same as with no insets.
    const int l = c.applied ? c.l : 0, t = c.applied ? c.t : 0, r = c.applied ? c.r : 0, b = c.applied ? c.b : 0;
    // A screen rectangle is x, y, width, height with y running down from the top, while anchors
    // run up: anchor (1, 1) is the top-right corner. For the landscape notch the right edge is
    // 1280 - 132 = 1148.
    glm::vec4 tr = topRight->ScreenRect();
    EXPECT_NEAR(tr.x + tr.z, 1280 - r, 0.01f);
    EXPECT_NEAR(tr.y, t, 0.01f);
    glm::vec4 bl = bottomLeft->ScreenRect();
    EXPECT_NEAR(bl.x, l, 0.01f);
    EXPECT_NEAR(bl.y + bl.w, 720 - b, 0.01f);
    glm::vec4 ch = child->ScreenRect();
    EXPECT_NEAR(ch.x, l + 5, 0.01f) << "children follow their parent";
    glm::vec4 bd = backdrop->ScreenRect();
    EXPECT_NEAR(bd.x, 0, 0.01f);
    EXPECT_NEAR(bd.y, 0, 0.01f);
    EXPECT_NEAR(bd.z, 1280, 0.01f);
    EXPECT_NEAR(bd.w, 720, 0.01f);
    glm::vec4 in = inner->ScreenRect();
    // Inner keeps its parent's 100 units of width instead of stretching over the screen.
    EXPECT_NEAR(in.x, tr.x, 0.01f);
    EXPECT_NEAR(in.z, tr.z, 0.01f);
  }
}

// Searches for a part of the message, so the tests don't depend on its full wording. An empty list
// gives false.
bool Has(const std::vector<std::string>& faults, const std::string& part) {
  return std::any_of(faults.begin(), faults.end(), [&](const std::string& f) { return f.find(part) != std::string::npos; });
}

TEST_F(SafeAreaLayout, TheLayoutCheckNamesOverlapsEscapesAndOverflowingTexts) {
  hw::Button* a = MakeButton("A", {0.5f, 0.5f}, {100, 100}, {0, 0});
  hw::Button* b = MakeButton("B", {0.5f, 0.5f}, {100, 100}, {300, 0});
  hw::Button* corner = MakeButton("Corner", {1, 1}, {100, 100}, {-50, -50});
  hw::RectTransform* label = Element("Label", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {400, 60}, {0, 20});
  auto* text = label->gameObject->AddComponent<hw::Text>();
  text->fontSize = 24;
  text->SetText("Short");
  // A second canvas over the first: its buttons are a layer, not a clash.
  hw::GameObject* top = hw::GameObject::Create("Top");
  top->AddComponent<hw::Canvas>()->sortOrder = 1;
  top->AddComponent<hw::RectTransform>();
  MakeButton("Over", {0.5f, 0.5f}, {100, 100}, {0, 0}, top->transform);
  ui->UpdateLayout();
  // The streamed message is evaluated only when the expectation fails, so front() is never called
  // on an empty list. Over sits exactly on A here and still counts as no fault.
  EXPECT_TRUE(hw::CheckLayout().empty()) << hw::CheckLayout().front();

  // Centres 60 apart with widths of 100 leave 40 units of overlap; at 300 apart there was a gap of
  // 200.
  b->GetComponent<hw::RectTransform>()->anchoredPosition = {60, 0};
  ui->UpdateLayout();
  auto faults = hw::CheckLayout();
  EXPECT_TRUE(Has(faults, "A (")) << "two buttons of one canvas over each other";
  EXPECT_TRUE(Has(faults, "overlaps B"));
  // The pair is reported once, not once from each side.
  EXPECT_EQ(faults.size(), 1u);
  b->gameObject->SetActive(false);
  ui->UpdateLayout();
  EXPECT_TRUE(hw::CheckLayout().empty()) << "a hidden button clashes with nothing";

  Screen::safeRight = 80;
  ui->UpdateLayout();
  faults = hw::CheckLayout();
  EXPECT_FALSE(Has(faults, "Corner leaves")) << "anchored to the corner, it moves in with the inset";
  // The anchor point is now 30 units beyond the safe area's right edge, so following the inset no
  // longer keeps the button inside.
  corner->GetComponent<hw::RectTransform>()->anchoredPosition = {30, -50};
  ui->UpdateLayout();
  EXPECT_TRUE(Has(hw::CheckLayout(), "Corner leaves the safe area"));
  // Corner goes back and B stays hidden, so that the text is the only fault left to count below.
  corner->GetComponent<hw::RectTransform>()->anchoredPosition = {-50, -50};

  text->SetText("A label much too long for its box, as some languages make it, wraps below its bottom");
  ui->UpdateLayout();
  faults = hw::CheckLayout();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_TRUE(Has(faults, "Label text")) << faults[0];
  EXPECT_TRUE(Has(faults, "overflows its box"));
  (void)a;
}

}  // namespace
