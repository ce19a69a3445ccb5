#pragma once
// The simulated game world: accounts, characters, items with full property sets, packs, chests, hooks,
// creatures and players.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/host/decal/Spells.h"
#include "plugin/host/decal/World.h"
#include "sim/SimAllegiance.h"

namespace acsim {

// A place as the game's maps give it: north-south and east-west coordinates, south and west negative.
struct MapPoint {
    double northSouth = 0, eastWest = 0;
};
// The map point of a landcell and the offsets inside its landblock (192 units a side, 240 units a
// coordinate).
MapPoint MapPointOf(int32_t landcell, double x, double y);
// The outdoor landcell of a map point and the offsets inside its landblock.
void LandcellOf(const MapPoint& point, int32_t& landcell, double& x, double& y);

// What the game's identify answer tells of an object.
struct IdentifyData {
    std::map<int32_t, int64_t> ints;
    std::map<int32_t, int64_t> intFlags;
    std::map<int32_t, int64_t> resources;
    std::map<int32_t, double> floats;
    std::map<int32_t, int64_t> int64s;
    std::map<int32_t, std::string> strings;
    // The spell book: spell ids; an enchantment active on the item carries the bit 0x80000000.
    std::vector<uint32_t> spells;
    std::map<std::string, double> weapon;            // weapType, weapSpeed, ... (empty: no block)
    std::map<std::string, double> protection;        // protSlashing, ... (empty: no block)
};

// How an object looks: the models, textures and palettes the game's create-object message carries for it.
struct SimAppearance {
    struct Model {
        int index = 0;
        int64_t model = 0;
    };
    struct Texture {
        int index = 0;
        int64_t oldTexture = 0, newTexture = 0;
    };
    struct Palette {
        int64_t palette = 0, offset = 0, length = 0;
    };
    int64_t basePalette = 0;
    std::vector<Model> models;
    std::vector<Texture> textures;
    std::vector<Palette> palettes;
};

class SimObject final : public plimo::decal::IWorldObject {
public:
    int32_t id = 0;
    std::string name;
    int objectClass = 0;
    int32_t container = 0;
    int slot = 0;
    int32_t wielder = 0;      // the character wearing it, 0 when not worn
    int32_t equippedMask = 0; // slots where it is worn now
    bool hasIdData = true;
    bool identifiable = true; // a creature or player: whether the assessment of it succeeds
    int health = 0, healthMax = 0; // a creature or player; a maximum of 0 stands for 100 of 100
    // A storage chest: locked, opened by another player (their name), or closed to this account.
    bool locked = false;
    std::string inUseBy;
    bool permitted = true;
    std::map<int32_t, int64_t> longs;
    std::map<int32_t, double> doubles;
    std::map<int32_t, std::string> strings;
    std::map<int32_t, bool> bools;
    std::vector<int32_t> spellIds;
    IdentifyData identify;
    int32_t landcell = 0; // where an object in the world stands
    double x = 0, y = 0;
    // A creature or player: the chance that it resists a spell cast on it.
    double resistChance = 0;
    int32_t slotKey = plimo::decal::keys::Slot; // the host's container-slot key
    // An NPC that takes only things of these names (empty: whatever it is given).
    std::vector<std::string> accepts;
    // Armour and clothing: its look (palettes, textures, models).
    SimAppearance appearance;

    // Side packs and foci take the pack slots of a main pack, numbered apart from its items.
    bool TakesPackSlot() const {
        return objectClass == plimo::decal::object_class::Container || objectClass == plimo::decal::object_class::Foci;
    }

