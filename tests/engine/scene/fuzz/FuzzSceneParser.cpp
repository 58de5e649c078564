// libFuzzer target for the scene-file parser (tools/fuzz.sh builds and runs it with clang).
// Any input must be parsed or refused without a crash; a refusal names a line inside the
// file and prints as one line with no raw control bytes. ctest runs it over its seed files
// only (SceneFuzzSmokeTest.cpp).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/scene/SceneFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  hw::SceneParseError err;
  auto doc = hw::ParseSceneText(text, "fuzz.scene", err);
  if (doc) return 0;
  if (err.message.empty() || err.file != "fuzz.scene") std::abort();
  int lines = 1;
  for (char c : text) lines += c == '\n';
  if (err.line < 1 || err.line > lines) std::abort();
  for (char c : err.ToString())
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) std::abort();
  return 0;
}
