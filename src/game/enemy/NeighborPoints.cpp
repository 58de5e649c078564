/*
 * Gathers the patrol points from the hierarchy at creation, then keeps navPoints pointing at the
 * list in force. Basement events and, while one of the two quests is active, each NextPoint call
 * go through ChangeNavPoints, which may share a list, append to it or replace it. Because the
 * lists are shared pointers, whether a step edits the list or swaps the pointer decides who else
 * sees the change.
 */
#include "game/enemy/NeighborPoints.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"
#include "engine/scene/Transform.h"
#include "engine/system/Log.h"
#include "engine/system/Random.h"
#include "game/atmosphere/BasementTriggerController.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/enemy/NavPoint.h"
#include "game/story/StoryLineHelper.h"

HW_COMPONENT(NeighborPoints) {
  t.Field("finalPoints", &NeighborPoints::finalPointsAuthored)
      .Field("pointsRoot", &NeighborPoints::pointsRoot)
      .Expose("inBasement", &NeighborPoints::inBasement)
      .Expose("currentPoint", &NeighborPoints::currentPoint)
      .Expose("respawnPoint", &NeighborPoints::respawnPoint)
      .ExposeGetter("pointCount", [](const NeighborPoints& p) { return int(p.navPoints ? p.navPoints->size() : 0); })
      .Method("EnterToBasement", &NeighborPoints::EnterToBasement)
      .Method("ExitFromBasement", &NeighborPoints::ExitFromBasement);
}

namespace {
// An inactive object is skipped with everything below it. A point's own children are still
// visited, so points may be nested. The fallback to c covers a NavPoint whose OnCreate has not yet
// set pointTransform.
void CollectPoints(hw::Transform* t, std::vector<hw::Transform*>& out, bool plainLeaves) {
  for (hw::Transform* c : t->Children()) {
    if (!c->gameObject->ActiveSelf()) continue;
    if (NavPoint* p = c->gameObject->GetComponent<NavPoint>())
      out.push_back(p->pointTransform ? p->pointTransform : c);
    else if (plainLeaves && c->Children().empty())
      out.push_back(c);
    CollectPoints(c, out, plainLeaves);
  }
}
}  // namespace

void NeighborPoints::OnCreate() {
  if (!hw::ClaimInstance(Instance, this)) return;
  SubscribeWhileEnabled(BasementTriggerController::EnterToBasement, &NeighborPoints::EnterToBasement);
  SubscribeWhileEnabled(BasementTriggerController::ExitFromBasement, &NeighborPoints::ExitFromBasement);
  Init();
}

void NeighborPoints::Init() {
  // Where the player is, as the basement trigger last reported it.
  inBasement = TimeNWeatherController::inBasement;
  if (hw::GameObject* g = hw::GameObject::Find("Player_Target")) target = g->transform;
  navPoints->clear();
  basementPoints->clear();
  hw::Transform* root = pointsRoot ? pointsRoot : transform;
  const bool plain = pointsRoot != nullptr;
  CollectPoints(root, *navPoints, plain);
  if (hw::Transform* b = root->Find("BasementPoints")) CollectPoints(b, *basementPoints, plain);
  *finalPoints = finalPointsAuthored;
  // Must come before the next steps: outside the basement it strips the basement points that the
  // walk from the root also picked up, so neither the respawn point nor the default list is taken
  // from them.
  ChangeNavPoints();
  *navPoints = Sorted(*navPoints);
  respawnPoint = navPoints->empty() ? nullptr : navPoints->front();
  // Shares the list instead of copying it, so the first basement entry outside the quests appends
  // to the defaults too.
  startDefaultPoints = navPoints;
}

bool NeighborPoints::QuestActive(const char* name) {
  return StoryLineHelper::Instance && StoryLineHelper::Instance->IsInActiveQuests(name);
}

void NeighborPoints::ChangeNavPoints() {
  if (StoryLineHelper::Instance && inBasement) {
    // "RiseUp" wins when both quests are active. These two branches return the shared list itself,
    // uncopied, and skip the fallback for an empty list below.
    if (QuestActive("RiseUp")) {
      navPoints = finalPoints;
      return;
    }
    if (QuestActive("SaveChildrens")) {
      navPoints = basementPoints;
      return;
    }
  }
  if (inBasement) {
    // In place: the start-up list takes the basement points too, when it is still in force.
    const std::vector<hw::Transform*> add = *basementPoints;
    // The append goes through the copy because navPoints can be the very list basementPoints
    // points to, left so by "SaveChildrens", and a vector must not be given its own range to
    // insert.
    navPoints->insert(navPoints->end(), add.begin(), add.end());
  } else {
    // Filters into a new list, so the defaults keep their entries. With b1 a basement point, {1,
    // 2, b1, b1} becomes {1, 2}; other repeats keep their first place.
    auto kept = std::make_shared<std::vector<hw::Transform*>>();
    for (hw::Transform* p : *navPoints) {
      if (std::find(basementPoints->begin(), basementPoints->end(), p) != basementPoints->end()) continue;
      if (std::find(kept->begin(), kept->end(), p) != kept->end()) continue;
      kept->push_back(p);
    }
    navPoints = kept;
  }
  // Filtering can leave nothing, for instance when the basement list itself was in force. During
  // Init the defaults are still null, which the next check covers.
  if (!navPoints || navPoints->empty()) navPoints = startDefaultPoints;
  if (!navPoints) navPoints = std::make_shared<std::vector<hw::Transform*>>();
  // The sorted copy separates navPoints from any list it shared, so later appends do not reach the
  // defaults.
  navPoints = std::make_shared<std::vector<hw::Transform*>>(Sorted(*navPoints));
}

void NeighborPoints::EnterToBasement() {
  inBasement = true;
  ChangeNavPoints();
}

void NeighborPoints::ExitFromBasement() {
  inBasement = false;
  ChangeNavPoints();
}

std::vector<hw::Transform*> NeighborPoints::Sorted(const std::vector<hw::Transform*>& points) {
  std::vector<hw::Transform*> s = points;
  auto name = [](const hw::Transform* t) -> const std::string& { return t->gameObject->name; };
  // Two passes, and the second must be stable to keep the name order within one length: {10, 2, 1}
  // becomes {1, 10, 2}, then {1, 2, 10}.
  std::stable_sort(s.begin(), s.end(), [&](auto* a, auto* b) { return name(a) < name(b); });
  std::stable_sort(s.begin(), s.end(), [&](auto* a, auto* b) { return name(a).size() < name(b).size(); });
  return s;
}

glm::vec3 NeighborPoints::NextPoint() {
  hw::Log("InvokeNextPoint");
  // A quest can start without a basement event, so the set is chosen again here before drawing
  // from it.
  if (QuestActive("RiseUp") || QuestActive("SaveChildrens")) ChangeNavPoints();
  // With no points the neighbour is sent to this object's position, and currentPoint and the
  // marker stay as they were.
  if (!navPoints || navPoints->empty()) return transform->Position();
  const int i = hw::Random::Range(0, int(navPoints->size()));
  currentPoint = (*navPoints)[size_t(i)];
  if (target) target->SetPosition(currentPoint->Position());
  return currentPoint->Position();
}

void NeighborPoints::SetTargetPosition(const glm::vec3& position) {
  if (target) target->SetPosition(position);
}
