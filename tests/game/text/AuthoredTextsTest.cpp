// The authored texts themselves: every name the code asks for is there in all three
// languages, the files are exactly in the layout the writer produces, and the texts pass
// the checks a translator's review would start with.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "engine/formats/Xml.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/storage/File.h"
#include "game/text/LocalizationXml.h"
#include "game/text/PopUpMassages.h"
#include "game/text/PopUpNames.h"
#include "game/text/PopUpTable.h"
#include "game/text/TextLanguages.h"
#include "TextTestUtil.h"

namespace {

using hwtest::Decode;

constexpr const char* kHints = "hints_multilanguage.xml";
constexpr const char* kMenuHints = "Menu/menu_hints_multilanguage.xml";
constexpr const char* kTexts = "texts_multilanguage.xml";

size_t Count(const std::u32string& s, char32_t c) { return size_t(std::count(s.begin(), s.end(), c)); }
bool HasCyrillic(const std::u32string& s) {
  return std::any_of(s.begin(), s.end(), [](char32_t c) { return c >= 0x400 && c <= 0x4FF; });
}

// One text as a reviewer reads it: language by language.
struct Entry {
  std::string key;
  std::string text[3];
};

// Checks that hold for every authored text, whatever the file.
void ReviewText(const std::string& key, int lang, const std::string& text) {
  SCOPED_TRACE(key + " [" + LanguageEnumName(lang) + "]");
  const std::u32string u = Decode(text);
  ASSERT_FALSE(u.empty());
  EXPECT_NE(u.front(), U' ');
  EXPECT_NE(u.back(), U' ');
  EXPECT_EQ(text.find("  "), std::string::npos);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find("_text"), std::string::npos);
  EXPECT_FALSE(text.size() >= 5 && text.compare(text.size() - 5, 5, " text") == 0);
  EXPECT_EQ(text.find("TODO"), std::string::npos);
  if (lang == int(Languages::es)) {
    // Spanish opens every question and exclamation.
    EXPECT_EQ(Count(u, U'?'), Count(u, U'¿'));
    EXPECT_EQ(Count(u, U'!'), Count(u, U'¡'));
  } else {
    EXPECT_EQ(Count(u, U'¿') + Count(u, U'¡'), 0u);
  }
  if (lang == int(Languages::ru)) EXPECT_TRUE(HasCyrillic(u));
  else EXPECT_FALSE(HasCyrillic(u));
}

class AuthoredTexts : public hwtest::TextFixture {
 protected:
  std::vector<Entry> ReadPopUps(const char* file) {
    std::vector<PopUp> table;
    PopUpTable::ReadResult r = PopUpTable::ReadFile(table, DataXml(file));
    EXPECT_TRUE(r.ok) << r.error;
    std::vector<Entry> out;
    for (const PopUp& p : table) {
      Entry e{p.name, {}};
      for (int l = 0; l < 3; ++l) e.text[l] = p.displayedTexts[size_t(l)].text;
      out.push_back(e);
    }
    return out;
  }
  // The file's own structure, before any table logic could fill a gap.
  void ExpectOneTextPerLanguageInOrder(const char* file, const char* list, const char* texts) {
    hw::XmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(DataXml(file)));
    auto items = doc.Select(list);
    ASSERT_FALSE(items.empty());
    for (const hw::XmlElement& item : items) {
      auto langs = item.Select(texts);
      ASSERT_EQ(langs.size(), 3u);
      for (int l = 0; l < 3; ++l) EXPECT_EQ(langs[size_t(l)].Attribute("language").value_or(""), LanguageEnumName(l));
    }
  }
};

TEST_F(AuthoredTexts, EveryNameTheCodeAsksForHasThreeTextsInTheFile) {
  std::vector<Entry> file = ReadPopUps(kHints);
  std::map<std::string, const Entry*> byName;
  for (const Entry& e : file) EXPECT_TRUE(byName.emplace(e.key, &e).second) << "duplicate " << e.key;
  std::vector<PopUpRule> rules(CodePopUpRules().begin(), CodePopUpRules().end());
  rules.insert(rules.end(), QuestPopUpRules().begin(), QuestPopUpRules().end());
  for (const PopUpRule& rule : rules) {
    auto it = byName.find(std::string(rule.name));
    ASSERT_NE(it, byName.end()) << rule.name;
    for (int l = 0; l < 3; ++l) EXPECT_FALSE(it->second->text[l].empty()) << rule.name;
  }
  // And the other way round: a rule dropped from the lists leaves its texts asked for by nobody.
  for (const Entry& e : file) EXPECT_NE(FindPopUpRule(e.key), nullptr) << e.key << " has texts but no rule";
  // And the running table holds them with those texts, not placeholders, under the rule the
  // lists give (a name on both lists must not be given two).
  hw::World world;
  world.CreateScene("MyTestScene");
  auto* table = hw::GameObject::Create("PopUps")->AddComponent<PopUpMassages>();
  for (const PopUpRule& rule : rules) {
    const PopUp* p = table->GetHintByName(rule.name);
    ASSERT_NE(p, nullptr) << rule.name;
    EXPECT_EQ(p->showLimit, rule.showLimit) << rule.name;
    EXPECT_EQ(p->interval, rule.interval) << rule.name;
    for (int l = 0; l < 3; ++l)
      EXPECT_EQ(p->displayedTexts[size_t(l)].text, byName[std::string(rule.name)]->text[l]) << rule.name;
  }
}

