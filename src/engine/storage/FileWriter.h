#pragma once
// Writes files off the frame. Each file is replaced whole by File::WriteAtomic (temporary
// file, sync, rename, folder sync) on one worker thread, so a kill at any moment leaves the
// old file or the new one. Bytes handed over for a file that is already waiting replace
// those: only the latest is written. A file being written finishes first, then the newer
// bytes follow. A normal exit writes out everything handed over.
#include <cstdint>
#include <string>

namespace hw {

class FileWriter {
 public:
  // Hands the bytes over and returns at once. A failed write logs "<what> could not be
  // written" (what defaults to the path).
  static void WriteAtomic(std::string path, std::string bytes, std::string what = {});
  // Waits until every file handed over is written (before reading one back, in tests).
  static void Wait();
  // Forgets bytes waiting for path and waits for a write of it under way, so that nothing
  // handed over before writes the file after this returns (before deleting it).
  static void Cancel(const std::string& path);
  // Files written (or failed) since start.
  static uint64_t Finished();

  FileWriter() = delete;
};

}  // namespace hw
