// Fixed UI texts: records, the per-text component, the HUD's changer, and the
// translations file.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "game/story/GlobalSettings.h"
#include "game/text/LocalizationCatalog.h"
#include "game/text/LocalizationForTextEditor.h"
#include "game/text/LocalizationXml.h"
#include "game/text/TextLanguageChanger.h"
#include "TextTestUtil.h"

namespace {

using hwtest::FakeUiText;
using hw::test::LogCapture;

// Takes the entries exactly as given, with no check for order, repeats or empty texts, so a test
// can build a malformed record on purpose. The langName of each entry stays empty.
LocalizationForText Record(std::string id, std::vector<std::pair<Languages, std::string>> texts) {
  LocalizationForText r;
  r.instanceID = std::move(id);
  for (auto& [lang, text] : texts) r.languages.push_back(LanguagesForText{"", lang, text});
  return r;
}

// The position of an entry decides everything in it: index 1 becomes language 1, named "ru", with
// the placeholder "ru text". Both the default constructor and a count of zero give no entries,
// which is the state the later tests rely on to have a record filled from the translations file.
TEST(LocalizationForText, CountConstructorNamesAndPlaceholdersEachEntry) {
  LocalizationForText r(3);
  ASSERT_EQ(r.languages.size(), 3u);
  EXPECT_EQ(r.languages[0].text, "en text");
  EXPECT_EQ(r.languages[1].langName, "ru");
  EXPECT_EQ(r.languages[1].text, "ru text");
  EXPECT_EQ(int(r.languages[2].language), 2);
  EXPECT_TRUE(r.instanceID.empty());
  EXPECT_TRUE(LocalizationForText().languages.empty());
  EXPECT_TRUE(LocalizationForText(0).languages.empty());
}

class Localization : public hwtest::TextFixture {
 protected:
  void SetUp() override {
    // The base fixture is set up before the world exists and torn down after the world is gone, so
    // components are created and destroyed while the base fixture's state is in place.
    hwtest::TextFixture::SetUp();
    world = std::make_unique<hw::World>();
    world->CreateScene("MyTestScene");
  }
  void TearDown() override {
    world.reset();
    hwtest::TextFixture::TearDown();
  }
  // A UI text with its localizer; uID names its record in the translations file.
  LocalizationForTextEditor* Text(const std::string& name, const std::string& uID, hw::Transform* parent = nullptr) {
    hw::GameObject* g = hw::GameObject::Create(name, parent);
    // The fake text sits on the same object as the localizer, where Shown looks for it. Shown
    // doesn't check for null, so it works only for objects made by this helper.
    g->AddComponent<FakeUiText>();
    auto* e = g->AddComponent<LocalizationForTextEditor>();
    e->uID = uID;
    return e;
  }
  static std::string Shown(const LocalizationForTextEditor* e) { return e->gameObject->GetComponent<FakeUiText>()->text; }

