#pragma once
// Reading and writing pictures: PNG, JPEG, BMP, TGA in; PNG out. RGBA8, top row first.
#include <cstdint>
#include <string>
#include <vector>

namespace hw {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  bool Empty() const { return rgba.empty(); }
};

// False (and an empty image) when the file is missing or not a picture.
bool LoadPicture(const std::string& path, Picture& out);
bool SavePng(const std::string& path, const Picture& image);

}  // namespace hw
