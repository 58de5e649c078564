#pragma once
// What the program asks of the game it runs: the scene to open, the navigation settings its
// levels are built for, the viewpoints of the tour and any modules of its own. The app knows
// the game only through this; the game implements it once and hands it to hw::app::Main.
//
// The game's tables that the engine reads (input actions, animation postures, figure looks)
// are registered by the game itself, from its static initialisers, so that every program and
// test linking the game has them.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/navigation/NavMeshBuild.h"

namespace hw {

class World;

// One viewpoint of the tour: a screenshot named `name` from `position`, looking at `target`.
struct TourView {
  std::string name;
  glm::vec3 position{0.0f};
  glm::vec3 target{0.0f, 0.0f, 1.0f};
};

class GameEntry {
 public:
  virtual ~GameEntry() = default;
  // The scene the program opens when none is asked for.
  virtual std::string StartScene() const = 0;
  // The scene the tour walks through, and its viewpoints in order.
  virtual std::string TourScene() const { return StartScene(); }
  virtual std::vector<TourView> TourViews() const { return {}; }
  // Called once the tour's scene is loaded, before its first frame: the tour's camera goes
  // anywhere, so the game stops whatever it hides by the player's distance.
  virtual void BeginTour() {}
  // The navigation mesh settings the game's levels are built for.
  virtual NavMeshBuildSettings NavSettings() const { return {}; }
  // The window's title and icon (a PNG of the data folder); empty: the engine's defaults.
  virtual std::string WindowTitle() const { return {}; }
  virtual std::string WindowIcon() const { return {}; }
  // Adds the game's own modules, after the engine's and before the renderer.
  virtual void AddModules(World& /*world*/) {}
};

}  // namespace hw
