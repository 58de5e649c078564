#pragma once
// A picture for UI images: a texture (or a region of one) loaded from a PNG of the data
// folder. Sprites are cached by path and live for the whole run, so components hold plain
// pointers to them.
//
// Scene files author a sprite as its data-relative path ("icons/Key.png", the ".png" may be
// left out). Game code looks item pictures up by resource name: Sprite::Resource("Icons/Key")
// reads data/icons/Key.png (the folder part of a resource name is lower-cased).
#include <cstdint>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/scene/Registry.h"

namespace hw {

struct Sprite {
  std::string path;           // as asked for; what scene files and state dumps show
  uint32_t texture = 0;       // Draw2D id
  glm::ivec2 size{0, 0};      // pixels of the region
  glm::vec2 uvMin{0, 0}, uvMax{1, 1};

  // Null (warned once per path) when the file cannot be read.
  static Sprite* Load(std::string_view dataRelativePath);
  static Sprite* Resource(std::string_view resourcePath);
  // A sprite made from pixels (tests, generated pictures), registered under a name.
  static Sprite* FromPixels(std::string_view name, int width, int height, const uint8_t* rgba);
  // Null when nothing was loaded under that path yet.
  static Sprite* Find(std::string_view path);
};

template <> struct FieldCodec<Sprite*> {
  static bool Bind(Sprite*& out, const SceneValue& v, BindContext& ctx, std::string& err);
  static StateValue Read(Sprite* const& s) { return s ? StateValue::String(s->path) : StateValue::Null(); }
};

}  // namespace hw
