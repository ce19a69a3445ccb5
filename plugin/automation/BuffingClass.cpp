/*
 * Reads a buff list file into entries, picks for each entry the strongest spell the character has
 * learned and has the skill for, and recasts self buffs whose time left has fallen below
 * kLowSeconds. RecastLowSelfBuffs is a step meant to be called again and again: while a cast is
 * pending it hands over to FollowCast, and otherwise it acts only when recasting_ is set or
 * nextCheck_ has passed. Each check runs LoadBuffs before LoadTimes, because times_ is indexed
 * like buffIds_. A buff that keeps failing goes into asideUntil_ and is skipped until kSetAsideMs
 * have passed.
 */
#include "plugin/automation/BuffingClass.h"

#include <algorithm>
#include <exception>

#include "plugin/automation/RecoverClass.h"
#include "plugin/host/ChatCommands.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace {
// Casting and retries wait until the host's combat mode equals this value.
constexpr int kMagicMode = 8;

// The line without the first opening and closing tag of that name (letter case ignored).
std::string WithoutTags(std::string line, const std::string& name) {
    for (const std::string& tag : {"<" + name + ">", "</" + name + ">"}) {
        // The search runs on upper-cased copies and the position found is erased from the original
        // line, so "<castlevel>7</CastLevel>" gives "7".
        const size_t at = shared::UpperAscii(line).find(shared::UpperAscii(tag));
        if (at != std::string::npos) line.erase(at, tag.size());
    }
    return shared::Trim(line);
}

// The skill a school's spells are cast with (schools as the companion numbers them).
int32_t SchoolSkill(const std::string& schoolNumber) {
    // A school number not in this table gives 0, which BestCastableSpell logs as an unknown
    // school.
    static const std::pair<const char*, int32_t> skills[] = {
        {"1", 34}, {"2", 33}, {"3", 32}, {"4", 31}, {"5", 43}};
    for (const auto& [number, skill] : skills)
        if (schoolNumber == number) return skill;
    return 0;
}
} // namespace

// A category tag sets the category for every following spell until the next category tag. Each
// line starting "</Spell" closes one entry, and fields that never appeared stay empty. For
// example, "<Banes>", "<CastLevel>7</CastLevel>", "</Spell>" give one entry with Category "6" and
// Level "7".
std::vector<TBuffEntry> ParseBuffFile(std::string_view text) {
    static const std::pair<const char*, const char*> categories[] = {{"<CritterSelf>", "0"},
                                                                     {"<ProtectsSelf>", "1"},
                                                                     {"<LifeSelf>", "4"},
                                                                     {"<Banes>", "6"},
                                                                     {"<WeaponCaster>", "7"}};
    std::vector<TBuffEntry> entries;
    std::string category;
    TBuffEntry spell;
    for (const std::string& raw : shared::SplitLines(text)) {
        const std::string line = shared::Trim(raw);
        for (const auto& [tag, number] : categories)
            if (shared::StartsWithText(tag, line)) category = number;
        if (shared::StartsWithText("<CastLevel>", line))
            spell.Level = WithoutTags(line, "CastLevel");
        else if (shared::StartsWithText("<lvl6Name>", line))
            spell.Level6Name = WithoutTags(line, "lvl6Name");
        else if (shared::StartsWithText("<lvl7Name", line))
            spell.Level7Name = WithoutTags(line, "lvl7Name");
        else if (shared::StartsWithText("</Spell", line)) {
            spell.Category = category;
            entries.push_back(spell);
            // The next spell starts from blank values: nothing of this one carries over.
            spell = {};
        }
    }
    return entries;
}

