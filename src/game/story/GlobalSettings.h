#pragma once
// Typed access to the player's preferences and the few game-wide counters kept in the
// settings store. Everything is class-level: there is nothing to construct.
//
// Keys and defaults:
//   "Language"           string, a Languages name; anything else reads as en
//   "MusicVolume"        float, 1 (stored on first read)
//   "SFXVolume"          float, 1 (stored on first read)
//   "Sensitivity"        float, 0.25 (stored on first read)
//   "GameTime"           int seconds of play, 0; the setter adds to it
//   "CurrentEnemyAvatar" int, 0
//   "NewGame"            "True"/"False", "True" (stored on first read)
//   "NewGameByDefault"   int 1 while "NewGame" holds only that first read's default
#include <string>

#include "engine/tasks/Event.h"
#include "game/story/Languages.h"

class GlobalSettings {
 public:
  // Raised after the language is stored, and by InitChangeLanguage().
  static inline hw::Event<> ChangeLanguage;
  // Raised after MusicVolume or SFXVolume is stored, and after a reset: the sound service
  // applies the stored volumes again.
  static inline hw::Event<> VolumeChanged;
  // Raised after Sensitivity is stored, and after a reset: the player's look follows it.
  static inline hw::Event<> SensitivityChanged;

  // Each property reads as Name() and writes as Name(value); GetName()/SetName(value)
  // are the same calls under the engine's accessor spelling.
  static Languages GetLanguage();
  // Stores the name, then raises ChangeLanguage.
  static void SetLanguage(Languages value);
  static Languages Language() { return GetLanguage(); }
  static void Language(Languages value) { SetLanguage(value); }

  static float GetMusicVolume();
  static void SetMusicVolume(float value);
  static float MusicVolume() { return GetMusicVolume(); }
  static void MusicVolume(float value) { SetMusicVolume(value); }

  static float GetSFXVolume();
  static void SetSFXVolume(float value);
  static float SFXVolume() { return GetSFXVolume(); }
  static void SFXVolume(float value) { SetSFXVolume(value); }

  static float GetSensitivity();
  static void SetSensitivity(float value);
  static float Sensitivity() { return GetSensitivity(); }
  static void Sensitivity(float value) { SetSensitivity(value); }

  static int GetGameTime();
  // Adds seconds to the stored play time rather than replacing it.
  static void SetGameTime(int seconds);
  static int GameTime() { return GetGameTime(); }
  static void GameTime(int seconds) { SetGameTime(seconds); }

  static int GetCurrentEnemyAvatar();
  static void SetCurrentEnemyAvatar(int value);
  static int CurrentEnemyAvatar() { return GetCurrentEnemyAvatar(); }
  static void CurrentEnemyAvatar(int value) { SetCurrentEnemyAvatar(value); }

  static void SetNewGame(bool isNewGame);
  static bool GetNewGame();
  // True while "NewGame" reads "True" only because the key was missing when first read: the
  // store was lost (damaged and moved aside, or deleted), not reset by the game. A reset and
  // SetNewGame store the flag themselves. Kept in the store ("NewGameByDefault" 1).
  static bool NewGameByDefault();

  static void InitChangeLanguage();

  // The new-game reset: clears the store but keeps the language and the enemy's look,
  // and deletes the save file.
  static void ResetSettings();

  // The stored name of a language, and the language a stored name stands for (en when
  // it is none of them, letter case included).
  static const char* LanguageName(Languages value);
  static Languages ParseLanguage(const std::string& name);

  GlobalSettings() = delete;
};
