/*
 * Keeps vitals up by recovery cycles. Each RecoverTick reads the current vitals and refreshes
 * maxima and thresholds, then decides whether a cycle is due. If the caster state allows it,
 * ChooseAndAct picks a vital and RecoverVital acts on it by resting, a healing kit or a Life Magic
 * spell. State kept between ticks steers the next choice: the cycle's vital, the crafter's
 * requests, whether magic was chosen and which "nothing to recover" warnings were given. Reset
 * clears that state. The free helpers map a vital to its VIA entries and a skill to a spell level
 * and name.
 */
#include "plugin/automation/RecoverClass.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "plugin/host/decal/GameMessages.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace {
const char* VitalName(int vital) {
    // Indexed by vital number 1 to 3; entry 0 is unused.
    static const char* names[] = {"", "Health", "Stamina", "Mana"};
    return names[vital];
}
constexpr int kMagicMode = 8, kPeaceMode = 1;
} // namespace

const std::vector<std::string>& ViaEntries(int vital) {
    static const std::vector<std::string> health{"Rest", "KIT", "Magic"}, stamina{"Rest", "Pot", "Magic"},
        mana{"Rest", "Magic"}, none;
    switch (vital) {
    case kHealth:
        return health;
    case kStamina:
        return stamina;
    case kMana:
        return mana;
    default:
        return none;
    }
}

// Example: skill 275 is not under 270 but is under 320, so it gives level 6.
int LifeMagicLevel(int skill) {
    if (skill < 50) return 1;
    if (skill < 100) return 2;
    if (skill < 150) return 3;
    if (skill < 200) return 4;
    if (skill < 270) return 5;
    if (skill < 320) return 6;
    return 7;
}

// Levels 1 to 6 add a Roman numeral, so ("Heal Self", ..., 6) gives "Heal Self VI". Level 7 and
// above answer the level-7 name, and levels below 1 clamp to I.
std::string LevelSpellName(const std::string& baseName, const std::string& level7Name, int level) {
    static const char* numerals[] = {"", "I", "II", "III", "IV", "V", "VI"};
    if (level >= 7) return level7Name;
    return baseName + " " + numerals[std::clamp(level, 1, 6)];
}

TRecoverClass::TRecoverClass(IMagicHost& host, const platform::Clock& clock) : host_(host), clock_(clock) {}

void TRecoverClass::ReadCurrent() {
    for (int v = kHealth; v <= kMana; ++v)
        current_[static_cast<size_t>(v)] = host_.VitalCurrent(v);
}

// The maxima and the settings are guarded separately, so a failed maximum read keeps the old
// maxima and still applies the settings.
void TRecoverClass::RefreshVitals() {
    try {
        for (int v = kHealth; v <= kMana; ++v)
            max_[static_cast<size_t>(v)] = host_.VitalMax(v);
    } catch (const std::exception& e) {
        Log(std::string("Exception in GetVitals via CharFilter ") + e.what());
    }
    try {
        // Without a Settings source, all thresholds are 0 and every VIA is blank.
        const TRecoverSettings s = Settings ? Settings() : TRecoverSettings{};
        below_ = s.Below;
        until_ = s.Until;
        via_ = s.Via;
        // An Until left at 0 means most of the maximum.
        const double defaults[4] = {0, 0.9, 0.75, 0.9};
        for (int v = kHealth; v <= kMana; ++v) {
            const auto i = static_cast<size_t>(v);
            if (until_[i] < 1) until_[i] = static_cast<int>(defaults[i] * max_[i]);
            // No threshold lies above the maximum, and a cycle goes at least as far as the start.
            below_[i] = std::min(below_[i], max_[i]);
            // Example: Below 500, Until 300 and maximum 400 give Below 400 and Until 400.
            until_[i] = std::min(std::max(until_[i], below_[i]), max_[i]);
        }
    } catch (const std::exception& e) {
        Log(std::string("Exception in GetVitals ") + e.what());
    }
}

// A crafter request can only raise the target, and never past the maximum. For example, Until 360,
// a request of 500 and a maximum of 400 give 400.
int TRecoverClass::Target(int vital) const {
    const auto i = static_cast<size_t>(vital);
    return std::max(until_[i], std::min(requested_[i], max_[i]));
}

void TRecoverClass::RequestRecovery(int vital, int target) {
    if (vital < kHealth || vital > kMana) return;
    auto& wanted = requested_[static_cast<size_t>(vital)];
    // Repeated requests for one vital keep the highest. They last until ChooseAndAct finds nothing
    // to act on, or Reset runs.
    wanted = std::max(wanted, target);
    needsRecovery_ = true;
}

bool TRecoverClass::RecoverTick(bool& wandUp, bool& busy) {
    ReadCurrent();
    RefreshVitals();
    const uint64_t now = clock_.TickCount();
    bool anyBelow = false;
    for (int v = kHealth; v <= kMana; ++v) {
        const auto i = static_cast<size_t>(v);
        // A vital counts when it is under Below, or when the crafter asked for it and it is under
        // its Target. Being under Until alone does not start a cycle.
        anyBelow = anyBelow || below_[i] > current_[i] || (requested_[i] > 0 && Target(v) > current_[i]);
    }
    // A running cycle or a pending request is handled every tick; otherwise a check waits for
    // nextCheck_.
    const bool due = needsRecovery_ || recovering_ || (now >= nextCheck_ && anyBelow);
    if (due) {
        nextCheck_ = now + kCheckMs;
        needsRecovery_ = anyBelow;
        if (anyBelow || recovering_) {
            Log("Need to recover");
            // When the caller reports the caster raised, nothing is chosen until the game is in
            // magic mode.
            if (!wandUp || host_.CombatMode() == kMagicMode) {
                const bool acted = ChooseAndAct();
                recovering_ = acted;
                busy = acted;
                // The caller is told to keep the caster raised only when a spell was the chosen
                // method.
                wandUp = magicChosen_;
                // With nothing to act with, the crafter is not held up either.
                if (!acted) needsRecovery_ = false;
            }
        }
    }
    if (recovering_) Log("Event Recovery ");
    return recovering_;
}

