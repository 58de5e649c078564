#pragma once
// The persistent key-value store of ints, floats and strings (preferences,
// counters, world-object states). Reads come from an in-memory copy loaded at
// open, so they never touch the disk. A write updates that copy and is handed to a
// writer thread, which stores the changes in order, those that came together in one
// transaction: the caller never waits for the disk. A kill at any moment leaves every
// key with its old value or its new one. Main thread only in spirit, but calls are
// serialised, so a stray call from another thread is safe.
//
// A key has one type: a Get of another type returns the default, and a Set of
// another type replaces the key. Nothing here throws or reports an error to the
// caller; a store that cannot be used is logged and the game carries on with what
// is in memory. The file layout is described in README.md beside this header.
#include <string>

namespace hw {

class Settings {
 public:
  // Opens (creating when absent) the store file, closing any store already open.
  // Without an Open, the first call of any other method opens
  // <PersistentDataPath>/settings.db.
  static void Open(const std::string& file);
  // Closes the store after writing out everything handed over; the next call opens the
  // default store again. Open does the same for the store it replaces, and a normal exit
  // for the one still open.
  static void Close();
  // Waits until every change made so far is in the store file and synced to the disk.
  // For a scene change or a test, never for a frame.
  static void Flush();
  // The file currently open ("" when none, or when running from memory only).
  static std::string OpenFile();

  static bool HasKey(const std::string& key);
  static int GetInt(const std::string& key, int def = 0);
  static float GetFloat(const std::string& key, float def = 0.0f);
  static std::string GetString(const std::string& key, std::string def = "");

  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);

  static void DeleteKey(const std::string& key);
  static void DeleteAll();

  Settings() = delete;
};

}  // namespace hw
