#pragma once
// TAppConfig: the per-character options of the plugin panel in one small text file, one setting per line,
// the line number fixing the meaning. Flag lines read key + "=TRUE" / key + "=FALSE", number lines a decimal
// integer, position lines four integers "left,top,right,bottom". Every write saves the file at once; the
// file is always replaced whole (a temporary file renamed over it).
#include <functional>
#include <string>
#include <vector>

#include "plugin/host/decal/RenderService.h"

namespace plimo {

// A flag line: its number and its key (some keys end in a blank, and the blank counts).
struct TConfigFlag {
    int Line;
    const char* Key;
};

namespace cfg {
inline constexpr TConfigFlag ChiefEnable{0, "ChiefEnable"};
inline constexpr int HealVia = 1;
inline constexpr int StaminaVia = 2;
inline constexpr TConfigFlag UbersEnable{3, "UbersEnable"};
inline constexpr TConfigFlag UbersMajor{4, "UbersMajor "};
inline constexpr TConfigFlag RunTo{5, "RunTo"};
inline constexpr TConfigFlag Critters{6, "Critters"};
inline constexpr TConfigFlag Fellow{7, "Fellow"};
inline constexpr int ManaVia = 8;
inline constexpr int BelowHealth = 9;
inline constexpr int UntilHealth = 10;
inline constexpr int BelowStamina = 11;
inline constexpr TConfigFlag PPL{12, "PPL"};
inline constexpr int UntilStamina = 13;
inline constexpr int BelowMana = 14;
inline constexpr int UntilMana = 15;
inline constexpr TConfigFlag ShowIDInfo{16, "ShowIDInfo"};
inline constexpr TConfigFlag ShowGradeInfo{17, "ShowGradeInfo"};
inline constexpr TConfigFlag RareBrillTimerEnabled{18, "RareBrillTimerEnabled"};
inline constexpr TConfigFlag CrittersShowHealth{19, "CrittersShowHealth"};
inline constexpr TConfigFlag Spam{20, "SPAM"};
inline constexpr TConfigFlag PPLShowHealth{21, "PPLShowHealth"};
inline constexpr TConfigFlag PPLShowVulns{22, "PPLShowVulns"};
inline constexpr TConfigFlag CrittersShowVulns{23, "CrittersShowVulns"};
inline constexpr TConfigFlag InventoryEnabled{24, "InventoryEnabled"};
inline constexpr TConfigFlag ChatHud{31, "ChatHud"};
inline constexpr TConfigFlag CompHud{32, "CompHud"};
inline constexpr TConfigFlag AcceptGreenTextRunTo{34, "AcceptGreenTextRunTo"};
inline constexpr int PaperDollPosition = 35;
inline constexpr TConfigFlag ShowMax{36, "ShowMax"};
inline constexpr TConfigFlag ShowClickToFind{37, "ShowClickToFind"};
inline constexpr TConfigFlag ClickForInfo{38, "ClickForInfo"};
inline constexpr TConfigFlag UbersEpic{39, "UbersEpic "};
inline constexpr TConfigFlag UbersLegendary{40, "UbersLegendary "};
inline constexpr int LineCount = 41;
} // namespace cfg

class TAppConfig {
public:
    using LogFn = std::function<void(const std::string&)>;

    // The character key: trimmed name + "Of" + trimmed server.
    static std::string CharacterKey(const std::string& toonName, const std::string& server);
    // The default line of each line number.
    static const std::vector<std::string>& DefaultLines();

    // Loads or creates pluginFolder + "Config/" + key + "PlimoConfig.dat" (pluginFolder ends in "/"). A file
    // at the older place (pluginFolder + key + "PlimoConfig.dat") is moved there first. Missing lines are
    // filled from the defaults and the file is saved; a failed save throws std::runtime_error.
    // log receives the diagnostics of the position reads (the debug log).
    TAppConfig(const std::string& pluginFolder, const std::string& characterKey, LogFn log = {});
    // Saves once more; a failure is only logged.
    ~TAppConfig();
    TAppConfig(const TAppConfig&) = delete;
    TAppConfig& operator=(const TAppConfig&) = delete;

    const std::string& Key() const { return key_; }
    const std::string& FileName() const { return fileName_; }
    const std::vector<std::string>& Lines() const { return lines_; }

    // True only when the line reads key + "=TRUE" exactly.
    bool ReadFlag(int line, const std::string& key) const;
    bool Flag(const TConfigFlag& flag) const { return ReadFlag(flag.Line, flag.Key); }
    void WriteFlag(int line, const std::string& key, bool value);
    void SetFlag(const TConfigFlag& flag, bool value) { WriteFlag(flag.Line, flag.Key, value); }

    // The line as a decimal integer; not a number gives 1 for lines 13, 14 and 15, else 0.
    int ReadNumber(int line) const;
    void WriteNumber(int line, int value);
    // A recovery method line (1, 2 or 8) as it stands.
    std::string ReadMethod(int line) const;
    void WriteMethod(int line, const std::string& text);

    // HUD positions of kinds 1 to 7 and the paper-doll capture (game x, game y, width, height).
    decal::Rect ReadPosition(int kind) const;
    void WritePosition(int kind, const decal::Rect& r);
    decal::Rect ReadPaperDollPosition() const;
    void WritePaperDollPosition(const decal::Rect& r);

    // Writes all lines to the file; throws std::runtime_error when it cannot be written.
    void Save() const;

    // Where things live: the installation (plugin) folder, the shared application-data and documents folders
    // for all users, each with a trailing "/" or empty when the system cannot tell.
    std::string InstallationFolder() const { return pluginFolder_; }
    static std::string CommonAppDataFolder();
    static std::string CommonDocumentsFolder();

private:
    std::string Line(int line) const;
    void Put(int line, const std::string& text);
    decal::Rect ReadRect(int line, const char* readName, bool paperDoll) const;

    std::string pluginFolder_;
    std::string key_;
    std::string fileName_;
    std::vector<std::string> lines_;
    LogFn log_;
};

} // namespace plimo
