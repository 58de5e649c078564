// The real town, loaded headless with the real physics and navigation mesh: every place and
// named point where the story needs it, at the scale the characters move at.
#include <cmath>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/ClipAnimation.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/storage/Paths.h"
#include "game/core/HushwoodEntry.h"
#include "game/core/TownPlaces.h"
#include "game/devices/DoorController.h"
#include "game/devices/SlidingDoors.h"
#include "game/player/HidePlace.h"

#ifdef HW_LEVELBUILD_LINKED
#include "LevelBuild.h"
#endif

namespace {

std::string Str(const glm::vec3& v) {
  std::ostringstream s;
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}

// One town for every test of the suite: loading and baking it is the slow part.
class TownScene : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    world_ = std::make_unique<hw::World>();
    world_->AddModule<hw::AnimationSystem>();  // the animators, after the late updates
    world_->AddModule<hw::PhysicsWorld>();
    nav_ = world_->AddModule<hw::NavigationWorld>();
    nav_->settings = TownPlaces::NavSettings();
    std::string err;
    scene_ = hw::SceneManager::LoadSceneNow(TownPlaces::kSceneName, &err);
    loadError_ = err;
    if (scene_) {
      world_->Step(1.0 / 60.0);
      hw::Physics::SyncTransforms();
    }
  }
  static void TearDownTestSuite() {
    world_.reset();
    scene_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(scene_, nullptr) << loadError_; }

  static hw::GameObject* Obj(const std::string& path) { return hw::GameObject::FindByPath(path); }

  static bool OnMesh(const glm::vec3& p, glm::vec3* on = nullptr) {
    hw::NavMeshHit hit;
    if (!hw::NavMesh::SamplePosition(p, hit, 0.6f)) return false;
    if (on) *on = hit.position;
    glm::vec2 d(hit.position.x - p.x, hit.position.z - p.z);
    return glm::length(d) < 0.45f && std::fabs(hit.position.y - p.y) < 0.45f;
  }
  static hw::NavMeshPathStatus PathFromSpawn(const glm::vec3& to) {
    hw::GameObject* spawn = Obj(TownPlaces::kNeighbourSpawn);
    if (!spawn) return hw::NavMeshPathStatus::PathInvalid;
    hw::NavMeshPath path;
    hw::NavMesh::CalculatePath(spawn->transform->Position(), to, path);
    return path.status;
  }
  // The height of the first solid surface below `p` (within `depth`), or NaN.
  static float FloorBelow(const glm::vec3& p, float depth) {
    hw::RaycastHit hit;
    if (!hw::Physics::Raycast(p, {0, -1, 0}, hit, depth)) return NAN;
    return hit.point.y;
  }
  static float CeilingAbove(const glm::vec3& p, float height) {
    hw::RaycastHit hit;
    if (!hw::Physics::Raycast(p, {0, 1, 0}, hit, height)) return NAN;
    return hit.point.y;
  }

  static inline std::unique_ptr<hw::World> world_;
  static inline hw::NavigationWorld* nav_ = nullptr;
  static inline hw::Scene* scene_ = nullptr;
  static inline std::string loadError_;
};

TEST_F(TownScene, LoadsWithANavigationMeshOverTheWholeTown) {
  ASSERT_TRUE(hw::NavMesh::HasData());
  EXPECT_GT(nav_->PolygonCount(), 500);
  // Floors of every kind carry the mesh: ground, the road, a ground floor, an upper floor,
  // the basement, an attic.
  for (glm::vec3 p : {glm::vec3(-60, 0, -70), glm::vec3(70, 0, 1.5), glm::vec3(-45, 0.2, 14), glm::vec3(4.5, 3.2, -28),
                      glm::vec3(5.5, -2.8, -31), glm::vec3(-75, 3.2, 34)})
    EXPECT_TRUE(OnMesh(p)) << Str(p);
}

