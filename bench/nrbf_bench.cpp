// Save and load of a record with 200 items: encoding and decoding alone, and the whole
// Save()/Load() with the file (Save syncs the file to disk before renaming it into place).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "engine/storage/Paths.h"
#include "engine/system/Log.h"
#include "game/story/SaveController.h"
#include "game/story/SaveFormat.h"

namespace {

// Builds the same record on each call, so encoding, decoding and file runs work on equal data. The
// IDs differ but keep one length, since the suffix runs from 100000 to 100199.
SaveData Record200() {
  SaveData d;
  d.activeQuests.Add({"Arrival"});
  d.activeQuests.Add({"FindKey"});
  for (int i = 0; i < 200; ++i) {
    InventoryItemToSave it;
    it.name = "item" + std::to_string(i);
    it.ID = "5f0c2a8e-7d1b-4c3e-9a6f-" + std::to_string(100000 + i);
    it.type = InventoryObjType(i % 10);
    it.charged = i % 3 == 0;
    it.usedInObjID = "";
    it.ChargeLevel = float(i) / 200;
    it.SetPose({float(i), 1.5f, -float(i)}, {1, 0, 0, 0});
    it.parentTransformName = "Container";
    d.objectsInInventory.Add(it);
  }
  // The four letters as text, not an empty or missing name.
  d.playerParentTransformName = "null";
  return d;
}

void BM_SaveEncode200(benchmark::State& state) {
  const SaveData d = Record200();
  for (auto _ : state) benchmark::DoNotOptimize(SaveFormat::Serialize(d));
}
BENCHMARK(BM_SaveEncode200)->Unit(benchmark::kMicrosecond);

void BM_SaveDecode200(benchmark::State& state) {
  const std::string bytes = SaveFormat::Serialize(Record200());
  state.counters["bytes"] = double(bytes.size());
  // A new record for each pass keeps one decode from building on the last; its construction and
  // destruction are timed too.
  for (auto _ : state) {
    SaveData d;
    std::string err;
    benchmark::DoNotOptimize(SaveFormat::Deserialize(bytes, d, err));
  }
}
BENCHMARK(BM_SaveDecode200)->Unit(benchmark::kMicrosecond);

// Gives a benchmark its own save folder and deletes it afterwards. Declare it before the
// controller, so that it is destroyed after it.
class UserDir {
 public:
  UserDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "hw-bench-XXXXXX").string();
    // mkdtemp writes the final name into the buffer it is given, so the template must be a
    // writable string.
    if (char* made = ::mkdtemp(tmpl.data())) path = made;
    hw::Paths::SetPersistentDataPath(path);
  }
  ~UserDir() {
    hw::Paths::SetPersistentDataPath("");
    // With an error code remove_all reports a failed removal instead of throwing, which in a
    // destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

void BM_SaveControllerSave200(benchmark::State& state) {
  UserDir dir;
  SaveController c;
  c.saveData = Record200();
  for (auto _ : state) c.Save();
}
BENCHMARK(BM_SaveControllerSave200)->Unit(benchmark::kMicrosecond);

void BM_SaveControllerLoad200(benchmark::State& state) {
  UserDir dir;
  SaveController c;
  c.saveData = Record200();
  // One untimed save puts the file in place for the loads.
  c.Save();
  // Silenced only after the save, and switched on again below because the setting outlives this
  // benchmark.
  hw::SetLogToStderr(false);  // each load logs a line
  for (auto _ : state) benchmark::DoNotOptimize(c.Load());
  hw::SetLogToStderr(true);
}
BENCHMARK(BM_SaveControllerLoad200)->Unit(benchmark::kMicrosecond);

}  // namespace
