// SaveController against the real file: save points, load failures, atomic replacement
// (a saver killed at random moments), and the save-disabled zone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>

#include "StoryTestUtil.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/storage/FileWriter.h"
#include "game/story/SaveController.h"
#include "game/story/SaveDisableZoneHelper.h"
#include "game/story/SaveFormat.h"
#include "support/LogCapture.h"

using storytest::Fields;

namespace {

// Exercises saving and loading against a real file in a temporary user folder, including damaged
// files, oversized records and a process killed while writing. Records of a chosen size and tag
// are saved through one controller, then read back by a fresh one and compared field by field, so
// nothing left in memory can hide a bad file. Saving hands the data to the file writer, and tests
// wait on it where they look at the file directly. The last group puts a controller and a trigger
// zone in a world and checks how one shared flag suspends saving. That flag is static, so both
// fixtures put it back to false.
SaveData Items(int n, const std::string& tag) {
  SaveData d;
  d.activeQuests.Add({"Quest-" + tag});
  for (int i = 0; i < n; ++i) {
    InventoryItemToSave it;
    it.name = "item" + std::to_string(i);
    it.ID = tag + "-" + std::to_string(i);
    // Cycles through the values 0 to 9, so item 12 gets type 2.
    it.type = InventoryObjType(i % 10);
    it.usedInObjID = "";
    it.px = float(i);
    d.objectsInInventory.Add(it);
  }
  d.playerParentTransformName = "null";
  return d;
}

class SaveControllerFile : public ::testing::Test {
 protected:
  void SetUp() override { SaveDisableZoneHelper::saveDisabled = false; }
  void TearDown() override { SaveDisableZoneHelper::saveDisabled = false; }
  storytest::UserDir dir;
  hw::test::LogCapture log;
};

TEST_F(SaveControllerFile, SaveThenLoadInAFreshControllerGivesTheRecord) {
  EXPECT_EQ(SaveController::SavePath(), dir / "save.dat");
  SaveController a;
  a.saveData = storytest::Sample();
  a.Save();
  // Save hands the write over, so the file is sure to be there only once the writer has finished.
  hw::FileWriter::Wait();
  ASSERT_TRUE(hw::File::Exists(dir / "save.dat"));
  SaveController b;
  ASSERT_TRUE(b.Load());
  EXPECT_TRUE(log.Has("save.dat File Loaded!!!"));
  EXPECT_EQ(Fields(b.saveData), Fields(a.saveData));
  EXPECT_EQ(Fields(b.loadedData), Fields(a.saveData));
  b.saveData.hours = 23;  // a per-frame copy after the load does not reach the loaded record
  EXPECT_EQ(b.loadedData.hours, a.saveData.hours);
}

TEST_F(SaveControllerFile, LaterShorterSaveStillLoads) {
  // 200 items and then 1: if the new bytes went over the old ones in place, the tail of the long
  // save would remain behind the short one.
  SaveController c;
  c.saveData = Items(200, "long");
  c.Save();
  hw::FileWriter::Wait();
  const auto longSize = std::filesystem::file_size(dir / "save.dat");
  c.saveData = Items(1, "short");
  c.Save();
  hw::FileWriter::Wait();
  EXPECT_LT(std::filesystem::file_size(dir / "save.dat"), longSize);
  SaveController d;
  ASSERT_TRUE(d.Load());
  EXPECT_EQ(Fields(d.saveData), Fields(Items(1, "short")));
}

TEST_F(SaveControllerFile, NoFileMeansFalseAndTheRecordStays) {
  SaveController c;
  c.saveData = storytest::Sample();
  // A failed load must not touch the record in memory, which is compared with the sample below.
  EXPECT_FALSE(c.Load());
  EXPECT_TRUE(log.Has("save.dat File Not Found!!!"));
  EXPECT_EQ(Fields(c.saveData), Fields(storytest::Sample()));
}

TEST_F(SaveControllerFile, FileThatIsNotASaveIsMovedAsideBeforeAnySaveAndTheRecordStays) {
  const std::string good = SaveFormat::Serialize(Items(3, "g"));
  const std::string cases[] = {
      "",                                  // empty file
      "hello, this is not a save",         // text
      good.substr(0, good.size() / 2),     // truncated
      good.substr(0, good.size() - 1),     // missing its end record
      storytest::ReadVector("odd.dat").replace(0, 1, "\x01"),  // bad first record
  };
  for (const std::string& bytes : cases) {
    // Also replaces the good save that the previous round left behind.
    ASSERT_TRUE(hw::File::WriteAtomic(dir / "save.dat", bytes));
    SaveController c;
    c.saveData = storytest::Sample();
    EXPECT_FALSE(c.Load());
    EXPECT_EQ(Fields(c.saveData), Fields(storytest::Sample()));
    // Kept whole under the first free name, so the next save point cannot write over it.
    EXPECT_FALSE(hw::File::Exists(dir / "save.dat"));
    // The index of the case plus one. All rounds share one folder, so the first file becomes
    // corrupt-1 and the fifth corrupt-5.
    const std::string aside = dir / ("save.dat.corrupt-" + std::to_string(&bytes - cases + 1));
    // A missing file reads as "?", which equals none of the cases, so even the empty one is told
    // apart from no file.
    EXPECT_EQ(hw::File::ReadAll(aside).value_or("?"), bytes) << aside;
    c.Save();
    hw::FileWriter::Wait();
    EXPECT_EQ(hw::File::ReadAll(aside).value_or("?"), bytes) << "a save point leaves the damaged file alone";
    EXPECT_TRUE(c.Load()) << "the new save is the one read back";
  }
}

TEST_F(SaveControllerFile, ARecordTooLargeToLoadLeavesTheLastSave) {
  SaveController c;
  c.saveData.hours = 7;
  c.Save();
  // 1,048,577 characters, one more than 2^20. Such a record could be written but never read back,
  // so the save must be refused and the earlier file left in place.
  c.saveData.playerParentTransformName = std::string((1u << 20) + 1, 'x');  // past the reader's limit
  c.Save();
  SaveController d;
  ASSERT_TRUE(d.Load());
  EXPECT_EQ(d.saveData.hours, 7);
  // The first record had no parent name, so an empty value shows that nothing of the refused one
  // got through.
  EXPECT_FALSE(d.saveData.playerParentTransformName.has_value());
}

TEST_F(SaveControllerFile, SaveWhileSuspendedDoesNothing) {
  SaveController c;
  c.saveData = Items(1, "a");
  c.Save();
  SaveDisableZoneHelper::saveDisabled = true;
  c.saveData = Items(2, "b");
  // Refused because the flag is set, so the file still holds the one item of the first record.
  c.Save();
  SaveController d;
  ASSERT_TRUE(d.Load());
  EXPECT_EQ(d.saveData.objectsInInventory.Count(), 1);
}

TEST_F(SaveControllerFile, LoadClearsTemporariesLeftByAKilledSave) {
  SaveController c;
  c.Save();
  // Carries the save's own name plus a temporary suffix, as an interrupted write would leave it.
  ASSERT_TRUE(hw::File::WriteAtomic(dir / "save.dat.tmp-AbC123", "half a save"));
  ASSERT_TRUE(c.Load());
  EXPECT_FALSE(hw::File::Exists(dir / "save.dat.tmp-AbC123"));
}

// The very first save of a game killed mid-write leaves no save.dat, only its temporary.
TEST_F(SaveControllerFile, LoadWithoutASaveStillClearsTheTemporaryOfAKilledFirstSave) {
  ASSERT_TRUE(hw::File::WriteAtomic(dir / "save.dat.tmp-XyZ789", "half a save"));
  // Same suffix but another file's name: the clean-up must go by the whole prefix and leave this
  // one.
  ASSERT_TRUE(hw::File::WriteAtomic(dir / "other.dat.tmp-XyZ789", "not ours"));
  SaveController c;
  EXPECT_FALSE(c.Load());
  EXPECT_FALSE(hw::File::Exists(dir / "save.dat.tmp-XyZ789"));
  EXPECT_TRUE(hw::File::Exists(dir / "other.dat.tmp-XyZ789"));
  EXPECT_FALSE(hw::File::Exists(dir / "save.dat"));
}

TEST_F(SaveControllerFile, DeleteSaveFile) {
  SaveController c;
  c.Save();
  // Follows the save with no wait, so the deletion also has to cope with a write that may still be
  // under way.
  SaveController::DeleteSaveFile();
  EXPECT_FALSE(hw::File::Exists(dir / "save.dat"));
  SaveController::DeleteSaveFile();  // nothing to delete is fine
}

// A child process saves two different records in turn, as fast as it can, and reports
// each finished save through a pipe; it is killed after a random number of saves plus a
// random part of a save's duration, so the kills land inside writes. Whatever the moment,
// the file must load as one of the two records.
TEST_F(SaveControllerFile, KilledWhileSavingAlwaysLeavesALoadableSave) {
  const SaveData a = Items(200, "A");
  const SaveData b = Items(3, "B");
  const std::string fieldsA = Fields(a), fieldsB = Fields(b);
  // Puts a complete save on disk before the first child starts, so a child killed before it writes
  // anything still leaves something to load.
  SaveController first;
  const auto start = std::chrono::steady_clock::now();
  first.saveData = b;
  first.Save();
  hw::FileWriter::Wait();
  first.saveData = a;
  first.Save();
  hw::FileWriter::Wait();
  // The time for one save of each record sets the upper bound of the random delay, which scales
  // the kills to the speed of the machine.
  const auto pairUs = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  // A fixed seed repeats the same choices, though the exact moment of each kill still depends on
  // scheduling.
  std::mt19937 rng(12345);
  // At least 1, so the range stays valid even if the clock measured nothing.
  std::uniform_int_distribution<long> delayUs(0, std::max<long>(1, long(pairUs.count())));
  int sawA = 0, sawB = 0;
  for (int round = 0; round < 200; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      SaveController saver;
      for (uint64_t i = 0;; ++i) {
        // Even turns write the small record and odd turns the large one, so successive saves
        // differ in both content and length.
        saver.saveData = (i % 2) ? a : b;
        saver.Save();
        hw::FileWriter::Wait();
        // _exit skips destructors and exit handlers, so the child cannot remove the test folder
        // that the parent is still using.
        if (write(fds[1], "s", 1) != 1) _exit(1);
      }
    }
    // With the parent's copy of the write end closed, a child that dies early makes read return 0
    // instead of blocking for ever.
    close(fds[1]);
    const int saves = int(rng() % 3);
    char c;
    // Waits for 0, 1 or 2 finished saves; the count goes up in the body, and a failed or ended
    // read stops the loop.
    for (int i = 0; i < saves && read(fds[0], &c, 1) == 1;) ++i;
    timespec ts{0, delayUs(rng) * 1000};
    nanosleep(&ts, nullptr);
    kill(pid, SIGKILL);
    int status = 0;
    // Loading must wait until the child is really gone, or it could still be changing the folder;
    // this also reaps the process.
    waitpid(pid, &status, 0);
    close(fds[0]);
    SaveController check;
    ASSERT_TRUE(check.Load()) << "round " << round;
    const std::string got = Fields(check.saveData);
    // Either complete record will do; a mixture of the two, or a partial one, fails.
    ASSERT_TRUE(got == fieldsA || got == fieldsB) << "round " << round;
    (got == fieldsA ? sawA : sawB)++;
  }
  // Both records were found on disk at some point: the kills did land mid-loop.
  EXPECT_GT(sawA, 0);
  EXPECT_GT(sawB, 0);
}