// Candidates are listed weakest first, and each one that passes every check overwrites best, so
// the last castable one wins; 0 means none passed.
int32_t BestCastableSpell(IMagicHost& host, int level, std::string base, const std::string& level7Name,
                          const std::function<void(const std::string&)>& log) {
    std::vector<std::string> candidates;
    const bool enlightenment = shared::StartsWithText("Nuhmudira's Enlightenment", level7Name);
    if (enlightenment) {
        base = "Nuhmudira Enlightenment";
        // The Arcanum candidates come before the base series, so any castable base-series spell
        // outranks them.
        candidates = {"Arcanum Enlightenment VI", "Arcanum Enlightenment VII"};
    } else if (shared::StartsWithText("Nuhmudira's Wisdom VII", level7Name)) {
        candidates = {"Arcanum Salvaging VI", "Arcanum Salvaging VII"};
    }
    static const char* numerals[] = {"I", "II", "III", "IV", "V", "VI"};
    for (int i = 0; i < 6; ++i)
        if (i == 0 || level > i) candidates.push_back(base + " " + numerals[i]);
    if (level > 6) candidates.push_back(level7Name);
    const bool vitalSpell =
        base == "Heal Self" || base == "Revitalize Self" || base == "Stamina to Mana Self";
    if (level > 7 && !vitalSpell) candidates.push_back("Incantation of " + base);

    int32_t best = 0;
    for (const std::string& name : candidates) {
        int32_t id = 0;
        // A throw skips only this candidate and best keeps its earlier value; id is still 0 in the
        // log if the lookup itself threw.
        try {
            const auto spell = host.SpellByName(name);
            if (!spell) continue;
            id = spell->id;
            if (!host.Learned(id)) continue;
            const std::string school = SpellSchoolNumber(spell->school);
            const int32_t skill = SchoolSkill(school);
            if (skill == 0) {
                if (log) log("Unknown School." + school);
                continue;
            }
            // The character's skill in the school must reach the spell's difficulty.
            if (host.SkillById(skill) < spell->difficulty) continue;
            best = id;
            if (enlightenment && shared::StartsWithText("Arcanum Enlightenment", name) && log)
                log("Arcanum Enlightenment was found");
        } catch (const std::exception&) {
            if (log) log("Except in GoodSpell " + name + "(" + std::to_string(id) + ")");
        }
    }
    return best;
}

TClassBuffing::TClassBuffing(IMagicHost& host, const platform::Clock& clock, std::string file)
    : host_(host), clock_(clock), file_(std::move(file)), nextCheck_(clock.TickCount()) {}

bool TClassBuffing::ComponentsOk() {
    // All five counts must hold at once: at least 2, 10, 5, 5 and 1 of these items.
    return host_.ItemCount("Platinum Scarab") > 1 && host_.ItemCount("Prismatic Taper") > 9 &&
           host_.ItemCount("Silver Scarab") > 4 && host_.ItemCount("Pyreal Scarab") > 4 &&
           host_.ItemCount("Copper Scarab") >= 1;
}

void TClassBuffing::LoadBuffs() {
    // The file is read only while the table is empty, so a failed read is tried again on the next
    // call.
    if (table_.empty()) {
        Chat("Loading Base Buff Spells");
        std::string text;
        if (shared::TryReadFileToText(file_, text)) table_ = ParseBuffFile(text);
        Chat("Base Buff Spells count is " + std::to_string(table_.size()));
    }
    // The ids are worked out afresh each time: what the character can cast changes with its skills.
    buffIds_.clear();
    for (const TBuffEntry& entry : table_) {
        // "?" becomes "0", which fails the range check below just as an empty level does.
        const std::string level = entry.Level == "?" ? "0" : entry.Level;
        if (level < "1" || level > "9") continue;
        const int32_t id =
            BestCastableSpell(host_, static_cast<int>(shared::IntOrDefault(level, 0)), entry.Level6Name,
                              entry.Level7Name, [this](const std::string& line) { Log(line); });
        // Entries with nothing castable are dropped, so buffIds_ can be shorter than table_.
        if (id != 0) buffIds_.push_back(id);
    }
}

void TClassBuffing::LoadTimes() {
    try {
        // Every buff starts at 0 seconds, so one with no active enchantment counts as expired.
        // Duplicates keep their longest time. After a throw the sizes still match.
        times_.assign(buffIds_.size(), 0);
        for (const decal::Enchantment& e : host_.Enchantments())
            for (size_t i = 0; i < buffIds_.size(); ++i)
                if (buffIds_[i] == e.spellId && e.secondsLeft > times_[i]) times_[i] = e.secondsLeft;
    } catch (const std::exception& e) {
        Chat(std::string("Failure in LoadTimesofBuffsUsing() ") + e.what());
    }
}

