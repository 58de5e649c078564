#pragma once
// The size of what is drawn to, in pixels. The window keeps it current; without a window it
// stays at the configured size, so projection maths works headless too.
#include <charconv>
#include <string_view>

namespace hw {

struct Screen {
  static inline int width = 1280;   // drawable pixels
  static inline int height = 720;
  static inline float dpiScale = 1.0f;  // drawable pixels per window unit (2 on a retina screen)

  // The safe area: drawable pixels at each edge that a notch, rounded corners or the system's
  // bars may hide. The platform layer reports them (on a desktop, the HW_SAFE_AREA variable or
  // --safe-area); UI canvases lay their controls out inside.
  static inline int safeLeft = 0, safeTop = 0, safeRight = 0, safeBottom = 0;

  // Reads "LEFT,TOP,RIGHT,BOTTOM" in pixels (whole numbers from 0 to 4096); false, and the
  // insets untouched, for anything else.
  static bool SetSafeArea(std::string_view insets) {
    int v[4];
    for (int i = 0; i < 4; ++i) {
      size_t end = i < 3 ? insets.find(',') : insets.size();
      if (end == std::string_view::npos) return false;
      std::string_view part = insets.substr(0, end);
      auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), v[i]);
      if (ec != std::errc() || ptr != part.data() + part.size() || v[i] < 0 || v[i] > 4096) return false;
      insets.remove_prefix(i < 3 ? end + 1 : end);
    }
    safeLeft = v[0];
    safeTop = v[1];
    safeRight = v[2];
    safeBottom = v[3];
    return true;
  }
};

}  // namespace hw