// ---- the save-disabled zone ----

class SaveZone : public ::testing::Test {
 protected:
  void SetUp() override {
    world.CreateScene("Test");
    saver = hw::GameObject::Create("SaveController")->AddComponent<SaveController>();
    zone = hw::GameObject::Create("SaveDisableZone")->AddComponent<SaveDisableZoneHelper>();
    // The hooks are static and capture this fixture, so TearDown has to empty them before it is
    // destroyed.
    SaveDisableZoneHelper::isQuestRunning = [this](const std::string& q) { return running.count(q) > 0; };
    SaveDisableZoneHelper::isPlayerCollider = [this](hw::Collider* c) { return c == player; };
    SaveDisableZoneHelper::activateChildren = [this] { ++childrenActivated; };
  }
  void TearDown() override {
    SaveDisableZoneHelper::isQuestRunning = nullptr;
    SaveDisableZoneHelper::isPlayerCollider = nullptr;
    SaveDisableZoneHelper::activateChildren = nullptr;
    SaveDisableZoneHelper::saveDisabled = false;
  }
  // The hours stored in the file, or -1 when there is none.
  int HoursOnDisk() {
    // Without this, a save still being written would be reported as the old hours or as no file.
    hw::FileWriter::Wait();
    auto bytes = hw::File::ReadAll(dir / "save.dat");
    if (!bytes) return -1;
    SaveData d;
    std::string err;
    // -2 means a file is there but does not parse, which keeps a broken save apart from a missing
    // one.
    return SaveFormat::Deserialize(*bytes, d, err) ? d.hours : -2;
  }

