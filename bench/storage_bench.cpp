// Costs of the settings store, file writes, random numbers and GUIDs.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/storage/File.h"
#include "engine/storage/Settings.h"
#include "engine/system/Guid.h"
#include "engine/system/Random.h"

namespace {

struct BenchStore {
  BenchStore() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "hw-bench-XXXXXX").string();
    if (char* made = ::mkdtemp(tmpl.data())) dir = made;
    hw::Settings::Open(dir + "/settings.db");
    for (int i = 0; i < 300; ++i) hw::Settings::SetInt("Popup" + std::to_string(i) + "Count", i);
    hw::Settings::SetString("Language", "ru");
  }
  ~BenchStore() {
    hw::Settings::Close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
};

BenchStore& Store() {
  static BenchStore store;
  return store;
}

void BM_SettingsGetInt(benchmark::State& state) {
  Store();
  const std::string key = "Popup150Count";
  for (auto _ : state) benchmark::DoNotOptimize(hw::Settings::GetInt(key, -1));
}
BENCHMARK(BM_SettingsGetInt);

void BM_SettingsGetString(benchmark::State& state) {
  Store();
  const std::string key = "Language";
  for (auto _ : state) benchmark::DoNotOptimize(hw::Settings::GetString(key, "en"));
}
BENCHMARK(BM_SettingsGetString);

// What a write costs the frame: the memory copy and the hand-over to the writer thread.
void BM_SettingsSetFloat(benchmark::State& state) {
  Store();
  const std::string key = "GeneratorFuel";
  float v = 0;
  for (auto _ : state) hw::Settings::SetFloat(key, v += 0.01f);
  hw::Settings::Flush();
}
BENCHMARK(BM_SettingsSetFloat)->Unit(benchmark::kMicrosecond);

// The doors' lock states at the first frame: 33 writes on the frame, then (Arg 1) waiting
// until the writer has them on the disk, which is one transaction and one sync.
void BM_Settings33Doors(benchmark::State& state) {
  Store();
  std::vector<std::string> keys;
  for (int i = 0; i < 33; ++i) keys.push_back("Door" + std::to_string(i) + "_5f0c2a8e-7d1b-4c3e");
  int v = 0;
  for (auto _ : state) {
    ++v;
    for (const std::string& k : keys) hw::Settings::SetInt(k, v);
    if (state.range(0)) hw::Settings::Flush();
  }
  hw::Settings::Flush();
}
BENCHMARK(BM_Settings33Doors)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FileWriteAtomic(benchmark::State& state) {
  const std::string path = Store().dir + "/save.dat";
  const std::string bytes(size_t(state.range(0)), 'x');
  for (auto _ : state) hw::File::WriteAtomic(path, bytes);
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
// Wall time: most of a durable write is waiting for the disk, which costs no CPU.
BENCHMARK(BM_FileWriteAtomic)->Arg(8 << 10)->Arg(256 << 10)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RandomRangeInt(benchmark::State& state) {
  hw::Random rng(1);
  for (auto _ : state) benchmark::DoNotOptimize(rng.NextInt(0, 10));
}
BENCHMARK(BM_RandomRangeInt);

void BM_RandomRangeFloat(benchmark::State& state) {
  hw::Random rng(1);
  for (auto _ : state) benchmark::DoNotOptimize(rng.NextFloat(3.0f, 10.0f));
}
BENCHMARK(BM_RandomRangeFloat);

void BM_NewGuid(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(hw::NewGuid());
}
BENCHMARK(BM_NewGuid);

}  // namespace