  std::unique_ptr<hw::World> world;
};

TEST_F(Localization, ChangeObjectRenumbersKeepsTheEntriesAndFillsEmptyTexts) {
  auto* e = Text("Title", "pause.title");
  // Both entries claim Spanish and the second is empty. ChangeObject goes by position, so they
  // become "en" and "ru"; "Hello" is kept although its language changes, and only the empty text
  // gets the placeholder "ru text". The empty instanceID is filled from uID.
  e->localizations = Record("", {{Languages::es, "Hello"}, {Languages::es, ""}});
  e->ChangeObject();
  ASSERT_EQ(e->localizations.languages.size(), 2u);
  EXPECT_EQ(int(e->localizations.languages[0].language), 0);
  EXPECT_EQ(int(e->localizations.languages[1].language), 1);
  EXPECT_EQ(e->localizations.languages[0].langName, "en");
  EXPECT_EQ(e->localizations.languages[1].text, "ru text");
  EXPECT_EQ(e->localizations.instanceID, "pause.title");
}

TEST_F(Localization, ATextWithoutTheStoredLanguageKeepsWhatItShows) {
  auto* e = Text("Title", "x");
  e->localizations = Record("x", {{Languages::en, "Pause"}});
  e->ChangeLanguage();
  EXPECT_EQ(Shown(e), "Pause");
  // The record has no Russian entry, so the second ChangeLanguage finds nothing to show and must
  // leave "Pause" standing rather than blank the text.
  GlobalSettings::SetLanguage(Languages::ru);
  e->ChangeLanguage();
  EXPECT_EQ(Shown(e), "Pause");
}

TEST_F(Localization, SetDefaultTextShowsEnglishOnlyWhenThereIsSome) {
  auto* e = Text("Title", "x");
  GlobalSettings::SetLanguage(Languages::es);
  // English is put second so that it has to be found by its language, not by being first. While it
  // is empty nothing is shown, neither the Russian text nor one for the stored Spanish.
  e->localizations = Record("x", {{Languages::ru, "Пауза"}, {Languages::en, ""}});
  e->SetDefaultText();
  EXPECT_EQ(Shown(e), "");
  e->localizations.languages[1].text = "Pause";
  e->SetDefaultText();
  EXPECT_EQ(Shown(e), "Pause");
}

TEST_F(Localization, AnEmptyRecordIsTakenFromTheTranslationsFileByUID) {
  auto* e = Text("Resume", "pause.resume");
  GlobalSettings::SetLanguage(Languages::ru);
  e->ChangeLanguage();
  EXPECT_EQ(Shown(e), "Продолжить");
  EXPECT_EQ(e->localizations.instanceID, "pause.resume");
  // An id the translations file lacks leaves the record empty and the shown text untouched, with
  // no placeholder made up for it.
  auto* unknown = Text("Other", "no.such.id");
  unknown->ChangeLanguage();
  EXPECT_TRUE(unknown->localizations.languages.empty());
  EXPECT_EQ(Shown(unknown), "");
}

TEST_F(Localization, FindTextsCollectsInactiveTextsAndGivesEmptyIdsTheirUID) {
  hw::GameObject* hud = hw::GameObject::Create("HUD");
  auto* changer = hud->AddComponent<TextLanguageChanger>();
  hw::GameObject* pause = hw::GameObject::Create("PausePanel", hud->transform);
  auto* resume = Text("Resume", "pause.resume", pause->transform);
  // The panel is switched off before StartInit, so collecting must also reach texts whose parent
  // is inactive. Otherwise a closed panel would keep the old language when it is opened.
  pause->SetActive(false);
  auto* title = Text("Title", "own.title", hud->transform);
  title->localizations = Record("", {{Languages::en, "Own"}, {Languages::ru, ""}, {Languages::es, "Propio"}});

  changer->StartInit();
  ASSERT_EQ(changer->localizations.size(), 2u);
  ASSERT_EQ(changer->Records().size(), 2u);
  // Records holds pointers to the components' own records, in the same order as localizations.
  // Nothing is copied, so a change made through either list is seen in the other, and a pointer is
  // good only as long as its component lives.
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(changer->Records()[i], &changer->localizations[i]->localizations);
  EXPECT_EQ(title->localizations.instanceID, "own.title");
  EXPECT_EQ(title->localizations.languages[1].text, "ru text");
  // This text began with an empty record; its three entries show that StartInit also fills such
  // records from the translations file.
  EXPECT_EQ(resume->localizations.languages.size(), 3u);
}

// The pause menu's language button stores the language in the middle of a frame; by
// the end of that same call every collected text shows it.
class LanguageButton : public hw::Component {
 public:
  void OnUpdate() override {
    if (!press) return;
    press = false;
    GlobalSettings::SetLanguage(Languages::es);
    // Read straight after SetLanguage, inside the same OnUpdate, so a changer that waited for its
    // own next update would leave the old texts here.
    for (auto* t : texts) seen.push_back(t->gameObject->GetComponent<FakeUiText>()->text);
  }
  bool press = false;
  std::vector<LocalizationForTextEditor*> texts;
  std::vector<std::string> seen;
};

TEST_F(Localization, ALanguageSwitchRewritesEveryCollectedTextInTheSameFrame) {
  GlobalSettings::SetLanguage(Languages::ru);
  hw::GameObject* hud = hw::GameObject::Create("HUD");
  auto* changer = hud->AddComponent<TextLanguageChanger>();
  std::vector<LocalizationForTextEditor*> texts{Text("Resume", "pause.resume", hud->transform),
                                                Text("Music", "pause.music", hud->transform),
                                                Text("Back", "help.back", hud->transform),
                                                Text("Jump", "hud.jump", hud->transform)};
  hw::GameObject* hidden = hw::GameObject::Create("Hidden", hud->transform);
  texts.push_back(Text("Thanks", "final.thanks", hidden->transform));
  // Hidden only after its text was added and before StartInit, so the last of the five texts is
  // inactive throughout and must still follow both languages.
  hidden->SetActive(false);
  changer->StartInit();
  world->Step(1.0 / 60);  // the changer's first frame applies the stored language
  EXPECT_EQ(Shown(texts[0]), "Продолжить");
  EXPECT_EQ(Shown(texts[4]), "Спасибо за игру!");

  auto* button = hw::GameObject::Create("Language_Up")->AddComponent<LanguageButton>();
  button->texts = texts;
  button->press = true;
  world->Step(1.0 / 60);
  // Comparing the whole list also proves that the button fired once: a second press would have
  // appended five more texts.
  EXPECT_EQ(button->seen, (std::vector<std::string>{"Reanudar", "Música", "Atrás", "Saltar", "¡Gracias por jugar!"}));
}

// Without a stand-in, a localized text drives the engine's own UI text: the game needs no
// set-up for its texts to reach the screen.
TEST_F(Localization, ByDefaultTheEngineUiTextShowsTheLanguage) {
  // After the reset the localizer writes to hw::Text, which this object carries in place of the
  // fake used by the other tests.
  TextTarget::Reset();
  hw::GameObject* hud = hw::GameObject::Create("HUD");
  auto* changer = hud->AddComponent<TextLanguageChanger>();
  hw::GameObject* g = hw::GameObject::Create("Resume", hud->transform);
  auto* ui = g->AddComponent<hw::Text>();
  ui->text = "authored";
  g->AddComponent<LocalizationForTextEditor>()->uID = "pause.resume";
  changer->StartInit();
  world->Step(1.0 / 60);
  EXPECT_EQ(ui->text, "Resume");
  // No Step follows: the stored language reaches the screen text within the SetLanguage call
  // itself.
  GlobalSettings::SetLanguage(Languages::ru);
  EXPECT_EQ(ui->text, "Продолжить");
}

TEST_F(Localization, ADestroyedTextLeavesTheChanger) {
  hw::GameObject* hud = hw::GameObject::Create("HUD");
  auto* changer = hud->AddComponent<TextLanguageChanger>();
  // Neither text is a child of the HUD, yet both are collected: StartInit looks beyond the
  // changer's own children.
  auto* a = Text("A", "pause.resume");
  auto* b = Text("B", "pause.music");
  changer->StartInit();
  ASSERT_EQ(changer->localizations.size(), 2u);
  hw::GameObject::Destroy(a->gameObject);
  // The Step lets the destruction take effect before the list is counted. The changer holds plain
  // pointers, so an entry left behind would be used after its component is gone at the next
  // language switch.
  world->Step(1.0 / 60);
  ASSERT_EQ(changer->localizations.size(), 1u);
  EXPECT_EQ(changer->localizations[0], b);
  GlobalSettings::SetLanguage(Languages::es);  // must not touch the destroyed one
  EXPECT_EQ(Shown(b), "Música");
}

TEST_F(Localization, SaveThenLoadRoundTripsTheCollectedRecords) {
  hw::GameObject* hud = hw::GameObject::Create("HUD");
  auto* changer = hud->AddComponent<TextLanguageChanger>();
  // Points the changer at the test's scratch folder, so saving doesn't overwrite the authored
  // translations.
  changer->pathToTranslatesXML = dir.path;
  auto* a = Text("A", "a");
  a->localizations = Record("a", {{Languages::en, "Play"}, {Languages::ru, "Играть"}, {Languages::es, "Jugar"}});
  auto* b = Text("B", "b");
  b->localizations = Record("b", {{Languages::en, "Quit"}, {Languages::ru, "Выход"}, {Languages::es, "Salir"}});
  changer->StartInit();
  LogCapture log;
  ASSERT_TRUE(changer->SaveLocalizationsArray());
  EXPECT_TRUE(log.Has("", "Saved!!!"));

  // Each record is spoiled in a different language, so the load has to restore every entry and not
  // just the English one. Spanish is stored to prove that loading shows English whatever the
  // setting.
  a->localizations.languages[1].text = "changed";
  b->localizations.languages[0].text = "changed";
  GlobalSettings::SetLanguage(Languages::es);
  // Drops the lines logged by the save, so the checks below can only be met by the load.
  log.lines.clear();
  ASSERT_TRUE(changer->LoadLocalizationsArray());
  EXPECT_EQ(a->localizations.languages[1].text, "Играть");
  EXPECT_EQ(b->localizations.languages[0].text, "Quit");
  EXPECT_EQ(Shown(b), "Quit");  // each loaded text shows its English text
  EXPECT_TRUE(log.Has("", "Выход"));
  EXPECT_TRUE(log.Has("", "Text localizations are loaded!!!"));
}

// An empty xml means that no file is written at all, which is how the missing-file case is made.
struct BrokenTexts {
  const char* name;
  std::string xml;
  std::string keptEnglish;  // what record "a" holds afterwards
};

class LocalizationBroken : public Localization, public ::testing::WithParamInterface<BrokenTexts> {};

// Loading writes into the live records as it goes and doesn't roll back. A file that can't be
// parsed changes nothing, so "before" stays. With the unmatched id "zzz" or the unknown language
// "fr", the fault comes after the English text of "a" was read, so "filled" stays although the
// load returns false.
TEST_P(LocalizationBroken, StopsWithNodeNotFoundAndKeepsWhatWasFilledBefore) {
  hw::GameObject* hud = hw::GameObject::Create("HUD");
  auto* changer = hud->AddComponent<TextLanguageChanger>();
  changer->pathToTranslatesXML = dir.path;
  auto* a = Text("A", "a");
  a->localizations = Record("a", {{Languages::en, "before"}, {Languages::ru, "r"}, {Languages::es, "e"}});
  changer->StartInit();
  // The stream is a temporary that closes at the end of this statement, so the file is complete on
  // disk before the load opens it.
  if (!GetParam().xml.empty()) std::ofstream(dir / "texts_multilanguage.xml") << GetParam().xml;
  LogCapture log;
  EXPECT_FALSE(changer->LoadLocalizationsArray());
  EXPECT_TRUE(log.Has("error: ", "Node not found."));
  EXPECT_FALSE(log.Has("", "Text localizations are loaded!!!"));
  EXPECT_EQ(a->localizations.languages[0].text, GetParam().keptEnglish);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LocalizationBroken,
    ::testing::Values(
        BrokenTexts{"NoFile", "", "before"},
        BrokenTexts{"Malformed", "<ArrayOfLocalizationForText><LocalizationForText id=\"a\">", "before"},
        BrokenTexts{"IdMatchingNothing",
                    "<ArrayOfLocalizationForText><LocalizationForText id=\"a\"><Languages><Language "
                    "language=\"en\">filled</Language></Languages></LocalizationForText><LocalizationForText "
                    "id=\"zzz\"/></ArrayOfLocalizationForText>",
                    "filled"},
        BrokenTexts{"UnknownLanguage",
                    "<ArrayOfLocalizationForText><LocalizationForText id=\"a\"><Languages><Language "
                    "language=\"en\">filled</Language><Language language=\"fr\">x</Language></Languages>"
                    "</LocalizationForText></ArrayOfLocalizationForText>",
                    "filled"}),
    [](const auto& info) { return std::string(info.param.name); });

// The unknown language "xx" in the second record ends the reading: "ok" stays available, and
// "after" is never reached although it comes later in the same file.
TEST_F(Localization, CatalogStopsAtAFaultAndKeepsTheRecordsBeforeIt) {
  const std::string path = dir / "texts.xml";
  std::ofstream(path) << "<ArrayOfLocalizationForText>"
                         "<LocalizationForText id=\"ok\"><Languages><Language language=\"en\">Fine</Language>"
                         "</Languages></LocalizationForText>"
                         "<LocalizationForText id=\"bad\"><Languages><Language language=\"xx\">?</Language>"
                         "</Languages></LocalizationForText>"
                         "<LocalizationForText id=\"after\"/></ArrayOfLocalizationForText>";
  LogCapture log;
  EXPECT_FALSE(LocalizationCatalog::Load(path));
  EXPECT_TRUE(log.Has("error: ", "Node not found."));
  ASSERT_NE(LocalizationCatalog::Find("ok"), nullptr);
  EXPECT_EQ(LocalizationCatalog::Find("ok")->languages[0].text, "Fine");
  EXPECT_EQ(LocalizationCatalog::Find("after"), nullptr);

  // Clear drops the records of the scratch file. The next Find is made without a Load and still
  // succeeds, so the catalog fetches the authored file by itself when it is asked.
  LocalizationCatalog::Clear();
  EXPECT_NE(LocalizationCatalog::Find("menu.quit"), nullptr);  // back to the authored file
}

}  // namespace
