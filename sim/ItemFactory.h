#pragma once
// Makes items as the game's server hands them out: each kind's name, class, icon, material, stack size and
// fixed values come from the item kind table (data/ItemKinds.tsv); what the game's loot rolls (workmanship,
// damage, armour, spells, wield requirements) is drawn from the world's seed.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sim/ItemKinds.h"
#include "sim/SimWorld.h"

namespace acsim {

enum class ItemKind {
    MeleeWeapon,
    MissileWeapon,
    Caster,
    Armour,
    Cloak,
    Aetheria,
    Jewelry,
    Salvage,
    Key,
    Keyring,
    Food,
    Pack,
    Gem,
    Scroll,
    Trinket,
    TornCloth,
    Component,
    TradeNote,
    Money,
    Trophy
};

class ItemFactory {
public:
    explicit ItemFactory(uint32_t seed)
        : rng_(seed), lookRng_(seed ^ 0x9E3779B9u), moreRng_(seed ^ 0x5BD1E995u) {}

    // An item of the kind; with a name the table knows for that kind, that row of it (a scenario's "Mana
    // Scarab" of kind "component" is the game's Mana Scarab).
    std::unique_ptr<SimObject> Make(ItemKind kind, const std::string& name = {});
    // A varied item: mostly gear, then salvage, keys and consumables.
    std::unique_ptr<SimObject> MakeVaried();
    static std::unique_ptr<SimObject> MakePack(const std::string& name = "Pack");
    static std::unique_ptr<SimObject> MakeStorage(const std::string& name = "Storage");
    static std::unique_ptr<SimObject> MakeHook(const std::string& name);
    // One of the eighteen pieces of torn cloth (1 to 18), told apart by their icon and type.
    static std::unique_ptr<SimObject> MakeTornPiece(int piece);
    static constexpr int kTornPieces = 18;
    static std::unique_ptr<SimObject> MakeCreature(const std::string& name, int objectClass);
    // The kind of a scenario's "kind" word; melee weapons for a word the factory does not know.
    static ItemKind KindFromName(const std::string& name);
    // The table's kind word of a kind ("melee", "component", ...).
    static const char* KindWord(ItemKind kind);
    // The game's spells that made items carry.
    static const std::vector<plimo::decal::SpellInfo>& Spells();

private:
    using Profile = void (ItemFactory::*)(SimObject&, const ItemKindRow*, int);
    struct KindEntry {
        ItemKind kind;
        const char* word;
        Profile profile;
    };
    static const std::vector<KindEntry>& Kinds();

    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // Values the older items did not have come from a generator of their own, so every value an older seed
    // gave stays what it was.
    int More(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(moreRng_); }
    template <typename T, size_t N> const T& Pick(const T (&items)[N]) {
        return items[static_cast<size_t>(Int(0, static_cast<int>(N) - 1))];
    }
    // A row of the kind drawn from the seed, or the named one (the draw is made all the same).
    const ItemKindRow& PickRow(const char* kind, const ItemKindRow* named);
    // A material of the row's group drawn from the seed; sets the item's material and the icon it picks.
    void PickMaterial(SimObject& o, const ItemKindRow& row);
    void SetMaterial(SimObject& o, const ItemKindRow& row, int32_t material, size_t place);
    void Common(SimObject& o, const ItemKindRow& row, int workmanship, int64_t value, int64_t burden);
    void Stack(SimObject& o, const ItemKindRow& row, int64_t size);
    void AddSpells(SimObject& o, int count);
    // Protection factors of an armour profile, in the identify answer and the world values alike.
    void ArmourProfile(SimObject& o, int lowPercent, int highPercent);
    void WieldRequirement(SimObject& o, int type, int skill, int amount);

    // What the game rolls for each kind of loot.
    void Melee(SimObject& o, const ItemKindRow* named, int work);
    void Missile(SimObject& o, const ItemKindRow* named, int work);
    void Caster(SimObject& o, const ItemKindRow* named, int work);
    void Armour(SimObject& o, const ItemKindRow* named, int work);
    void Cloak(SimObject& o, const ItemKindRow* named, int work);
    void Aetheria(SimObject& o, const ItemKindRow* named, int work);
    void Jewelry(SimObject& o, const ItemKindRow* named, int work);
    void Salvage(SimObject& o, const ItemKindRow* named, int work);
    void Key(SimObject& o, const ItemKindRow* named, int work);
    void Keyring(SimObject& o, const ItemKindRow* named, int work);
    void Food(SimObject& o, const ItemKindRow* named, int work);
    void Gem(SimObject& o, const ItemKindRow* named, int work);
    void Fixed(SimObject& o, const ItemKindRow* named, int work);
    void Stackable(SimObject& o, const ItemKindRow* named, int work);

    // Armour and clothing look as the game draws them: models, textures and dye palettes (the shipped dye
    // palettes, so their colours have names). Drawn from a generator of its own, so the looks follow the seed
    // while every other value stays what the seed gave before.
    void GiveLook(SimObject& o);

    std::mt19937 rng_;
    std::mt19937 lookRng_;
    std::mt19937 moreRng_;
};

} // namespace acsim