    int32_t Id() const override { return id; }
    std::string Name() const override { return name; }
    int ObjectClass() const override { return objectClass; }
    int32_t Container() const override { return container; }
    bool HasIdData() const override { return hasIdData; }
    int64_t Long(int32_t key, int64_t fallback = 0) const override;
    double Double(int32_t key, double fallback = 0) const override;
    std::string String(int32_t key, const std::string& fallback = {}) const override;
    bool Bool(int32_t key, bool fallback = false) const override;
    bool HasLong(int32_t key) const override;
    bool HasDouble(int32_t key) const override { return doubles.count(key) != 0; }
    bool HasString(int32_t key) const override { return key == 1 || strings.count(key) != 0; }
    std::vector<int32_t> Spells() const override { return spellIds; }
    bool Location(int32_t& cell, double& ox, double& oy) const override {
        if (landcell == 0) return false;
        cell = landcell;
        ox = x;
        oy = y;
        return true;
    }
};

// Two objects are the same thing, so their stacks may merge: the same name and the same type.
inline bool SameKind(const SimObject& a, const SimObject& b) {
    return a.name == b.name && a.Long(plimo::decal::keys::Type) == b.Long(plimo::decal::keys::Type);
}

struct SimSkill {
    int32_t id = 0;
    std::string name;
    int base = 0, buffed = 0, training = 2;
};

// An enchantment on a character: its spell, its layer (a surpassed one lies under the one that surpasses it)
// and when it runs out on the game's clock.
struct SimEnchantment {
    int32_t spellId = 0;
    int layer = 1;
    uint64_t expiresMs = 0;
    int32_t caster = 0;
};

struct SimCharacter {
    int32_t id = 0;
    std::string name;
    std::string account;
    int level = 1;
    int64_t totalXp = 0, unassignedXp = 0;
    std::string race = "Aluvian", gender = "Male";
    int birth = 0, age = 0, deaths = 0, rank = 0, followers = 0;
    std::string monarch, patron, allegiance;
    int attributesBase[7] = {0, 100, 100, 100, 100, 100, 100};
    int attributesBuffed[7] = {0, 100, 100, 100, 100, 100, 100};
    std::vector<SimSkill> skills;
    int vitalCurrent[4] = {0, 100, 100, 100};
    int vitalMax[4] = {0, 100, 100, 100};
    // What each vital (1 health, 2 stamina, 3 mana) regains a second while standing; lying down to rest
    // regains five times as much.
    int regen[4] = {0, 1, 2, 1};
    bool resting = false;
    std::vector<SimEnchantment> enchantments;
    std::map<int32_t, int64_t> intProperties;
    std::map<int32_t, std::string> stringProperties;
    std::vector<int32_t> knownSpells;
    std::vector<int32_t> titles;
    int currentTitle = 0;
    int32_t landcell = static_cast<int32_t>(0xA9B4001Fu);
    double x = 84, y = 84;
    std::vector<int32_t> packs; // side packs in pack order (the order of their pack slots)
    std::vector<std::string> friends;
    // The friends list the character had before the game's lists were renewed ("/friends old").
    std::vector<std::string> oldFriends;
    // Played by someone else beside the logged-in character: what it is handed it tries on and, after this
    // many milliseconds, hands back ("<name> gives you <item>."); 0 keeps it.
    uint64_t returnsGiftsAfterMs = 0;
    // Freshly out of a player-killer battle: for this many milliseconds after logging in the game refuses
    // the character's log-out.
    uint64_t refusesLogoutForMs = 0;
    // Where the character's primary and secondary portal ties lead (blank: not tied); its heading.
    std::string primaryTie, secondaryTie;
    double heading = 0;
};

// Where the game has an object, as a list of its container shows it: the slot counts the side packs after
// the items (a worn item has slot -1); pack is the position of the container among the character's packs
// (0 the main pack, -1 worn).
struct SimPlace {
    int32_t id = 0;
    int32_t container = 0;
    int slot = 0;
    int pack = 0;
};

// What a spell does besides its entry in the spell table: a boost spell restores a vital (a transfer spell
// takes what it gives from another vital of the caster first), and every cast that goes off uses up one of
// each component. A spell with a duration and no vital lies on its target as an enchantment.
struct SimSpellEffect {
    int vital = 0; // 1 health, 2 stamina, 3 mana; 0 none
    int boost = 0;
    int drainVital = 0;
    // 1 or 2: the spell summons the caster's primary or secondary portal.
    int portal = 0;
    std::vector<std::string> components;
};

// One recipe of the game's recipe book: the item used (use) on another (on) makes the product. Tools are kept;
// the other ingredients are used up on success, and on failure too when failDestroys is set. chance is the
// share of attempts that succeed; busyMs how long the character works at it.
struct SimRecipe {
    std::string use, on;
    SimObject product;
    int64_t count = 1;
    bool keepUse = false, keepOn = false;
    double chance = 1;
    bool failDestroys = false;
    uint64_t busyMs = 1500;
    std::string success; // the status text of a success ("You make " + product + "." when blank)
    std::string failure = "Your craft attempt fails.";
};

struct SimAccount {
    std::string name;
    // By name in ordinal byte order, as the selection screen lists them (and numbers its slots).
    std::vector<std::string> characters;
};

class SimWorld {
public:
    std::string server = "Frostfell";

