/*
 * Keeps no values of its own: the getters read the settings store by key and the setters write
 * straight to it. The language, volume and sensitivity setters raise their event after the write,
 * so a handler that reads the value back gets the new one. The game time, enemy avatar and
 * new-game setters raise nothing, so their readers have to ask again. The reset combines these
 * calls, and their order there matters.
 */
#include "game/story/GlobalSettings.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/storage/Settings.h"
#include "game/story/SaveController.h"

namespace {

constexpr const char* kLanguage = "Language";
constexpr const char* kMusicVolume = "MusicVolume";
constexpr const char* kSFXVolume = "SFXVolume";
constexpr const char* kSensitivity = "Sensitivity";
constexpr const char* kGameTime = "GameTime";
constexpr const char* kCurrentEnemyAvatar = "CurrentEnemyAvatar";
constexpr const char* kNewGame = "NewGame";
constexpr const char* kNewGameByDefault = "NewGameByDefault";

// A float preference whose default is written on the first read, so the store always
// shows what the game is using.
float FloatWithStoredDefault(const char* key, float def) {
  if (!hw::Settings::HasKey(key)) {
    hw::Settings::SetFloat(key, def);
    return def;
  }
  return hw::Settings::GetFloat(key, def);
}

}  // namespace

const char* GlobalSettings::LanguageName(Languages value) {
  switch (value) {
    case Languages::en: return "en";
    case Languages::ru: return "ru";
    case Languages::es: return "es";
  }
  // Reached only by a number cast to Languages that matches no enumerator.
  return "en";
}

Languages GlobalSettings::ParseLanguage(const std::string& name) {
  if (name == "ru") return Languages::ru;
  if (name == "es") return Languages::es;
  return Languages::en;
}

Languages GlobalSettings::GetLanguage() { return ParseLanguage(hw::Settings::GetString(kLanguage, "")); }

void GlobalSettings::SetLanguage(Languages value) {
  hw::Settings::SetString(kLanguage, LanguageName(value));
  ChangeLanguage.Raise();
}

float GlobalSettings::GetMusicVolume() { return FloatWithStoredDefault(kMusicVolume, 1.0f); }
void GlobalSettings::SetMusicVolume(float value) {
  hw::Settings::SetFloat(kMusicVolume, value);
  VolumeChanged.Raise();
}

float GlobalSettings::GetSFXVolume() { return FloatWithStoredDefault(kSFXVolume, 1.0f); }
void GlobalSettings::SetSFXVolume(float value) {
  hw::Settings::SetFloat(kSFXVolume, value);
  VolumeChanged.Raise();
}

float GlobalSettings::GetSensitivity() { return FloatWithStoredDefault(kSensitivity, 0.25f); }
void GlobalSettings::SetSensitivity(float value) {
  hw::Settings::SetFloat(kSensitivity, value);
  SensitivityChanged.Raise();
}

int GlobalSettings::GetGameTime() { return hw::Settings::GetInt(kGameTime, 0); }
void GlobalSettings::SetGameTime(int seconds) {
  // Saturates: a stored time near the limit (a long run, or a damaged store) stays there.
  const int64_t sum = int64_t(hw::Settings::GetInt(kGameTime, 0)) + seconds;
  // Added in 64 bits because the sum can leave int's range: 2147483640 plus 60 is 2147483700,
  // stored as 2147483647. A negative argument lowers the total.
  hw::Settings::SetInt(kGameTime, int(std::clamp<int64_t>(sum, INT_MIN, INT_MAX)));
}

int GlobalSettings::GetCurrentEnemyAvatar() { return hw::Settings::GetInt(kCurrentEnemyAvatar, 0); }
void GlobalSettings::SetCurrentEnemyAvatar(int value) { hw::Settings::SetInt(kCurrentEnemyAvatar, value); }

void GlobalSettings::SetNewGame(bool isNewGame) {
  hw::Settings::SetString(kNewGame, isNewGame ? "True" : "False");
  // An explicit choice ends the first-read mark, even when the flag stored is again "True".
  hw::Settings::DeleteKey(kNewGameByDefault);
}

bool GlobalSettings::NewGameByDefault() { return hw::Settings::GetInt(kNewGameByDefault, 0) == 1; }

bool GlobalSettings::GetNewGame() {
  // Only the first read takes this branch. Later reads find the key and still return true, so
  // NewGameByDefault is what tells this case from a chosen new game.
  if (!hw::Settings::HasKey(kNewGame)) {
    hw::Settings::SetString(kNewGame, "True");
    hw::Settings::SetInt(kNewGameByDefault, 1);
    return true;
  }
  // The comparison is exact: a stored "true" or "1" counts as false.
  return hw::Settings::GetString(kNewGame, "True") == "True";
}

void GlobalSettings::InitChangeLanguage() { ChangeLanguage.Raise(); }

void GlobalSettings::ResetSettings() {
  // Both values live in the store that DeleteAll empties, so they must be read before it.
  const Languages language = GetLanguage();
  const int avatar = GetCurrentEnemyAvatar();
  hw::Settings::DeleteAll();
  // Raises ChangeLanguage halfway through the reset: a handler run from here still reads avatar 0
  // and finds no new-game flag stored.
  SetLanguage(language);
  SetCurrentEnemyAvatar(avatar);
  // Stored, not left to a missing key: a missing flag means a lost store (NewGameByDefault).
  SetNewGame(true);
  SaveController::DeleteSaveFile();
  // The volumes and the sensitivity are back at their defaults: whoever plays by them follows.
  VolumeChanged.Raise();
  SensitivityChanged.Raise();
}
