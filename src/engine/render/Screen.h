#pragma once
// The size of what is drawn to, in pixels. The window keeps it current; without a window it
// stays at the configured size, so projection maths works headless too.
namespace hw {

struct Screen {
  static inline int width = 1280;   // drawable pixels
  static inline int height = 720;
  static inline float dpiScale = 1.0f;  // drawable pixels per window unit (2 on a retina screen)
};

}  // namespace hw
