/*
 * Passes the command line and the game's entry to hw::app::Main.
 */
#include "app/App.h"
#include "game/core/HushwoodEntry.h"

int main(int argc, char** argv) { return hw::app::Main(argc, argv, hw::game::Entry()); }
