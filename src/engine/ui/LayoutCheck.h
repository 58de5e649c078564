#pragma once
// A check of the UI as laid out on the current screen, for tests and scripted play on phone
// shapes: no two shown buttons of one canvas overlap, every shown button lies inside the
// screen's safe area, and every shown text fits its box. Run it after a frame was laid out.
#include <string>
#include <vector>

namespace hw {

// One line per fault ("Pause_Button leaves the safe area: ..."); empty when the screen is sound.
std::vector<std::string> CheckLayout();

}  // namespace hw
