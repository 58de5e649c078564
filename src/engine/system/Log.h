#pragma once
// Plain log lines: stderr and, once set, a log file in the user's data folder.
#include <string>
#include <string_view>

namespace hw {

void Log(std::string_view line);
void LogWarning(std::string_view line);
void LogError(std::string_view line);

// Past this size the log file is renamed to <file>.1 (replacing the older one) and a new
// one begins, so a failure repeated for hours cannot fill the disk.
inline constexpr long kMaxLogFileBytes = 4L << 20;

// Opens (appending) the log file; an empty path closes it. A symbolic link or anything but a
// regular file there is not opened (the lines then go to stderr only). A line repeated
// unchanged is written once, followed by how many more times it came.
void SetLogFile(const std::string& path);
// Silences stderr (tests that provoke errors on purpose); the file still gets every line.
void SetLogToStderr(bool on);

// Lets tests watch what was logged. The sink is called for every line after it is written.
using LogSink = void (*)(std::string_view level, std::string_view line, void* user);
void SetLogSink(LogSink sink, void* user);

}  // namespace hw
