#pragma once
// `savetool`, for players and tests:
//   savetool dump FILE    prints the save as one JSON object (see SaveJson.h); exit 0, or
//                         exit 1 with a one-line reason on stderr when FILE is not a save
//   savetool write FILE   reads such an object from standard input and writes FILE
#include <iosfwd>

int SaveToolMain(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err);
