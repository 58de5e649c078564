#include "game/story/SaveController.h"

#include <filesystem>
#include <system_error>

#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"
#include "engine/storage/File.h"
#include "engine/storage/FileWriter.h"
#include "engine/storage/Paths.h"
#include "engine/system/AppLifecycle.h"
#include "engine/system/Log.h"
#include "engine/storage/Settings.h"
#include "game/menus/PauseMenuUIController.h"
#include "game/player/M_UIElementsController.h"
#include "game/story/SaveDisableZoneHelper.h"
#include "game/story/SaveFormat.h"

HW_COMPONENT(SaveController) {
  t.Method("Save", &SaveController::Save);
  // Plays raise it as the phone's system would.
  hw::RegisterEvent("App.enteringBackground", &hw::AppLifecycle::enteringBackground);
}

namespace {

constexpr const char* kFileName = "save.dat";

// A save killed mid-write leaves its temporary file behind; the next start clears them.
void RemoveStaleTemporaries(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p(path);
  const std::string prefix = p.filename().string() + ".tmp-";
  for (const auto& e : std::filesystem::directory_iterator(p.parent_path(), ec)) {
    const std::string name = e.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) std::filesystem::remove(e.path(), ec);
  }
}

}  // namespace

void SaveController::OnCreate() {
  hw::ClaimInstance(Instance, this);
  background_ = hw::AppLifecycle::enteringBackground.Connect(this, &SaveController::EnteringBackground);
}

void SaveController::EnteringBackground() {
  Save();
  hw::FileWriter::Wait();
  hw::Settings::Flush();
  if (M_UIElementsController* hud = M_UIElementsController::Instance; hud && hud->pauseMenu)
    hud->pauseMenu->OpenPauseMenu();
}

std::string SaveController::SavePath() { return hw::File::Join(hw::Paths::PersistentDataPath(), kFileName); }

void SaveController::DeleteSaveFile() {
  const std::string path = SavePath();
  hw::FileWriter::Cancel(path);  // a save still on its way must not bring the file back
  if (hw::File::Exists(path)) hw::File::Delete(path);
}

std::string SaveController::KeepAside(const std::string& what) {
  const std::string path = SavePath();
  hw::FileWriter::Wait();  // what is on its way belongs to the file being moved
  if (!hw::File::Exists(path)) return "";
  for (int n = 1; n < 1000; ++n) {
    const std::string aside = path + "." + what + "-" + std::to_string(n);
    if (hw::File::Exists(aside)) continue;
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) break;
    hw::LogWarning("save.dat moved to '" + aside + "'");
    return aside;
  }
  hw::LogError("save.dat could not be moved aside");
  return "";
}

void SaveController::Save() {
  if (SaveDisableZoneHelper::saveDisabled) return;
  std::string bytes = SaveFormat::Serialize(saveData);
  if (bytes.empty()) {
    hw::LogError("save.dat not written: the record is larger than a save can be");  // the last save stays
    return;
  }
  // The disk is the writer thread's: the frame only encodes and hands the bytes over.
  hw::FileWriter::WriteAtomic(SavePath(), std::move(bytes), kFileName);
}

bool SaveController::Load() {
  const std::string path = SavePath();
  hw::FileWriter::Wait();  // the last save is read back as it was asked for
  // Also when there is no save yet: the very first save may be the one that was killed.
  RemoveStaleTemporaries(path);
  if (!hw::File::Exists(path)) {
    hw::Log("save.dat File Not Found!!!");
    return false;
  }
  // Refuse a file too large to be a save before reading it into memory.
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > SaveFormat::GetSchema().GetLimits().maxBytes) {
    hw::LogWarning("save.dat is not a save file: too large or unreadable");
    KeepAside("corrupt");
    return false;
  }
  std::optional<std::string> bytes = hw::File::ReadAll(path);
  if (!bytes) {
    hw::LogWarning("save.dat could not be read");
    return false;
  }
  SaveData loaded;
  std::string error;
  if (!SaveFormat::Deserialize(*bytes, loaded, error)) {
    hw::LogWarning("save.dat is not a save file: " + error);
    KeepAside("corrupt");
    return false;
  }
  loadedData = loaded;
  saveData = std::move(loaded);
  hw::Log("save.dat File Loaded!!!");
  return true;
}
