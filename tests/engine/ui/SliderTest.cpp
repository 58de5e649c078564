// Sliders: value in a range, the changed event, dragging.
#include <gtest/gtest.h>

#include <vector>

#include "UITestUtil.h"

namespace {

using hw::test::UIFixture;

// Drives one 400-unit slider by code and by pointer, and checks its value, its fill and its change
// events together. SetUp subscribes a listener that appends each reported value to a list, so the
// tests can tell a silent change from a reported one by the list's length. The fill's rectangle is
// read only after a world step.
class Sliders : public UIFixture {
 protected:
  void SetUp() override {
    UIFixture::SetUp();
    hw::RectTransform* rt = Element("MusicVolumeSlider", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 40}, {0, 0});
    rt->gameObject->AddComponent<hw::Image>();
    slider = rt->gameObject->AddComponent<hw::Slider>();
    fill = Element("Fill", {0, 0}, {1, 1}, {0, 0.5f}, {0, 0}, {0, 0}, rt->transform);
    // The fill lies over the slider, and as no raycast target it leaves presses to the slider's
    // own image.
    fill->gameObject->AddComponent<hw::Image>()->raycastTarget = false;
    slider->fillRect = fill;
    slider->onValueChanged.Subscribe({}, [this](float v) { seen.push_back(v); });
  }
  hw::Slider* slider = nullptr;
  hw::RectTransform* fill = nullptr;
  std::vector<float> seen;
};

TEST_F(Sliders, ValueIsClampedAndReportedOncePerChange) {
  slider->minValue = 0.05f;
  slider->maxValue = 2.0f;
  struct Step {
    float set;
    float want;
    // Whether an event is due depends on the clamped value: a repeated 0.5 raises none, while 3
    // becomes 2 and raises one.
    bool raised;
  } steps[] = {{0.5f, 0.5f, true}, {0.5f, 0.5f, false}, {3.0f, 2.0f, true}, {-1.0f, 0.05f, true}, {2.0f, 2.0f, true}};
  for (const Step& s : steps) {
    size_t before = seen.size();
    slider->SetValue(s.set);
    EXPECT_FLOAT_EQ(slider->value, s.want) << s.set;
    ASSERT_EQ(seen.size(), before + (s.raised ? 1 : 0)) << s.set;
    if (s.raised) {
      EXPECT_FLOAT_EQ(seen.back(), s.want);
    }
  }
  slider->SetValueWithoutNotify(1.0f);
  EXPECT_FLOAT_EQ(slider->value, 1.0f);
  // Four of the five steps raised an event, and the silent set added none.
  EXPECT_EQ(seen.size(), 4u);
  slider->wholeNumbers = true;
  slider->minValue = 0;
  slider->maxValue = 10;
  slider->SetValue(3.4f);
  EXPECT_FLOAT_EQ(slider->value, 3.0f);
}

TEST_F(Sliders, DraggingMovesTheValueAndTheFill) {
  slider->minValue = 0;
  slider->maxValue = 2;
  glm::vec2 c = CenterOf(slider);
  // 100 pixels left of centre is 100 of 400 from the left end: 0.25 of the range 0 to 2 is 0.5.
  EXPECT_TRUE(Down(5, {c.x - 100, c.y}));  // a quarter along
  EXPECT_NEAR(slider->value, 0.5f, 1e-3f);
  EXPECT_TRUE(slider->IsDragging());
  Move(5, {c.x + 100, c.y});
  EXPECT_NEAR(slider->value, 1.5f, 1e-3f);
  Move(5, {c.x + 900, c.y});
  EXPECT_NEAR(slider->value, 2.0f, 1e-3f) << "held past the end";
  Up(5, {c.x + 900, c.y});
  EXPECT_FALSE(slider->IsDragging());
  // One event each for the press and the two moves; the release repeats the last value.
  EXPECT_EQ(seen.size(), 3u);
  world->Step(1.0 / 60);
  EXPECT_NEAR(fill->ScreenRect().z, 400, 0.01f) << "full";
  slider->SetValue(0.5f);
  world->Step(1.0 / 60);
  // 0.5 of 2 is a quarter, or 100 of 400.
  EXPECT_NEAR(fill->ScreenRect().z, 100, 0.01f);

  slider->interactable = false;
  Down(6, {c.x + 150, c.y});
  EXPECT_NEAR(slider->value, 0.5f, 1e-3f) << "refused while not interactable";
  Up(6, {c.x + 150, c.y});
}

}  // namespace
