#pragma once
// Small file helpers. None of them throws; failures come back as false / nullopt.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hw::File {

// True when anything (file or folder) exists at path.
bool Exists(const std::string& path);
// Removes a file (or an empty folder). True when something was removed.
bool Delete(const std::string& path);
// Creates the folder and its missing parents. True when the folder exists afterwards.
bool CreateDirectories(const std::string& path);
// The whole file, byte for byte; nullopt when it cannot be opened or read.
std::optional<std::string> ReadAll(const std::string& path);
// A file of the game's data, whole, read through SDL's file streams: on a phone the data
// folder is inside the app's package (Android's assets), which only SDL can open. Folders and
// files larger than maxBytes give nullopt, as does a file that cannot be opened or read.
// Only a regular file is read: a folder, a FIFO or a device is refused without waiting on
// it. why (when given) gets the reason of a refusal: "not a regular file", "larger than N
// bytes", or the system's message.
std::optional<std::string> ReadData(const std::string& path, size_t maxBytes = size_t(1) << 30,
                                    std::string* why = nullptr);
// Replaces the file with bytes so that a crash at any point leaves either the old
// file or the new one, never a mix: a temporary file in the same folder is written,
// flushed to disk and renamed over path. The folder must exist. The new file is
// readable by the user only (it holds the player's data).
bool WriteAtomic(const std::string& path, std::string_view bytes);
// a + "/" + b, without doubling a slash; an absolute b or an empty a gives b.
std::string Join(std::string_view a, std::string_view b);
// The folder part of path ("" when there is none).
std::string Parent(std::string_view path);

}  // namespace hw::File