TEST_F(TownScene, EveryPlaceIsThereAndOnFootWhereTheStoryAllows) {
  for (const TownPlace& place : TownPlaces::Places()) {
    SCOPED_TRACE(place.name);
    EXPECT_NE(Obj(place.objectPath), nullptr) << place.objectPath;
    EXPECT_TRUE(OnMesh(place.probe)) << "probe " << Str(place.probe);
    hw::NavMeshPathStatus st = PathFromSpawn(place.probe);
    if (place.neighbourReaches)
      EXPECT_EQ(st, hw::NavMeshPathStatus::PathComplete) << "the neighbour cannot walk to " << Str(place.probe);
    else
      EXPECT_NE(st, hw::NavMeshPathStatus::PathComplete) << "the story closes this place, yet he walks in";
  }
}

TEST_F(TownScene, TheTourViewpointsStandInTheOpen) {
  for (const TownPlace& place : TownPlaces::Places()) {
    SCOPED_TRACE(place.name);
    // Nothing solid right in front of the camera: the first half of its sight line is free.
    glm::vec3 d = place.viewTarget - place.viewPosition;
    float len = glm::length(d);
    ASSERT_GT(len, 1.0f);
    hw::RaycastHit hit;
    bool blocked = hw::Physics::Raycast(place.viewPosition, d / len, hit, len * 0.5f);
    EXPECT_FALSE(blocked) << "the view is blocked by " << (hit.gameObject ? hit.gameObject->transform->Path() : "?")
                          << " at " << Str(hit.point);
  }
}

TEST_F(TownScene, NamedPointsLieWhereTheirScriptsNeedThem) {
  for (const TownPointGroup& g : TownPlaces::PointGroups()) {
    SCOPED_TRACE(g.path);
    hw::GameObject* root = Obj(g.path);
    ASSERT_NE(root, nullptr);
    std::vector<hw::Transform*> points;
    if (g.children) {
      for (hw::Transform* c : root->transform->Children())
        if (c->ChildCount() == 0) points.push_back(c);
      EXPECT_FALSE(points.empty());
    } else {
      points.push_back(root->transform);
    }
    for (hw::Transform* t : points) {
      glm::vec3 p = t->Position();
      std::string where = t->Path() + " at " + Str(p);
      switch (g.check) {
        case TownPointCheck::Anchor: {
          float below = FloorBelow(p + glm::vec3(0, 0.02f, 0), 0.4f);
          EXPECT_FALSE(std::isnan(below)) << where << ": nothing under it to rest on";
          EXPECT_LT(std::fabs(std::fabs(p.x) - 100.0f), 100.0f) << where;
          break;
        }
        case TownPointCheck::OnGround: {
          float below = FloorBelow(p + glm::vec3(0, 0.5f, 0), 1.0f);
          EXPECT_FALSE(std::isnan(below)) << where << ": no floor under it";
          if (!std::isnan(below)) {
            EXPECT_NEAR(below, p.y, 0.12f) << where << ": not standing on the floor";
          }
          EXPECT_TRUE(OnMesh(p)) << where << ": off the navigation mesh";
          break;
        }
        case TownPointCheck::OnNavMesh: EXPECT_TRUE(OnMesh(p)) << where; break;
        case TownPointCheck::Reachable:
          EXPECT_TRUE(OnMesh(p)) << where;
          EXPECT_EQ(PathFromSpawn(p), hw::NavMeshPathStatus::PathComplete) << where << ": the neighbour cannot get there";
          break;
      }
    }
  }
}

