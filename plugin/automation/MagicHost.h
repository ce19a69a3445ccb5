#pragma once
// What the vitals recovery, the spell caster and the buff upkeep read of the character and ask of the game.
// The plugin's subsystems give one over the host's services; tests give their own.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugin/host/decal/CharacterStats.h"
#include "plugin/host/decal/Spells.h"

namespace plimo {

// The three vitals as the character statistics number them.
enum TVital : int { kHealth = 1, kStamina = 2, kMana = 3 };

class IMagicHost {
public:
    virtual ~IMagicHost() = default;

    // ---- the character
    virtual int32_t CharacterId() = 0;
    virtual int VitalCurrent(int vital) = 0;
    // The effective maximum; 0 when it cannot be read.
    virtual int VitalMax(int vital) = 0;
    // The effective value of the skill of that name or number; -1 when the character has none.
    virtual int SkillByName(const std::string& name) = 0;
    virtual int SkillById(int32_t id) = 0;
    virtual bool Learned(int32_t spellId) = 0;
    virtual std::vector<decal::Enchantment> Enchantments() = 0;
    // The character's own motion (20 lying down to rest) and combat mode (8 magic).
    virtual int ActionStance() = 0;
    virtual int CombatMode() = 0;
    // The game reports the character busy (an action or a cast under way).
    virtual bool Busy() = 0;
    // How many of that name the character carries.
    virtual int64_t ItemCount(const std::string& name) = 0;
    // The first healing kit the character carries; 0 when none.
    virtual int32_t FirstHealingKit() = 0;

    // ---- the spell table
    virtual std::optional<decal::SpellInfo> SpellById(int32_t id) = 0;
    virtual std::optional<decal::SpellInfo> SpellByName(const std::string& name) = 0;

    // ---- game actions
    virtual void Cast(int32_t spellId, int32_t targetId) = 0;
    virtual void UseOn(int32_t itemId, int32_t targetId) = 0;
    // Control+B in the game window: the character lies down to rest.
    virtual void RestKey() = 0;
    // The character leaves its combat stance for peace (a weapon is put away).
    virtual void PeaceMode() = 0;
};

} // namespace plimo
