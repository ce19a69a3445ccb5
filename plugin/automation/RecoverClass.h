#pragma once
// TRecoverClass: keeps the character's health, stamina and mana above what the player set on the panel's
// "Options" page under "Chef". A vital that falls under its Below value starts a recovery cycle; the cycle
// works on the vital lowest against its Until value until that one reaches Until, then on the next, until
// none is under Until. Each vital recovers by its VIA choice: lying down to rest, a healing kit, or a spell
// of the character's Life Magic level. While it recovers the hub treats the character as busy.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Clock.h"
#include "plugin/automation/MagicHost.h"

namespace plimo {

// The panel's thresholds and methods as the configuration keeps them; index 1 health, 2 stamina, 3 mana.
// A VIA text is the entry chosen ("Rest", "KIT", "Pot", "Magic"), blank when none is.
struct TRecoverSettings {
    std::array<int, 4> Below{};
    std::array<int, 4> Until{};
    std::array<std::string, 4> Via{};
};

// The VIA choice's entries of a vital, in order.
const std::vector<std::string>& ViaEntries(int vital);

// The spell of a Life Magic skill: its level (1 below 50, ... 6 for 270 to 319, 7 from 320) and the name
// of that level for the base name ("Heal Self" + " VI", or the level-7 name).
int LifeMagicLevel(int skill);
std::string LevelSpellName(const std::string& baseName, const std::string& level7Name, int level);

class TRecoverClass {
public:
    // Checks start at most once a second unless a cycle runs.
    static constexpr uint64_t kCheckMs = 1000;

    TRecoverClass(IMagicHost& host, const platform::Clock& clock);

    // Where the thresholds and methods come from (the character's configuration).
    std::function<TRecoverSettings()> Settings;
    std::function<void(const std::string&, int)> OnChat;
    std::function<void(const std::string&)> OnDebugLog;

    // One recovery step. wandUp in: the caster is raised (then it acts only in magic mode); out: whether the
    // caster must be raised. busy out: whether it is recovering, which it also answers.
    bool RecoverTick(bool& wandUp, bool& busy);
    // Reads the maxima and the thresholds, with the defaults and limits applied.
    void RefreshVitals();
    // The crafter needs more of a vital than the thresholds ask for: a cycle brings it to target.
    void RequestRecovery(int vital, int target);
    // The VIA action of one vital; true when it acted (or waits for its action to finish).
    bool RecoverHealth() { return RecoverVital(kHealth); }
    bool RecoverStamina() { return RecoverVital(kStamina); }
    bool RecoverMana() { return RecoverVital(kMana); }
    void SetResting(bool on);
    // Forgets any cycle (the crafting page was switched on or off).
    void Reset();
    // Spell ids to cast (0 = none learned).
    int32_t HealSpell() { return LifeSpell("Heal Self", "Adja's Intervention"); }
    int32_t StaminaSpell() { return LifeSpell("Revitalize Self", "Robustification"); }
    int32_t ManaSpell() { return LifeSpell("Stamina to Mana Self", "Meditative Trance"); }

    bool Recovering() const { return recovering_; }
    bool NeedsRecovery() const { return needsRecovery_; }
    bool Resting() const { return resting_; }
    bool MagicChosen() const { return magicChosen_; }
    int Max(int vital) const { return max_[static_cast<size_t>(vital)]; }
    int Below(int vital) const { return below_[static_cast<size_t>(vital)]; }
    // The value a cycle brings the vital to: its Until, or what the crafter asked for when that is more.
    int Target(int vital) const;
    // The vital the cycle works on; 0 outside a cycle.
    int CycleVital() const { return cycleVital_; }

private:
    bool RecoverVital(int vital);
    // Acts on the vitals under their target, the lowest against its target first; true when one acted.
    bool ChooseAndAct();
    int32_t LifeSpell(const std::string& baseName, const std::string& level7Name);
    void ReadCurrent();
    void Chat(const std::string& text) const {
        if (OnChat) OnChat(text, 13);
    }
    void Log(const std::string& text) const {
        if (OnDebugLog) OnDebugLog(text);
    }

    IMagicHost& host_;
    const platform::Clock& clock_;
    std::array<int, 4> max_{}, current_{}, below_{}, until_{}, requested_{};
    std::array<std::string, 4> via_{};
    bool recovering_ = false;
    bool needsRecovery_ = false;
    bool magicChosen_ = false;
    bool resting_ = false;
    int cycleVital_ = 0;
    uint64_t nextCheck_ = 0;
    // "Nothing to recover ... with." has been said for the vital since it last acted.
    std::array<bool, 4> saidNothing_{};
};

} // namespace plimo
