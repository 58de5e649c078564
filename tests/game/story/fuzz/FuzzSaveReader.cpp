// libFuzzer target for the save-file reader (tools/fuzz.sh builds and runs it with clang).
// Besides not crashing, whatever the reader accepts must write out and read back to the
// very same bytes. The test suite also calls this entry on mutated vectors.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/story/SaveFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  SaveData d;
  std::string err;
  if (!SaveFormat::Deserialize(bytes, d, err)) {
    if (err.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  const std::string once = SaveFormat::Serialize(d);
  SaveData again;
  if (!SaveFormat::Deserialize(once, again, err)) std::abort();
  if (SaveFormat::Serialize(again) != once) std::abort();
  return 0;
}
