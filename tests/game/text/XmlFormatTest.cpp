// The engine's XML reader and writer, on the shapes the text tables use.
#include <gtest/gtest.h>

#include <string>

#include "engine/formats/Xml.h"

namespace {

// Finish is called while the second Hints, its PopUp and the root are still open, so the expected
// text also pins that Finish closes them. An element given an empty text and one given nothing
// both come out self-closing, and quotes stay bare in text though markup characters are escaped.
TEST(XmlWriter, LaysOutAListAsTheSerializerDoes) {
  hw::XmlWriter w;
  w.StartElement("ArrayOfPopUp").SerializerNamespaces();
  w.StartElement("PopUp").Attribute("name", "Locked");
  w.StartElement("Hints");
  w.TextElement("Hint", "language", "en", "It's <locked> & \"shut\"");
  w.TextElement("Hint", "language", "ru", "");
  w.EndElement().EndElement();
  w.StartElement("PopUp").Attribute("name", "Empty").StartElement("Hints");
  EXPECT_EQ(w.Finish(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<ArrayOfPopUp xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n"
            "  <PopUp name=\"Locked\">\n"
            "    <Hints>\n"
            "      <Hint language=\"en\">It's &lt;locked&gt; &amp; \"shut\"</Hint>\n"
            "      <Hint language=\"ru\" />\n"
            "    </Hints>\n"
            "  </PopUp>\n"
            "  <PopUp name=\"Empty\">\n"
            "    <Hints />\n"
            "  </PopUp>\n"
            "</ArrayOfPopUp>");
}

// A parser turns a raw tab or line break inside an attribute into a space, and a raw CR LF in text
// into LF. The values come back equal only if the writer puts such characters out as character
// references.
TEST(XmlWriter, EscapesSoThatEveryValueReadsBackUnchanged) {
  const std::string attr = "a\"b<c>&d\ne\tf\rg";
  const std::string text = "line one\nline two\r\n<&> 'q' \"w\" ünï ёж ¿¡";
  hw::XmlWriter w;
  w.StartElement("R").Attribute("v", attr).Text(text);
  hw::XmlDocument doc;
  ASSERT_TRUE(doc.Parse(w.Finish()));
  EXPECT_EQ(doc.Root().Attribute("v").value(), attr);
  EXPECT_EQ(doc.Root().Text(), text);
}

TEST(XmlWriter, DropsCharactersXmlCannotCarry) {
  hw::XmlWriter w;
  // The literals are split because a hex escape takes every hex digit after it: "\x01b" would be
  // one character. The lengths 3 and 4 count the control characters.
  w.StartElement("R").Attribute("v", std::string("a\x01" "b", 3)).Text(std::string("c\x02\x1f" "d", 4));
  hw::XmlDocument doc;
  ASSERT_TRUE(doc.Parse(w.Finish()));
  EXPECT_EQ(doc.Root().Attribute("v").value(), "ab");
  EXPECT_EQ(doc.Root().Text(), "cd");
}

TEST(XmlDocument, SelectsByElementPathInDocumentOrder) {
  hw::XmlDocument doc;
  ASSERT_TRUE(doc.Parse(
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      "<ArrayOfPopUp xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
      "<PopUp name=\"a\"><Hints><Hint language=\"en\">A1</Hint><Other/><Hint language=\"ru\">A2</Hint></Hints></PopUp>"
      "<!-- a comment --><Stray/>"
      "<PopUp name=\"b\"><Hints><Hint language=\"en\"><![CDATA[<b>]]> &amp; more</Hint></Hints></PopUp>"
      "</ArrayOfPopUp>"));
  auto popUps = doc.Select("ArrayOfPopUp/PopUp");
  ASSERT_EQ(popUps.size(), 2u);
  EXPECT_EQ(popUps[0].Attribute("name").value(), "a");
  EXPECT_FALSE(popUps[0].Attribute("missing").has_value());
  auto hints = popUps[0].Select("Hints/Hint");
  ASSERT_EQ(hints.size(), 2u);
  EXPECT_EQ(hints[1].Text(), "A2");
  // The CDATA section and the escaped text after it join into one string, "<b>" plus " & more".
  EXPECT_EQ(popUps[1].Select("Hints/Hint").at(0).Text(), "<b> & more");
  EXPECT_TRUE(doc.Select("ArrayOfPopUp/Nothing").empty());
  // A document path starts with the root's own name, while a path on an element starts at its
  // children. An empty step, as in "//", matches nothing; it is not XPath's search at any depth.
  EXPECT_TRUE(doc.Select("Wrong/PopUp").empty());
  EXPECT_TRUE(doc.Select("ArrayOfPopUp//PopUp").empty());
  EXPECT_EQ(doc.Select("ArrayOfPopUp").size(), 1u);
}

TEST(XmlDocument, TextGathersNestedCharacterData) {
  hw::XmlDocument doc;
  ASSERT_TRUE(doc.Parse("<R>a<i>b<j>c</j></i>d<k/>e</R>"));
  EXPECT_EQ(doc.Root().Text(), "abcde");
  // Only the elements directly under R count, i and k; the text runs and the nested j do not.
  EXPECT_EQ(doc.Root().Children().size(), 2u);
}

// The name becomes the test's suffix, so it must be unique and hold only letters, digits or
// underscores.
struct BadInput {
  const char* name;
  std::string xml;
};

class XmlDocumentRefuses : public ::testing::TestWithParam<BadInput> {};

TEST_P(XmlDocumentRefuses, WithAMessageAndAnEmptyDocument) {
  hw::XmlDocument doc;
  std::string error;
  EXPECT_FALSE(doc.Parse(GetParam().xml, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(doc.Loaded());
  EXPECT_FALSE(doc.Root());
  EXPECT_TRUE(doc.Select("ArrayOfPopUp/PopUp").empty());
}

// Doctype and TooLarge are well formed, so they must be refused for what they hold: a document
// type, and 7 bytes of tags on top of kMaxBytes.
INSTANTIATE_TEST_SUITE_P(
    Inputs, XmlDocumentRefuses,
    ::testing::Values(BadInput{"Empty", ""}, BadInput{"Unclosed", "<ArrayOfPopUp><PopUp name=\"a\">"},
                      BadInput{"Mismatched", "<A><B></A></B>"}, BadInput{"BadAttribute", "<A b=c/>"},
                      BadInput{"TextOnly", "just text"},
                      BadInput{"Doctype", "<!DOCTYPE A [<!ENTITY e \"x\">]><A>&e;</A>"},
                      BadInput{"TooLarge", "<A>" + std::string(hw::XmlDocument::kMaxBytes, 'x') + "</A>"}),
    [](const auto& info) { return std::string(info.param.name); });

// The input is 200000 * (3 + 4) + 1 = 1400001 bytes, which must stay within kMaxBytes for Parse to
// accept it. Text has to go down through every level to reach the "x", where a call per level
// could exhaust the stack.
TEST(XmlDocument, DeepNestingNeitherCrashesNorRecurses) {
  const int depth = 200000;
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<a>";
  xml += "x";
  for (int i = 0; i < depth; ++i) xml += "</a>";
  hw::XmlDocument doc;
  ASSERT_TRUE(doc.Parse(xml));
  EXPECT_EQ(doc.Root().Text(), "x");
}

TEST(XmlDocument, MissingFileFailsCleanly) {
  hw::XmlDocument doc;
  std::string error;
  EXPECT_FALSE(doc.LoadFile("/nonexistent/folder/file.xml", &error));
  // The message must name the path, so that a log line shows which file failed.
  EXPECT_NE(error.find("/nonexistent/folder/file.xml"), std::string::npos);
}

}  // namespace
