/*
 * Keeps the quest line: which quests run, which are completed, and what the HUD shows for them.
 * OnCreate decides between a new and a continued game and subscribes to events; OnStart then
 * starts the first quest or restores the saved ones. StartQuest and FinishQuest do the changes,
 * and door, night and scripted calls lead into them. activeQuests holds pointers into questsList,
 * so that list must not be resized or reordered while quests run. Changes are copied into the
 * SaveController's record and saved, except during a restore.
 */
#include "game/story/StoryLineHelper.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"
#include "engine/storage/Settings.h"
#include "engine/system/Log.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UICopy.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/car/CarAIController.h"
#include "game/car/Child_AI_Controller.h"
#include "game/story/SaveDisableZoneHelper.h"
#include "game/devices/DoorController.h"
#include "game/menus/HelpPanel.h"
#include "game/player/M_FPSController.h"
#include "game/player/M_UIElementsController.h"
#include "game/story/GlobalSettings.h"
#include "game/story/HelpSlot.h"
#include "game/story/SaveController.h"
#include "game/text/PopUp.h"
#include "game/text/PopUpMassages.h"

void HintPoint::DescribeRecord(hw::RecordBuilder<HintPoint>& r) {
  r.Field("hintPointObject", &HintPoint::hintPointObject).Expose("questHintImage", &HintPoint::questHintImage);
}

void Quest::DescribeRecord(hw::RecordBuilder<Quest>& r) {
  r.Field("questName", &Quest::questName)
      .Expose("questIndex", &Quest::questIndex)
      .Field("hintPoints", &Quest::hintPoints)
      .Expose("helpSlot", &Quest::helpSlot)
      .Field("singleTimes", &Quest::singleTimes);
}

HW_COMPONENT(StoryLineHelper) {
  t.Field("questsList", &StoryLineHelper::questsList)
      .Field("playerHomeKey", &StoryLineHelper::playerHomeKey)
      .Field("carAIController", &StoryLineHelper::carAIController)
      .Field("yourHouseDoor", &StoryLineHelper::yourHouseDoor)
      .Field("enemyCarTrunk", &StoryLineHelper::enemyCarTrunk)
      .Field("cageDoor", &StoryLineHelper::cageDoor)
      .Field("PoliceZone", &StoryLineHelper::PoliceZone)
      .Expose("completedQuestsNames", &StoryLineHelper::completedQuestsNames)
      .Expose("hintedQuestNames", &StoryLineHelper::hintedQuestNames)
      .ExposeGetter("activeQuests", [](const StoryLineHelper& s) {
        // The member holds pointers into questsList, so the names are given out in their place.
        std::vector<std::string> names;
        for (const Quest* q : s.activeQuests) names.push_back(q->questName);
        return names;
      });
  t.Method("StartQuest", &StoryLineHelper::StartQuest)
      .Method("FinishQuest", &StoryLineHelper::FinishQuest)
      .Method("EnableQuestHint", &StoryLineHelper::EnableQuestHint)
      .Method("DisableQuestHints", &StoryLineHelper::DisableQuestHints)
      .Method("UpdateQuests", &StoryLineHelper::UpdateQuests)
      .Method("SaveActiveQuests", &StoryLineHelper::SaveActiveQuests)
      .Method("ActivateChildren", &StoryLineHelper::ActivateChildren);
  // A language change as the pause menu makes it: the stored language, then this event.
  hw::RegisterEvent("GlobalSettings.ChangeLanguage", &GlobalSettings::ChangeLanguage);
  // Scripted play asks "quests.active contains Arrival"; with no quest line, all are empty.
  auto names = [](auto read) {
    // Wraps a reader so that Instance is looked up at each query and not at registration, when no
    // quest line need exist yet.
    return [read] {
      hw::StateValue v;
      v.kind = hw::StateValue::Kind::List;
      if (StoryLineHelper* s = StoryLineHelper::Instance)
        for (const std::string& n : read(*s)) v.list.push_back(hw::StateValue::String(n));
      return v;
    };
  };
  hw::Registry::Get().AddQuery({"quests.active", names([](const StoryLineHelper& s) {
    std::vector<std::string> out;
    for (const Quest* q : s.activeQuests) out.push_back(q->questName);
    return out;
  })});
  hw::Registry::Get().AddQuery(
      {"quests.completed", names([](const StoryLineHelper& s) { return s.completedQuestsNames; })});
  hw::Registry::Get().AddQuery({"quests.hinted", names([](const StoryLineHelper& s) { return s.hintedQuestNames; })});
  // The running quests as one text in start order, "A, B" (lists compare only by contains).
  hw::Registry::Get().AddQuery({"quests.activeInOrder", [] {
    std::string out;
    if (StoryLineHelper* s = StoryLineHelper::Instance)
      for (const Quest* q : s->activeQuests) out += (out.empty() ? "" : ", ") + q->questName;
    return hw::StateValue::String(out);
  }});
  // The running quests with a marker on screen now.
  hw::Registry::Get().AddQuery({"quests.markersShown", names([](const StoryLineHelper& s) {
    std::vector<std::string> out;
    for (const Quest* q : s.activeQuests)
      for (const HintPoint& hp : q->hintPoints)
        if (hp.questHintImage && hp.questHintImage->gameObject->ActiveInHierarchy()) {
          // One visible marker is enough; without the break a quest with several would be listed
          // several times.
          out.push_back(q->questName);
          break;
        }
    return out;
  })});
  // The running quests' help texts, in start order ("" for a quest without an entry).
  hw::Registry::Get().AddQuery({"quests.helpTexts", names([](const StoryLineHelper& s) {
    std::vector<std::string> out;
    for (const Quest* q : s.activeQuests)
      out.push_back(q->helpSlot && q->helpSlot->_text ? q->helpSlot->_text->text : std::string());
    return out;
  })});
}