  storytest::UserDir dir;
  hw::test::LogCapture log;
  hw::World world;
  SaveController* saver = nullptr;
  SaveDisableZoneHelper* zone = nullptr;
  std::set<std::string> running;
  // Two separate variables, used just to give two distinct addresses.
  int playerTag = 0, otherTag = 0;
  hw::Collider* player = reinterpret_cast<hw::Collider*>(&playerTag);  // only compared, never used
  hw::Collider* other = reinterpret_cast<hw::Collider*>(&otherTag);
  int childrenActivated = 0;
};

TEST_F(SaveZone, WhileSaveChildrensRunsEnteringSavesOnceAndLeavingSavesAtOnce) {
  ASSERT_EQ(SaveController::Instance, saver);
  running = {"SaveChildrens"};
  saver->saveData.hours = 7;
  // The zone has to save before it sets the flag, because Save does nothing while the flag is set.
  zone->OnTriggerEnter(player);
  EXPECT_EQ(HoursOnDisk(), 7) << "entering saves first";
  EXPECT_TRUE(SaveDisableZoneHelper::saveDisabled);
  EXPECT_EQ(childrenActivated, 1);

  saver->saveData.hours = 8;
  // Hours are 8 in memory, but the refused save leaves 7 on disk.
  saver->Save();  // any save point while inside
  zone->OnTriggerEnter(other);
  zone->OnTriggerExit(other);  // someone else leaving changes nothing
  EXPECT_EQ(HoursOnDisk(), 7);
  EXPECT_TRUE(SaveDisableZoneHelper::saveDisabled);

  // The reverse order of entering: the flag must be cleared before the save, or the 8 would never
  // reach the file.
  zone->OnTriggerExit(player);
  EXPECT_FALSE(SaveDisableZoneHelper::saveDisabled);
  EXPECT_EQ(HoursOnDisk(), 8) << "leaving saves at once";
}

