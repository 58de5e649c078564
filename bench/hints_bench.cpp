// The hints loader on large files: parse and fill a table of N pop-ups from a file in the
// authored layout, each with one text, or bare names (the most entries that fit under the
// 8 MiB cap: some 360,000). Time should grow linearly with N: compare the items per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/formats/Xml.h"
#include "game/text/PopUpTable.h"
#include "game/text/TextLanguages.h"

namespace {

std::string HintsFile(int entries, bool texts) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><ArrayOfPopUp>";
  for (int i = 0; i < entries; ++i) {
    xml += "<PopUp name=\"h" + std::to_string(i) + "\"";
    xml += texts ? "><Hints><Hint language=\"" + LanguageEnumName(i % kLanguagesCount) + "\">t</Hint></Hints></PopUp>"
                 : "/>";
  }
  return xml + "</ArrayOfPopUp>";
}

void BM_HintsLoad(benchmark::State& state) {
  const int entries = int(state.range(0));
  const std::string xml = HintsFile(entries, state.range(1) != 0);
  for (auto _ : state) {
    hw::XmlDocument doc;
    if (!doc.Parse(xml)) state.SkipWithError("parse failed");
    std::vector<PopUp> table;
    auto r = PopUpTable::Read(table, doc);
    if (!r.ok) state.SkipWithError(r.error.c_str());
    benchmark::DoNotOptimize(table.data());
  }
  state.counters["bytes"] = double(xml.size());
  state.SetItemsProcessed(int64_t(state.iterations()) * entries);
}
// (entries, with a text)
BENCHMARK(BM_HintsLoad)
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({80000, 1})
    ->Args({80000, 0})
    ->Args({360000, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
