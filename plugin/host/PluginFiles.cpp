/*
 * Reads and rewrites the host's plugin registry as whole "id=value" lines, matching ids through
 * LineKey without letter case, and keeps the plugin's day log and slot-position file under the
 * plugin folder. Each call reads its file afresh, so nothing is cached between calls.
 */
#include "plugin/host/PluginFiles.h"

#include <cstdio>
#include <filesystem>

#include "shared/TextHelpers.h"

namespace plimo {

namespace fs = std::filesystem;

namespace {
// The id of a registry line ("id=value"), trimmed; empty for a line that names none.
std::string LineKey(const std::string& line) {
    // A section header such as "[Plugins]" has no '=' and so gives an empty key.
    const size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : shared::Trim(std::string_view(line).substr(0, eq));
}
} // namespace

std::string RegisteredPluginFile(const std::string& registryFile, std::string_view classId) {
    std::string text;
    if (!shared::TryReadFileToText(registryFile, text)) return {};
    // The first matching line wins; its value is everything after the first '=', trimmed.
    for (const auto& line : shared::SplitLines(text))
        if (shared::SameText(LineKey(line), classId))
            return shared::Trim(std::string_view(line).substr(line.find('=') + 1));
    return {};
}

std::string PluginFolderFromRegistry(const std::string& registryFile, std::string_view classId) {
    const std::string file = RegisteredPluginFile(registryFile, classId);
    if (file.empty()) return {};
    // For "/games/plimo/plimo.so" the folder becomes "/games/plimo/".
    std::string folder = shared::Trim(fs::path(file).parent_path().string());
    if (folder.empty()) return {};
    if (folder.back() != '/') folder += '/';
    return folder;
}

bool RegisterPluginFile(const std::string& registryFile, std::string_view classId, const std::string& file) {
    std::string text;
    std::vector<std::string> lines;
    if (shared::TryReadFileToText(registryFile, text)) lines = shared::SplitLines(text);
    bool placed = false;
    // Every line with the id is rewritten, so duplicates all end up naming the new file.
    for (auto& line : lines)
        if (shared::SameText(LineKey(line), classId)) {
            line = std::string(classId) + "=" + file;
            placed = true;
        }
    if (!placed) {
        bool hasSection = false;
        for (const auto& line : lines)
            hasSection |= shared::Trim(line) == "[Plugins]";
        // A registry without the section gets "[Plugins]" as its first line; a new entry always
        // goes at the end.
        if (!hasSection) lines.insert(lines.begin(), "[Plugins]");
        lines.push_back(std::string(classId) + "=" + file);
    }
    std::error_code ec;
    const fs::path parent = fs::path(registryFile).parent_path();
    // The folder is created so a registry that never existed can be written; an error here is
    // ignored and left to the write.
    if (!parent.empty()) fs::create_directories(parent, ec);
    return shared::WriteTextToFile(registryFile, shared::LinesText(lines));
}

bool UnregisterPluginFile(const std::string& registryFile, std::string_view classId) {
    std::string text;
    // An unreadable registry counts as done only when it does not exist.
    if (!shared::TryReadFileToText(registryFile, text)) return !fs::exists(registryFile);
    std::vector<std::string> kept;
    bool removed = false;
    for (const auto& line : shared::SplitLines(text)) {
        if (shared::SameText(LineKey(line), classId))
            removed = true;
        else
            kept.push_back(line);
    }
    // Nothing to remove means no write.
    if (!removed) return true;
    return shared::WriteTextToFile(registryFile, shared::LinesText(kept));
}

std::string DebugLogFileName(const std::string& pluginFolder, const platform::LocalDateTime& day) {
    return pluginFolder + "logs/DebugPlimo" + shared::FormatDateTime(day, "yyyymmdd") + ".txt";
}

void AppendDebugLog(const std::string& pluginFolder, std::string_view text, const platform::Clock& clock) {
    if (pluginFolder.empty()) return; // no known folder: never a file relative to the host's working folder
    try {
        const std::string file = DebugLogFileName(pluginFolder, clock.Now());
        // Opened and closed on every call; the logs folder is not created here, so without it
        // nothing is written.
        std::FILE* f = std::fopen(file.c_str(), "ab");
        if (f == nullptr) return;
        std::fwrite(text.data(), 1, text.size(), f);
        // Each line ends in CR LF.
        std::fwrite("\r\n", 1, 2, f);
        std::fclose(f);
    } catch (...) {
    }
}

TSlotPositions ReadSlotPositions(const std::string& pluginFolder) {
    TSlotPositions p;
    const std::string file = pluginFolder + "RiruveRav/ToonSwitchPositionInfo.txt";
    std::error_code ec;
    // A failed existence check is treated as a missing file.
    if (!fs::exists(file, ec)) {
        fs::create_directories(pluginFolder + "RiruveRav", ec);
        shared::WriteTextToFile(file, shared::LinesText({std::to_string(p.X), std::to_string(p.FirstY),
                                                         std::to_string(p.Height)}));
        return p;
    }
    const auto lines = shared::SplitLines(shared::ReadFileToText(file));
    int* fields[3] = {&p.X, &p.FirstY, &p.Height};
    // Lines past the third are ignored; a file holding the single line "150" gives X 150 and keeps
    // FirstY 230 and Height 28.
    for (size_t i = 0; i < 3 && i < lines.size(); ++i)
        if (const auto n = shared::ParseInt(shared::Trim(lines[i]))) *fields[i] = static_cast<int>(*n);
    return p;
}

} // namespace plimo
