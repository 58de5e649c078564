#pragma once
// Keeps the game's one save record and writes it to / reads it from "save.dat" in the
// per-user data folder. One per game scene; found through Instance.
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Static.h"
#include "engine/tasks/Connection.h"
#include "game/story/SaveData.h"

class SaveController : public hw::Component {
 public:
  static inline hw::Static<SaveController*> Instance{nullptr};

  // Starts empty; replaced by each successful Load and filled in place by the game.
  SaveData saveData;
  // The record exactly as the last successful Load read it. The player's placement and the
  // clock restore from here: the per-frame copies into saveData start on the first frame,
  // before those restores run, and would otherwise overwrite what the file said.
  SaveData loadedData;

  // Writes saveData to the file, unless saving is suspended (SaveDisableZoneHelper).
  // Encodes on the spot and writes on a worker thread (hw::FileWriter): a save asked for
  // while one is being written follows it, and only the latest of those waiting is written.
  // The file is replaced whole: a crash at any moment leaves the old save or the new one.
  void Save();
  // Reads the file into a new record and takes it. False, with the record in memory left as
  // it was, when there is no file or it is not a save; a file that is not a save is moved
  // aside (save.dat.corrupt-N) before any save point could write over it.
  bool Load();

  // <persistent data folder>/save.dat
  static std::string SavePath();
  // Removes the save file when there is one (new game, end of the game).
  static void DeleteSaveFile();
  // Moves the save file (when there is one) to save.dat.<what>-N, the first free N, beside it;
  // returns that path, or "" when there was nothing to move or it could not be moved.
  static std::string KeepAside(const std::string& what);

  void OnCreate() override;

 private:
  // Going to the background: save, wait until it is on disk, and pause, so a phone that
  // kills the app there loses nothing and the player comes back to the pause menu.
  void EnteringBackground();
  hw::Connection background_;
};
