#pragma once
// The hushwood program: command line, window or headless loop.
namespace hw::app {
int Main(int argc, char** argv);
}