// Returns true while the pending cast still needs following and false once it is resolved. Success
// and giving up both set recasting_, so the next step checks again without waiting for the timer.
bool TClassBuffing::FollowCast(TSpellCastClass& caster) {
    const int32_t buff = pending_;
    if (caster.SpellId() != buff) {
        pending_ = 0; // another cast took the caster over
        return false;
    }
    if (caster.Succeeded()) {
        pending_ = 0;
        recasting_ = true;
        return false;
    }
    // Still in flight with no failure: keep waiting.
    if (!caster.Failed() && caster.InFlight()) return true;
    const std::string why = caster.Failed() ? caster.FailureText() : "no answer";
    // A failure that mentions components is never retried.
    const bool components = why.find("comp") != std::string::npos;
    if (!components && attempts_ < kRetries) {
        // Fizzles, resists and a busy moment are tried again, with the caster raised.
        if (host_.CombatMode() != kMagicMode) return true;
        ++attempts_;
        caster.RetryCast();
        return true;
    }
    Chat(components ? "Need comps. for " + caster.SpellName()
                    : "Giving up on " + caster.SpellName() + " for now: " + why);
    // The buff is skipped by RecastLowSelfBuffs until this tick.
    asideUntil_[buff] = clock_.TickCount() + kSetAsideMs;
    pending_ = 0;
    recasting_ = true;
    return false;
}

// True means work is under way in this step: raising the caster, starting a cast or following one.
bool TClassBuffing::RecastLowSelfBuffs() {
    TSpellCastClass* caster = Caster ? Caster() : nullptr;
    try {
        if (pending_ != 0 && caster != nullptr && FollowCast(*caster)) return true;
        const uint64_t now = clock_.TickCount();
        // Outside a recast run, the timer throttles checks.
        if (!recasting_ && now < nextCheck_) return false;
        recasting_ = false;
        nextCheck_ = now + kCheckMs;
        if (TRecoverClass* recover = Recover ? Recover() : nullptr) recover->RefreshVitals();
        if (!ComponentsOk()) {
            Chat("Out of comps");
            return false;
        }
        // Components are checked before Enabled, so "Out of comps" is reported even when disabled.
        if (!Enabled || caster == nullptr) return false;
        LoadBuffs();
        LoadTimes();
        if (buffIds_.size() != times_.size()) Chat("Count for BotBuffIds and TimeList do not match");
        // With no buff near the line, the next look comes kCheckMs later; a buff 20 seconds above
        // the line brings it to 20 seconds, if that is sooner.
        double lowest = kLowSeconds + kCheckMs / 1000.0;
        for (size_t i = 0; i < buffIds_.size() && i < times_.size(); ++i) {
            const int32_t id = buffIds_[i];
            if (const auto aside = asideUntil_.find(id); aside != asideUntil_.end() && now < aside->second)
                continue;
            lowest = std::min(lowest, times_[i]);
            if (times_[i] >= kLowSeconds) continue;
            recasting_ = true;
            // The caster goes up first; the buff is cast on a later step.
            if (host_.CombatMode() != kMagicMode) return true;
            const int32_t me = host_.CharacterId();
            caster->ResetCast();
            caster->Cast(std::to_string(me), 0, me, id);
            // FollowCast tracks this id, starting from zero attempts.
            pending_ = id;
            attempts_ = 0;
            return true;
        }
        // The next look comes when the buff with the least time left reaches the line, within the minute.
        nextCheck_ = now + static_cast<uint64_t>(std::max(0.0, lowest - kLowSeconds) * 1000.0);
        return false;
    } catch (const std::exception& e) {
        Chat(std::string("Failure in RecastLowSelfBuffs() ") + e.what());
        return false;
    }
}

} // namespace plimo
