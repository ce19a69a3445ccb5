#pragma once
// The plugin's place on disk and its small files: the host's plugin registry (an INI file mapping the
// plugin's class id to its file), the debug log and the character-slot position file.
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace plimo {

// The file the registry names for classId ("classId=file" line, id compared without letter case); empty
// when the registry or the line is missing.
std::string RegisteredPluginFile(const std::string& registryFile, std::string_view classId);
// The folder of that file with a trailing "/", trimmed; empty when it is not registered.
std::string PluginFolderFromRegistry(const std::string& registryFile, std::string_view classId);
// Writes (or replaces) the line "classId=file" in the registry, keeping every other line. The file is
// replaced whole through a temporary file. False when it cannot be written.
bool RegisterPluginFile(const std::string& registryFile, std::string_view classId, const std::string& file);
// Removes the class id's line; true when the registry no longer names it.
bool UnregisterPluginFile(const std::string& registryFile, std::string_view classId);

// The debug log of a day: folder + "logs/DebugPlimo" + yyyymmdd + ".txt".
std::string DebugLogFileName(const std::string& pluginFolder, const platform::LocalDateTime& day);
// Appends text as one line (no time stamp) to the day's debug log. When the file cannot be opened, or the
// plugin folder is not known, nothing is written; never throws.
void AppendDebugLog(const std::string& pluginFolder, std::string_view text, const platform::Clock& clock);

// Where the character list sits on the selection screen, in game-window client pixels.
struct TSlotPositions {
    int X = 120;      // x of the list
    int FirstY = 230; // y of the first slot
    int Height = 28;  // height of one slot
    bool operator==(const TSlotPositions&) const = default;
};
// Reads pluginFolder + "RiruveRav/ToonSwitchPositionInfo.txt" (three lines of decimal integers; a missing or
// unreadable line takes its default). A missing file is created with the defaults.
TSlotPositions ReadSlotPositions(const std::string& pluginFolder);

} // namespace plimo