// Where the code asks for a pop-up by name: the first argument of a call, or the start of a
// braced member, whose function or member name speaks of a pop-up or a hint
// (GetHintByName("x"), PopUpMassages::Find("x"), ShowPopUp("x"), hidePopUp_{"x"}), given as a
// literal or as a PopUpNames constant (named: on the list by construction). A pop-up built in
// place (PopUp{"x"}) and the list's own rules are not asks.
struct PopUpAsk {
  std::string name;  // the literal; empty when named by a constant
  size_t line;
};
std::vector<PopUpAsk> PopUpAsks(const std::string& code) {
  static const std::regex ask(
      R"re(\b(\w*(?:PopUp|popUp|Hint|hint)\w*)(?:::\w+)?\s*[({]\s*(?:"([^"]*)"|PopUpNames::\w+))re");
  std::vector<PopUpAsk> out;
  for (std::sregex_iterator m(code.begin(), code.end(), ask), end; m != end; ++m) {
    const std::string callee = (*m)[1].str();
    if (callee == "PopUp" || callee == "PopUpRule") continue;
    const size_t line = 1 + size_t(std::count(code.begin(), code.begin() + m->position(0), '\n'));
    out.push_back({(*m)[2].str(), line});
  }
  return out;
}

// The finder itself: every way the game's code asks for a pop-up is found.
TEST(PopUpAsks, FindsEveryFormOfAskAndNothingElse) {
  const std::string code = R"(
    PopUpMassages::Instance->GetHintByName("A");
    if (PopUp* p = PopUpMassages::Find( "B" )) {}
    ShowPopUp("C", 2.0f);
    CachedPopUp hidePopUp_{"D"};
    hud->ShowPopUp(PopUpMassages::Find(PopUpNames::Locked), 2);
    PopUp built{"NotAnAsk"};
    auto other = PopUp{"NotAnAskEither"};
    InvokeCall("NeedKeyPopUp", 2.1f, [] {});
    PopUpRule{"TheListItself", 1, 0},
    Find("NoPopUpInTheName");
  )";
  std::vector<std::string> names;
  for (const PopUpAsk& a : PopUpAsks(code)) names.push_back(a.name);
  ASSERT_EQ(names, (std::vector<std::string>{"A", "B", "C", "D", ""}));
  EXPECT_EQ(PopUpAsks(code)[2].line, 4u);
}

// The rule lists are the code's one list of names: a name written as a literal anywhere in
// the game's code (instead of a PopUpNames constant) must still be on them, or it shows nothing.
TEST_F(AuthoredTexts, EveryLiteralPopUpNameInTheGameCodeIsOnTheList) {
  const std::filesystem::path game = std::filesystem::path(HW_SOURCE_DATA_DIR).parent_path() / "src" / "game";
  ASSERT_TRUE(std::filesystem::is_directory(game)) << game;
  size_t asks = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(game)) {
    if (!e.is_regular_file() || (e.path().extension() != ".cpp" && e.path().extension() != ".h")) continue;
    const std::optional<std::string> code = hw::File::ReadAll(e.path().string());
    ASSERT_TRUE(code) << e.path();
    // The pattern is slow; most files cannot hold an ask at all.
    if (code->find("opUp") == std::string::npos && code->find("Hint") == std::string::npos &&
        code->find("hint") == std::string::npos) continue;
    for (const PopUpAsk& a : PopUpAsks(*code)) {
      ++asks;
      if (a.name.empty()) continue;
      EXPECT_NE(FindPopUpRule(a.name), nullptr)
          << e.path().string() << ":" << a.line << " asks for \"" << a.name << "\", which is on no list";
    }
  }
  // The game asks for pop-ups; finding no ask at all means the finder has lost its way.
  EXPECT_GT(asks, 0u) << "no pop-up ask found under " << game;
}

