// The town drawn offscreen from the tour's viewpoints: each picture must show something
// (not one flat colour). With HW_TOWN_SHOTS_DIR set, every place is saved there as a PNG.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/animation/AnimationSystem.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Picture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Visibility.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/sky/SkyController.h"
#include "game/core/HushwoodEntry.h"
#include "game/core/TownPlaces.h"
#include "support/OffscreenWindow.h"

namespace {

// Spread of the picture's brightness: a blank or single-colour frame has none.
double Spread(const std::vector<uint8_t>& rgba) {
  double sum = 0, sq = 0;
  size_t n = rgba.size() / 4;
  for (size_t i = 0; i < n; i += 7) {
    double l = 0.3 * rgba[i * 4] + 0.59 * rgba[i * 4 + 1] + 0.11 * rgba[i * 4 + 2];
    sum += l;
    sq += l * l;
  }
  double m = n / 7 ? sum / double(n / 7) : 0;
  return sq / double(std::max<size_t>(1, n / 7)) - m * m;
}

// An offscreen window, a world that draws into it, and the scene's own cameras set aside.
class TownShots : public ::testing::Test, protected hw::test::OffscreenWindow {
 protected:
  // The town scene is loaded by each test.
  bool Open(int width, int height) { return OffscreenWindow::Open({width, height, nullptr}); }
  // A camera of our own; the player's steps aside so the shot is ours.
  hw::GameObject* TourCamera() {
    hw::game::Entry().BeginTour();  // as the tour does: no distance culling from the player
    for (hw::Camera* other : std::vector<hw::Camera*>(hw::Camera::All())) other->SetEnabled(false);
    hw::GameObject* cam = hw::GameObject::Create("TourCamera");
    cam->AddComponent<hw::Camera>()->nearClip = 0.05f;
    return cam;
  }
  void TearDown() override { Close(); }
};

TEST_F(TownShots, EveryViewpointShowsItsPlace) {
  const char* dir = std::getenv("HW_TOWN_SHOTS_DIR");
  ASSERT_TRUE(Open(960, 540)) << Error();
  world->AddModule<hw::PhysicsWorld>();
  world->AddModule<hw::NavigationWorld>()->settings = TownPlaces::NavSettings();
  std::string err;
  ASSERT_NE(hw::SceneManager::LoadSceneNow(TownPlaces::kSceneName, &err), nullptr) << err;
  hw::GameObject* cam = TourCamera();
  auto* c = cam->GetComponent<hw::Camera>();
  c->fieldOfView = 62;
  c->farClip = 400;
  c->backgroundColor = {0.62f, 0.72f, 0.82f, 1};
  int shown = 0;
  // Contact sheets of six places at half size, for looking through the town at a glance.
  hw::Picture sheet;
  int sheetNo = 0;
  auto flush = [&] {
    if (dir && !sheet.Empty()) hw::SavePng(std::string(dir) + "/sheet" + std::to_string(sheetNo++) + ".png", sheet);
    sheet = {};
  };
  for (const TownPlace& p : TownPlaces::Places()) {
    if (!dir && shown >= 4) break;
    const char* only = std::getenv("HW_TOWN_SHOTS_ONLY");
    if (only && std::string(only).find(p.name) == std::string::npos) continue;
    cam->transform->SetPosition(p.viewPosition);
    cam->transform->LookAt(p.viewTarget);
    world->Step(1.0 / 60.0);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(renderer->ReadPixels(px, w, h));
    EXPECT_GT(Spread(px), 40.0) << p.name << " looks blank";
    if (dir) {
      EXPECT_TRUE(renderer->SaveScreenshot(std::string(dir) + "/" + p.name + ".png"));
      if (sheet.Empty()) {
        sheet.width = w;
        sheet.height = h / 2 * 3;
        sheet.rgba.assign(size_t(sheet.width) * size_t(sheet.height) * 4, 0);
      }
      int slot = shown % 6, ox = (slot % 2) * (w / 2), oy = (slot / 2) * (h / 2);
      for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x)
          for (int k = 0; k < 4; ++k)
            sheet.rgba[(size_t(oy + y) * size_t(sheet.width) + size_t(ox + x)) * 4 + size_t(k)] =
                px[(size_t(2 * y) * size_t(w) + size_t(2 * x)) * 4 + size_t(k)];
      if (slot == 5) flush();
    }
    ++shown;
  }
  flush();
}

double MeanLight(const std::vector<uint8_t>& rgba) {
  double sum = 0;
  size_t n = rgba.size() / 4;
  for (size_t i = 0; i < n; ++i) sum += 0.3 * rgba[i * 4] + 0.59 * rgba[i * 4 + 1] + 0.11 * rgba[i * 4 + 2];
  return n ? sum / double(n) : 0;
}

// No lamp burns in the basement before the power is on: it is much darker than the house.
TEST_F(TownShots, TheBasementIsDarkerThanTheRoomsAbove) {
  ASSERT_TRUE(Open(480, 270)) << Error();
  std::string err;
  ASSERT_NE(hw::SceneManager::LoadSceneNow(TownPlaces::kSceneName, &err), nullptr) << err;
  hw::GameObject* cam = TourCamera();
  auto light = [&](const char* place) {
    const TownPlace* p = TownPlaces::Find(place);
    cam->transform->SetPosition(p->viewPosition);
    cam->transform->LookAt(p->viewTarget);
    world->Step(1.0 / 60.0);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(renderer->ReadPixels(px, w, h));
    return MeanLight(px);
  };
  double hall = light("NeighbourHall"), corridor = light("BasementCorridor"), boiler = light("BasementBoiler");
  EXPECT_LT(corridor, hall * 0.6);
  EXPECT_LT(boiler, hall * 0.6);
}