TEST_F(TownScene, TheStorysObjectsCarryWhatTheirScriptsLookFor) {
  for (const TownStoryObject& s : TownPlaces::StoryObjects()) {
    SCOPED_TRACE(s.path);
    hw::GameObject* g = Obj(s.path);
    ASSERT_NE(g, nullptr);
    switch (s.kind) {
      case TownObjectKind::Object: EXPECT_TRUE(g->ActiveInHierarchy()); break;
      case TownObjectKind::Inactive: EXPECT_FALSE(g->ActiveSelf()); break;
      case TownObjectKind::Light: EXPECT_NE(g->GetComponent<hw::Light>(), nullptr); break;
      case TownObjectKind::Trigger: {
        auto* c = g->GetComponent<hw::Collider>();
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->isTrigger);
        break;
      }
      case TownObjectKind::Door: {
        // The leaf is a direct child tagged "Door", with the collider the camera's ray hits.
        hw::Transform* leaf = g->transform->Find("Leaf");
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->gameObject->tag, "Door");
        EXPECT_NE(leaf->gameObject->GetComponent<hw::BoxCollider>(), nullptr);
        break;
      }
    }
  }
  // Looked up by name anywhere in the scene.
  for (const char* name : {"FG_BM_Cage_Door_Shape", "StorageLight", "StorageLight_1", "HidenStorage", "Door_Rear",
                           "PRP_Generator_only", "LiftDoorBox_Basement", "LiftDoorBox_Outdoor", "CodePlate",
                           "Player_Target", "AICarTarget_3", "AICarTarget_5"})
    EXPECT_NE(hw::GameObject::Find(name), nullptr) << name;
  // The boiler finds its effects below itself, hidden until they play.
  for (const char* name : {"SmokeBurstWhite", "ExplosionRoundFire"})
    EXPECT_NE(Obj("Town/NeighbourHouse/BM_Boiler/Boiler")->transform->FindDeep(name), nullptr) << name;
  // The shelter's open button is the code plate's sibling.
  EXPECT_EQ(Obj("Town/NeighbourHouse/BM_LiftHall/OpenShelterButton")->transform->Parent(),
            hw::GameObject::Find("CodePlate")->transform->Parent());
}

TEST_F(TownScene, DoorsAreOfRealSizeAndKeyHolesHaveACameraPlace) {
  struct Case {
    const char* door;
    bool keyhole;
  };
  for (const Case& c : {Case{"Town/PlayerHouse/yourHouseDoor", true}, Case{"Town/Shop/ShopZone/Door_Rear", true},
                        Case{"Town/Shop/ShopDoor", false}, Case{"Town/NeighbourHouse/NH_FrontDoor", true},
                        Case{"Town/NeighbourHouse/NH_StorageDoor", true}, Case{"Town/NeighbourHouse/Door_Bathroom_E", false},
                        Case{"Town/NeighbourHouse/BM_StairDoor", false}}) {
    SCOPED_TRACE(c.door);
    hw::GameObject* d = Obj(c.door);
    ASSERT_NE(d, nullptr);
    hw::Transform* leaf = d->transform->Find("Leaf");
    ASSERT_NE(leaf, nullptr);
    auto* box = leaf->gameObject->GetComponent<hw::BoxCollider>();
    ASSERT_NE(box, nullptr);
    hw::Bounds b = box->GetBounds();
    float width = std::max(b.max.x - b.min.x, b.max.z - b.min.z);
    EXPECT_GE(width, 0.9f);
    EXPECT_LE(width, 1.0f);
    EXPECT_NEAR(b.max.y - b.min.y, 2.1f, 0.03f);
    EXPECT_EQ(leaf->Find("CameraPlace") != nullptr, c.keyhole);
  }
}

TEST_F(TownScene, EveryDoorHasALeafALockKeyOfItsOwnAndWhatTheNeighbourNeeds) {
  std::set<DoorController*> hidingDoors;
  for (HidePlace* h : hw::GameObject::FindObjectsOfType<HidePlace>(true))
    for (DoorController* d : h->doorControllers) hidingDoors.insert(d);
  EXPECT_EQ(hidingDoors.size(), 4u);
  std::set<std::string> ids;
  const auto doors = hw::GameObject::FindObjectsOfType<DoorController>(true);
  EXPECT_GE(doors.size(), 30u);
  for (DoorController* d : doors) {
    SCOPED_TRACE(d->transform->Path());
    // The powered sliding doors have no leaf and keep no lock of their own.
    if (dynamic_cast<SlidingDoors*>(d)) continue;
    EXPECT_NE(d->doorTransform, nullptr);
    // The settings key of the lock: a GUID, and no two doors share one.
    EXPECT_EQ(d->ID.size(), 36u);
    EXPECT_TRUE(ids.insert(d->ID).second) << "two doors share the lock key " << d->ID;
    // A door shut and locked against him must take his way out of the navigation mesh.
    if (d->locked && d->closedForEnemy && d->closed) {
      ASSERT_NE(d->Obstacle(), nullptr);
      EXPECT_TRUE(d->Obstacle()->Enabled());
    }
    EXPECT_EQ(d->hidenPlaceDoor, hidingDoors.count(d) == 1);
  }
}