namespace {

// Null while there is no HUD, which MakeHelpSlot takes as no slot for now.
HelpSlot* SlotTemplate() {
  M_UIElementsController* hud = M_UIElementsController::Instance;
  return hud ? hud->helpSlotPrefab : nullptr;
}

}  // namespace

void StoryLineHelper::OnCreate() {
  // Remembered in a field because OnStart branches on it after the settings have been reset.
  newGame_ = GlobalSettings::GetNewGame();
  if (newGame_) {
    // A store that lost its flag (damaged and moved aside, or deleted) reads as a new game, but
    // a save beside it is the player's progress: it is kept, not deleted by the reset.
    if (GlobalSettings::NewGameByDefault()) SaveController::KeepAside("kept");
    GlobalSettings::ResetSettings();
  }
  // An object that does not get the claim stops here, so it neither subscribes nor replaces the
  // hooks below.
  if (!hw::ClaimInstance(Instance, this)) return;
  SubscribeWhileEnabled(PopUpMassages::ChangeLanguageEvent, &StoryLineHelper::UpdateQuests);
  SubscribeWhileEnabled(HelpPanel::EnableHelpPanel, &StoryLineHelper::UpdateQuests);
  SubscribeWhileEnabled(DoorController::OpenDoorEvent, &StoryLineHelper::CheckOpenDoorInteraction);
  SubscribeWhileEnabled(TimeNWeatherController::nightStart, &StoryLineHelper::StartNightReaction);
  // The rescue zone's hook goes through Instance, which is cleared with the scene.
  SaveDisableZoneHelper::activateChildren = [] {
    if (Instance) Instance->ActivateChildren();
  };
  // Without a quest line the answer is false.
  SaveDisableZoneHelper::isQuestRunning = [](const std::string& questName) {
    return Instance && Instance->IsInActiveQuests(questName);
  };
}

void StoryLineHelper::ActivateChildren() {
  // The children were switched off in OnStart, which also fills this list; before that the call
  // does nothing.
  for (Child_AI_Controller* c : child_AI_Controllers) c->gameObject->SetActive(true);
}

