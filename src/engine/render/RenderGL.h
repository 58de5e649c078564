#pragma once
// Private to the render module: GL headers and the state shared by the window, Draw2D and
// the renderer.
#include <epoxy/gl.h>

#include <cstdint>

namespace hw::render {

// A context is current, and its generation: GPU objects made under an older generation are
// stale (the window was reopened) and are remade rather than freed.
struct GLState {
  static inline bool alive = false;
  static inline uint32_t generation = 0;
};

}  // namespace hw::render
