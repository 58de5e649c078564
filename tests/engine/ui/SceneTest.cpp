// A HUD written as a scene file: every UI component authored, laid out and working.
#include <gtest/gtest.h>

#include "UITestUtil.h"
#include "engine/scene/SceneManager.h"

namespace {

// A complete HUD goes from scene text through the loader into live objects, which are then laid
// out by a world step and driven with pointer and key input. The test finds each object by its
// name and compares it with numbers that follow from the sizes and anchors in the text, so the two
// must be changed together. The slider reaches its fill and handle through references to its own
// children, and the results show that those links were resolved. The notes inside the literal are
// part of the text the loader reads.
const char* const kHud = R"(
object "HUD" {
  component Canvas {
    referenceResolution 1280 720
    matchWidthOrHeight 0.5
  }
  component RectTransform { }

  object "Jump_Button" {
    component RectTransform {
      anchorMin 1 0                 // bottom-right corner of the screen
      anchorMax 1 0
      pivot 1 0
      sizeDelta 140 140
      anchoredPosition -40 40
    }
    component Image {
      sprite "icons/hud/Jump.png"
      color #ffffffe0
    }
    component Button {
      keyAction "Jump"
      disabledColor 0.5 0.5 0.5 0.4
    }
  }
  object "Center" {
    component RectTransform {
      sizeDelta 12 12
    }
    component Image {
      sprite "icons/hud/Center.png"
    }
    object "Circle" {
      component RectTransform {
        sizeDelta 64 64
      }
      component Image {
        sprite "icons/hud/Circle.png"
        fillMethod Radial360
        fillOrigin 2                // from the top
        fillAmount 0
      }
    }
  }
  object "PopUpText" {
    component RectTransform {
      anchorMin 0.2 0.8
      anchorMax 0.8 0.95
      sizeDelta 0 0
    }
    component Text {
      text "¡Hola! Привет!"
      fontSize 28
      alignment MiddleCenter
      color #ffffff
    }
  }
  object "MusicVolumeSlider" {
    component RectTransform {
      sizeDelta 400 30
      anchoredPosition 0 -200
    }
    component Image {
      color #00000080
    }
    component Slider {
      minValue 0
      maxValue 1
      value 0.5
      fillRect @./Fill
      handleRect @./Handle
    }
    object "Fill" {
      component RectTransform {
        sizeDelta 0 0
      }
      component Image {
        color #60a0ff
        raycastTarget false
      }
    }
    object "Handle" {
      component RectTransform {
        sizeDelta 24 0
      }
      component Image { }
    }
  }
}
)";

class SceneHud : public hw::test::UIFixture {};

TEST_F(SceneHud, AuthoredHudLoadsLaysOutAndWorks) {
  // The fixture brings its own canvas; switched off, it can't take part in the layout or the input
  // below.
  canvasObject->SetActive(false);  // only the authored canvas
  std::string err;
  // Everything after this needs the loaded objects, so a failed load ends the test here and prints
  // the loader's reason.
  ASSERT_NE(hw::SceneManager::LoadFromText(kHud, "Hud", "hud.scene", &err), nullptr) << err;
  world->Step(1.0 / 60);
  // Lookup is by name alone, which works because the names in the scene text are all different.
  auto find = [](const char* n) { return hw::GameObject::Find(n); };
  auto* circle = find("Circle")->GetComponent<hw::Image>();
  EXPECT_EQ(circle->fillMethod, hw::FillMethod::Radial360);
  EXPECT_EQ(circle->fillOrigin, 2);
  EXPECT_NE(circle->sprite, nullptr);
  // Neither the ring nor its parent sets anchors or a position, so both rely on centred defaults:
  // 64 wide, the ring starts at 608 and its middle is 608 + 32 = 640.
  glm::vec4 ring = find("Circle")->GetComponent<hw::RectTransform>()->ScreenRect();
  EXPECT_NEAR(ring.x + ring.z / 2, 640, 0.01f) << "centred on the aim dot";

  auto* text = find("PopUpText")->GetComponent<hw::Text>();
  EXPECT_EQ(text->alignment, hw::TextAnchor::MiddleCenter);
  // The box spans 0.6 of 1280, or 768 units, wide enough at size 28 that the space causes no
  // break.
  EXPECT_EQ(text->Layout().lines.size(), 1u);
  EXPECT_EQ(text->Layout().lines[0], "¡Hola! Привет!");

  auto* slider = find("MusicVolumeSlider")->GetComponent<hw::Slider>();
  glm::vec4 fill = find("Fill")->GetComponent<hw::RectTransform>()->ScreenRect();
  glm::vec4 handle = find("Handle")->GetComponent<hw::RectTransform>()->ScreenRect();
  // The authored fill has no size of its own; the slider gives it 0.5 of its 400 units.
  EXPECT_NEAR(fill.z, 200, 0.01f) << "half full";
  EXPECT_NEAR(handle.x + handle.z / 2, 640, 0.01f) << "handle at the middle";
  // Dragging the handle to the right end.
  glm::vec2 h(handle.x + handle.z / 2, handle.y + handle.w / 2);
  // The slider runs from 440 to 840 on screen. The press is at 640, and 200 to the right is
  // exactly its end, so the value becomes 1.
  EXPECT_TRUE(Down(1, h));
  Move(1, h + glm::vec2(200, 0));
  Up(1, h + glm::vec2(200, 0));
  EXPECT_NEAR(slider->value, 1.0f, 1e-3f);

  auto* jump = find("Jump_Button")->GetComponent<hw::Button>();
  EXPECT_EQ(jump->keyAction, "Jump");
  // The return value tells that a button took the action, here the one whose keyAction matches.
  EXPECT_TRUE(ui->HandleAction("Jump", true));
  EXPECT_TRUE(jump->IsPressed());
  ui->HandleAction("Jump", false);
}

}  // namespace
