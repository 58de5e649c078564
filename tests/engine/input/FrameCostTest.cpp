// A frame of input - rolling the edges, keys, a finger on the stick and one turning the view,
// and the reads the player makes - allocates nothing once the fingers are down.
#include <gtest/gtest.h>

#include <SDL2/SDL_events.h>

#include "support/CountingNew.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"

namespace hw {
namespace {

TEST(InputFrameCost, AFrameOfInputAllocatesNothing) {
  if (!hw::test::kCountingNew) GTEST_SKIP() << "allocations are not counted under the sanitizer";
  InputBindings table;
  table.actions = {{"Jump", {SDL_SCANCODE_SPACE, SDL_SCANCODE_UNKNOWN}}};
  table.stickKeys = {{SDL_SCANCODE_W, 0, 1}};
  Input::SetBindings(table);
  Input::Reset();
  Screen::width = 1280;
  Screen::height = 720;
  Input::SetStickAxisNames("Horizontal", "Vertical");
  Input::InjectTouch(1, TouchPhase::Began, {200, 500});
  Input::InjectTouch(2, TouchPhase::Began, {1000, 300});
  Input::BeginFrame();
  const AxisId x = Input::Axis("Horizontal"), y = Input::Axis("Vertical");
  const ActionId jump = Input::Action("Jump");
  const long before = test::Allocations();
  float sum = 0.0f;
  for (int i = 0; i < 120; ++i) {
    Input::BeginFrame();
    Input::InjectKey(SDL_SCANCODE_W, i % 2 == 0);
    Input::InjectTouch(1, TouchPhase::Moved, {200.0f + float(i % 30), 480});
    Input::InjectTouch(2, TouchPhase::Moved, {1000.0f + float(i), 300});
    sum += Input::GetAxis(x) + Input::GetAxis(y) + Input::LookDelta().x;
    sum += Input::GetButtonDown(jump) ? 1.0f : 0.0f;
  }
  EXPECT_EQ(test::Allocations() - before, 0);
  EXPECT_NE(sum, 0.0f);
  Input::Reset();
  Input::SetBindings({});
}

// Fingers landing and lifting, as SDL reports them: three at once (stick, look, a button's
// tap) every few frames. Once the first such frame has sized the lists, none allocates.
TEST(InputFrameCost, FingersComingAndGoingAllocateNothing) {
  if (!hw::test::kCountingNew) GTEST_SKIP() << "allocations are not counted under the sanitizer";
  Input::Reset();
  Screen::width = 1280;
  Screen::height = 720;
  Input::SetStickAxisNames("Horizontal", "Vertical");
  Input::SetClaimTest([](glm::vec2 p) { return p.x > 1100.0f && p.y > 600.0f; });
  auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 3;
    e.tfinger.fingerId = id;
    e.tfinger.x = x / 1280.0f;
    e.tfinger.y = y / 720.0f;
    Input::HandleEvent(e);
  };
  float sum = 0.0f;
  auto frame = [&](int i) {
    Input::BeginFrame();
    const int phase = i % 6;
    if (phase == 0) {
      finger(SDL_FINGERDOWN, 1, 200, 500);
      finger(SDL_FINGERDOWN, 2, 900, 300);
      finger(SDL_FINGERDOWN, 3, 1180, 650);
    } else if (phase < 4) {
      finger(SDL_FINGERMOTION, 1, 200, 500.0f - float(phase) * 20.0f);
      finger(SDL_FINGERMOTION, 2, 900.0f + float(phase) * 10.0f, 300);
      if (phase == 1) finger(SDL_FINGERUP, 3, 1180, 650);
    } else if (phase == 4) {
      finger(SDL_FINGERUP, 1, 200, 440);
      finger(SDL_FINGERUP, 2, 930, 300);
    }
    sum += Input::Stick().y + Input::LookDelta().x + float(Input::PointerEvents().size());
  };
  for (int i = 0; i < 12; ++i) frame(i);  // the lists reach their size
  const long before = test::Allocations();
  for (int i = 12; i < 240; ++i) frame(i);
  EXPECT_EQ(test::Allocations() - before, 0);
  EXPECT_NE(sum, 0.0f);
  Input::SetClaimTest({});
  Input::Reset();
}

}  // namespace
}  // namespace hw
