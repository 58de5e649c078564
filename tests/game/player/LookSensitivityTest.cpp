// The stored look sensitivity: applied when the player is made and whenever it is stored.
#include <cmath>
#include <limits>

#include "PlayerFixture.h"
#include "engine/storage/Settings.h"
#include "game/story/GlobalSettings.h"

namespace hwtest {
namespace {

class LookSensitivityTest : public PlayerTest {
 protected:
  // Degrees the body turns for ten degrees of look input in one frame.
  float Turn() {
    const float before = player->transform->EulerAngles().y;
    hw::Input::InjectLook({10.0f, 0.0f});
    Frames(1);
    hw::Input::Reset();
    float d = player->transform->EulerAngles().y - before;
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
  }
  void TearDown() override {
    settings.Close();
    PlayerTest::TearDown();
  }
  TempSettings settings;
  M_FPSController* player = nullptr;
};

TEST_F(LookSensitivityTest, TheStoredValueScalesTheAuthoredLookSpeed) {
  settings.Open("look_sensitivity");
  Floor();
  player = Player();
  Frames(2);
  // The default (0.25, stored on the first read) looks at the authored speed.
  EXPECT_NEAR(Turn(), 10.0f, 0.2f);
  EXPECT_FLOAT_EQ(hw::Settings::GetFloat("Sensitivity", -1), 0.25f);
  struct Case {
    float stored, turn;
  } cases[] = {{0.5f, 20.0f}, {0.025f, 1.0f}, {0.125f, 5.0f},
               // Damaged values are held to the slider's range, or read as the default.
               {9.0f, 20.0f}, {std::numeric_limits<float>::quiet_NaN(), 10.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    GlobalSettings::SetSensitivity(c.stored);
    EXPECT_NEAR(Turn(), c.turn, 0.2f);
  }
  // A player made after the change starts with it.
  GlobalSettings::SetSensitivity(0.5f);
  hw::GameObject::Destroy(player->gameObject);
  Frames(1);
  player = Player({3, 0.05f, 0});
  Frames(2);
  EXPECT_NEAR(Turn(), 20.0f, 0.4f);
}

}  // namespace
}  // namespace hwtest