// Mean brightness of a band of rows of the picture (0 top .. 1 bottom).
double BandLight(const std::vector<uint8_t>& rgba, int w, int h, double from, double to) {
  double sum = 0;
  size_t n = 0;
  for (int y = int(from * h); y < int(to * h); ++y)
    for (int x = 0; x < w; ++x, ++n) {
      const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
      sum += 0.3 * rgba[i] + 0.59 * rgba[i + 1] + 0.11 * rgba[i + 2];
    }
  return n ? sum / double(n) : 0;
}

// Noon and midnight from the same place on the main road, looking along it and a little up:
// the sky is bright and blue by day and near black at night, the street darker but still
// there under the lamps. With HW_TOWN_SHOTS_DIR set, both are saved as PNGs.
TEST_F(TownShots, NoonAndMidnightFromTheSamePlaceDifferAsDayAndNight) {
  ASSERT_TRUE(Open(480, 270)) << Error();
  std::string err;
  ASSERT_NE(hw::SceneManager::LoadSceneNow(TownPlaces::kSceneName, &err), nullptr) << err;
  auto* sky = hw::GameObject::FindObjectOfType<hw::SkyController>();
  ASSERT_NE(sky, nullptr);
  sky->dayLength = 0;  // the clock stands for the two pictures
  hw::GameObject* cam = TourCamera();
  cam->GetComponent<hw::Camera>()->farClip = 400;
  cam->transform->SetPosition({-30, 1.7f, 1.5f});
  cam->transform->LookAt({10, 6, 1.5f});
  struct Shot {
    double sky, street, blue;
  };
  auto shoot = [&](float hour, const char* name) {
    sky->SetHour(hour);
    for (int i = 0; i < 2; ++i) world->Step(1.0 / 60.0);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(renderer->ReadPixels(px, w, h));
    if (const char* dir = std::getenv("HW_TOWN_SHOTS_DIR")) renderer->SaveScreenshot(std::string(dir) + "/" + name + ".png");
    double blue = 0;
    for (int y = 0; y < h / 4; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
        blue += double(px[i + 2]) - double(px[i]);
      }
    return Shot{BandLight(px, w, h, 0.0, 0.25), BandLight(px, w, h, 0.75, 1.0), blue / double(w * (h / 4))};
  };
  const Shot noon = shoot(12.0f, "Noon"), midnight = shoot(0.0f, "Midnight");
  EXPECT_GT(noon.sky, 120.0) << "a day sky";
  EXPECT_LT(midnight.sky, 25.0) << "a night sky";
  EXPECT_GT(noon.blue, 40.0) << "blue by day";
  EXPECT_GT(noon.street, midnight.street * 2.0) << "the street darker at night";
  EXPECT_GT(midnight.street, 2.0) << "but not black";
}

// The rooms and openings the level builder writes: from inside the neighbour's hall, looking
// through each of its doors, what lies beyond is drawn only once the door stands open.
TEST_F(TownShots, BehindTheHallsShutDoorsNothingIsDrawnUntilTheyOpen) {
  ASSERT_TRUE(Open(320, 180)) << Error();
  std::string err;
  ASSERT_NE(hw::SceneManager::LoadSceneNow(TownPlaces::kSceneName, &err), nullptr) << err;
  hw::GameObject* cam = TourCamera();
  hw::GameObject* town = hw::GameObject::Find("Town");
  ASSERT_NE(town, nullptr);
  hw::Transform* hallObject = town->transform->Find("NeighbourHouse/Hall");
  ASSERT_NE(hallObject, nullptr);
  auto* hall = hallObject->gameObject->GetComponent<hw::VisibilityCell>();
  ASSERT_NE(hall, nullptr) << "the builder gives every room its cell";
  const hw::Bounds hallBox = hall->WorldBounds();
  int doors = 0;
  for (hw::VisibilityPortal* p : std::vector<hw::VisibilityPortal*>(hw::VisibilityPortal::All())) {
    if (!p->door || (p->front != hall && p->back != hall) || !(p->front && p->back)) continue;
    ++doors;
    // Stand in the hall just short of the doorway, looking through it.
    const glm::vec3 centre = p->WorldBounds().Center();
    glm::vec3 across = p->transform->Forward();
    if (!hallBox.Contains(centre + across * 1.2f)) across = -across;
    cam->transform->SetPosition(centre + across * 1.2f);
    cam->transform->LookAt(centre - across * 3.0f);
    world->Step(1.0 / 60.0);
    const int shut = renderer->Stats().triangles;
    const glm::quat was = p->door->LocalRotation();
    p->door->SetLocalEulerAngles({0, 90, 0});
    world->Step(1.0 / 60.0);
    const int open = renderer->Stats().triangles;
    p->door->SetLocalRotation(was);
    EXPECT_GT(open, shut) << p->gameObject->name << ": an open door shows the room behind it";
  }
  EXPECT_GE(doors, 2) << "doors between the hall and its rooms";
}

TEST_F(TownShots, TheMenuBackdropShowsTheTown) {
  ASSERT_TRUE(Open(960, 540)) << Error();
  std::string err;
  ASSERT_NE(hw::SceneManager::LoadSceneNow("MainMenu", &err), nullptr) << err;
  for (int i = 0; i < 3; ++i) world->Step(1.0 / 60.0);
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(renderer->ReadPixels(px, w, h));
  EXPECT_GT(Spread(px), 40.0);
  if (const char* dir = std::getenv("HW_TOWN_SHOTS_DIR")) renderer->SaveScreenshot(std::string(dir) + "/MainMenu.png");
}

}  // namespace
