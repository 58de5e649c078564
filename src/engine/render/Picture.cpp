/*
 * Decodes picture files into RGBA8 memory and writes them back as PNG through stb. LoadPicture
 * copies the pixels from LoadDataPixels into a vector and frees the stb buffer.
 */
#include "engine/render/Picture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdint>
#include <cstring>
#include <optional>

#include "engine/storage/File.h"

namespace hw {

unsigned char* LoadDataPixels(const std::string& path, int& width, int& height, int& channels) {
  std::optional<std::string> bytes = File::ReadData(path, size_t(256) << 20);
  if (!bytes || bytes->empty() || bytes->size() > size_t(INT32_MAX)) return nullptr;
  // The final 4 forces four bytes per pixel, while channels reports the file's own count and must
  // not be used to step through the buffer.
  return stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes->data()), int(bytes->size()), &width, &height,
                               &channels, 4);
}

bool LoadPicture(const std::string& path, Picture& out) {
  out = Picture{};
  int w = 0, h = 0, n = 0;
  stbi_uc* px = LoadDataPixels(path, w, h, n);
  if (!px) return false;
  out.width = w;
  out.height = h;
  out.rgba.assign(px, px + size_t(w) * size_t(h) * 4);
  stbi_image_free(px);
  return true;
}

bool SavePng(const std::string& path, const Picture& image) {
  // Widened to size_t before multiplying, so large sizes do not overflow int.
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() < size_t(image.width) * size_t(image.height) * 4)
    return false;
  return stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) != 0;
}

}  // namespace hw
