// Drawers: a slide out and back on the interact tap, and their sounds played at the drawer.
#include "DoorFixture.h"

#include "engine/scene/SceneManager.h"
#include "engine/storage/Paths.h"
#include "game/devices/DrawerController.h"

namespace hwtest {
namespace {

// Loads two drawers from scene text, taps them with OpenClose, and checks where their clips play
// and where the slide ends. The data path is set after the base set-up, so the clip paths can
// resolve, and cleared before the base tear-down.
class DrawerTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    hw::Paths::SetDataPath(HW_SOURCE_DATA_DIR);
  }
  void TearDown() override {
    hw::Paths::SetDataPath("");
    DoorTest::TearDown();
  }
};

// Its clips are authored, so the drawers come from a scene file's text.
TEST_F(DrawerTest, ItsClipsPlayOnItsOwnSourceElseThroughTheSoundServiceAtTheDrawer) {
  const char* text = R"(
object "Audio" { component AudioController { } }
object "Plain" {
  position 2 1 3
  component DrawerController {
    targetPosition 2 1 3.5
    openClip "audio/door_open.wav"
    closeClip "audio/door_close.wav"
  }
}
object "Own" {
  position -2 1 3
  component AudioSource { }
  component DrawerController {
    targetPosition -2 1 3.5
    openClip "audio/door_open.wav"
  }
}
)";
  std::string err;
  ASSERT_NE(hw::SceneManager::LoadFromText(text, "Drawers", "drawers.scene", &err), nullptr) << err;
  Step();
  auto* plain = hw::GameObject::Find("Plain")->GetComponent<DrawerController>();
  auto* own = hw::GameObject::Find("Own")->GetComponent<DrawerController>();
  // Hides the fixture's own audio: Services() is not called here, and the sound service comes from
  // the scene's Audio object.
  AudioController* audio = AudioController::Instance;
  ASSERT_NE(audio, nullptr);
  auto* ownSource = own->GetComponent<hw::AudioSource>();

  plain->OpenClose();
  EXPECT_EQ(audio->Source_3D->OneShotCount(), 1u);
  EXPECT_EQ(audio->Source_3D->transform->Position(), glm::vec3(2, 1, 3));
  Seconds(0.6f);
  ASSERT_TRUE(plain->Opened());
  plain->OpenClose();
  EXPECT_EQ(audio->Source_3D->OneShotCount(), 2u) << "the closing clip";
  // The closing clip starts where the drawer stands when tapped, at z 3.5, half a unit out from
  // its closed place.
  EXPECT_NEAR(glm::distance(audio->Source_3D->transform->Position(), glm::vec3(2, 1, 3.5f)), 0.0f, 1e-4f);
  Seconds(0.6f);
  EXPECT_FALSE(plain->Opened());
  EXPECT_EQ(plain->transform->LocalPosition(), glm::vec3(2, 1, 3));

  // Own has no closeClip, so it is only opened. The shared source must stay at the two clips Plain
  // played.
  own->OpenClose();
  EXPECT_EQ(ownSource->OneShotCount(), 1u);
  EXPECT_EQ(audio->Source_3D->OneShotCount(), 2u) << "a drawer with its own source plays there";
}

}  // namespace
}  // namespace hwtest
