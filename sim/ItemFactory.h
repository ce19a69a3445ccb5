#pragma once
// Makes items whose property values make sense for the game: weapons, casters, armour, jewellery,
// salvage, keys, consumables and packs, with their world values and their identify answers.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sim/SimWorld.h"

namespace acsim {

enum class ItemKind {
    MeleeWeapon, MissileWeapon, Caster, Armour, Cloak, Aetheria, Jewelry, Salvage, Key, Keyring, Food, Pack, Gem, Scroll,
    Trinket, TornCloth
};

class ItemFactory {
public:
    explicit ItemFactory(uint32_t seed) : rng_(seed), lookRng_(seed ^ 0x9E3779B9u) {}

    std::unique_ptr<SimObject> Make(ItemKind kind);
    // A varied item: mostly gear, then salvage, keys and consumables.
    std::unique_ptr<SimObject> MakeVaried();
    static std::unique_ptr<SimObject> MakePack(const std::string& name = "Pack");
    static std::unique_ptr<SimObject> MakeStorage(const std::string& name = "Storage");
    static std::unique_ptr<SimObject> MakeHook(const std::string& name);
    // One of the eighteen pieces of torn cloth (1 to 18), told apart by their icon and type.
    static std::unique_ptr<SimObject> MakeTornPiece(int piece);
    static constexpr int kTornPieces = 18;
    static std::unique_ptr<SimObject> MakeCreature(const std::string& name, int objectClass);
    static ItemKind KindFromName(const std::string& name);
    // The icon the game draws for things of that name: one thing, one icon.
    static int32_t IconFor(const std::string& name);
    // The game's spells that made items carry.
    static const std::vector<plimo::decal::SpellInfo>& Spells();

private:
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    template <typename T, size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[static_cast<size_t>(Int(0, static_cast<int>(N) - 1))];
    }
    void Common(SimObject& o, int workmanship, int value, int burden);
    void AddSpells(SimObject& o, int count);
    // Protection factors of an armour profile, in the identify answer and the world values alike.
    void ArmourProfile(SimObject& o, int lowPercent, int highPercent);

    // Armour and clothing look as the game draws them: models, textures and dye palettes (the shipped dye
    // palettes, so their colours have names). Drawn from a generator of its own, so the looks follow the seed
    // while every other value stays what the seed gave before.
    void GiveLook(SimObject& o);

    std::mt19937 rng_;
    std::mt19937 lookRng_;
};

} // namespace acsim
