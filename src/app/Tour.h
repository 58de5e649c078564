#pragma once
// The town tour: one offscreen screenshot per place, from the viewpoints of the places table.
#include <string>

namespace hw::app {

class Game;

// Returns 0 when every picture was written, 2 otherwise (with a line on stderr).
int RunTour(Game& game, const std::string& dir, double frameTime);

}  // namespace hw::app
