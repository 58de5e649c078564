// Draw2D textures keep their pixels and sizes with or without GL, so UI code runs headless.
#include "engine/render/Draw2D.h"

#include <gtest/gtest.h>

#include "engine/render/Draw2DState.h"

namespace {

using hw::Draw2D;

// Exercises the texture store through create, update, destroy and load, with nothing drawn,
// checking that ids, sizes and stored pixels hold and that id 0 is both the lasting white texture
// and the answer to a failed load.
TEST(Draw2D, TexturesHaveIdsSizesAndReusedSlots) {
  EXPECT_EQ(Draw2D::TextureSize(0), glm::ivec2(1, 1)) << "the white texture";
  uint32_t a = Draw2D::CreateTexture(16, 8, nullptr);
  uint32_t b = Draw2D::CreateTexture(4, 4, nullptr);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(Draw2D::TextureSize(a), glm::ivec2(16, 8));
  Draw2D::DestroyTexture(a);
  EXPECT_EQ(Draw2D::TextureSize(a), glm::ivec2(0, 0));
  Draw2D::DestroyTexture(0);  // the white one stays
  EXPECT_EQ(Draw2D::TextureSize(0), glm::ivec2(1, 1));
  uint32_t c = Draw2D::CreateTexture(2, 2, nullptr);
  EXPECT_EQ(c, a) << "a freed id is reused";
  Draw2D::DestroyTexture(b);
  Draw2D::DestroyTexture(c);
}

TEST(Draw2D, UpdateTextureWritesTheRectangleClippedToTheTexture) {
  uint32_t id = Draw2D::CreateTexture(4, 4, nullptr);
  std::vector<uint8_t> red(3 * 3 * 4);
  for (size_t i = 0; i < red.size(); i += 4) red[i] = 255, red[i + 3] = 255;
  Draw2D::UpdateTexture(id, 2, 2, 3, 3, red.data());  // hangs over the bottom-right corner
  const auto* t = hw::render::Draw2DState::Get().Find(id);
  ASSERT_NE(t, nullptr);
  // Reads the red byte only: rows are 4 pixels wide and a pixel takes 4 bytes. Pixels not yet
  // written read 0, as the texture was created without data.
  auto px = [&](int x, int y) { return t->pixels[(size_t(y) * 4 + size_t(x)) * 4]; };
  EXPECT_EQ(px(2, 2), 255);
  EXPECT_EQ(px(3, 3), 255);
  EXPECT_EQ(px(1, 2), 0);
  EXPECT_EQ(px(2, 1), 0);
  // The rectangle spans -2 to 0 on both axes, so just its last pixel falls inside, at (0, 0).
  Draw2D::UpdateTexture(id, -2, -2, 3, 3, red.data());  // and the top-left one
  EXPECT_EQ(px(0, 0), 255);
  EXPECT_EQ(px(1, 1), 0) << "only the overlapping corner";
  Draw2D::DestroyTexture(id);
}

TEST(Draw2D, LoadingAMissingImageGivesZero) {
  EXPECT_EQ(Draw2D::LoadTexture("no/such/picture.png"), 0u);
}

}  // namespace
