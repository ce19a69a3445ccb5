#pragma once
// TClassBuffing: keeps the character's own buffs up. It reads the buff spells from the buff file, picks for
// each the best version the character can cast, watches how long each buff has left, and recasts the first
// one that runs low through the spell caster. A buff's cast is waited for until the game answers; a failed
// one is tried again a few times, one that lacks components is reported and left for a while.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "plugin/automation/MagicHost.h"
#include "plugin/automation/SpellCastClass.h"

namespace plimo {

class TRecoverClass;

// One spell of the buff file: its category ("0" creature self, "1" protections, "4" life self, "6" banes,
// "7" weapon and caster), the cast level ("?" reads "0") and its level-6 and level-7 names.
struct TBuffEntry {
    std::string Category, Level, Level6Name, Level7Name;
};
// The buff file's spells in order. Every spell starts from blank values; the category holds until the next
// category line.
std::vector<TBuffEntry> ParseBuffFile(std::string_view text);

// The best spell the character can cast for a cast level: of the candidates base + " I" ... " VI", the
// level-7 name and "Incantation of " + base (each only from its level on), the last one that exists, is
// learned and is within the character's skill in its school. 0 when none.
int32_t BestCastableSpell(IMagicHost& host, int level, std::string base, const std::string& level7Name,
                          const std::function<void(const std::string&)>& log = {});

class TClassBuffing {
public:
    // A buff is recast when it has less than this left.
    static constexpr double kLowSeconds = 120;
    static constexpr uint64_t kCheckMs = 60000;
    // A failed buff cast is tried again this many times before the buff is left for kSetAsideMs.
    static constexpr int kRetries = 3;
    static constexpr uint64_t kSetAsideMs = 600000;

    // file is the buff file ("RiruveRav/RiruveRavSpells.XML" in the plugin folder).
    TClassBuffing(IMagicHost& host, const platform::Clock& clock, std::string file);

    // Set by the portal bot to its own on/off state.
    bool Enabled = false;
    // The caster the buffs go through and the vitals whose thresholds are refreshed; unset ones are skipped.
    std::function<TSpellCastClass*()> Caster;
    std::function<TRecoverClass*()> Recover;
    std::function<void(const std::string&, int)> OnChat;
    std::function<void(const std::string&)> OnDebugLog;

    // The buff step: true while a buff is being cast (sent, awaited, retried or waiting for the caster to be
    // raised), so the caller waits.
    bool RecastLowSelfBuffs();

    const std::vector<int32_t>& BuffIds() const { return buffIds_; }
    const std::vector<double>& TimeList() const { return times_; }

private:
    // The answer to the buff cast in flight: true while the caller must still wait.
    bool FollowCast(TSpellCastClass& caster);
    void LoadBuffs();
    void LoadTimes();
    bool ComponentsOk();
    void Chat(const std::string& text) const {
        if (OnChat) OnChat(text, 13);
    }
    void Log(const std::string& text) const {
        if (OnDebugLog) OnDebugLog(text);
    }

    IMagicHost& host_;
    const platform::Clock& clock_;
    std::string file_;
    std::vector<TBuffEntry> table_;
    std::vector<int32_t> buffIds_;
    std::vector<double> times_;
    uint64_t nextCheck_;
    bool recasting_ = false;
    // The buff whose cast is awaited (0 none), its attempts, and buffs left alone until a time.
    int32_t pending_ = 0;
    int attempts_ = 0;
    std::map<int32_t, uint64_t> asideUntil_;
};

} // namespace plimo
