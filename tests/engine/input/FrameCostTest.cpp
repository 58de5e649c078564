// A frame of input - rolling the edges, keys, a finger on the stick and one turning the view,
// and the reads the player makes - allocates nothing once the fingers are down.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace hw
