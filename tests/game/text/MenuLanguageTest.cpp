// The main menu's first-launch language choice from the device.
#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/system/Device.h"
#include "game/story/GlobalSettings.h"
#include "game/text/LocalizationForTextEditor.h"
#include "game/text/PopUpMassagesMenu.h"
#include "TextTestUtil.h"

namespace {

struct DeviceCase {
  const char* locale;
  int gameTime;  // stored play time before the menu starts
  Languages stored;  // language stored before
  Languages expected;
};

class MenuFirstLaunch : public hwtest::TextFixture, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(MenuFirstLaunch, PicksTheDeviceLanguageOnlyBeforeAnyPlay) {
  const DeviceCase& c = GetParam();
  hw::Device::SetSystemLanguageOverride(std::string(c.locale));
  GlobalSettings::SetLanguage(c.stored);
  if (c.gameTime) GlobalSettings::SetGameTime(c.gameTime);
  hw::World world;
  world.CreateScene("MainMenu");
  auto* menu = hw::GameObject::Create("MenuPopUps")->AddComponent<PopUpMassagesMenu>();
  EXPECT_EQ(GlobalSettings::GetLanguage(), c.expected);
  // The table has already switched: the loading hint reads in that language.
  const PopUp* hint = menu->GetRandomHint();
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->displayedText, hint->displayedTexts[size_t(c.expected)].text);
}

class MenuFirstLaunchAfterReset : public hwtest::TextFixture {};

INSTANTIATE_TEST_SUITE_P(Devices, MenuFirstLaunch,
                         ::testing::Values(DeviceCase{"es_ES.UTF-8", 0, Languages::en, Languages::es},
                                           DeviceCase{"es_MX", 1, Languages::en, Languages::es},
                                           DeviceCase{"ru_RU.UTF-8", 0, Languages::es, Languages::ru},
                                           DeviceCase{"de_DE.UTF-8", 0, Languages::ru, Languages::en},
                                           DeviceCase{"C", 0, Languages::es, Languages::en},
                                           DeviceCase{"es_ES.UTF-8", 2, Languages::ru, Languages::ru}));

// After a settings reset (a new game, the end of the game) the play time is gone, but the
// language the player chose stays: the reset stores the new-game flag, so the store is not new.
TEST_F(MenuFirstLaunchAfterReset, KeepsTheChosenLanguage) {
  hw::Device::SetSystemLanguageOverride(std::string("ru_RU.UTF-8"));
  GlobalSettings::SetLanguage(Languages::es);
  GlobalSettings::SetGameTime(500);
  GlobalSettings::ResetSettings();
  ASSERT_LE(GlobalSettings::GetGameTime(), 1);
  hw::World world;
  world.CreateScene("MainMenu");
  hw::GameObject::Create("MenuPopUps")->AddComponent<PopUpMassagesMenu>();
  EXPECT_EQ(GlobalSettings::GetLanguage(), Languages::es);
}

class MenuStart : public hwtest::TextFixture {};

TEST_F(MenuStart, OnASpanishDeviceTheWholeMenuComesUpInSpanish) {
  hw::Device::SetSystemLanguageOverride(std::string("es_ES.UTF-8"));
  int raised = 0;
  GlobalSettings::ChangeLanguage.Subscribe(hw::EventKey{&raised, {}}, [&raised] { ++raised; });
  hw::World world;
  world.CreateScene("MainMenu");
  auto* menu = hw::GameObject::Create("MenuPopUps")->AddComponent<PopUpMassagesMenu>();
  EXPECT_EQ(raised, 1);  // written through the setter
  GlobalSettings::ChangeLanguage.UnsubscribeAll(&raised);

  // What the main menu does before its first frame: every localized text, stored language.
  std::vector<std::pair<std::string, std::string>> captions{
      {"menu.continue", "Continuar"}, {"menu.newGame", "Nueva partida"}, {"menu.quit", "Salir"}};
  for (auto& [id, spanish] : captions) {
    hw::GameObject* g = hw::GameObject::Create(id);
    auto* text = g->AddComponent<hwtest::FakeUiText>();
    auto* loc = g->AddComponent<LocalizationForTextEditor>();
    loc->uID = id;
    loc->ChangeLanguage();
    EXPECT_EQ(text->text, spanish);
  }
  world.Step(1.0 / 60);
  EXPECT_EQ(GlobalSettings::GetLanguage(), Languages::es);
  EXPECT_EQ(menu->GetHintByName("MenuHint01")->displayedText,
            "Agáchate para moverte sin hacer ruido: el vecino oye tus pasos.");
}

}  // namespace
