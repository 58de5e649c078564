#pragma once
// A fresh per-user folder for one test: the save file and the settings store live there, and
// the folder is removed afterwards. Declare it before the test's World, so that the world's
// objects are gone before the store closes.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/storage/Paths.h"
#include "engine/storage/Settings.h"

namespace hw::test {

class UserDir {
 public:
  explicit UserDir(const char* prefix = "hw-test") {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (char* made = ::mkdtemp(tmpl.data())) path = made;
    hw::Paths::SetPersistentDataPath(path);
    hw::Settings::Open(path + "/settings.db");
  }
  ~UserDir() {
    hw::Settings::Close();
    hw::Paths::SetPersistentDataPath("");
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  UserDir(const UserDir&) = delete;
  UserDir& operator=(const UserDir&) = delete;

  std::string operator/(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

}  // namespace hw::test
