#pragma once
// The places of the town, in one table: where the tour's camera stands for each, and what
// the scene test checks there. The town itself is data/levels/town.level; the named points
// are in data/scenes/MyTestScene.scene. Positions are world positions in metres.
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/navigation/NavMeshBuild.h"

// How the scene test judges a named point.
enum class TownPointCheck {
  Anchor,     // exists, with something solid just under it (where an item is put)
  OnNavMesh,  // lies on the navigation mesh
  Reachable,  // on the mesh, and the neighbour walks there from his spawn
  OnGround,   // stands on a floor, on the navigation mesh (where the player is put)
};

struct TownPlace {
  const char* name;        // "NeighbourHouse"
  const char* objectPath;  // the place's object in the scene ("Town/NeighbourHouse")
  glm::vec3 viewPosition;  // the tour's camera
  glm::vec3 viewTarget;    // what it looks at
  glm::vec3 probe;         // a floor point inside the place
  bool neighbourReaches;   // whether the neighbour walks to the probe from his spawn
};

struct TownPointGroup {
  const char* path;  // a point, or the parent of a set of points (children)
  bool children;     // the direct children are the points; a child that has children of its own is a
                     // subset, listed as a group of its own
  TownPointCheck check;
};

// An object the story's scripts look up by name or path, and what it must carry.
enum class TownObjectKind { Object, Door, Light, Trigger, Inactive };
struct TownStoryObject {
  const char* path;
  TownObjectKind kind;
};

class TownPlaces {
 public:
  // Every place of the town, in tour order.
  static const std::vector<TownPlace>& Places();
  static const TownPlace* Find(std::string_view name);
  // The named points and how each is checked.
  static const std::vector<TownPointGroup>& PointGroups();
  // The scene objects the story depends on.
  static const std::vector<TownStoryObject>& StoryObjects();

  // The navigation mesh settings the town is built for: doors are 1 m wide, so the mesh needs
  // a finer grid and a slimmer agent than the engine's defaults to pass through them.
  static hw::NavMeshBuildSettings NavSettings();

  static constexpr const char* kSceneName = "MyTestScene";
  static constexpr const char* kNeighbourSpawn = "NeighbourSpawn";
};