TEST_F(TownScene, StoreysStairsAndTheTunnelAreBuiltToTheMoversScale) {
  // Floors 3 m apart in the neighbour's house: basement, ground floor, first floor.
  EXPECT_NEAR(FloorBelow({4.5f, 1.0f, -29}, 2), 0.2f, 0.01f);
  EXPECT_NEAR(FloorBelow({4.5f, 4.0f, -28}, 2), 3.2f, 0.01f);
  EXPECT_NEAR(FloorBelow({5.5f, -2.0f, -31}, 2), -2.8f, 0.01f);
  // Rooms are high enough to stand and jump in; eyes at 1.7 m are well below the ceiling.
  EXPECT_GT(CeilingAbove({4.5f, 0.3f, -29}, 5) - 0.2f, 2.6f);
  EXPECT_GT(CeilingAbove({-45, 0.3f, 14}, 5) - 0.2f, 2.6f);
  // Every step of both flights rises at most 0.2 m: the character mover climbs them.
  struct Flight {
    glm::vec3 from, to;
  };
  // Rays from above each flight's top step and below the floor over it.
  for (const Flight& f : {Flight{{7.3f, 4, -33.95f}, {7.3f, 4, -30.45f}}, Flight{{-1.25f, 1, -35.2f}, {2.25f, 1, -35.2f}}}) {
    float last = NAN;
    int steps = 0;
    for (float t = 0; t <= 1.0001f; t += 0.02f) {
      glm::vec3 p = f.from + (f.to - f.from) * t;
      float y = FloorBelow(p, 12);
      ASSERT_FALSE(std::isnan(y));
      if (!std::isnan(last)) {
        EXPECT_LE(std::fabs(y - last), 0.2f + 1e-3f) << Str(p);
        if (std::fabs(y - last) > 0.05f) ++steps;
      }
      last = y;
    }
    EXPECT_GE(steps, 12);
  }
  // The tunnel: about 1.35 m inside, too low to walk through standing, and 1.6 m wide.
  float roof = CeilingAbove({38, 0.05f, -43}, 3);
  EXPECT_GT(roof, 1.25f);
  EXPECT_LT(roof, 1.45f);
  hw::RaycastHit side;
  ASSERT_TRUE(hw::Physics::Raycast({38, 0.6f, -43}, {0, 0, 1}, side, 2));
  EXPECT_NEAR(side.distance, 0.8f, 0.02f);
  // No way round the tunnel over the bank either: it is higher than a jump.
  EXPECT_GT(FloorBelow({38, 5, -36}, 6), 2.5f);
}

TEST_F(TownScene, TheBasementIsDarkAndTheHousesAreLit) {
  // The basement's lights are the two storage lights, which the power button switches on
  // (off at every start), the lamps on wall switches (off), the shelter's warning lamp (shown
  // while its panel moves) and the cabin's lamp, lit only while the elevator has power: none
  // is lit at the start.
  hw::game::Entry().BeginTour();
  int basement = 0, indoor = 0;
  for (hw::Light* l : hw::Light::All()) {
    if (!l->gameObject->ActiveInHierarchy() || l->gameObject->GetScene() != scene_) continue;
    glm::vec3 p = l->transform->Position();
    if (p.y < 0) ++basement;
    if (p.y > 0 && p.y < 7 && l->type == hw::LightType::Point) ++indoor;
  }
  EXPECT_EQ(basement, 0);
  for (const char* name : {"StorageLight", "StorageLight_1", "ElevatorLight"}) {
    hw::GameObject* g = hw::GameObject::Find(name);
    ASSERT_NE(g, nullptr) << name;
    ASSERT_NE(g->GetComponent<hw::Light>(), nullptr) << name;
    EXPECT_FALSE(g->GetComponent<hw::Light>()->Enabled()) << name;
  }
  EXPECT_GT(indoor, 15);
  // One sun, for the time of day to turn.
  int suns = 0;
  for (hw::Light* l : hw::Light::All())
    if (l->type == hw::LightType::Directional && l->gameObject->GetScene() == scene_) ++suns;
  EXPECT_EQ(suns, 1);
}

