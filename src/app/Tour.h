#pragma once
// The tour: one offscreen screenshot per viewpoint the game gives.
#include <string>
#include <vector>

#include "engine/system/GameEntry.h"

namespace hw::app {

class Game;

// Returns 0 when every picture was written, 2 otherwise (with a line on stderr).
int RunTour(Game& game, const std::vector<TourView>& views, const std::string& dir, double frameTime);

}  // namespace hw::app
