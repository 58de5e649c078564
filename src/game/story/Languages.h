#pragma once
// The game's text languages. The order is the order of switching in the pause menu and
// the order of the per-language texts in the pop-up and localization tables.
// Stored in the settings store by name ("en", "ru", "es"); the names are registered for
// scene files in Languages.cpp.

enum class Languages : int { en = 0, ru = 1, es = 2 };
