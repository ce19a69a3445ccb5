#pragma once
// The logged-in character's statistics.
#include <cstdint>
#include <string>
#include <vector>

namespace plimo::decal {

struct Enchantment {
    int32_t spellId = 0;
    int layer = 0;
    double secondsLeft = 0;
    int32_t affected = 0;
    double adjustment = 0;
};

struct SkillInfo {
    int32_t id = 0;
    std::string name;
    int base = 0;
    int buffed = 0;
    int training = 0; // 0 unusable, 1 untrained, 2 trained, 3 specialised
};

class ICharacterStats {
public:
    virtual ~ICharacterStats() = default;
    // 0 before the login.
    virtual int32_t CharacterId() const = 0;
    // "LoginNotComplete" until the client is ready.
    virtual std::string Name() const = 0;
    virtual std::string Server() const = 0;
    // The names on the account's selection screen, in its order.
    virtual std::vector<std::string> AccountCharacters() const = 0;
    virtual int Level() const = 0;
    virtual int64_t TotalXP() const = 0;
    virtual int64_t UnassignedXP() const = 0;
    virtual std::string Race() const = 0;
    virtual std::string Gender() const = 0;
    virtual int Birth() const = 0;
    virtual int Age() const = 0;
    virtual int Deaths() const = 0;
    virtual int Rank() const = 0;
    virtual int Followers() const = 0;
    virtual std::string MonarchName() const = 0;
    virtual std::string PatronName() const = 0;
    virtual std::string AllegianceName() const = 0;
    // The names of the character's vassals, in the order they swore to it.
    virtual std::vector<std::string> VassalNames() const = 0;
    // Attributes 1 to 6: base and buffed values.
    virtual int AttributeBase(int id) const = 0;
    virtual int AttributeBuffed(int id) const = 0;
    virtual std::vector<SkillInfo> Skills() const = 0;
    // Vitals: 1 health, 2 stamina, 3 mana.
    virtual int VitalCurrent(int id) const = 0;
    virtual int VitalMax(int id) const = 0;
    virtual int BurdenPercent() const = 0;
    virtual int Burden() const = 0;
    virtual int64_t IntProperty(int32_t key, int64_t fallback = 0) const = 0;
    virtual std::vector<Enchantment> Enchantments() const = 0;
    virtual std::vector<int32_t> KnownSpells() const = 0;
};

} // namespace plimo::decal
