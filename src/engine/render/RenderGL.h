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
  // The context is OpenGL ES 3 (a phone, or --gles) rather than desktop GL 3.3 core.
  static inline bool gles = false;
};

// What goes in front of every shader text: the API's #version line and, on GLES, the default
// precisions (high everywhere, so both APIs compute alike).
inline const char* ShaderPreamble() {
  return GLState::gles ? "#version 300 es\n"
                         "precision highp float;\n"
                         "precision highp int;\n"
                         "precision highp sampler2D;\n"
                         "precision highp sampler2DShadow;\n"
                       : "#version 330 core\n";
}

}  // namespace hw::render
