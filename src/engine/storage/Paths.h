#pragma once
// Where the game reads its data and writes the player's files.
#include <string>

namespace hw::Paths {

// The per-user writable folder (save file, settings store, log). In order:
// SetPersistentDataPath(), $HUSHWOOD_USER_DIR, $XDG_DATA_HOME/hushwood,
// $HOME/.local/share/hushwood. Created when first returned.
std::string PersistentDataPath();
// The app's --user-dir. An empty path clears the override.
void SetPersistentDataPath(const std::string& path);

// The game's read-only data folder (scenes, XML, audio, icons). In order:
// SetDataPath(), $HUSHWOOD_DATA_DIR, the installed folder when it exists
// (<exe dir>/data, then <exe dir>/../share/hushwood), else the source tree's data/.
std::string DataPath();
// The app's --data-dir. An empty path clears the override.
void SetDataPath(const std::string& path);

}  // namespace hw::Paths
