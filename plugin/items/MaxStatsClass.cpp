/*
 * Keeps, for each weapon or caster kind, the highest value of six statistics in a sorted
 * key-to-data string table. Keys take the form "kind|mastery|amount|" and data is six "|"-ended
 * numbers. The free functions define these texts and the two companion payloads.
 * TMaxStatsClass::Lookup compares rounded values with the stored entry, creates or raises it, then
 * saves the file and sends the entry through OnSendMaxStats. The lookups and the companion load
 * call FileTriesDue first, which loads an empty table and retries a failed save once
 * kRetryMilliseconds have passed since the last failure.
 */
#include "plugin/items/MaxStatsClass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "plugin/items/ItemText.h"
#include "shared/NumberFormat.h"
#include "shared/TextHelpers.h"
#include "shared/InventoryInfo.h"

namespace plimo {

namespace {

// StoredStatValues turns any value at or below this into 0.
constexpr double kZeroBelow = 0.0001;

// The six values in table order, for loops over them.
double MaxStatValues::*const kSlots[6] = {&MaxStatValues::DMWarMonster, &MaxStatValues::MODmeleeD,
                                          &MaxStatValues::MODmagicD,    &MaxStatValues::ManaCBonus,
                                          &MaxStatValues::MAXdamage,    &MaxStatValues::DamageBonus};

// Indexes the statistics through kSlots, so loops over 0 to 5 follow the entry order. i must stay
// within 0 to 5.
double& Slot(MaxStatValues& v, int i) {
    return v.*kSlots[i];
}
double Slot(const MaxStatValues& v, int i) {
    return v.*kSlots[i];
}

MaxStatValues Rounded(MaxStatValues v) {
    for (int i = 0; i < 6; ++i)
        Slot(v, i) = RoundedStatValue(Slot(v, i));
    return v;
}

// Reported bests never fall below 1. This keeps MaxStatsText's c / b division off zero and makes 1
// the mark of a statistic never seen higher.
MaxStatValues AtLeastOne(MaxStatValues v) {
    for (int i = 0; i < 6; ++i)
        if (Slot(v, i) < 1) Slot(v, i) = 1;
    return v;
}

// Rounds halves up for non-negative input, so 2.5 becomes 3. StoredStatValues zeroes negatives
// before calling it.
double WholeHalfUp(double x) {
    return std::trunc(x + 0.5);
}

} // namespace

// The value is printed with 6 significant digits and read back. For example, 22.7000007629395
// becomes "22.7" and then 22.7, and non-finite input becomes 0.
double RoundedStatValue(double value) {
    if (!std::isfinite(value)) return 0;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.6g", value);
    return ReadDecimal(buf);
}

// For example, {1, 2.5, 0, 0, 0, 0} gives "1|2.5|0|0|0|0|".
std::string MaxStatsEntryText(const MaxStatValues& values) {
    std::string text;
    for (int i = 0; i < 6; ++i)
        text += GeneralNumberText(Slot(values, i)) + "|";
    return text;
}

MaxStatValues ReadMaxStatsEntry(std::string_view data) {
    const auto parts = shared::SplitText(data, "|");
    MaxStatValues v;
    for (int i = 0; i < 6; ++i)
        Slot(v, i) =
            static_cast<std::size_t>(i) < parts.size() ? ReadDecimal(parts[static_cast<std::size_t>(i)]) : 0;
    return v;
}

MaxStatValues StoredStatValues(MaxStatValues v) {
    // Negatives and near-zero values are zeroed first, so the whole-number rounding below only
    // ever sees values of 0 or more.
    for (int i = 0; i < 6; ++i)
        if (Slot(v, i) <= kZeroBelow) Slot(v, i) = 0;
    v.DMWarMonster = WholeHalfUp(v.DMWarMonster);
    v.MODmeleeD = WholeHalfUp(v.MODmeleeD);
    v.ManaCBonus = WholeHalfUp(v.ManaCBonus);
    return v;
}

// The amount goes through ReadInteger, so "", " 250 " and "250" give the keys "...|0|", "...|250|"
// and "...|250|", and both sides build the same key.
std::string MaxStatsKindKey(std::string_view kind, std::string_view mastery, std::string_view wieldAmount) {
    return std::string(kind) + "|" + std::string(mastery) + "|" + std::to_string(ReadInteger(wieldAmount)) +
           "|";
}

std::string NormalisedKindKey(std::string_view key) {
    // Three parts, each followed by "|".
    const auto parts = shared::SplitText(key, "|");
    // Any text that does not split into three parts ending with "|" is returned as it is. Load's
    // older-layout check and the lookups therefore see it unchanged.
    if (parts.size() != 3 || key.empty() || key.back() != '|') return std::string(key);
    return MaxStatsKindKey(parts[0], parts[1], parts[2]);
}

std::string MaxStatsUpdatePayload(std::string_view key, const MaxStatValues& values) {
    return std::string(key) + MaxStatsEntryText(values);
}

// Parts 0 to 2 form the key and parts 3 to 8 hold the values. A missing part reads as empty and so
// as 0. The values are put into stored form, as the table keeps them.
MaxStatsRow ParseMaxStatsUpdate(std::string_view payload) {
    const auto parts = shared::SplitText(payload, "|");
    auto part = [&](std::size_t i) { return i < parts.size() ? parts[i] : std::string(); };
    MaxStatsRow row;
    row.WeaponSkill = part(0);
    row.Mastery = part(1);
    row.WieldReqAmount = ReadInteger(part(2));
    MaxStatValues v;
    for (int i = 0; i < 6; ++i)
        Slot(v, i) = ReadDecimal(part(3 + static_cast<std::size_t>(i)));
    row.Max = StoredStatValues(v);
    return row;
}

// Keys and data travel as two parallel CRLF blocks, so line i of the data belongs to line i of the
// keys.
std::string MaxStatsTablePayload(const std::vector<MaxStatsRow>& rows) {
    std::string keys, data;
    for (const auto& r : rows) {
        keys += MaxStatsKindKey(r.WeaponSkill, r.Mastery, std::to_string(r.WieldReqAmount)) + "\r\n";
        // Single-precision columns give back 22.7000007629395 for 22.7; the rounded form travels.
        data += MaxStatsEntryText(Rounded(r.Max)) + "\r\n";
    }
    return keys + '\xFF' + data;
}

std::vector<std::pair<std::string, std::string>> ParseMaxStatsTablePayload(std::string_view text) {
    // Without 0xFF, substr(0, npos) takes the whole text as keys. Each key then pairs with empty
    // data, which ReadMaxStatsEntry reads as zeros.
    const auto cut = text.find('\xFF');
    const auto keys = shared::SplitLines(text.substr(0, cut));
    const auto data =
        cut == std::string_view::npos ? std::vector<std::string>() : shared::SplitLines(text.substr(cut + 1));
    std::vector<std::pair<std::string, std::string>> entries;
    for (std::size_t i = 0; i < keys.size(); ++i)
        entries.emplace_back(keys[i], i < data.size() ? data[i] : std::string());
    return entries;
}

TMaxStatsClass::TMaxStatsClass(const platform::Clock& clock, std::string fileName)
    : clock_(clock), fileName_(std::move(fileName)) {
    // Load builds its normalised table with the same sorted setting, so assigning it back keeps
    // the order.
    table_.SetSorted(true);
}

void TMaxStatsClass::SetCurrent(double damageBonus, double maxDamage, double manaCBonus, double magicD,
                                double meleeD, double dmWarMonster) {
    // The parameters come in the reverse of the struct order, so the braced list restores
    // DMWarMonster-first order.
    current_ = StoredStatValues({dmWarMonster, meleeD, magicD, manaCBonus, maxDamage, damageBonus});
}

bool TMaxStatsClass::IsWeaponOrCaster(const ItemRecord& item) const {
    return !KeyOf(item).empty();
}

std::string TMaxStatsClass::KeyOf(const ItemRecord& item) const {
    const int32_t skill = ReadInteger(item.WeaponSkill);
    const bool weapon = skill == 41 || (skill >= 44 && skill <= 47);
    const bool caster = ReadInteger(item.ItemClass) == 31;
    if (!weapon && !caster) return {};
    std::string first = weapon ? "Weapon" : "Caster";
    // A wield-requirement attribute above 0 replaces "Weapon" or "Caster" with its skill text, so
    // each required skill forms its own kind.
    if (ReadInteger(item.WieldReqAttribute) > 0)
        first = verbage_.SkillText(shared::Trim(item.WieldReqAttribute));
    return MaxStatsKindKey(first, item.Mastery, item.WieldReqAmount);
}

bool TMaxStatsClass::IsTracked(const ItemRecord& item) const {
    const std::string spells = shared::Trim(item.SpellDescriptions);
    // TinkerCount must be exactly "0", so a blank value fails. A missing or unreadable workmanship
    // reads -1 and fails. "NM" counts as having no spell descriptions.
    return IsWeaponOrCaster(item) && item.TinkerCount == "0" && ReadInteger(item.Workmanship, -1) > 0 &&
           (spells.empty() || shared::SameText(spells, "NM"));
}

bool TMaxStatsClass::PeekMax(const ItemRecord& item, const MaxStatValues& values, MaxStatValues& best) {
    return Lookup(item, values, best, false);
}

bool TMaxStatsClass::CheckMax(const ItemRecord& item, const MaxStatValues& values, MaxStatValues& best) {
    // The saving lookup only runs for a change, and only writes and announces a raise, so a new kind
    // or a raised best is written and sent to the companion exactly once.
    const bool changed = Lookup(item, values, best, false);
    if (changed) Lookup(item, values, best, true);
    return changed;
}

bool TMaxStatsClass::Lookup(const ItemRecord& item, const MaxStatValues& values, MaxStatValues& best,
                            bool save) {
    // current_ takes the rounded values, so MaxStatsText later compares the very values this
    // lookup used.
    current_ = Rounded(values);
    // This runs before Find so that entries from the file are present. Otherwise a known kind
    // would look new and Save would write a table missing the file's entries.
    FileTriesDue();
    const std::string key = KeyOf(item);
    if (key.empty()) return false;
    const bool tracked = IsTracked(item);

    int index = -1;
    if (!table_.Find(key, index)) {
        // A new kind starts from the current values only for a tracked item. An untracked item
        // opens the entry at zeros. Either way it is saved and sent, even by PeekMax.
        const MaxStatValues first = tracked ? current_ : MaxStatValues{};
        const std::string data = MaxStatsEntryText(first);
        table_.AddWithData(key, data);
        Save();
        Send(key, data);
        best = AtLeastOne(first);
        return true;
    }

    // Both sides are compared in rounded form, so a value equal to its own best, after the round
    // trip through file and companion, is not a raise.
    MaxStatValues stored = Rounded(ReadMaxStatsEntry(table_.GetData(index)));
    bool raised = false;
    for (int i = 0; i < 6; ++i) {
        // Each statistic is compared on its own. For example, stored {10, 5, ...} against current
        // {12, 4, ...} raises only the first statistic to 12.
        if (Slot(stored, i) < Slot(current_, i)) {
            Slot(stored, i) = Slot(current_, i);
            raised = true;
        }
    }
    // PeekMax and untracked items still report the raise and return it in best, but the table, the
    // file and the companion stay unchanged.
    if (raised && save && tracked) {
        const std::string data = MaxStatsEntryText(stored);
        table_.SetData(index, data);
        Save();
        Send(key, data);
    }
    best = AtLeastOne(stored);
    return raised;
}

std::optional<MaxStatValues> TMaxStatsClass::StoredMax(const ItemRecord& item) {
    FileTriesDue();
    const std::string key = KeyOf(item);
    int index = -1;
    if (key.empty() || !table_.Find(key, index)) return std::nullopt;
    return Rounded(ReadMaxStatsEntry(table_.GetData(index)));
}

std::string TMaxStatsClass::MaxStatsText(const ItemRecord& item) {
    if (ReadInteger(item.TinkerCount) != 0 || !IsWeaponOrCaster(item)) return {};
    MaxStatValues best;
    // The values last given to SetCurrent are checked, and this call may save a raise.
    const bool changed = CheckMax(item, current_, best);

    static constexpr std::string_view kNames[] = {"DMWarM", "MeD", "MaD", "MC", "Dmg", "DM"};
    std::string atMax, near;
    for (int i = 0; i < 6; ++i) {
        const double b = Slot(best, i);
        const double c = Slot(current_, i);
        // A best of exactly 1 stands for an unseen statistic, and a real best of 1 is skipped with
        // it.
        if (b == 1) continue; // never seen above 1
        // The percentage is truncated. For example, c = 23.9 and b = 25 give 95 and are skipped,
        // while c = 24 gives 96 and counts as near, or as at max when c equals b.
        const double percent = std::trunc(c / b * 100);
        if (percent < 96) continue;
        const std::string entry = " " + std::string(kNames[i]) + "(" + shared::FormatFloat(c, "000.00") +
                                  "/" + shared::FormatFloat(b, "000.00") + ")";
        (c == b ? atMax : near) += entry;
    }

    std::string text;
    const std::string name = shared::IsBlank(item.MaterialName)
                                 ? " " + item.ItemName
                                 : shared::ShownItemName(item.MaterialName, item.ItemName);
    // "NEW MAX!!!" appears when CheckMax reported a new kind or a raised statistic.
    if (!shared::IsBlank(atMax)) text = name + (changed ? " NEW MAX!!!: " : " Max: ") + atMax;
    if (!shared::IsBlank(near)) {
        // When only near values exist, the text starts with the name alone.
        if (shared::IsBlank(text)) text = name;
        text += "  Near Max: " + near;
    }
    return text;
}

int TMaxStatsClass::LoadFromCompanion(std::string_view text) {
    FileTriesDue();
    // What this table knows beyond the companion's is merged in and reported back, so a best that
    // reached only this side (the companion was away) is neither lost nor left unreported.
    shared::TPWStringListData local = table_;
    const auto entries = ParseMaxStatsTablePayload(text);
    std::vector<std::string> keys, data;
    for (const auto& [key, d] : entries) {
        keys.push_back(NormalisedKindKey(key));
        // Companion keys and data are normalised and rounded, so they match the keys and values
        // built locally.
        data.push_back(MaxStatsEntryText(Rounded(ReadMaxStatsEntry(d))));
    }
    table_.LoadFromLists(keys, data);

    std::vector<std::pair<std::string, std::string>> toSend;
    for (int i = 0; i < local.Count(); ++i) {
        const std::string& key = local.Get(i);
        const MaxStatValues mine = Rounded(ReadMaxStatsEntry(local.GetData(i)));
        int at = -1;
        // A kind the companion lacks is kept and queued to be sent to it.
        if (!table_.Find(key, at)) {
            table_.AddWithData(key, MaxStatsEntryText(mine));
            toSend.emplace_back(key, MaxStatsEntryText(mine));
            continue;
        }
        MaxStatValues merged = Rounded(ReadMaxStatsEntry(table_.GetData(at)));
        bool higher = false;
        for (int s = 0; s < 6; ++s) {
            if (Slot(merged, s) < Slot(mine, s)) {
                Slot(merged, s) = Slot(mine, s);
                higher = true;
            }
        }
        // Only a kind where a local value beat the companion's is rewritten and queued. Equal or
        // lower local values send nothing.
        if (higher) {
            table_.SetData(at, MaxStatsEntryText(merged));
            toSend.emplace_back(table_.Get(at), MaxStatsEntryText(merged));
        }
    }
    Chat("Loaded MaxStats=" + std::to_string(table_.Count()));
    // The file is saved once with the merged table before the queued entries are sent.
    Save();
    for (const auto& [key, d] : toSend)
        Send(key, d);
    return table_.Count();
}

std::vector<MaxStatsRow> TMaxStatsClass::ImportRows() {
    // The table is rebuilt from the file, so the rows show what the file holds now.
    Load();
    std::vector<MaxStatsRow> rows;
    for (int i = 0; i < table_.Count(); ++i) {
        const auto parts = shared::SplitText(table_.Get(i), "|");
        auto part = [&](std::size_t p) { return p < parts.size() ? parts[p] : std::string(); };
        rows.push_back(
            {part(0), part(1), ReadInteger(part(2)), StoredStatValues(ReadMaxStatsEntry(table_.GetData(i)))});
    }
    return rows;
}

bool TMaxStatsClass::Load() {
    // The table is emptied first, so every return leaves no stale entries. An empty name leaves a
    // memory-only table empty.
    table_.Clear();
    if (fileName_.empty()) return true;
    std::error_code ec;
    // A missing file is not a failure. It clears unreadable_, so a later Save may create the file.
    if (!std::filesystem::exists(fileName_, ec)) {
        unreadable_ = false;
        return true;
    }
    // A failed read marks the file unreadable and records the time. Save then refuses to overwrite
    // it, and FileTriesDue retries the load after the pause.
    if (!std::filesystem::is_regular_file(fileName_, ec) || !table_.LoadFromFile(fileName_)) {
        table_.Clear();
        unreadable_ = true;
        lastFailure_ = clock_.TickCount();
        Log("MaxStats could not read " + fileName_);
        return false;
    }
    unreadable_ = false;
    // Only the first key is checked for the older layout.
    if (table_.Count() > 0 && table_.Get(0).find('|') == std::string::npos) {
        // A file of an older layout: its keys cannot be matched, so it starts anew.
        std::filesystem::remove(fileName_, ec);
        table_.Clear();
        return true;
    }
    // Keys written with a blank wield amount take the form both sides build; two that meet keep the higher
    // value of each statistic.
    shared::TPWStringListData normal;
    normal.SetSorted(true);
    // Duplicate keys after normalising keep each statistic's maximum. For example, "Caster|||"
    // holding 5 and "Caster||0|" holding 7 merge into "Caster||0|" holding 7.
    for (int i = 0; i < table_.Count(); ++i) {
        const std::string key = NormalisedKindKey(table_.Get(i));
        int at = -1;
        if (!normal.Find(key, at)) {
            normal.AddWithData(key, table_.GetData(i));
            continue;
        }
        MaxStatValues merged = ReadMaxStatsEntry(normal.GetData(at));
        const MaxStatValues other = ReadMaxStatsEntry(table_.GetData(i));
        for (int s = 0; s < 6; ++s)
            Slot(merged, s) = std::max(Slot(merged, s), Slot(other, s));
        normal.SetData(at, MaxStatsEntryText(merged));
    }
    table_ = normal;
    return true;
}

bool TMaxStatsClass::Save() {
    if (fileName_.empty()) return true;
    // A table that could not be read from an existing file is never written over it.
    if (unreadable_) {
        Log("MaxStats not saved: " + fileName_ + " could not be read");
        return false;
    }
    // A success clears the pending flag and a failure sets it, so only the latest attempt counts.
    savePending_ = !table_.SaveToFile(fileName_);
    if (savePending_) {
        lastFailure_ = clock_.TickCount();
        Log("MaxStats could not write " + fileName_);
    }
    return !savePending_;
}

bool TMaxStatsClass::PauseOver() const {
    // This is the elapsed time since the last failed try. Before any failure lastFailure_ is 0, so
    // the pause counts as over.
    return clock_.TickCount() - lastFailure_ >= static_cast<uint64_t>(kRetryMilliseconds);
}

void TMaxStatsClass::FileTriesDue() {
    // An unreadable file is retried only after the pause. A readable but empty or missing file is
    // checked again on each call while the table stays empty.
    if (table_.Count() == 0 && (!unreadable_ || PauseOver())) Load();
    if (savePending_ && PauseOver()) Save();
}

void TMaxStatsClass::Send(const std::string& key, const std::string& data) {
    // The text is key followed by data, the same form as MaxStatsUpdatePayload.
    if (OnSendMaxStats) OnSendMaxStats(key + data);
}

void TMaxStatsClass::Chat(const std::string& text) const {
    if (OnChat) OnChat(text, 13);
}

void TMaxStatsClass::Log(const std::string& text) const {
    if (OnDebugLog) OnDebugLog(text);
}

} // namespace plimo
