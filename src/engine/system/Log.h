#pragma once
// Plain log lines: stderr and, once set, a log file in the user's data folder.
#include <string>
#include <string_view>

namespace hw {

void Log(std::string_view line);
void LogWarning(std::string_view line);
void LogError(std::string_view line);

// Opens (appending) the log file; an empty path closes it.
void SetLogFile(const std::string& path);
// Silences stderr (tests that provoke errors on purpose); the file still gets every line.
void SetLogToStderr(bool on);

// Lets tests watch what was logged. The sink is called for every line after it is written.
using LogSink = void (*)(std::string_view level, std::string_view line, void* user);
void SetLogSink(LogSink sink, void* user);

}  // namespace hw
