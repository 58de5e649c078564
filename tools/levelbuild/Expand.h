#pragma once
// Templates and repeats, expanded on the parsed description before anything is built:
//
//   template "StreetLamp" { cylinder "Pole" { ... }  box "Head" { ... } }
//   use "StreetLamp" "StreetLamp1" { at -40 0 4.6 }      // a group holding the template's elements
//   repeat 16 step 12 0 0 {                              // copies moved by i × step
//     patch "Dash##" { rect -94 -0.08 3 0.16 ... }       // "##": the copy's number, 01..16
//   }
#include <string>

#include "LevelFile.h"

namespace levelbuild {

// Rewrites the tree in place; on failure returns false and sets error ("file:line: message").
bool ExpandTemplatesAndRepeats(Node& root, const std::string& fileName, std::string& error);

}  // namespace levelbuild
