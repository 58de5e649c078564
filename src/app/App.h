#pragma once
// The program: command line, window or headless loop, for the game that entry describes.
namespace hw {
class GameEntry;
}

namespace hw::app {
int Main(int argc, char** argv, GameEntry& entry);
}
