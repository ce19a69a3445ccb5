/*
 * Keeps a character's plugin settings as a vector of text lines mirrored in one file, the line
 * index fixing each line's meaning. The constructor loads the file, moving it from an older place
 * first, pads it from DefaultLines and saves. Reads go through Line, which yields an empty string
 * outside the vector, and every write goes through Put, which saves the whole file at once.
 * ReadRect turns a "left,top,right,bottom" line into a rectangle with per-field fallbacks, and
 * PositionOf maps HUD kinds to their position lines.
 */
#include "plugin/host/AppConfig.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "shared/TextHelpers.h"

namespace plimo {

namespace fs = std::filesystem;

namespace {
// Fallback for every position read; each field that does not parse takes the matching value here.
constexpr decal::Rect kDefaultRect{30, 80, 400, 400};

struct PositionLine {
    int line;
    const char* readName;
};

// Kinds 1 to 7 of the HUD windows and where each is kept.
PositionLine PositionOf(int kind) {
    switch (kind) {
    case 1:
        return {25, "GetTheHudPosition"};
    case 2:
        return {26, "GetTheHudPosition"};
    case 3:
        return {27, "GetTheChatHudPosition"};
    case 4:
        return {28, "GetTheCompHudPosition"};
    case 5:
        return {29, "GetTheRadarHudPosition"};
    case 6:
        return {30, "GetTheStatusHudPosition"};
    case 7:
        return {33, "GetTheItemInfoHudPosition"};
    default:
        throw std::out_of_range("no HUD position of kind " + std::to_string(kind));
    }
}

// Example: {300, 80, 400, 400} becomes "300,80,400,400", the form ReadRect parses back.
std::string RectText(const decal::Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}
} // namespace

// Example: " Name " and "Server " give "NameOfServer".
std::string TAppConfig::CharacterKey(const std::string& toonName, const std::string& server) {
    return shared::Trim(toonName) + "Of" + shared::Trim(server);
}

// Entry i is the default of line i; its 41 entries match cfg::LineCount, so padding from it yields
// a complete file.
const std::vector<std::string>& TAppConfig::DefaultLines() {
    static const std::vector<std::string> lines = {"ChiefEnable=TRUE",
                                                   "0",
                                                   "0",
                                                   "UbersEnable=TRUE",
                                                   "UbersMajor =TRUE",
                                                   "RunTo=TRUE",
                                                   "Critters=TRUE",
                                                   "Fellow=TRUE",
                                                   "0",
                                                   "0",
                                                   "0",
                                                   "0",
                                                   "PPL=TRUE",
                                                   "0",
                                                   "0",
                                                   "0",
                                                   "ShowIDInfo=TRUE",
                                                   "ShowGradeInfo=TRUE",
                                                   "RareBrillTimerEnabled=TRUE",
                                                   "CrittersShowHealth=FALSE",
                                                   "SPAM=TRUE",
                                                   "PPLShowHealth=FALSE",
                                                   "PPLShowVulns=FALSE",
                                                   "CrittersShowVulns=FALSE",
                                                   "InventoryEnabled=TRUE",
                                                   "300,80,400,400",
                                                   "300,80,400,400",
                                                   "300,80,400,400",
                                                   "300,80,400,400",
                                                   "300,80,400,400",
                                                   "300,80,400,400",
                                                   "ChatHud=TRUE",
                                                   "CompHud=TRUE",
                                                   "300,80,400,400",
                                                   "AcceptGreenTextRunTo=TRUE",
                                                   "765,55,115,217",
                                                   "ShowMax=TRUE",
                                                   "ShowClickToFind=TRUE",
                                                   "ClickForInfo=TRUE",
                                                   "UbersEpic =TRUE",
                                                   "UbersLegendary =TRUE"};
    return lines;
}

TAppConfig::TAppConfig(const std::string& pluginFolder, const std::string& characterKey, LogFn log)
    : pluginFolder_(pluginFolder), key_(shared::Trim(characterKey)), log_(std::move(log)) {
    // Folder creation and the move from the older place report errors only through ec, so failures
    // there are silent and the file is then read or created where it stands.
    std::error_code ec;
    if (!pluginFolder_.empty()) fs::create_directories(pluginFolder_, ec);
    fileName_ = pluginFolder_ + "Config/" + key_ + "PlimoConfig.dat";
    const std::string older = pluginFolder_ + key_ + "PlimoConfig.dat";
    if (fs::is_regular_file(older, ec)) fs::rename(older, fileName_, ec); // a failed move is ignored
    // A missing file leaves lines_ empty, so all 41 defaults are added and written.
    if (fs::is_regular_file(fileName_, ec)) lines_ = shared::SplitLines(shared::ReadFileToText(fileName_));
    const auto& defaults = DefaultLines();
    // Only lines past the end are filled, keeping what the file has. A file with more lines than
    // the defaults gets nothing added but is still saved, and a failed save throws out of the
    // constructor.
    if (static_cast<int>(lines_.size()) != cfg::LineCount) {
        for (size_t i = lines_.size(); i < defaults.size(); ++i)
            lines_.push_back(defaults[i]);
        Save();
    }
}

TAppConfig::~TAppConfig() {
    try {
        Save();
    } catch (const std::exception& e) {
        if (log_) log_(std::string("Exception in AppConfig Save ") + e.what());
    } catch (...) {
    }
}

// Out of range gives an empty string, which every reader below treats as a missing value.
std::string TAppConfig::Line(int line) const {
    if (line < 0 || line >= static_cast<int>(lines_.size())) return {};
    return lines_[static_cast<size_t>(line)];
}

// Writing past the end grows the vector with empty lines. The whole file is saved on each write,
// and a failed save throws after the line has already changed in memory.
void TAppConfig::Put(int line, const std::string& text) {
    if (line < 0) throw std::out_of_range("configuration line " + std::to_string(line));
    if (line >= static_cast<int>(lines_.size())) lines_.resize(static_cast<size_t>(line) + 1);
    lines_[static_cast<size_t>(line)] = text;
    Save();
}

// Exact comparison: "RunTo=true" and "RunTo = TRUE" both read as false.
bool TAppConfig::ReadFlag(int line, const std::string& key) const {
    return Line(line) == key + "=TRUE";
}

void TAppConfig::WriteFlag(int line, const std::string& key, bool value) {
    Put(line, key + (value ? "=TRUE" : "=FALSE"));
}

int TAppConfig::ReadNumber(int line) const {
    if (const auto n = shared::ParseInt(shared::Trim(Line(line)))) return static_cast<int>(*n);
    return (line == cfg::UntilStamina || line == cfg::BelowMana || line == cfg::UntilMana) ? 1 : 0;
}

void TAppConfig::WriteNumber(int line, int value) {
    Put(line, std::to_string(value));
}

std::string TAppConfig::ReadMethod(int line) const {
    return Line(line);
}

void TAppConfig::WriteMethod(int line, const std::string& text) {
    Put(line, text);
}

// Example: "300,x,400" has three parts and gives the whole default; "300,x,400,400" gives
// 300,80,400,400. A failure while splitting is logged under GetPositionRect, and any later one
// under readName.
decal::Rect TAppConfig::ReadRect(int line, const char* readName, bool paperDoll) const {
    decal::Rect r = kDefaultRect;
    try {
        std::vector<std::string> parts;
        try {
            parts = shared::SplitText(Line(line), ",");
        } catch (const std::exception& e) {
            if (log_) log_(std::string("Exception in AppConfig GetPositionRect ") + e.what());
            return r;
        }
        if (parts.size() != 4) return paperDoll ? kDefaultRect : r;
        const int defaults[4] = {kDefaultRect.left, kDefaultRect.top, kDefaultRect.right,
                                 kDefaultRect.bottom};
        int* fields[4] = {&r.left, &r.top, &r.right, &r.bottom};
        for (size_t i = 0; i < 4; ++i) {
            const auto n = shared::ParseInt(shared::Trim(parts[i]));
            *fields[i] = n ? static_cast<int>(*n) : defaults[i];
        }
    } catch (const std::exception& e) {
        if (log_) log_(std::string("Exception in AppConfig ") + readName + " " + e.what());
    }
    return r;
}

// An unknown kind is logged and gives the default rectangle instead of throwing.
decal::Rect TAppConfig::ReadPosition(int kind) const {
    try {
        const PositionLine p = PositionOf(kind);
        return ReadRect(p.line, p.readName, false);
    } catch (const std::exception& e) {
        if (log_) log_(std::string("Exception in AppConfig GetTheHudPosition ") + e.what());
        return kDefaultRect;
    }
}

// Unlike the read, an unknown kind throws std::out_of_range to the caller before anything is
// written.
void TAppConfig::WritePosition(int kind, const decal::Rect& r) {
    Put(PositionOf(kind).line, RectText(r));
}

decal::Rect TAppConfig::ReadPaperDollPosition() const {
    return ReadRect(cfg::PaperDollPosition, "GetPaperDollGamePosition", true);
}

void TAppConfig::WritePaperDollPosition(const decal::Rect& r) {
    Put(cfg::PaperDollPosition, RectText(r));
}

// Each save writes every line, including empty ones added by Put.
void TAppConfig::Save() const {
    if (!shared::WriteTextToFile(fileName_, shared::LinesText(lines_)))
        throw std::runtime_error("Cannot write " + fileName_);
}

// Example: an XDG_DATA_DIRS of "/opt/share:/usr/share" gives "/opt/share/". An unset or empty
// variable uses "/usr/local/share/", and a value starting with ":" gives an empty string.
std::string TAppConfig::CommonAppDataFolder() {
    // The first of the shared data folders every user reads.
    std::string dirs;
    if (const char* env = std::getenv("XDG_DATA_DIRS")) dirs = env;
    if (dirs.empty()) dirs = "/usr/local/share/:/usr/share/";
    std::string first = dirs.substr(0, dirs.find(':'));
    if (first.empty()) return {};
    if (first.back() != '/') first += '/';
    return first;
}

std::string TAppConfig::CommonDocumentsFolder() {
    // This system keeps no documents folder shared by all users.
    return {};
}

} // namespace plimo