#ifdef HW_LEVELBUILD_LINKED
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The checked-in scene is what the level description builds today.
TEST(TownLevel, GeneratedSceneIsUpToDateWithTheDescription) {
  const std::string data = HW_SOURCE_DATA_DIR;
  std::string text, err;
  ASSERT_TRUE(levelbuild::BuildLevelFile(data + "/levels/town.level", "data/levels/town.level", text, err)) << err;
  EXPECT_TRUE(text == ReadAll(data + "/scenes/town_generated.scene")) << "town_generated.scene is out of date: run the town_scenes target";
}
#endif

// The menu's backdrop: the same town, looks only, with the turning camera pivot.
TEST(TownBackdrop, MainMenuLoadsTheTownAsLooksOnly) {
  hw::World world;
  world.AddModule<hw::AnimationSystem>();  // the animators, after the late updates
  world.AddModule<hw::PhysicsWorld>();
  world.AddModule<hw::NavigationWorld>()->settings = TownPlaces::NavSettings();
  std::string err;
  hw::Scene* s = hw::SceneManager::LoadSceneNow("MainMenu", &err);
  ASSERT_NE(s, nullptr) << err;
  hw::GameObject* pivot = hw::GameObject::Find("Camerapivot");
  ASSERT_NE(pivot, nullptr);
  EXPECT_NE(pivot->GetComponentInChildren<hw::Camera>(), nullptr);
  EXPECT_NE(hw::GameObject::Find("NeighbourStand"), nullptr);
  EXPECT_NE(hw::GameObject::FindByPath("Town/NeighbourHouse"), nullptr);
  int colliders = 0;
  for (const auto& o : s->Objects()) {
    std::vector<hw::Collider*> cs;
    o->GetComponents(cs);
    colliders += int(cs.size());
  }
  EXPECT_EQ(colliders, 0);
  // Of the town, only its renderers came through, all merged into static batches; nothing
  // inactive (the police car waits for its call) and no lamp's light.
  hw::GameObject* town = hw::GameObject::Find("Town");
  ASSERT_NE(town, nullptr);
  EXPECT_EQ(hw::GameObject::FindByPath("Town/PoliceZone"), nullptr);
  std::vector<hw::Component*> all;
  town->GetComponentsInChildren(all, true);
  int renderers = 0;
  for (hw::Component* c : all) {
    auto* r = dynamic_cast<hw::MeshRenderer*>(c);
    ASSERT_NE(r, nullptr) << c->gameObject->name;
    EXPECT_TRUE(r->isStatic) << c->gameObject->name;
    ++renderers;
  }
  EXPECT_GT(renderers, 1000);
  int lights = 0;
  for (hw::Light* l : hw::Light::All()) lights += l->gameObject->GetScene() == s;
  EXPECT_EQ(lights, 1);  // the menu's sun
  // The pivot turns slowly.
  glm::vec3 before = pivot->transform->EulerAngles();
  for (int i = 0; i < 60; ++i) world.Step(1.0 / 60.0);
  float turned = std::fabs(pivot->transform->EulerAngles().y - before.y);
  EXPECT_GT(turned, 0.5f);
  EXPECT_LT(turned, 3.0f);
}

}  // namespace

// A clip whose track names an object that is not there moves nothing, silently: every clip an
// object of the town lists must find every object it animates below that object.
TEST_F(TownScene, EveryClipOfTheTownBindsEveryObjectItAnimates) {
  int checked = 0;
  for (hw::ClipAnimation* anim : hw::GameObject::FindObjectsOfType<hw::ClipAnimation>(true)) {
    for (const std::string& entry : anim->clips) {
      std::string err;
      std::shared_ptr<const hw::AnimationClip> clip = hw::AnimationClip::Load(entry, &err);
      ASSERT_TRUE(clip) << anim->transform->Path() << " lists " << entry << ": " << err;
      for (const hw::ClipTrack& track : clip->tracks) {
        bool self = track.path.empty() || track.path == ".";
        EXPECT_TRUE(self || anim->transform->Find(track.path))
            << entry << " animates \"" << track.path << "\", which " << anim->transform->Path() << " does not hold";
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 8);  // the elevator's cabin and both wall door pairs at least
}