void StoryLineHelper::OnStart() {
  for (size_t i = 0; i < questsList.size(); ++i) {
    Quest& q = questsList[i];
    // A quest without a name gets no pop-up, and ShowDescription then falls back on the name.
    q.questPopUp = q.questName.empty() ? nullptr : PopUpMassages::Find(q.questName);
    q.questIndex = int(i);
  }
  // A reference set in the scene data wins; the search only fills a missing one.
  if (!carAIController) carAIController = hw::GameObject::FindObjectOfType<CarAIController>(true);
  if (!newsPaperQuestHelper)
    for (hw::Component* c : hw::GameObject::FindObjectsOfType<hw::Component>(true))
      if (c->TypeName() == "NewsPaperQuestHelper") {
        newsPaperQuestHelper = c;
        break;
      }
  // Collected before they are switched off, and kept, since ActivateChildren and the cage door
  // need the same children later.
  child_AI_Controllers = hw::GameObject::FindObjectsOfType<Child_AI_Controller>(true);
  for (Child_AI_Controller* c : child_AI_Controllers) c->gameObject->SetActive(false);
  if (PoliceZone) PoliceZone->SetActive(false);
  if (!playerHomeKey)
    if (hw::GameObject* key = hw::GameObject::Find("SilverKey")) playerHomeKey = key->transform;

  if (newGame_) {
    // Not a load, so this also saves the record with its first quest.
    StartQuest("Arrival", false);
    if (carAIController && carAIController->keyPlace && playerHomeKey) {
      // The key is attached first and then given the exact position and rotation of keyPlace, so
      // it starts the game lying there.
      playerHomeKey->SetParent(carAIController->keyPlace, true);
      playerHomeKey->SetPosition(carAIController->keyPlace->Position());
      playerHomeKey->SetRotation(carAIController->keyPlace->Rotation());
    }
    if (carAIController) carAIController->StartArrivalQuest();
    hw::Log("NewGame");
    return;
  }
  SaveController* save = SaveController::Instance;
  // Without a save that loads, no quest is started.
  if (!save || !save->Load()) return;
  activeQuests.clear();
  // Copies: StartQuest reads the record while the restore goes on.
  const auto running = save->saveData.activeQuests.Items();
  const auto done = save->saveData.completedQuests.Items();
  // Runs before the completed names are added, so the single-time check in StartQuest does not see
  // them yet. Passing true keeps StartQuest from saving: after the first of two quests, a save
  // would replace the record with one running quest and without the completed ones.
  for (const QuestSaveData& q : running) StartQuest(q.questName.value_or(""), true);
  for (const QuestSaveData& q : done) completedQuestsNames.push_back(q.questName.value_or(""));
  hw::Log("Game Loaded");
}

// The pointer goes into questsList itself, and StartQuest stores it in activeQuests. Null for an
// unknown name.
Quest* StoryLineHelper::FindQuest(std::string_view questName) {
  for (Quest& q : questsList)
    if (q.questName == questName) return &q;
  return nullptr;
}

Quest* StoryLineHelper::FindActive(std::string_view questName) const {
  for (Quest* q : activeQuests)
    if (q->questName == questName) return q;
  return nullptr;
}

bool StoryLineHelper::IsInActiveQuests(std::string_view questName) const { return FindActive(questName) != nullptr; }

bool StoryLineHelper::IsInCompletedeQuests(std::string_view questName) const {
  return std::find(completedQuestsNames.begin(), completedQuestsNames.end(), questName) != completedQuestsNames.end();
}

// Copies the HUD's template under the template's parent and ties the copy to the quest. Returns
// null and leaves the quest without a slot when the HUD, the template or its parent is missing.
HelpSlot* StoryLineHelper::MakeHelpSlot(Quest& q) {
  HelpSlot* tmpl = SlotTemplate();
  if (!tmpl || !tmpl->_parent) return nullptr;
  hw::GameObject* g = hw::CopyUIElement(*tmpl->gameObject, tmpl->_parent);
  // Stays hidden until ShowDescription switches it on.
  g->SetActive(false);
  auto* slot = g->AddComponent<HelpSlot>();
  slot->InitCopy(*tmpl);
  slot->questName = q.questName;
  q.helpSlot = slot;
  return slot;
}

void StoryLineHelper::ShowDescription(Quest& q, std::string_view extra) {
  // The slot is made on first need. A quest started without a HUD gets it at a later UpdateQuests,
  // once the template exists.
  if (!q.helpSlot && !MakeHelpSlot(q)) return;
  q.helpSlot->gameObject->SetActive(true);
  if (!q.helpSlot->_text) return;
  // A quest without a pop-up of its name shows its name.
  std::string text = q.questPopUp ? q.questPopUp->displayedText : q.questName;
  if (!extra.empty()) text.append(" ").append(extra);
  q.helpSlot->_text->text = std::move(text);
}

// Clearing the pointer lets a quest that is started again make a new slot and not write to the
// destroyed one.
void StoryLineHelper::ForgetHelpSlot(Quest& q) {
  if (!q.helpSlot) return;
  q.helpSlot->gameObject->SetActive(false);
  hw::GameObject::Destroy(q.helpSlot->gameObject);
  q.helpSlot = nullptr;
}

