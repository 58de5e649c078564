// The quest line on a small scene: the start and finish rules, what is saved and when, the
// help entries and the paid-hint markers, the door and night reactions, new game against
// continue, and a lost settings store that must not cost the player their save.
#include <gtest/gtest.h>

#include <filesystem>

#include "StoryTestUtil.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "engine/storage/FileWriter.h"
#include "engine/storage/Settings.h"
#include "engine/tasks/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/devices/DoorController.h"
#include "game/player/M_UIElementsController.h"
#include "game/story/GlobalSettings.h"
#include "game/story/HelpSlot.h"
#include "game/story/SaveController.h"
#include "game/story/SaveDisableZoneHelper.h"
#include "game/story/SaveFormat.h"
#include "game/story/StoryLineHelper.h"
#include "support/LogCapture.h"

namespace {

// Keeps the order of the list, so comparing the result checks the order as well as the members.
std::vector<std::string> Names(const std::vector<Quest*>& qs) {
  std::vector<std::string> out;
  for (const Quest* q : qs) out.push_back(q->questName);
  return out;
}

// A test first stores the new-game flag, then calls Hud() if it needs the interface, then Story(),
// then steps a frame before it acts. The flag has to be there before Story() because the helper
// picks between a new and a continued game when it starts.
class QuestLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // A static flag outlives the test that set it, so it is put back before each one.
    SaveDisableZoneHelper::saveDisabled = false;
    world.AddModule<hw::UISystem>();
  }
  // Runs before the fixture's members are destroyed, so the world still exists while the statics
  // are reset.
  void TearDown() override { hw::Registry::Get().ResetStatics(); }

  // The help panel's template slot (with its text and button) and the HUD's marker template.
  void Hud() {
    hw::GameObject* canvas = hw::GameObject::Create("HUD");
    canvas->AddComponent<hw::Canvas>();
    canvas->AddComponent<hw::RectTransform>();
    hud = canvas->AddComponent<M_UIElementsController>();
    hw::GameObject* marker = hw::GameObject::Create("HintPoint", canvas->transform);
    marker->AddComponent<hw::RectTransform>();
    hud->hintPointImage = marker->AddComponent<hw::Image>();
    marker->SetActive(false);
    hw::GameObject* list = hw::GameObject::Create("Border", canvas->transform);
    list->AddComponent<hw::RectTransform>();
    hw::GameObject* slotObj = hw::GameObject::Create("HelpSlot", list->transform);
    slotObj->AddComponent<hw::RectTransform>();
    hw::GameObject* text = hw::GameObject::Create("QuestText", slotObj->transform);
    text->AddComponent<hw::RectTransform>();
    text->AddComponent<hw::Text>();
    hw::GameObject* button = hw::GameObject::Create("HintBtn", slotObj->transform);
    button->AddComponent<hw::RectTransform>();
    button->AddComponent<hw::Image>();
    button->AddComponent<hw::Button>();
    hw::GameObject::Create("Caption", button->transform)->AddComponent<hw::Text>()->text = "Hint";
    auto* slot = slotObj->AddComponent<HelpSlot>();
    slot->Init();
    hud->helpSlotPrefab = slot;
    // The template stays inactive in the list beside its copies, which is why SlotCopies has to
    // leave it out.
    slotObj->SetActive(false);
    slotList = list->transform;
  }
  // Quests "A" (single-time, two hint points), "B", "Once" (single-time), "CodesFound".
  StoryLineHelper* Story() {
    save = hw::GameObject::Create("Save")->AddComponent<SaveController>();
    hw::GameObject* g = hw::GameObject::Create("StoryLine");
    g->SetActive(false);  // authored before creation, as a scene file would
    story = g->AddComponent<StoryLineHelper>();
    story->questsList.resize(4);
    const char* names[] = {"A", "B", "Once", "CodesFound"};
    for (size_t i = 0; i < 4; ++i) story->questsList[i].questName = names[i];
    story->questsList[0].singleTimes = true;
    story->questsList[2].singleTimes = true;
    pointNear = hw::GameObject::Create("Near");
    pointFar = hw::GameObject::Create("Far");
    story->questsList[0].hintPoints.resize(2);
    story->questsList[0].hintPoints[0].hintPointObject = pointNear;
    story->questsList[0].hintPoints[1].hintPointObject = pointFar;
    // Activated last, when the quests and their hint points are filled in, so that the helper
    // starts with the full list.
    g->SetActive(true);
    return story;
  }
  // Whether a save point was reached since the last call (the file is written off the frame).
  bool Saved() {
    // The writer works off the frame: without this wait the check could run before the file is
    // there. Removing the file afterwards makes the next call answer for newer saves alone, so a
    // test that also wants the contents must call OnDisk first.
    hw::FileWriter::Wait();
    const bool there = std::filesystem::exists(dir / "save.dat");
    std::filesystem::remove(dir / "save.dat");
    return there;
  }
  std::vector<std::string> OnDisk() {
    hw::FileWriter::Wait();
    SaveData d;
    std::string err;
    auto bytes = hw::File::ReadAll(dir / "save.dat");
    if (!bytes || !SaveFormat::Deserialize(*bytes, d, err)) return {"<none>"};
    std::vector<std::string> out;
    for (auto& q : d.activeQuests) out.push_back(q.questName.value_or(""));
    out.push_back("|");
    for (auto& q : d.completedQuests) out.push_back(q.questName.value_or(""));
    return out;
  }
  // Skips copies already marked as destroyed, so the count is right straight after a quest is
  // finished, with no frame stepped in between. Needs Hud() first, which sets slotList.
  size_t SlotCopies() const {
    size_t n = 0;
    for (hw::Transform* t : slotList->Children())
      if (t->gameObject->GetComponent<HelpSlot>() != hud->helpSlotPrefab && !t->gameObject->IsDestroyed()) ++n;
    return n;
  }
  // Steps by a fixed sixtieth of a second, so timed behaviour depends on the number of frames and
  // not on the speed of the machine.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(1.0 / 60.0);
  }

  // Declared before the world and so destroyed after it: the folder outlasts whatever the world
  // does while it is torn down.
  storytest::UserDir dir;
  hw::World world;
  // Plain pointers that own nothing. They stay null until Hud() or Story() fills them in.
  M_UIElementsController* hud = nullptr;
  hw::Transform* slotList = nullptr;
  SaveController* save = nullptr;
  StoryLineHelper* story = nullptr;
  hw::GameObject* pointNear = nullptr;
  hw::GameObject* pointFar = nullptr;
};

