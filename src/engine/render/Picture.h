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
// RGBA pixels of a PNG (or any picture stb_image reads) in the game's data, read through
// File::ReadData so a phone's packaged data works; null when it cannot be read or decoded.
// Free with stbi_image_free.
unsigned char* LoadDataPixels(const std::string& path, int& width, int& height, int& channels);
bool SavePng(const std::string& path, const Picture& image);

}  // namespace hw
