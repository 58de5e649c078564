// The pop-up tables: look-up, normalization, language switch, display counts, and
// reading and writing their XML files.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/storage/File.h"
#include "engine/storage/Settings.h"
#include "game/story/GlobalSettings.h"
#include "game/text/PopUpMassages.h"
#include "game/text/PopUpMassagesMenu.h"
#include "game/text/PopUpTable.h"
#include "game/text/TextLanguages.h"
#include "TextTestUtil.h"

namespace {

using hw::test::LogCapture;

// Checks pop-up tables at two levels: the PopUpTable functions on plain vectors, and the
// PopUpMassages components that own such a table inside a world. Texts builds a pop-up entry by
// entry, so a table can have missing, repeated or unordered languages that the named constructor
// would not produce. Texts travel from XML into displayedTexts, and a language switch then copies
// one of them to displayedText. The component tests share process-wide state (stored settings, the
// data path, the static Instance and event), so they set paths and languages before adding the
// component that reads them.
PopUp Texts(std::string name, std::vector<std::pair<Languages, std::string>> texts) {
  PopUp p;
  p.name = std::move(name);
  for (auto& [lang, text] : texts) p.displayedTexts.push_back(DisplayedText{"", lang, text});
  return p;
}

// Binary mode keeps the bytes exactly as given. The temporary stream closes at the end of the
// statement, so the file is complete before the next line reads it. A failed open is not reported
// here and shows up only in the later read.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The position in displayedTexts must equal the enum value, because other code picks a text by
// indexing with the language. A default-constructed PopUp has no entries, so it cannot be indexed
// that way.
TEST(PopUp, NamedConstructorMakesOneEmptyTextPerLanguage) {
  PopUp p("KeyHole");
  ASSERT_EQ(p.displayedTexts.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(int(p.displayedTexts[i].language), i);
    EXPECT_EQ(p.displayedTexts[i].langName, GlobalSettings::LanguageName(Languages(i)));
    EXPECT_EQ(p.displayedTexts[i].text, "");
  }
  EXPECT_TRUE(PopUp().displayedTexts.empty());
  EXPECT_TRUE(PopUp().name.empty());
}

// The two name functions must agree, and turning a name back into a language must give the same
// value. An index past the last language, here 3, comes back as its digits, and the reverse
// look-up matches case exactly.
TEST(TextLanguages, NamesAreTheStoredLanguageNames) {
  for (int i = 0; i < kLanguagesCount; ++i) {
    EXPECT_EQ(LanguageEnumName(i), GlobalSettings::LanguageName(Languages(i)));
    EXPECT_EQ(LanguageFromEnumName(LanguageEnumName(i)), Languages(i));
  }
  EXPECT_EQ(LanguageEnumName(3), "3");
  EXPECT_FALSE(LanguageFromEnumName("EN").has_value());
  EXPECT_FALSE(LanguageFromEnumName("de").has_value());
}

struct NormalizeCase {
  const char* name;
  std::vector<std::pair<Languages, std::string>> in;
  std::vector<std::string> out;  // en, ru, es
};

class PopUpNormalize : public ::testing::TestWithParam<NormalizeCase> {};

// Position wins over the label. In the four-entry case the first entry is marked es with "uno"; it
// stays at index 0, keeps its text and is relabelled en, while the fourth entry is dropped.
// Entries that are missing or empty get the placeholder of their slot's language.
TEST_P(PopUpNormalize, GivesOneTextPerLanguageInEnumOrder) {
  std::vector<PopUp> table{Texts("P", GetParam().in)};
  PopUpTable::Normalize(table);
  const PopUp& p = table[0];
  ASSERT_EQ(p.displayedTexts.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(int(p.displayedTexts[i].language), int(i));
    EXPECT_EQ(p.displayedTexts[i].langName, LanguageEnumName(int(i)));
    EXPECT_EQ(p.displayedTexts[i].text, GetParam().out[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PopUpNormalize,
    ::testing::Values(
        NormalizeCase{"FourEntriesCutToTheirFirstThree",
                      {{Languages::es, "uno"}, {Languages::en, "dos"}, {Languages::ru, "tres"}, {Languages::en, "four"}},
                      {"uno", "dos", "tres"}},
        NormalizeCase{"NoneGetsThreeSeparatePlaceholders", {}, {"en_text", "ru_text", "es_text"}},
        NormalizeCase{"EmptyTextsArePlaceholdered", {{Languages::en, "Hello"}, {Languages::ru, ""}},
                      {"Hello", "ru_text", "es_text"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Changing one appended entry must leave its neighbours alone, so the placeholders cannot share a
// single record.
TEST(PopUpNormalize, AppendedEntriesAreSeparateRecords) {
  std::vector<PopUp> table{Texts("P", {})};
  PopUpTable::Normalize(table);
  table[0].displayedTexts[0].text = "changed";
  EXPECT_EQ(table[0].displayedTexts[1].text, "ru_text");
  EXPECT_EQ(table[0].displayedTexts[2].text, "es_text");
}

// Find compares whole names without trimming or folding case, and returns a pointer to the element
// inside the vector. Such a pointer is valid only until the vector reallocates.
TEST(PopUpLookUp, IsCaseSensitiveAndReturnsTheFirstOfDuplicates) {
  std::vector<PopUp> table{Texts("Locked", {{Languages::en, "first"}}), Texts("locked", {{Languages::en, "lower"}}),
                           Texts("Locked", {{Languages::en, "second"}})};
  ASSERT_NE(PopUpTable::Find(table, "Locked"), nullptr);
  EXPECT_EQ(PopUpTable::Find(table, "Locked"), &table[0]);
  EXPECT_EQ(PopUpTable::Find(table, "locked"), &table[1]);
  EXPECT_EQ(PopUpTable::Find(table, "LOCKED"), nullptr);
  EXPECT_EQ(PopUpTable::Find(table, "Locked "), nullptr);
  EXPECT_EQ(PopUpTable::Find(table, ""), nullptr);
}

TEST(PopUpLanguage, TakesTheFirstEntryOfTheLanguageAndKeepsTheOldTextWithoutOne) {
  std::vector<PopUp> table{Texts("A", {{Languages::en, "a-en"}, {Languages::ru, "a-ru"}, {Languages::ru, "a-ru2"}}),
                           Texts("B", {{Languages::en, "b-en"}})};
  // English goes first so that B holds a text before the switch to Russian, which it lacks. B then
  // keeps "b-en", while A takes the first of its two Russian entries.
  PopUpTable::ApplyLanguage(table, Languages::en);
  PopUpTable::ApplyLanguage(table, Languages::ru);
  EXPECT_EQ(table[0].displayedText, "a-ru");
  EXPECT_EQ(table[1].displayedText, "b-en");
  EXPECT_EQ(table[1].GetHintTextOnSelectedLanguage(), "b-en");
}

class PopUpStore : public hwtest::TextFixture {};

TEST_F(PopUpStore, DisplayCountLivesUnderNameCountAndASettingsResetClearsIt) {
  PopUp p("KeyHole");
  EXPECT_EQ(p.NumbersOfDisplay(), 0);
  p.NumbersOfDisplay(2);
  EXPECT_EQ(p.numbersOfDisplay, 2);
  EXPECT_EQ(hw::Settings::GetInt("KeyHoleCount", -1), 2);
  // The getter must read the store and not the field: numbersOfDisplay was last set to 2 here, yet
  // 5 is expected.
  hw::Settings::SetInt("KeyHoleCount", 5);  // written by someone else, e.g. the camera
  EXPECT_EQ(p.NumbersOfDisplay(), 5);
  // The key is built from the current name, so a rename looks at "HideCount", which holds nothing,
  // and the old count stays under "KeyHoleCount".
  p.name = "Hide";  // the key follows the name
  EXPECT_EQ(p.NumbersOfDisplay(), 0);
  // The old name returns first, so that the check after the reset looks at the key that held 5.
  p.name = "KeyHole";
  GlobalSettings::ResetSettings();
  EXPECT_EQ(p.NumbersOfDisplay(), 0);
}

// ---- XML files ----------------------------------------------------------------------------

class PopUpXml : public hwtest::TextFixture {
 protected:
  std::string Path() const { return dir / "hints.xml"; }
};

TEST_F(PopUpXml, SaveThenLoadGivesTheSameTexts) {
  std::vector<PopUp> table{PopUp("One"), PopUp("Two & <three>")};
  // The sample covers what XML writing can damage: a newline inside a text, markup characters in a
  // name, and letters outside ASCII.
  table[0].displayedTexts[0].text = "First line\nsecond line";
  table[0].displayedTexts[1].text = "Заперто.";
  table[1].displayedTexts[2].text = "¿Está cerrado con llave?";
  WriteFile(Path(), PopUpTable::ToXml(table));

  std::vector<PopUp> loaded;
  PopUpTable::ReadResult r = PopUpTable::ReadFile(loaded, Path());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.elements, 2);
  ASSERT_EQ(loaded.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(loaded[i].name, table[i].name);
    // Languages left empty must come back empty: reading a file adds no placeholders, only
    // normalizing does.
    for (size_t l = 0; l < 3; ++l) EXPECT_EQ(loaded[i].displayedTexts[l].text, table[i].displayedTexts[l].text);
  }
}

TEST_F(PopUpXml, APopUpTheTableLacksIsAddedAtTheEnd) {
  std::vector<PopUp> table{PopUp("Known")};
  // The file lists the unknown pop-up first to show that entries are matched by name, not
  // position: "Known" stays at index 0 and "New" goes behind it. Languages the file does not give
  // for "New" still get an entry, with empty text.
  WriteFile(Path(),
            "<ArrayOfPopUp><PopUp name=\"New\"><Hints><Hint language=\"ru\">новый</Hint></Hints></PopUp>"
            "<PopUp name=\"Known\"><Hints><Hint language=\"en\">known</Hint></Hints></PopUp></ArrayOfPopUp>");
  ASSERT_TRUE(PopUpTable::ReadFile(table, Path()).ok);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].displayedTexts[0].text, "known");
  EXPECT_EQ(table[1].name, "New");
  EXPECT_EQ(table[1].displayedTexts.size(), 3u);
  EXPECT_EQ(table[1].displayedTexts[1].text, "новый");
  EXPECT_EQ(table[1].displayedTexts[0].text, "");
}

// One damaged input and the state it leaves. A load is not rolled back, so keptEnglish tells how
// far the reading got before it stopped.
struct BrokenFile {
  const char* name;
  std::string xml;  // empty: no file at all
  std::string keptEnglish;  // what "A" holds afterwards
};

class PopUpXmlBroken : public PopUpXml, public ::testing::WithParamInterface<BrokenFile> {};

// The table comes from the "game": every load starts from A = "before".
TEST_P(PopUpXmlBroken, StopsWithNodeNotFoundAndKeepsWhatWasFilledBefore) {
  if (!GetParam().xml.empty()) WriteFile(dir / "hints_multilanguage.xml", GetParam().xml);
  hw::World world;
  world.CreateScene("MyTestScene");
  // Must come before AddComponent, which already loads from the data path.
  hw::Paths::SetDataPath(dir.path + "/no-data");  // start-up reads nothing
  LogCapture log;
  auto* table = hw::GameObject::Create("PopUps")->AddComponent<PopUpMassages>();
  table->pathToHintXML = dir.path;
  table->popUps = {PopUp("A"), PopUp("B")};
  table->popUps[0].displayedTexts[0].text = "before";
  // Start-up without data logs the same "Node not found." error. Without this clear, the check
  // below could pass on that earlier line instead of the one from LoadFromXML.
  log.lines.clear();

  EXPECT_FALSE(table->LoadFromXML());
  EXPECT_TRUE(log.Has("error: ", "Node not found."));
  EXPECT_FALSE(log.Has("", "Hints are loaded!!!"));
  EXPECT_EQ(table->popUps[0].displayedTexts[0].text, GetParam().keptEnglish);
}

// The first two files fail before any pop-up is applied, so even the readable "x" in the malformed
// one is not stored. The others parse, and fail on a later node once A's English text has been
// replaced. Each name becomes part of the test name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, PopUpXmlBroken,
    ::testing::Values(
        BrokenFile{"NoFile", "", "before"},
        BrokenFile{"Malformed", "<ArrayOfPopUp><PopUp name=\"A\"><Hints><Hint language=\"en\">x</Hint>", "before"},
        BrokenFile{"UnknownLanguageAfterAGoodOne",
                   "<ArrayOfPopUp><PopUp name=\"A\"><Hints><Hint language=\"en\">filled</Hint></Hints></PopUp>"
                   "<PopUp name=\"B\"><Hints><Hint language=\"de\">Hallo</Hint></Hints></PopUp></ArrayOfPopUp>",
                   "filled"},
        BrokenFile{"LanguageInOtherCase",
                   "<ArrayOfPopUp><PopUp name=\"A\"><Hints><Hint language=\"en\">filled</Hint>"
                   "<Hint language=\"RU\">x</Hint></Hints></PopUp></ArrayOfPopUp>",
                   "filled"},
        BrokenFile{"HintWithoutLanguage",
                   "<ArrayOfPopUp><PopUp name=\"A\"><Hints><Hint language=\"en\">filled</Hint><Hint>x</Hint>"
                   "</Hints></PopUp></ArrayOfPopUp>",
                   "filled"},
        BrokenFile{"PopUpWithoutName",
                   "<ArrayOfPopUp><PopUp name=\"A\"><Hints><Hint language=\"en\">filled</Hint></Hints></PopUp>"
                   "<PopUp><Hints/></PopUp></ArrayOfPopUp>",
                   "filled"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PopUpXml, TableSavesLoadsAndLogsAsAnAuthoringTool) {
  hw::World world;
  world.CreateScene("MyTestScene");
  LogCapture log;
  auto* table = hw::GameObject::Create("PopUps")->AddComponent<PopUpMassages>();
  // Redirects the save to the test's folder; the default folder holds the authored file, which
  // SaveToXML would overwrite.
  table->pathToHintXML = dir.path + "/XML";
  table->popUps[0].displayedTexts[1].text = "изменено";
  ASSERT_TRUE(table->SaveToXML());
  EXPECT_TRUE(log.Has("", "Hints are saved!!!"));
  EXPECT_TRUE(hw::File::Exists(dir.path + "/XML/hints_multilanguage.xml"));

  table->popUps[0].displayedTexts[1].text = "lost";
  // Makes the table one entry longer than the file just saved. The load logs the count difference
  // but still succeeds, and it keeps the extra entry.
  table->popUps.emplace_back("OnlyInMemory");
  log.lines.clear();
  ASSERT_TRUE(table->LoadFromXML());
  EXPECT_EQ(table->popUps[0].displayedTexts[1].text, "изменено");
  EXPECT_TRUE(log.Has("", "xmlNodeList.Count < popUps.Count"));
  EXPECT_TRUE(log.Has("", "Hints are loaded!!!"));

  table->ReplaceEmptyStrings();
  // ReplaceEmptyStrings also puts the folder back to the default, so a save after it would no
  // longer go to the test's folder.
  EXPECT_EQ(table->pathToHintXML, PopUpMassages::DefaultFolder());
  // The last entry is still "OnlyInMemory", whose texts were empty until the placeholders were
  // filled in.
  EXPECT_EQ(table->popUps.back().displayedTexts[2].text, "es_text");
}

TEST_F(PopUpXml, MenuTableWritesItsOwnFileInItsOwnFolder) {
  hw::World world;
  world.CreateScene("MainMenu");
  auto* menu = hw::GameObject::Create("MenuPopUps")->AddComponent<PopUpMassagesMenu>();
  EXPECT_EQ(menu->pathToHintXML, std::string(HW_SOURCE_DATA_DIR) + "/XML/Menu");
  // The default folder is checked first and then replaced, so that the save stays out of the
  // source data.
  menu->pathToHintXML = dir.path;
  ASSERT_TRUE(menu->SaveToXML());
  EXPECT_TRUE(hw::File::Exists(dir / "menu_hints_multilanguage.xml"));
}

// ---- tables in a scene --------------------------------------------------------------------

class PopUpScene : public hwtest::TextFixture {};

TEST_F(PopUpScene, ASecondTableDestroysItselfAndTheSlotClearsOnUnload) {
  hw::World world;
  hw::Scene& scene = world.CreateScene("MyTestScene");
  auto* first = hw::GameObject::Create("PopUps")->AddComponent<PopUpMassages>();
  hw::GameObject* second = hw::GameObject::Create("PopUps2");
  second->AddComponent<PopUpMassages>();
  EXPECT_EQ(PopUpMassages::Instance, first);
  // The step lets the second table's destruction take effect. Its removal must not clear Instance,
  // which belongs to the first table; only unloading the scene, which removes the first, empties
  // the slot.
  world.Step(1.0 / 60);
  EXPECT_EQ(PopUpMassages::Instance, first);
  EXPECT_EQ(PopUpMassages::Find("Locked"), first->GetHintByName("Locked"));
  world.UnloadScene(scene);
  EXPECT_EQ(PopUpMassages::Instance, nullptr);
  EXPECT_EQ(PopUpMassages::Find("Locked"), nullptr);
}

TEST_F(PopUpScene, StartsInTheStoredLanguageAndFollowsEveryChange) {
  GlobalSettings::SetLanguage(Languages::ru);
  hw::World world;
  world.CreateScene("MyTestScene");
  auto* table = hw::GameObject::Create("PopUps")->AddComponent<PopUpMassages>();
  int raised = 0;
  // The address of raised serves as the subscriber key. The event is static and outlives this
  // test, so the subscription has to be removed by that key at the end, or a later raise would
  // write to a dead local.
  PopUpMassages::ChangeLanguageEvent.Subscribe(hw::EventKey{&raised, {}}, [&raised] { ++raised; });
  world.Step(1.0 / 60);  // before the first frame: ChangePopUpLanguage
  EXPECT_EQ(table->GetHintByName("Locked")->displayedText, "Заперто.");
  EXPECT_EQ(raised, 1);

  // No world step follows: the setter itself must update the table and raise the event before it
  // returns.
  GlobalSettings::SetLanguage(Languages::es);
  EXPECT_EQ(table->GetHintByName("Locked")->displayedText, "Está cerrado con llave.");
  EXPECT_EQ(table->GetHintByName("Arrival")->displayedText, "Ya casi llegas. Espera a que el coche se detenga.");
  EXPECT_EQ(raised, 2);

  table->SetEnabled(false);  // a disabled table no longer listens
  GlobalSettings::SetLanguage(Languages::en);
  EXPECT_EQ(table->GetHintByName("Locked")->displayedText, "Está cerrado con llave.");
  PopUpMassages::ChangeLanguageEvent.UnsubscribeAll(&raised);
}

TEST_F(PopUpScene, RulesGiveLimitsAndAFirstShowingThatIsNeverHeldBack) {
  hw::World world;
  world.CreateScene("MyTestScene");
  auto* table = hw::GameObject::Create("PopUps")->AddComponent<PopUpMassages>();
  const PopUp* keyHole = table->GetHintByName("KeyHole");
  ASSERT_NE(keyHole, nullptr);
  EXPECT_EQ(keyHole->showLimit, 3);
  EXPECT_EQ(keyHole->interval, 120);
  // The HUD refuses while game time < lastShowTime + interval; the game time starts at 30.
  EXPECT_LE(keyHole->lastShowTime + keyHole->interval, 0);
  const PopUp* locked = table->GetHintByName("Locked");
  EXPECT_EQ(locked->showLimit, PopUp::kNoShowLimit);
  EXPECT_EQ(locked->interval, 0);
}

TEST_F(PopUpScene, MissingAuthoredFileStillGivesEveryNameAVisiblePlaceholder) {
  // The fixture's folder has no tables in it. The path is set before the component exists, and the
  // log capture starts before it too, because the failed load is reported during AddComponent. The
  // names are still found, so they do not depend on the file.
  hw::Paths::SetDataPath(dir.path);
  hw::World world;
  world.CreateScene("MyTestScene");
  LogCapture log;
  auto* table = hw::GameObject::Create("PopUps")->AddComponent<PopUpMassages>();
  EXPECT_TRUE(log.Has("error: ", "Node not found."));
  ASSERT_NE(table->GetHintByName("WrongKey"), nullptr);
  EXPECT_EQ(table->GetHintByName("WrongKey")->displayedTexts[1].text, "ru_text");
}

TEST_F(PopUpScene, RandomMenuHintIsDrawnFromTheWholeTable) {
  hw::World world;
  world.CreateScene("MainMenu");
  auto* menu = hw::GameObject::Create("MenuPopUps")->AddComponent<PopUpMassagesMenu>();
  ASSERT_GE(menu->popUps.size(), 15u);
  std::vector<int> seen(menu->popUps.size(), 0);
  // Enough draws to make a missed entry practically impossible: with 15 entries drawn evenly, each
  // would come up about 133 times.
  for (int i = 0; i < 2000; ++i) {
    PopUp* p = menu->GetRandomHint();
    ASSERT_NE(p, nullptr);
    // The index comes from pointer distance, which works only because GetRandomHint returns an
    // element of popUps itself and not a copy.
    ++seen[size_t(p - menu->popUps.data())];
  }
  for (int n : seen) EXPECT_GT(n, 0);
  // An empty table must give null instead of drawing from an empty range.
  menu->popUps.clear();
  EXPECT_EQ(menu->GetRandomHint(), nullptr);
}

}  // namespace
