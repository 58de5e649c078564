// The clock's rules: minutes and the HUD text, moving the clock on, the copy into the save
// record and its restore on a continued game, bad saved times, the ambient colours and the
// basement's blend.
#include <cmath>

#include "AtmosphereFixture.h"
#include "support/LogCapture.h"

namespace atmostest {
namespace {

TEST(ClockRules, MinutesAndTheHudText) {
  struct Case {
    float hour;
    int mins;
    const char* text;
  } cases[] = {
      {5.999f, 59, "05:59"}, {6.0f, 0, "06:00"},   {12.5f, 30, "12:30"},       {7.0834f, 5, "07:05"},
      {0.0f, 0, "00:00"},    {24.0f, 0, "24:00"},  {23.99999f, 59, "23:59"},   {19.99f, 59, "19:59"},
      // The largest fraction below a whole hour comes out at 60 in float: held to 59.
      {std::nextafter(1.0f, 0.0f), 59, "00:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hour);
    const int mins = TimeNWeatherController::MinuteOf(c.hour);
    EXPECT_EQ(mins, c.mins);
    std::array<char, 6> text{};
    TimeNWeatherController::FormatTime(int(c.hour), mins, text);
    EXPECT_STREQ(text.data(), c.text);
  }
  EXPECT_EQ(TimeNWeatherController::MinuteOf(std::nanf("")), 0);
}

class ClockTest : public AtmosphereTest {};

TEST_F(ClockTest, MovingTheClockOnEightHours) {
  BuildClock(12.0f);
  Frames(1);
  struct Case {
    float from, to;
  } cases[] = {{20.0f, 4.0f}, {16.0f, 24.0f}, {3.0f, 11.0f}, {23.5f, 7.5f}};
  for (const Case& c : cases) {
    sky->SetHour(c.from);
    TimeNWeatherController::AdvanceHours(8.0f);
    EXPECT_FLOAT_EQ(sky->hour, c.to) << c.from;
  }
}

TEST_F(ClockTest, TheTimeIsCopiedIntoTheRecordAfterEveryFrame) {
  SaveController* save = BuildSave();
  BuildClock(9.25f);
  Frames(1);
  EXPECT_EQ(save->saveData.hours, 9);
  EXPECT_EQ(save->saveData.mins, 15);
  EXPECT_STREQ(clock->timeText.data(), "09:15");
  sky->SetHour(17.75f);
  Frames(1);
  EXPECT_EQ(save->saveData.hours, 17);
  EXPECT_EQ(save->saveData.mins, 45);
}

// A save at 21:30, and the game continued by day from the sky's start hour: dayStart on the
// first frame, the saved time and nightStart on the second.
TEST_F(ClockTest, AContinuedGameGetsItsSavedTimeOnTheSecondFrame) {
  {
    SaveController* writer = BuildSave();
    writer->saveData.hours = 21;
    writer->saveData.mins = 30;
    writer->saveData.playerRotation_W = 1;
    writer->Save();
    hw::GameObject::Destroy(writer->gameObject);
    Frames(1);
  }
  GlobalSettings::SetNewGame(false);
  SaveController* save = BuildSave();
  BuildClock(12.0f);
  Frames(1);
  EXPECT_FLOAT_EQ(sky->hour, 12.0f);
  EXPECT_EQ(events, "D");
  Frames(1);
  EXPECT_FLOAT_EQ(sky->hour, 21.5f);
  EXPECT_EQ(events, "DN");
  EXPECT_STREQ(clock->timeText.data(), "21:30");
  EXPECT_EQ(save->saveData.hours, 21);
  EXPECT_EQ(save->saveData.mins, 30);
}

TEST_F(ClockTest, ANewGameKeepsTheSkysStartHour) {
  SaveController* writer = BuildSave();
  writer->saveData.hours = 21;
  writer->saveData.playerRotation_W = 1;
  writer->Save();
  GlobalSettings::SetNewGame(true);
  BuildClock(10.0f);
  Frames(3);
  EXPECT_FLOAT_EQ(sky->hour, 10.0f);
}

TEST_F(ClockTest, ASavedTimeOutOfRangeIsHeldToTheDayWithOneLine) {
  struct Case {
    int hours, mins;
    float hour;
    bool warned;
  } cases[] = {{7, 15, 7.25f, false},  {0, 0, 0.0f, false},     {24, 0, 24.0f, false}, {99, 0, 24.0f, true},
               {-5, 30, 0.5f, true},   {12, 75, 12.0f + 59.0f / 60.0f, true}, {24, 30, 24.0f, true},
               {-2147483647 - 1, -1, 0.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hours) + ":" + std::to_string(c.mins));
    hw::test::LogCapture log;
    SaveData d;
    d.hours = c.hours;
    d.mins = c.mins;
    EXPECT_FLOAT_EQ(TimeNWeatherController::SavedHour(d), c.hour);
    EXPECT_EQ(log.Count("warning: "), c.warned ? 1u : 0u);
  }
  // Through the file: the clock is never set outside its day.
  SaveController* writer = BuildSave();
  writer->saveData.hours = 99;
  writer->saveData.mins = 99;
  writer->saveData.playerRotation_W = 1;
  writer->Save();
  GlobalSettings::SetNewGame(false);
  hw::test::LogCapture log;
  BuildClock(12.0f);
  Frames(2);
  EXPECT_FLOAT_EQ(sky->hour, 24.0f);
  EXPECT_TRUE(log.Has("warning: ", "out of range"));
}

TEST_F(ClockTest, AmbientColoursFollowTheGradientsOutsideAndTheBasementInside) {
  BuildClock(6.0f);
  clock->equatorColor.colorKeys = {{0.0f, {0, 0, 0}}, {1.0f, {1, 1, 1}}};
  Frames(1);
  EXPECT_NEAR(hw::RenderSettings::ambientEquatorColor.Get().r, 0.25f, 1e-4f);
  EXPECT_NEAR(hw::RenderSettings::ambientGroundColor.Get().r, 0.3f, 1e-4f);
  sky->SetHour(18.0f);
  Frames(1);
  EXPECT_NEAR(hw::RenderSettings::ambientEquatorColor.Get().r, 0.75f, 1e-4f);

  // Into the basement: a blend over speedOfColorChange seconds, then the basement's colours.
  TimeNWeatherController::inBasement = true;
  clock->StartChangeColor();
  EXPECT_TRUE(TimeNWeatherController::inOutBasementInProcess);
  Frames(30);
  const float half = hw::RenderSettings::ambientEquatorColor.Get().r;
  EXPECT_LT(half, 0.75f);
  EXPECT_GT(half, 0.1f);
  Frames(32);
  EXPECT_FALSE(TimeNWeatherController::inOutBasementInProcess);
  Frames(1);
  EXPECT_NEAR(hw::RenderSettings::ambientEquatorColor.Get().r, 0.1f, 1e-4f);
  EXPECT_NEAR(hw::RenderSettings::ambientGroundColor.Get().r, 0.0f, 1e-4f);
}

TEST_F(ClockTest, TwoCrossingsWithinASecondRestartTheBlendFromTheCurrentColours) {
  BuildClock(12.0f);
  Frames(1);
  TimeNWeatherController::inBasement = true;
  clock->StartChangeColor();
  Frames(20);
  const float mid = hw::RenderSettings::ambientEquatorColor.Get().r;
  ASSERT_LT(mid, 0.5f);
  ASSERT_GT(mid, 0.1f);
  TimeNWeatherController::inBasement = false;
  clock->StartChangeColor();
  // The new blend starts where the old one stood: no jump to either end.
  EXPECT_NEAR(hw::RenderSettings::ambientEquatorColor.Get().r, mid, 0.03f);
  Frames(1);
  EXPECT_NEAR(hw::RenderSettings::ambientEquatorColor.Get().r, mid, 0.03f);
  EXPECT_TRUE(TimeNWeatherController::inOutBasementInProcess);
  // A full second from the second crossing, not from the first.
  Frames(50);
  EXPECT_TRUE(TimeNWeatherController::inOutBasementInProcess);
  Frames(12);
  EXPECT_FALSE(TimeNWeatherController::inOutBasementInProcess);
  Frames(1);
  EXPECT_NEAR(hw::RenderSettings::ambientEquatorColor.Get().r, 0.5f, 1e-4f);
}

}  // namespace
}  // namespace atmostest