TEST_F(QuestLine, StartAndFinishFollowTheRulesAndSaveOnlyWhenTheRunningSetChanges) {
  GlobalSettings::SetNewGame(false);
  Hud();
  Story();
  Frames(1);
  // The steps share one story, so every row starts from the state the row before it left. running
  // and done are the full lists expected after the step, in order.
  struct Step {
    const char* what;
    bool start;  // else finish
    const char* name;
    std::vector<std::string> running, done;
    // Follows the running set and not the finished list: finishing the idle Once adds it to done
    // without a save, and it reaches the file when A is finished, as B, |, Once, A.
    bool saves;
  } steps[] = {
      {"start A", true, "A", {"A"}, {}, true},
      {"start A again: runs once", true, "A", {"A"}, {}, false},
      {"an unknown name", true, "Nope", {"A"}, {}, false},
      {"finish an unknown name", false, "Nope", {"A"}, {}, false},
      {"start B", true, "B", {"A", "B"}, {}, true},
      {"finish idle B-like Once: done, unsaved", false, "Once", {"A", "B"}, {"Once"}, false},
      {"a finished single-time quest stays done", true, "Once", {"A", "B"}, {"Once"}, false},
      {"finish running A (single-time)", false, "A", {"B"}, {"Once", "A"}, true},
      {"A never starts again", true, "A", {"B"}, {"Once", "A"}, false},
      {"finish running B", false, "B", {}, {"Once", "A"}, true},
      {"finish idle B: nothing", false, "B", {}, {"Once", "A"}, false},
      {"B may run again", true, "B", {"B"}, {"Once", "A"}, true},
  };
  // Throws away any file written during start-up, so the first row is judged on its own save.
  Saved();
  for (const Step& s : steps) {
    if (s.start)
      story->StartQuest(s.name, false);
    else
      story->FinishQuest(s.name);
    EXPECT_EQ(Names(story->activeQuests), s.running) << s.what;
    EXPECT_EQ(story->completedQuestsNames, s.done) << s.what;
    EXPECT_EQ(SlotCopies(), s.running.size()) << s.what << ": one help entry per running quest";
    if (s.saves) {
      std::vector<std::string> want = s.running;
      want.push_back("|");
      want.insert(want.end(), s.done.begin(), s.done.end());
      // Read before Saved() below, which deletes the file.
      EXPECT_EQ(OnDisk(), want) << s.what;
    }
    EXPECT_EQ(Saved(), s.saves) << s.what;
  }
  EXPECT_TRUE(story->IsInActiveQuests("B"));
  EXPECT_FALSE(story->IsInActiveQuests("Nope"));
  EXPECT_TRUE(story->IsInCompletedeQuests("A"));
}