bool TRecoverClass::ChooseAndAct() {
    // If any maximum is still 0, no vital is chosen.
    for (int v = kHealth; v <= kMana; ++v)
        if (max_[static_cast<size_t>(v)] == 0) return false;
    // The vitals under their targets, the lowest against its target first; the cycle's vital stays first
    // until it reaches its target.
    std::vector<int> order;
    for (int v = kHealth; v <= kMana; ++v)
        if (current_[static_cast<size_t>(v)] < Target(v)) order.push_back(v);
    // The cycle's vital sorts first, then the lowest ratio of current to target. Example: with a
    // mana cycle, health at 100 of 360 and mana at 150 of 180, mana stays first even though
    // health's 0.28 is below 0.83.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        if ((a == cycleVital_) != (b == cycleVital_)) return a == cycleVital_;
        return static_cast<double>(current_[static_cast<size_t>(a)]) / Target(a) <
               static_cast<double>(current_[static_cast<size_t>(b)]) / Target(b);
    });
    for (const int v : order) {
        const auto i = static_cast<size_t>(v);
        if (RecoverVital(v)) {
            // The vital acted on becomes the cycle's vital, so later ticks keep working on it
            // until it reaches its target.
            cycleVital_ = v;
            saidNothing_[i] = false;
            if (v == kStamina)
                Log("Need Stamina " + std::to_string(current_[i]) + "<" + std::to_string(below_[i]));
            else
                Log(std::string("Need ") + VitalName(v) + " " + std::to_string(current_[i]) + "/" +
                    std::to_string(max_[i]));
            return true;
        }
        // The warning is given once per vital until that vital acts again. The loop then tries the
        // next vital in order.
        if (!saidNothing_[i]) {
            Chat(std::string("Nothing to recover ") + shared::LowerAscii(VitalName(v)) + " with.");
            saidNothing_[i] = true;
        }
    }
    // Nothing could act, so the cycle ends, the crafter's requests are forgotten and resting
    // stops.
    cycleVital_ = 0;
    requested_ = {};
    SetResting(false);
    magicChosen_ = false;
    return false;
}

bool TRecoverClass::RecoverVital(int vital) {
    const std::string via = shared::UpperAscii(shared::Trim(via_[static_cast<size_t>(vital)]));
    if (via.empty()) return false;
    const int32_t me = host_.CharacterId();
    if (via == "REST") {
        magicChosen_ = false;
        SetResting(true);
        return true;
    }
    if (via == "KIT" && vital == kHealth) {
        const int32_t kit = host_.FirstHealingKit();
        if (kit == 0) return false;
        // While the host is busy the kit is not used, but true keeps the cycle waiting on it.
        if (!host_.Busy()) host_.UseOn(kit, me);
        return true;
    }
    if (via == "MAGIC") {
        const int32_t spell = vital == kHealth    ? HealSpell()
                              : vital == kStamina ? StaminaSpell()
                                                  : ManaSpell();
        if (spell == 0) return false;
        // The first time only raises the caster; the spell goes once it is up and the last one has landed.
        magicChosen_ = true;
        // The method answers true without casting until the game is in magic mode and not busy, so
        // the cycle waits for the caster instead of moving to another vital.
        if (host_.CombatMode() != kMagicMode || host_.Busy()) return true;
        host_.Cast(spell, me);
        if (vital == kStamina) Log("KickStamina spellid " + std::to_string(spell));
        if (vital == kMana) Log("KickMana spellid " + std::to_string(spell));
        return true;
    }
    // Any other VIA text, and KIT for a vital other than health, acts on nothing.
    return false;
}

void TRecoverClass::SetResting(bool on) {
    resting_ = on;
    if (!on) return;
    const int stance = host_.ActionStance();
    // The character is already lying down, so only the flag changes.
    if (stance == decal::msg::RestingMotion) return;
    // Only a character at peace lies down: a weapon is put away first (a raised caster comes down by the
    // hub's rule), and the key waits for the next tick.
    if (host_.CombatMode() != kPeaceMode) {
        host_.PeaceMode();
        return;
    }
    host_.RestKey();
    Chat("resting");
    Log("resting " + std::to_string(stance));
}

void TRecoverClass::Reset() {
    recovering_ = false;
    needsRecovery_ = false;
    magicChosen_ = false;
    resting_ = false;
    cycleVital_ = 0;
    requested_ = {};
    saidNothing_ = {};
}

int32_t TRecoverClass::LifeSpell(const std::string& baseName, const std::string& level7Name) {
    const int skill = host_.SkillByName("Life Magic");
    // A negative skill means the host has no Life Magic value, and no spell is chosen.
    if (skill < 0) return 0;
    // The character's level, or the highest lower one it has learned.
    for (int level = LifeMagicLevel(skill); level >= 1; --level) {
        const auto spell = host_.SpellByName(LevelSpellName(baseName, level7Name, level));
        if (spell && host_.Learned(spell->id)) return spell->id;
    }
    return 0;
}

} // namespace plimo
