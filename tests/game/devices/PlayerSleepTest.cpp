// The player's bed: the clock moves 8 hours while the eyes are closed (wrapping past
// midnight), the game is saved once they are open, and taps never move the clock twice.
#include "game/player/PlayerFixture.h"

#include "engine/sky/SkyController.h"
#include "engine/storage/File.h"
#include "engine/storage/FileWriter.h"
#include "game/devices/PlayerSleepHelper.h"
#include "support/UserDir.h"

namespace hwtest {
namespace {

constexpr float kEyes = 0.5f;  // each eyes clip

class PlayerSleepTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    Hud(kEyes);
    sky = hw::GameObject::Create("Sky")->AddComponent<hw::SkyController>();
    hw::GameObject::Create("Clock")->AddComponent<TimeNWeatherController>();
    hw::GameObject::Create("SaveController")->AddComponent<SaveController>();
    bed = hw::GameObject::Create("PlayerBed")->AddComponent<PlayerSleepHelper>();
  }
  void TearDown() override {
    hw::FileWriter::Wait();  // before the folder goes
    PlayerTest::TearDown();
  }
  void StartAt(float hour) {
    sky->hour = hour;
    Frames(2);
    sky->SetHour(hour);
  }
  static bool Saved() {
    hw::FileWriter::Wait();
    return hw::File::Exists(SaveController::SavePath());
  }

  hw::test::UserDir dir{"hw-sleep"};  // its own save file and settings store
  hw::SkyController* sky = nullptr;
  PlayerSleepHelper* bed = nullptr;
};

struct SleepCase {
  float from, to;
};
class SleepHoursTest : public PlayerSleepTest, public ::testing::WithParamInterface<SleepCase> {};

TEST_P(SleepHoursTest, TheClockMovesEightHoursWithClosedEyesAndTheOpenEyesSave) {
  StartAt(GetParam().from);
  bed->UsedProcessFromInteract();
  EXPECT_TRUE(bed->Asleep());
  Seconds(kEyes - 0.1f);
  EXPECT_FLOAT_EQ(sky->hour, GetParam().from) << "not while the eyes close";
  Seconds(0.2f);
  EXPECT_FLOAT_EQ(sky->hour, GetParam().to);
  EXPECT_TRUE(bed->WakeUpWorked());
  EXPECT_FALSE(Saved()) << "saved once the eyes are open";
  Seconds(kEyes);
  EXPECT_FALSE(bed->Asleep());
  EXPECT_FALSE(bed->WakeUpWorked());
  EXPECT_TRUE(Saved());
  Seconds(4.0f);
  EXPECT_FLOAT_EQ(sky->hour, GetParam().to) << "the 3 s check finds the wake done";
  EXPECT_TRUE(bed->ReadyForSleep()) << "only the check's own jump spends the bed";
}

INSTANTIATE_TEST_SUITE_P(Hours, SleepHoursTest,
                         ::testing::Values(SleepCase{20.0f, 4.0f}, SleepCase{10.0f, 18.0f}, SleepCase{23.5f, 7.5f},
                                           SleepCase{16.0f, 24.0f}, SleepCase{17.0f, 1.0f}));

TEST_F(PlayerSleepTest, ATapWithClosedEyesOrJustAfterWakingMovesTheClockOnlyOncePerSleep) {
  StartAt(8.0f);
  bed->UsedProcessFromInteract();
  Seconds(0.2f);
  bed->UsedProcessFromInteract();  // the eyes are closing
  Seconds(2.0f * kEyes + 0.2f);
  EXPECT_FLOAT_EQ(sky->hour, 16.0f);
  EXPECT_FALSE(bed->Asleep());
  // Again, while the first sleep's 3 s check is still to come: its eyes are closing then.
  Seconds(3.0f - 2.0f * kEyes - 0.2f);
  bed->UsedProcessFromInteract();
  Seconds(6.0f);
  EXPECT_FLOAT_EQ(sky->hour, 24.0f) << "16:00 plus 8 hours, once";
  EXPECT_FALSE(bed->Asleep());
  EXPECT_TRUE(bed->ReadyForSleep());
}

TEST_F(PlayerSleepTest, TheStoredFlagIsReadAtTheStartAndEveryDayStartReadiesTheBed) {
  hw::Settings::SetInt("ReadyForSleep", 0);
  sky->hour = 2.0f;  // the night: the clock's first look begins no day
  Frames(1);
  EXPECT_FALSE(bed->ReadyForSleep());
  EXPECT_EQ(hw::Settings::GetInt("ReadyForSleep", -1), 0);
  TimeNWeatherController::dayStart.Raise();
  EXPECT_TRUE(bed->ReadyForSleep());
  EXPECT_EQ(hw::Settings::GetInt("ReadyForSleep", -1), 1);
}

}  // namespace
}  // namespace hwtest