TEST_F(AuthoredTexts, TheFilesHoldOneTextPerLanguageInEnumOrder) {
  ExpectOneTextPerLanguageInOrder(kHints, PopUpTable::kListPath, PopUpTable::kTextsPath);
  ExpectOneTextPerLanguageInOrder(kMenuHints, PopUpTable::kListPath, PopUpTable::kTextsPath);
  ExpectOneTextPerLanguageInOrder(kTexts, LocalizationXml::kListPath, LocalizationXml::kTextsPath);
}

TEST_F(AuthoredTexts, PopUpTextsReadWell) {
  for (const char* file : {kHints, kMenuHints})
    for (const Entry& e : ReadPopUps(file)) {
      for (int l = 0; l < 3; ++l) ReviewText(e.key, l, e.text[l]);
      if (e.key != "Error") {
        EXPECT_NE(e.text[0], e.text[2]) << e.key << ": Spanish left in English";
      }
      // Phone-sized: refusals and quest entries are one or two lines; only the intro runs long.
      const size_t limit = e.key == "Intro" ? 130 : 100;
      for (int l = 0; l < 3; ++l) EXPECT_LE(Decode(e.text[l]).size(), limit) << e.key;
    }
}

TEST_F(AuthoredTexts, TheMenuHasAtLeastFifteenLoadingHints) {
  std::vector<Entry> menu = ReadPopUps(kMenuHints);
  EXPECT_GE(menu.size(), 15u);
  std::set<std::string> english;
  for (const Entry& e : menu) EXPECT_TRUE(english.insert(e.text[0]).second) << "repeated hint " << e.key;
}

TEST_F(AuthoredTexts, FixedUiTextsCoverEveryScreenInThreeLanguages) {
  hw::XmlDocument doc;
  ASSERT_TRUE(doc.LoadFile(DataXml(kTexts)));
  std::set<std::string> ids, screens;
  for (const hw::XmlElement& r : doc.Select(LocalizationXml::kListPath)) {
    const std::string id = r.Attribute("id").value_or("");
    EXPECT_TRUE(ids.insert(id).second) << "duplicate id " << id;
    screens.insert(id.substr(0, id.find('.')));
    auto langs = r.Select(LocalizationXml::kTextsPath);
    ASSERT_EQ(langs.size(), 3u) << id;
    for (int l = 0; l < 3; ++l) {
      ReviewText(id, l, langs[size_t(l)].Text());
      EXPECT_LE(Decode(langs[size_t(l)].Text()).size(), 80u) << id;
    }
    EXPECT_NE(langs[0].Text(), langs[2].Text()) << id;
  }
  for (const char* screen : {"hud", "pause", "help", "menu", "final"}) EXPECT_TRUE(screens.count(screen)) << screen;
  // The captions the menus and panels are built around.
  for (const char* id : {"menu.continue", "menu.newGame", "menu.quit", "pause.resume", "pause.mainMenu",
                         "pause.language", "help.controls", "help.continue", "help.back", "final.mainMenu"})
    EXPECT_TRUE(ids.count(id)) << id;
}

// The authored files are exactly what the writer writes for their contents, so a save
// from the authoring tools changes nothing but the texts a translator changed.
TEST_F(AuthoredTexts, FilesAreByteForByteTheWritersLayout) {
  for (const char* file : {kHints, kMenuHints}) {
    SCOPED_TRACE(file);
    std::vector<PopUp> table;
    ASSERT_TRUE(PopUpTable::ReadFile(table, DataXml(file)).ok);
    EXPECT_EQ(PopUpTable::ToXml(table), hw::File::ReadAll(DataXml(file)).value());
  }
  hw::XmlDocument doc;
  ASSERT_TRUE(doc.LoadFile(DataXml(kTexts)));
  std::vector<std::unique_ptr<LocalizationForText>> records;
  LocalizationXml::ReadResult r = LocalizationXml::Read(doc, [&records](const std::string& id) {
    records.push_back(std::make_unique<LocalizationForText>(kLanguagesCount));
    records.back()->instanceID = id;
    return records.back().get();
  });
  ASSERT_TRUE(r.ok) << r.error;
  std::vector<const LocalizationForText*> view;
  for (auto& rec : records) view.push_back(rec.get());
  EXPECT_EQ(LocalizationXml::ToXml(view), hw::File::ReadAll(DataXml(kTexts)).value());
}

}  // namespace