TEST_F(QuestLine, AContinuedGameRestoresTheSavedOrderWithoutSavingAndShowsTheCurrentLanguage) {
  SaveData d;
  // B stands before A, the reverse of questsList, so the result shows which order was used. Nope
  // is in no quest list and has to drop out of the restore.
  for (const char* n : {"B", "Nope", "A"}) d.activeQuests.Add({n});
  d.completedQuests.Add({"Once"});
  ASSERT_TRUE(hw::File::WriteAtomic(dir / "save.dat", SaveFormat::Serialize(d)));
  const auto before = std::filesystem::last_write_time(dir / "save.dat");
  GlobalSettings::SetNewGame(false);
  Hud();
  Story();
  Frames(2);
  EXPECT_EQ(Names(story->activeQuests), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(story->completedQuestsNames, std::vector<std::string>{"Once"});
  // A write still on its way would change the time after it was compared, so the writer is drained
  // first.
  hw::FileWriter::Wait();
  EXPECT_EQ(std::filesystem::last_write_time(dir / "save.dat"), before) << "the restore saves nothing";
  EXPECT_EQ(SlotCopies(), 2u);
  // With no pop-up table, an entry shows its quest's name.
  ASSERT_NE(story->FindQuest("B")->helpSlot, nullptr);
  EXPECT_EQ(story->FindQuest("B")->helpSlot->_text->text, "B");
  // The restored quest already has its marker image, but hidden, since no hint was asked for.
  EXPECT_EQ(story->FindQuest("A")->hintPoints[0].questHintImage->gameObject->ActiveSelf(), false);
}

TEST_F(QuestLine, CodesFoundShowsItsDescriptionThenEveryCode) {
  GlobalSettings::SetNewGame(false);
  Hud();
  Story();
  Frames(1);
  story->StartQuest("CodesFound", false);
  // The codes are stored after the quest has started, so the entry can show them only if
  // UpdateQuests reads the setting again. The text is the quest's name, a space and the stored
  // string as it is.
  hw::Settings::SetString("FindedCodes", "1752; 0042; ");
  story->UpdateQuests();
  EXPECT_EQ(story->FindQuest("CodesFound")->helpSlot->_text->text, "CodesFound 1752; 0042; ");
  story->UpdateFindedCodes("9; ", "B");  // not running: nothing
  EXPECT_EQ(story->FindQuest("B")->helpSlot, nullptr);
}

TEST_F(QuestLine, APaidHintShowsMarkersUntilNearOrTimeAndHidesThemBehindThePlayer) {
  GlobalSettings::SetNewGame(false);
  Hud();
  Story();
  // The player's view: a camera at the origin looking along +Z.
  hw::GameObject* player = hw::GameObject::Create("Camera");
  // The tag marks this object as the main camera, the view the markers are judged against.
  player->tag = "MainCamera";
  player->AddComponent<hw::Camera>();
  Frames(1);
  story->StartQuest("A", false);
  Quest* a = story->FindQuest("A");
  hw::GameObject* nearImg = a->hintPoints[0].questHintImage->gameObject;
  hw::GameObject* farImg = a->hintPoints[1].questHintImage->gameObject;
  EXPECT_FALSE(nearImg->ActiveSelf());
  // Five units ahead is far enough for the marker to stay; the move to one unit further down is
  // what ends it.
  pointNear->transform->SetPosition(player->transform->Position() + glm::vec3(0, 0, 5));
  pointFar->transform->SetPosition(player->transform->Position() + glm::vec3(0, 0, -50));  // behind
  story->EnableQuestHint("A");
  Frames(2);
  EXPECT_TRUE(nearImg->ActiveSelf()) << "ahead of the player";
  EXPECT_FALSE(farImg->ActiveSelf()) << "behind the player";
  // Walking up to it ends its marker; the other one runs on.
  pointNear->transform->SetPosition(player->transform->Position() + glm::vec3(0, 0, 1));
  Frames(2);
  EXPECT_FALSE(nearImg->ActiveSelf());
  EXPECT_TRUE(a->hintPoints[1].markerTask.Running());
  // Put in front of the player but well away, so that time, and not nearness, is what ends this
  // marker.
  pointFar->transform->SetPosition(player->transform->Position() + glm::vec3(0, 0, 40));
  // 60 * 91 is 5460 frames, or 91 seconds of game time. This is an upper bound: the loop leaves as
  // soon as the marker's task ends, and a task still running after it fails the next check.
  for (int i = 0; i < 60 * 91 && a->hintPoints[1].markerTask.Running(); ++i) world.Step(1.0 / 60.0);
  EXPECT_FALSE(a->hintPoints[1].markerTask.Running()) << "ended by time";
  EXPECT_FALSE(farImg->ActiveSelf());
  // Finishing the quest takes its markers and its entry away.
  story->FinishQuest("A");
  Frames(1);
  EXPECT_EQ(SlotCopies(), 0u);
  EXPECT_EQ(a->hintPoints[0].questHintImage, nullptr);
}

TEST_F(QuestLine, AnEntryOpenedOftenAsksForOneHintPerClickWithTheTemplatesCaption) {
  GlobalSettings::SetNewGame(false);
  Hud();
  Story();
  Frames(1);
  story->StartQuest("B", false);
  HelpSlot* slot = story->FindQuest("B")->helpSlot;
  ASSERT_NE(slot, nullptr);
  ASSERT_NE(slot->_button, nullptr);
  // Changed after the copy was made, so the copy shows the new caption only if it takes it from
  // the template again when the panel opens.
  hud->helpSlotPrefab->_buttonText->text = "Pista";
  for (int i = 0; i < 3; ++i) {  // the help panel opened three times
    // Switching the parent off and on disables and enables the slot with it. If each opening added
    // another click handler, the single click below would log the hint several times.
    slotList->gameObject->SetActive(false);
    slotList->gameObject->SetActive(true);
  }
  EXPECT_EQ(slot->_buttonText->text, "Pista");
  // Must exist before the click, or the line it counts would be missed.
  hw::test::LogCapture log;
  slot->_button->onClick.Raise();
  EXPECT_EQ(log.CountHolding("B hint activation"), 1u);
}

TEST_F(QuestLine, DoorsAndNightfallMoveTheStoryOn) {
  GlobalSettings::SetNewGame(false);
  // No Hud() here: the quests have to start and finish without any interface.
  Story();
  // The door reactions' quests, besides the fixture's.
  for (const char* n : {"CarQuest", "OpenYourHome", "FindFriendsAtThePlayground", "NeighborCar", "RiseUp", "FindFlashlight"}) {
    Quest q;
    q.questName = n;
    // Added before any quest starts, because push_back can move the vector's elements and leave
    // earlier Quest pointers into it dangling.
    story->questsList.push_back(q);
  }
  auto door = [](const char* name) { return hw::GameObject::Create(name)->AddComponent<DoorController>(); };
  // The helper tells the doors apart by these pointers, so the fourth door, assigned to none of
  // them, must change nothing.
  story->yourHouseDoor = door("House");
  story->enemyCarTrunk = door("Trunk");
  story->cageDoor = door("Cage");
  DoorController* other = door("Other");
  Frames(1);
  // The house door opens nothing while its quest does not run.
  DoorController::OpenDoorEvent.Raise(story->yourHouseDoor);
  EXPECT_TRUE(story->activeQuests.empty());
  story->StartQuest("CarQuest", false);
  story->StartQuest("OpenYourHome", false);
  DoorController::OpenDoorEvent.Raise(other);
  EXPECT_EQ(Names(story->activeQuests), (std::vector<std::string>{"CarQuest", "OpenYourHome"}));
  // One opening finishes both running quests and starts the next, so the list goes from two
  // entries to a different single one.
  DoorController::OpenDoorEvent.Raise(story->yourHouseDoor);
  EXPECT_EQ(Names(story->activeQuests), std::vector<std::string>{"FindFriendsAtThePlayground"});
  story->StartQuest("NeighborCar", false);
  DoorController::OpenDoorEvent.Raise(story->enemyCarTrunk);
  EXPECT_FALSE(story->IsInActiveQuests("NeighborCar"));
  // The cage starts "RiseUp" whatever runs.
  DoorController::OpenDoorEvent.Raise(story->cageDoor);
  EXPECT_TRUE(story->IsInActiveQuests("RiseUp"));
  TimeNWeatherController::nightStart.Raise();
  EXPECT_TRUE(story->IsInActiveQuests("FindFlashlight"));
  // Disabled, it hears none of them.
  story->SetEnabled(false);
  TimeNWeatherController::nightStart.Raise();
  story->FinishQuest("FindFlashlight");
  TimeNWeatherController::nightStart.Raise();
  EXPECT_FALSE(story->IsInActiveQuests("FindFlashlight"));
}

TEST_F(QuestLine, ALostSettingsStoreKeepsTheSaveAsideBeforeTheNewGameReset) {
  struct Case {
    const char* what;
    // Both cases begin as a new game. What differs is whether that was stored on purpose or is
    // just the default of an empty store, and in the second case the save may still matter to the
    // player.
    bool storeLost;  // the store holds no new-game flag at all
    bool keptAside;
  } cases[] = {
      {"the store was reset by the game (flag stored)", false, false},
      {"the store was lost (no flag)", true, true},
  };
  for (const Case& c : cases) {
    // Clears the flag the previous case's reset stored; the kept copy is removed next so that a
    // leftover cannot pass for this case's result.
    hw::Settings::DeleteAll();
    std::filesystem::remove(dir / "save.dat.kept-1");
    if (!c.storeLost) GlobalSettings::SetNewGame(true);
    // Two settings with opposite fates: the language has to survive the reset, the door's state
    // has to go.
    hw::Settings::SetString("Language", "es");
    hw::Settings::SetInt("SomeDoor", 1);
    SaveData d;
    d.activeQuests.Add({"B"});
    const std::string bytes = SaveFormat::Serialize(d);
    ASSERT_TRUE(hw::File::WriteAtomic(dir / "save.dat", bytes));
    hw::GameObject* g = hw::GameObject::Create("StoryLine");
    // The object is active already, so the component starts at once and the checks below need no
    // frame.
    auto* s = g->AddComponent<StoryLineHelper>();
    EXPECT_TRUE(s->StartedAsNewGame()) << c.what;
    EXPECT_EQ(hw::File::ReadAll(dir / "save.dat.kept-1").value_or("<none>"), c.keptAside ? bytes : "<none>") << c.what;
    EXPECT_FALSE(hw::File::Exists(dir / "save.dat")) << c.what << ": a new game has no save";
    EXPECT_FALSE(hw::Settings::HasKey("SomeDoor")) << c.what << ": reset";
    EXPECT_EQ(hw::Settings::GetString("Language"), "es") << c.what;
    EXPECT_FALSE(GlobalSettings::NewGameByDefault()) << c.what << ": the reset stores the flag";
    // The helper is destroyed, a frame is stepped and the statics are reset, so the next case
    // starts a fresh one with nothing carried over.
    hw::GameObject::Destroy(g);
    Frames(1);
    hw::Registry::Get().ResetStatics();
  }
}

}  // namespace
