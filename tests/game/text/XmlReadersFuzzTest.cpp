// A fixed-seed mutation run through the XML readers' fuzz target: the authored files and
// a few hand-made documents, bent in the ways that break parsers (cut short, bytes
// flipped, markup spliced in, ranges repeated). It proves nothing a long fuzzing run
// would not, but it keeps the target honest on every build.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/File.h"
#include "engine/system/Random.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int RunTarget(const std::string& input) {
  return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  for (const char* f : {"/XML/hints_multilanguage.xml", "/XML/Menu/menu_hints_multilanguage.xml",
                        "/XML/texts_multilanguage.xml"}) {
    auto bytes = hw::File::ReadAll(std::string(HW_SOURCE_DATA_DIR) + f);
    EXPECT_TRUE(bytes.has_value()) << f;
    if (bytes) seeds.push_back(*bytes);
  }
  seeds.push_back("<ArrayOfPopUp><PopUp name=\"Locked\"><Hints><Hint language=\"es\">a</Hint></Hints></PopUp>"
                  "<PopUp name=\"Locked\"/></ArrayOfPopUp>");
  seeds.push_back("<ArrayOfLocalizationForText><LocalizationForText id=\"a\"><Languages><Language language=\"ru\">"
                  "<![CDATA[x]]>y<b>z</b></Language></Languages></LocalizationForText></ArrayOfLocalizationForText>");
  return seeds;
}

const std::string_view kTokens[] = {"<", ">", "&", "&amp;", "&#xD;", "&#0;", "&#x110000;", "\"", "'", "/>",
                               "</Hint>", "<Hint language=\"en\">", "<Hint language=\"xx\">", "<Hint>",
                               "<PopUp name=\"Locked\">", "<PopUp>", "</PopUp>", "<Hints>", "<![CDATA[", "]]>",
                               "<!--", "-->", "<?pi?>", "<!DOCTYPE a>", "<LocalizationForText id=\"\">",
                               "<Language language=\"ru\">", "\xEF\xBB\xBF", "\xFF\xFE", "\x01", std::string_view("\0", 1),
                               "\xD0", "\r", "\r\n"};

std::string Mutate(std::string s, hw::Random& rng) {
  const int steps = rng.NextInt(1, 5);
  for (int i = 0; i < steps; ++i) {
    const size_t n = s.size();
    const size_t at = n ? rng.NextBelow(uint32_t(n + 1)) : 0;
    switch (rng.NextInt(0, 6)) {
      case 0:  // cut short
        s.resize(at);
        break;
      case 1:  // flip a byte
        if (n) s[at % n] = char(rng.NextBelow(256));
        break;
      case 2: {  // splice markup in
        const std::string_view t = kTokens[rng.NextBelow(uint32_t(std::size(kTokens)))];
        s.insert(at, t.data(), t.size());
        break;
      }
      case 3: {  // drop a range
        const size_t len = rng.NextBelow(64);
        s.erase(at, len);
        break;
      }
      case 4: {  // repeat a range
        const size_t len = std::min<size_t>(rng.NextBelow(256), n - std::min(n, at));
        s.insert(at, s.substr(at, len));
        break;
      }
      default: {  // swap in a piece from elsewhere
        if (!n) break;
        const size_t from = rng.NextBelow(uint32_t(n));
        const size_t len = std::min<size_t>(rng.NextBelow(32), n - from);
        s.insert(at, s.substr(from, len));
      }
    }
  }
  return s;
}

TEST(XmlReadersFuzz, SeedsReadCleanly) {
  for (const std::string& s : Seeds()) EXPECT_EQ(RunTarget(s), 0);
}

TEST(XmlReadersFuzz, FixedSeedMutationRunNeverCrashes) {
  hw::Random rng(0x7e47'5eedu);
  const std::vector<std::string> seeds = Seeds();
  int runs = 0;
  for (int i = 0; i < 6000; ++i) {
    const std::string& seed = seeds[size_t(i) % seeds.size()];
    // The small seeds get the most rounds of mutation stacked on them.
    std::string input = Mutate(seed, rng);
    if (seed.size() < 1000) input = Mutate(input, rng);
    ASSERT_EQ(RunTarget(input), 0);
    ++runs;
  }
  EXPECT_EQ(runs, 6000);
}

}  // namespace