void StoryLineHelper::StartQuest(std::string_view questName, bool fromLoad) {
  Quest* q = FindQuest(questName);
  // Unknown and already running quests are ignored, so event handlers can call this repeatedly
  // without doubling a quest.
  if (!q || IsInActiveQuests(questName)) return;
  // A single-time quest is refused once its name is among the completed ones; others can run
  // again.
  if (q->singleTimes && IsInCompletedeQuests(questName)) return;
  M_UIElementsController* hud = M_UIElementsController::Instance;
  hw::Image* marker = hud ? hud->hintPointImage : nullptr;
  for (HintPoint& hp : q->hintPoints) {
    // Stays null without a HUD, and EnableQuestHint passes over such a point.
    hp.questHintImage = nullptr;
    if (!marker) continue;
    // Each hint point gets its own copy of the HUD's marker, hidden until EnableQuestHint shows
    // it.
    hw::GameObject* g = hw::CopyUIElement(*marker->gameObject, marker->transform->Parent());
    g->transform->SetSiblingIndex(0);  // drawn behind the HUD's controls
    g->SetActive(false);
    hp.questHintImage = g->GetComponent<hw::Image>();
  }
  q->questPopUp = q->questName.empty() ? nullptr : PopUpMassages::Find(q->questName);
  // Added before the save below, which writes out this list, and after the pop-up is found, which
  // ShowDescription reads.
  activeQuests.push_back(q);
  ShowDescription(*q, {});
  if (!fromLoad) SaveActiveQuests();
}

void StoryLineHelper::FinishQuest(std::string_view questName) {
  Quest* q = FindQuest(questName);
  Quest* running = FindActive(questName);
  // A single-time quest finished before it ever started still counts as completed, so StartQuest
  // will refuse it later.
  if (q && q->singleTimes && !running) completedQuestsNames.push_back(q->questName);
  if (!running) return;
  if (running->singleTimes) completedQuestsNames.push_back(running->questName);
  // Only the pointer leaves the list. The quest itself lives in questsList, so running stays valid
  // for the cleanup below.
  activeQuests.erase(std::find(activeQuests.begin(), activeQuests.end(), running));
  ForgetHelpSlot(*running);
  for (HintPoint& hp : running->hintPoints) {
    // The task moves and shows the marker, so it is stopped before the image is destroyed.
    if (hp.markerTask) StopTask(hp.markerTask);
    hp.markerTask = {};
    if (hp.questHintImage) {
      hp.questHintImage->gameObject->SetActive(false);
      hw::GameObject::Destroy(hp.questHintImage->gameObject);
    }
    hp.questHintImage = nullptr;
  }
  // Forgotten with the quest, so a later run of it starts without a hint.
  std::erase(hintedQuestNames, running->questName);
  SaveActiveQuests();
}

// Rebuilds both lists of the record from scratch, in the order of the quest line's own lists, and
// then saves the whole record. Does nothing without a SaveController.
void StoryLineHelper::SaveActiveQuests() {
  SaveController* save = SaveController::Instance;
  if (!save) return;
  hw::nrbf::List<QuestSaveData> running, done;
  for (const Quest* q : activeQuests) running.Add(QuestSaveData{q->questName});
  for (const std::string& n : completedQuestsNames) done.Add(QuestSaveData{n});
  save->saveData.activeQuests = std::move(running);
  save->saveData.completedQuests = std::move(done);
  save->Save();
}

void StoryLineHelper::UpdateQuests() {
  // Writes the descriptions again, after a language change for instance. The codes quest takes
  // another path because its text ends with the codes found so far, read from the settings.
  for (Quest* q : activeQuests) {
    if (q->questName == "CodesFound")
      UpdateFindedCodes(hw::Settings::GetString("FindedCodes"), "CodesFound");
    else
      ShowDescription(*q, {});
  }
}

void StoryLineHelper::UpdateFindedCodes(std::string_view codesString, std::string_view questName) {
  // Does nothing unless the quest is running.
  if (Quest* q = FindActive(questName)) ShowDescription(*q, codesString);
}

void StoryLineHelper::EnableQuestHint(const std::string& questName) {
  Quest* q = FindActive(questName);
  if (!q) return;
  // The name is noted once, however many hints are bought.
  if (std::find(hintedQuestNames.begin(), hintedQuestNames.end(), questName) == hintedQuestNames.end())
    hintedQuestNames.push_back(questName);
  // Valid because active quests point into questsList. The task gets indices and looks the quest
  // up again at each step.
  const size_t qi = size_t(q - questsList.data());
  for (size_t h = 0; h < q->hintPoints.size(); ++h) {
    HintPoint& hp = q->hintPoints[h];
    if (!hp.questHintImage) continue;
    hp.questHintImage->gameObject->SetActive(true);
    // A second paid hint starts the time again.
    if (hp.markerTask) StopTask(hp.markerTask);
    hp.markerTask = StartTask(MarkerCor(qi, h, kMarkerSeconds));
  }
}