    SimObject& AddObject(std::unique_ptr<SimObject> object);
    SimObject* Object(int32_t id);
    const SimObject* Object(int32_t id) const;
    void RemoveObject(int32_t id);
    // A fresh id: one no object or character has and none that is reserved for one yet to come.
    int32_t NewId();
    void ReserveIds(int32_t below) {
        if (nextId_ <= below) nextId_ = below + 1;
    }
    // Ids a scenario gives its objects explicitly, kept free for them.
    void ReserveId(int32_t id) { reserved_.insert(id); }

    SimCharacter& AddCharacter(SimCharacter c);
    SimCharacter* Character(const std::string& name);
    SimCharacter* CharacterById(int32_t id);
    const SimCharacter* CharacterById(int32_t id) const;
    SimAccount& Account(const std::string& name);
    const std::vector<SimAccount>& Accounts() const { return accounts_; }
    const std::vector<std::unique_ptr<SimCharacter>>& Characters() const { return characters_; }

    // Objects whose container is id as the game lists them: the items in slot order, then the side packs
    // and foci in the order of their pack slots.
    std::vector<SimObject*> Contents(int32_t id);
    // One slot space of a container: its items, or its side packs and foci; in slot order.
    std::vector<SimObject*> SlotSpace(int32_t container, bool packSlots);
    // Puts the object into the container at the slot of its space (at most the end of it); the objects it
    // leaves and the ones at or after its new slot shift so that both spaces stay numbered 0, 1, 2, ...
    // Answers the slot it got.
    int Place(SimObject& o, int32_t container, int slot);
    // Takes the object out of its container's slot space; the later objects move down one. Its container
    // value stays as it was (the caller decides where it goes).
    void TakeOut(SimObject& o);
    // How many items a container holds: 102 for a character's main pack, else its long value 6 (0: no
    // limit).
    int Capacity(int32_t container) const;
    bool HasRoom(int32_t container);
    // How many side packs and foci a container takes in its pack slots: 7 for a character's main pack, else
    // its long value 7 (0: none).
    int PackCapacity(int32_t container) const;
    bool HasPackRoom(int32_t container);
    // Where a new or received item of the character goes: its main pack, or the first side pack with room
    // when the main pack is full; 0 when every pack is full.
    int32_t RoomFor(const SimCharacter& c);
    // Everything a character carries (in any of its packs) or wears.
    // What c carries in the order of the containers' listings; with a name, only the objects of that name
    // (found in the same one pass, so the client's filtered inventory costs no sort of everything).
    std::vector<SimObject*> CarriedBy(const SimCharacter& c, std::string_view name = {});
    std::vector<SimObject*> WornBy(const SimCharacter& c);
    bool IsCarriedBy(const SimObject& o, const SimCharacter& c) const;
    std::vector<SimObject*> AllObjects();
    // The places of everything the character carries and wears, and of a container's contents.
    std::vector<SimPlace> PlacesOf(const SimCharacter& c);
    std::vector<SimPlace> PlacesIn(int32_t container, int pack);

    std::map<int32_t, plimo::decal::SpellInfo> spells;
    std::map<int32_t, SimSpellEffect> spellEffects;
    std::vector<SimRecipe> recipes;
    SimAllegiances allegiances;
    // Other players the game knows by name, and who of them is online now.
    std::set<std::string> players, online;
    // The name as the game spells it of a character or player of that name (letter case ignored); empty when
    // the game knows no one of that name.
    std::string PlayerName(const std::string& name) const;
    // Spells the table lists but whose details the client cannot read: asking for them throws.
    std::set<int32_t> unreadableSpells;

private:
    // A character's side packs follow the order of their pack slots.
    void SyncPacks(int32_t characterId, const SimObject* leaving);

    std::map<int32_t, std::unique_ptr<SimObject>> objects_;
    std::vector<std::unique_ptr<SimCharacter>> characters_;
    std::vector<SimAccount> accounts_;
    int32_t nextId_ = 0x7A000001;
    std::set<int32_t> reserved_;
};

} // namespace acsim
