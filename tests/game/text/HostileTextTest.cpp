// Text files built to hurt: a DOCTYPE hidden by UTF-16, and hint tables large enough that a
// look-up per element would never finish.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/formats/Xml.h"
#include "game/text/PopUpTable.h"
#include "game/text/TextLanguages.h"

namespace {

// Widens each ASCII character to one 16-bit unit: 'A' becomes 41 00 in little-endian order and 00
// 41 in big-endian. The other byte is always zero, so the result is right for ASCII input only.
std::string Utf16(const std::string& ascii, bool bigEndian, bool bom) {
  std::string out;
  if (bom) out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) {
    if (bigEndian) out += '\0';
    out += c;
    if (!bigEndian) out += '\0';
  }
  return out;
}

const std::string kDoctype =
    "<?xml version=\"1.0\" encoding=\"utf-16\"?><!DOCTYPE a [<!ENTITY e \"boom\">]>"
    "<ArrayOfPopUp><PopUp name=\"Locked\"><Hints><Hint language=\"en\">&e;</Hint></Hints></PopUp></ArrayOfPopUp>";

TEST(HostileXml, OnlyUtf8IsAcceptedSoADoctypeCannotHide) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case refused[] = {
      {"UTF-16LE with a BOM and a DOCTYPE", Utf16(kDoctype, false, true)},
      {"UTF-16BE with a BOM and a DOCTYPE", Utf16(kDoctype, true, true)},
      {"UTF-16LE without a BOM", Utf16(kDoctype, false, false)},
      {"UTF-16 without a DOCTYPE", Utf16("<ArrayOfPopUp/>", false, true)},
      {"a DOCTYPE in UTF-8", kDoctype},
  };
  // Each case gets a fresh document and error string, so the message and the unloaded state come
  // from that refusal alone.
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    hw::XmlDocument doc;
    std::string err;
    EXPECT_FALSE(doc.Parse(c.bytes, &err));
    EXPECT_FALSE(err.empty());
    EXPECT_FALSE(doc.Loaded());
  }
  // The accepting half of the rule: a byte order mark and an encoding declaration are no grounds
  // for refusal when both say UTF-8.
  hw::XmlDocument doc;
  std::string err;
  EXPECT_TRUE(doc.Parse("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><ArrayOfPopUp/>", &err)) << err;
}

TEST(HostilePopUpTable, ALargeTableReadsWithFirstNameWinsAsBefore) {
  // Pop-ups the table already has, then a file with new ones, repeats and a known name.
  std::vector<PopUp> table{PopUp("Locked"), PopUp("Dark"), PopUp("Locked")};
  std::string xml = "<ArrayOfPopUp>";
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    // Every fourth element is "Locked"; the others repeat after 10000, so "hint0" comes at i = 0
    // and again at i = 10000.
    const std::string name = i % 4 == 3 ? "Locked" : "hint" + std::to_string(i % (n / 2));
    xml += "<PopUp name=\"" + name + "\"><Hints><Hint language=\"en\">t" + std::to_string(i) + "</Hint></Hints></PopUp>";
  }
  xml += "</ArrayOfPopUp>";
  hw::XmlDocument doc;
  ASSERT_TRUE(doc.Parse(xml));
  const auto r = PopUpTable::Read(table, doc);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.elements, n);
  // Each name once (the table's own duplicate stays), in first-seen order.
  size_t distinct = 0;
  // Counts a hint name if either of its two elements, i or i + 10000, was not turned into
  // "Locked". As 10000 divides by 4, both always agree, which gives 7500 names and a table of
  // 7503.
  for (int i = 0; i < n / 2; ++i) distinct += i % 4 != 3 || (i + n / 2) % 4 != 3;
  ASSERT_EQ(table.size(), 3 + distinct);
  auto en = [](const PopUp& p) { return p.displayedTexts[size_t(Languages::en)].text; };
  // The last element, i = 19999, leaves remainder 3 and so is a "Locked" one; its text "t19999"
  // overwrites all the earlier ones.
  EXPECT_EQ(en(table[0]), "t" + std::to_string(n - 1)) << "the first Locked takes every Locked element";
  EXPECT_EQ(en(table[2]), "") << "its twin is never found, as with a search from the front";
  // New names are appended behind the three pop-ups the table began with, so "hint0" lands at
  // index 3 and "hint1" at index 4.
  EXPECT_EQ(table[3].name, "hint0");
  EXPECT_EQ(en(table[3]), "t10000") << "a repeated name fills the same pop-up";
  EXPECT_EQ(PopUpTable::Find(table, "hint1"), &table[4]);
}

}  // namespace