void StoryLineHelper::DisableQuestHints(const std::string& questName) {
  Quest* q = FindActive(questName);
  if (!q) return;
  for (HintPoint& hp : q->hintPoints)
    if (hp.questHintImage) hp.questHintImage->gameObject->SetActive(false);
}

// Follows one hint point on screen until the time is up or the player is near, then hides the
// marker. With a limit of 10 and frames of 0.25 seconds it makes 40 passes.
hw::Task StoryLineHelper::MarkerCor(size_t quest, size_t hint, float limit) {
  float elapsed = 0.0f;
  while (elapsed < limit) {
    elapsed += hw::Time::deltaTime;
    // Looked up anew after each wait, since FinishQuest may have cleared the image in the
    // meantime.
    HintPoint& hp = questsList[quest].hintPoints[hint];
    if (!hp.questHintImage) co_return;
    M_FPSController* player = M_FPSController::Instance;
    hw::Camera* cam = player && player->m_Camera ? player->m_Camera : hw::Camera::Main();
    // The player's body; without a player (a menu, a test), the camera stands for it.
    hw::Transform* body = player ? player->transform : cam ? cam->transform : nullptr;
    // If the target, body or camera is missing, the marker stays as it is for this frame while the
    // time runs on.
    if (hp.hintPointObject && body && cam) {
      const glm::vec3 target = hp.hintPointObject->transform->Position();
      const glm::vec3 screen = cam->WorldToScreenPoint(target);
      if (auto* rt = hp.questHintImage->gameObject->GetComponent<hw::RectTransform>())
        rt->SetScreenPosition(glm::vec2(screen));
      const glm::vec3 from = body->Position();
      glm::vec3 forward = body->Forward();
      glm::vec3 to = target - from;
      // Height is taken out of both directions, so a target on another floor is judged only by its
      // compass direction.
      forward.y = 0.0f;
      to.y = 0.0f;
      bool ahead = true;
      // Normalising a zero vector would divide by zero, so a target straight above or below counts
      // as ahead. Otherwise the sign of the dot product decides: facing (0,0,1), a target toward
      // (3,0,4) gives 0.8 and shows, one toward (0,0,-5) gives -1 and is hidden.
      if (glm::length(forward) > 1e-6f && glm::length(to) > 1e-6f)
        ahead = glm::dot(glm::normalize(forward), glm::normalize(to)) >= 0.0f;  // within 90 degrees
      hp.questHintImage->gameObject->SetActive(ahead);
      // Uses the unflattened points, so height counts here: standing one floor below the target is
      // not yet being there.
      if (glm::distance(from, target) < kMarkerNearDistance) break;
    }
    co_await hw::NextFrame();
  }
  HintPoint& hp = questsList[quest].hintPoints[hint];
  if (hp.questHintImage) hp.questHintImage->gameObject->SetActive(false);
  // Cleared at the end, so EnableQuestHint and FinishQuest do not try to stop a task that has
  // already ended.
  hp.markerTask = {};
}

void StoryLineHelper::CheckOpenDoorInteraction(DoorController* door) {
  // The test for a null door matters when yourHouseDoor is not set either: two null pointers would
  // compare equal. Finishing OpenYourHome makes the condition false, so opening the same door
  // again does not repeat the step.
  if (IsInActiveQuests("OpenYourHome") && door && door == yourHouseDoor) {
    FinishQuest("CarQuest");
    FinishQuest("OpenYourHome");
    StartQuest("FindFriendsAtThePlayground", false);
  }
  if (IsInActiveQuests("NeighborCar") && door && door == enemyCarTrunk) FinishQuest("NeighborCar");
  // Not tied to a running quest: opening the cage always lets the children move, and StartQuest
  // ignores RiseUp when it is already running.
  if (door && door == cageDoor) {
    for (Child_AI_Controller* c : child_AI_Controllers) c->CanMove(true);
    StartQuest("RiseUp", false);
  }
}

// Called at each nightfall; StartQuest drops the call while the quest is running, or once it is
// completed if it is a single-time one.
void StoryLineHelper::StartNightReaction() { StartQuest("FindFlashlight", false); }
