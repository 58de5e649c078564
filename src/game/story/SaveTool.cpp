/*
 * Runs the two commands of the save tool over streams given by the caller. Dump goes from file
 * bytes through SaveFormat to SaveJson text, and Write goes the opposite way. Each stage stops at
 * its first failure with one line on err and exit code 1; wrong usage gives 2.
 */
#include "game/story/SaveTool.h"

#include <filesystem>
#include <istream>
#include <iterator>
#include <ostream>
#include <string>
#include <system_error>

#include "engine/storage/File.h"
#include "game/story/SaveFormat.h"
#include "game/story/SaveJson.h"

namespace {

int Usage(std::ostream& err) {
  err << "usage: savetool dump FILE | savetool write FILE < save.json\n";
  return 2;
}

int Dump(const std::string& path, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    err << path << ": cannot read the file\n";
    return 1;
  }
  // Checked from the file's size, so an oversized file is turned down before it is read into
  // memory.
  if (size > SaveFormat::GetSchema().GetLimits().maxBytes) {
    err << path << ": not a save file: too large\n";
    return 1;
  }
  std::optional<std::string> bytes = hw::File::ReadAll(path);
  if (!bytes) {
    err << path << ": cannot read the file\n";
    return 1;
  }
  SaveData data;
  std::string error;
  if (!SaveFormat::Deserialize(*bytes, data, error)) {
    err << path << ": not a save file: " << error << "\n";
    return 1;
  }
  out << SaveJson::Dump(data) << "\n";
  return 0;
}

int Write(const std::string& path, std::istream& in, std::ostream& err) {
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SaveData data;
  std::string error;
  if (!SaveJson::Parse(text, data, error)) {
    err << "standard input: " << error << "\n";
    return 1;
  }
  // The input is parsed and serialized in full before the target is touched, so bad input leaves
  // an existing file alone.
  const std::string bytes = SaveFormat::Serialize(data);
  if (bytes.empty()) {
    err << "standard input: the record is larger than a save can be\n";
    return 1;
  }
  if (!hw::File::WriteAtomic(path, bytes)) {
    err << path << ": cannot write the file\n";
    return 1;
  }
  return 0;
}

}  // namespace

int SaveToolMain(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err) {
  // argv[0] is the program, so a command and a path make three.
  if (argc != 3) return Usage(err);
  const std::string cmd = argv[1];
  if (cmd == "dump") return Dump(argv[2], out, err);
  if (cmd == "write") return Write(argv[2], in, err);
  return Usage(err);
}