TEST_F(SaveZone, OutsideSaveChildrensTheZoneDoesNothing) {
  // No quest at all, then an unrelated one beside the right name in lower case, so the name is
  // matched with its case.
  for (auto quests : {std::set<std::string>{}, std::set<std::string>{"RiseUp", "savechildrens"}}) {
    running = quests;
    saver->saveData.hours = 3;
    zone->OnTriggerEnter(player);
    EXPECT_EQ(HoursOnDisk(), -1);
    EXPECT_FALSE(SaveDisableZoneHelper::saveDisabled);
    EXPECT_EQ(childrenActivated, 0);
    SaveDisableZoneHelper::saveDisabled = true;  // say the elevator left it set
    zone->OnTriggerExit(player);
    EXPECT_TRUE(SaveDisableZoneHelper::saveDisabled);
    EXPECT_EQ(HoursOnDisk(), -1);
    // Puts the flag back for the next round, which expects it to be false after entering.
    SaveDisableZoneHelper::saveDisabled = false;
  }
}

TEST_F(SaveZone, WithoutTheHooksTheZoneDoesNothing) {
  // An empty hook must count as no quest running, and must not be called.
  SaveDisableZoneHelper::isQuestRunning = nullptr;
  zone->OnTriggerEnter(player);
  EXPECT_FALSE(SaveDisableZoneHelper::saveDisabled);
  EXPECT_EQ(HoursOnDisk(), -1);
}

TEST_F(SaveZone, SecondControllerStandsDownAndTheSlotClearsWithTheScene) {
  auto* second = hw::GameObject::Create("Another")->AddComponent<SaveController>();
  EXPECT_EQ(SaveController::Instance, saver);
  // The newcomer's object is destroyed at once, while the first controller keeps the slot.
  EXPECT_TRUE(second->gameObject->IsDestroyed());
  // The slot must not keep pointing at a controller whose scene is gone.
  world.UnloadAll();
  EXPECT_EQ(SaveController::Instance, nullptr);
}

TEST_F(SaveZone, LeavingTheSceneFromInsideTheZoneDoesNotKeepSavesOff) {
  running = {"SaveChildrens"};
  zone->OnTriggerEnter(player);
  ASSERT_TRUE(SaveDisableZoneHelper::saveDisabled);
  // No exit is reported for the player here, so unloading itself has to clear the flag; being
  // static, it would otherwise block saves in the next scene.
  world.UnloadAll();
  EXPECT_FALSE(SaveDisableZoneHelper::saveDisabled);
}

}  // namespace
