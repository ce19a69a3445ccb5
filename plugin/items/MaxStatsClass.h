#pragma once
// TMaxStatsClass remembers, for every kind of weapon and caster, the best value ever seen of six item
// statistics, keeps them in "MaxStats.dat", reports new or raised bests to the companion (message 47)
// and builds the chat text that tells whether an item reaches or nearly reaches those bests.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "plugin/items/ItemRecord.h"
#include "plugin/items/VerbageClass.h"
#include "shared/PWStringListData.h"

namespace plimo {

// The six statistics, in the order of a table entry's data.
struct MaxStatValues {
    double DMWarMonster = 0; // damage against monsters
    double MODmeleeD = 0;    // melee defence
    double MODmagicD = 0;    // magic defence
    double ManaCBonus = 0;   // mana conversion
    double MAXdamage = 0;    // maximum damage
    double DamageBonus = 0;  // damage bonus

    bool operator==(const MaxStatValues&) const = default;
};

// A value as it comes back from the stored text: rounded to 6 significant digits. Values are compared
// only in this form, so a value equals its own best after the best went through "MaxStats.dat", the
// companion's database (single-precision columns) and back.
double RoundedStatValue(double value);

// Entry data: the six values in the general decimal form, each followed by "|" ("0|0|0|0|0|0|").
std::string MaxStatsEntryText(const MaxStatValues& values);
// The parts 1 to 6 of an entry's data; a missing part or one that is not a number reads 0.
MaxStatValues ReadMaxStatsEntry(std::string_view data);
// The values as the table keeps bests: 0.0001 or less becomes 0, then damage against monsters, melee
// defence and mana conversion are rounded to whole numbers (halves up).
MaxStatValues StoredStatValues(MaxStatValues values);

// One entry as the companion's MAXSTATS table holds it.
struct MaxStatsRow {
    std::string WeaponSkill; // the key's first part: "Weapon", "Caster" or a skill name
    std::string Mastery;
    int32_t WieldReqAmount = 0;
    MaxStatValues Max;
};

// The key of a kind, the same on both sides: kind ("Weapon", "Caster" or a skill name) + "|" + mastery + "|"
// + the wield amount as a decimal integer (0 when blank or not a number) + "|".
std::string MaxStatsKindKey(std::string_view kind, std::string_view mastery, std::string_view wieldAmount);
// A stored key in that form ("Caster|||" becomes "Caster||0|"); a text without its three parts unchanged.
std::string NormalisedKindKey(std::string_view key);

// Message 47, plugin to companion: one new or raised entry, the key followed by its data.
std::string MaxStatsUpdatePayload(std::string_view key, const MaxStatValues& values);
// The companion's reading of that payload: key parts and the six bests in their stored form.
MaxStatsRow ParseMaxStatsUpdate(std::string_view payload);
// Message 47, companion to plugin: every key as a line, the byte 0xFF, every data text as a line.
std::string MaxStatsTablePayload(const std::vector<MaxStatsRow>& rows);
// The (key, data) pairs of that payload, in order; a key without data gets empty data.
std::vector<std::pair<std::string, std::string>> ParseMaxStatsTablePayload(std::string_view text);

class TMaxStatsClass {
public:
    // fileName is the full path of "MaxStats.dat"; an empty name keeps the table in memory only. The clock
    // spaces the tries of a file that could not be read or written.
    explicit TMaxStatsClass(const platform::Clock& clock, std::string fileName = {});

    // Message 47 to the companion (key + data); unset in the companion, so it never sends.
    std::function<void(const std::string&)> OnSendMaxStats;
    // Chat lines ("Loaded MaxStats=...") and debug-log notes; unset events drop them.
    std::function<void(const std::string& text, int colour)> OnChat;
    std::function<void(const std::string& text)> OnDebugLog;
    // A file that failed is tried again by the next operation at least this long after, never by waiting.
    static constexpr int kRetryMilliseconds = 100;

    // Stores the current values in their stored form (see StoredStatValues).
    void SetCurrent(double damageBonus, double maxDamage, double manaCBonus, double magicD, double meleeD,
                    double dmWarMonster);
    const MaxStatValues& Current() const { return current_; }

    // The entry key of the item's kind, empty when the item is neither a weapon nor a caster.
    std::string KeyOf(const ItemRecord& item) const;
    bool IsWeaponOrCaster(const ItemRecord& item) const;
    // A weapon or caster, never tinkered, with a workmanship, and without spell descriptions.
    bool IsTracked(const ItemRecord& item) const;

    // The lookup without saving: true when the kind is new or a value is above its stored best; best
    // receives the six bests (each at least 1). A new kind gets its entry (and message 47) at once.
    // For an item that is neither weapon nor caster: false, best left as it was.
    bool PeekMax(const ItemRecord& item, const MaxStatValues& values, MaxStatValues& best);
    // PeekMax, and when that reports a new or raised best, the lookup again saving the raised bests
    // (file and message 47). Returns what PeekMax reported.
    bool CheckMax(const ItemRecord& item, const MaxStatValues& values, MaxStatValues& best);
    // The stored bests of the item's kind without creating or changing anything; nullopt when the
    // kind has no entry.
    std::optional<MaxStatValues> StoredMax(const ItemRecord& item);

    // "NEW MAX!!!" / "Max" / "Near Max" text of the item against its kind's bests, with the current
    // values; empty for tinkered items and items of no kind.
    std::string MaxStatsText(const ItemRecord& item);

    // Takes the companion's table (message 47 text). Per key the higher value of each statistic wins;
    // entries the companion lacks or holds lower are kept and sent to it. Returns the entry count.
    int LoadFromCompanion(std::string_view text);
    // The entries as MAXSTATS rows (file loaded first), for the companion's import.
    std::vector<MaxStatsRow> ImportRows();

    // Reads "MaxStats.dat" (one try); a file of an older layout (first key without "|") is deleted, and keys
    // of blank wield amounts take their normal form. False when the file exists but could not be read.
    bool Load();
    // Replaces "MaxStats.dat" with the table (one try). False when it could not be written (it is written
    // again by a later operation) or when the file could not be read before (so it is not overwritten with a
    // partial table).
    bool Save();
    // A save failed and waits for its next try.
    bool SavePending() const { return savePending_; }

    const shared::TPWStringListData& Table() const { return table_; }
    const std::string& FileName() const { return fileName_; }

private:
    bool Lookup(const ItemRecord& item, const MaxStatValues& values, MaxStatValues& best, bool save);
    void Send(const std::string& key, const std::string& data);
    void Chat(const std::string& text) const;
    void Log(const std::string& text) const;
    // The file's due tries: a load of an empty table and a pending save, each once the pause has passed.
    void FileTriesDue();
    bool PauseOver() const;

    const platform::Clock& clock_;
    std::string fileName_;
    shared::TPWStringListData table_;
    TVerbageClass verbage_;
    MaxStatValues current_;
    bool unreadable_ = false;  // the file exists but the last Load could not read it
    bool savePending_ = false; // the last Save could not write the file
    uint64_t lastFailure_ = 0; // tick count of the last failed try
};

} // namespace plimo
