// build/savetool: see game/story/SaveTool.h.
#include <iostream>

#include "engine/system/Log.h"
#include "game/story/SaveTool.h"

int main(int argc, char** argv) {
  hw::SetLogToStderr(false);  // the tool reports through its own one-line messages
  return SaveToolMain(argc, argv, std::cin, std::cout, std::cerr);
}
