#include "sim/ItemFactory.h"

#include <cmath>

#include "plugin/display/DyeReference.h"

namespace acsim {

namespace k = plimo::decal::keys;

namespace {
// Object classes of the game.
constexpr int kMelee = 1, kArmour = 2, kClothing = 3, kJewelry = 4, kFood = 6, kMisc = 8, kMissile = 9,
              kContainer = 10, kGem = 11, kKey = 13, kCaster = 31, kSalvage = 39, kScroll = 42;

// Materials as the game numbers them (the vocabulary's material table).
struct Material {
    int id;
    const char* name;
};
constexpr Material kMetals[] = {{64, "Steel"},  {61, "Iron"},   {63, "Silver"},
                                {59, "Copper"}, {58, "Bronze"}, {60, "Gold"}};
constexpr Material kWoods[] = {{75, "Oak"}, {77, "Teak"}, {74, "Mahogany"}, {76, "Pine"}, {73, "Ebony"}};
constexpr Material kGems[] = {{11, "Amber"}, {16, "Black Opal"}, {20, "Diamond"}, {21, "Emerald"}, {34, "Peridot"},
                              {38, "Ruby"}, {39, "Sapphire"}, {47, "White Sapphire"}, {49, "Yellow Topaz"}};
constexpr Material kCloths[] = {{4, "Linen"}, {5, "Satin"}, {6, "Silk"}, {7, "Velvet"}, {8, "Wool"}, {52, "Leather"}};

// Weapon kinds with the game's weapon type (mastery) and the skill that wields them.
struct WeaponKind {
    const char* name;
    int mastery;
    int skill;
};
// Skills: 41 two-handed combat, 44 heavy, 45 light and 46 finesse weapons, 47 missile weapons.
constexpr WeaponKind kMeleeKinds[] = {{"Sword", 2, 44},   {"Broad Sword", 2, 44}, {"Axe", 3, 45},
                                      {"War Axe", 3, 44}, {"Mace", 4, 44},        {"Spear", 5, 45},
                                      {"Dagger", 6, 46},  {"Katar", 1, 46},       {"Staff", 7, 45},
                                      {"Greatsword", 11, 41}, {"Nodachi", 11, 41}};
constexpr WeaponKind kMissileKinds[] = {{"Longbow", 8, 47},        {"Shortbow", 8, 47}, {"Yumi", 8, 47},
                                        {"Crossbow", 9, 47}, {"Heavy Crossbow", 9, 47}, {"Atlatl", 10, 47}};
constexpr int kMagicMastery = 12;

// Loot sets (property 265): armour sets, cloak weaves and the aetheria sigils.
constexpr int kArmourSets[] = {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
constexpr int kCloakSets[] = {49, 50, 51, 53, 54, 58, 61, 65, 68, 70, 71, 72, 76, 78, 81};
constexpr int kSigilSets[] = {35, 36, 37, 38, 39};

constexpr int kWeaponSpells[] = {2096, 2101, 2116, 1616, 2110, 4395};
constexpr int kArmourSpells[] = {2104, 2112, 2103, 2095, 2108, 4391};
constexpr int kCasterSpells[] = {2105, 2117, 2058, 2062, 3199, 4400};

// The seven protections of an armour profile: the identify block's member and the world value's key.
constexpr std::pair<const char*, int32_t> kProtections[] = {
    {"protSlashing", 0xA000000}, {"protPiercing", 0xA000001}, {"protBludgeoning", 0xA000002}, {"protCold", 0xA000006},
    {"protFire", 0xA000005},     {"protAcid", 0xA000003},     {"protLightning", 0xA000004}};

plimo::decal::SpellInfo Spell(int32_t id, const char* name, const char* school, int difficulty, int family, int mana,
                              int generation) {
    plimo::decal::SpellInfo s;
    s.id = id;
    s.name = name;
    s.school = school;
    s.difficulty = difficulty;
    s.family = family;
    s.manaCost = mana;
    s.generation = generation;
    s.duration = 3600;
    s.type = 1;
    s.speed = 1;
    return s;
}
} // namespace

void ItemFactory::Common(SimObject& o, int workmanship, int value, int burden) {
    o.longs[k::Value] = value;
    o.longs[k::Burden] = burden;
    Int(0x1000, 0x7FFF); // once an icon; drawn still, so every later draw of a seed stays as it was
    o.longs[0xD000016] = 0x2000000 + Int(0x100, 0xFFF); // model
    o.longs[k::StackCount] = 1;
    o.longs[k::StackMax] = 1;
    o.identify.ints[5] = burden;
    o.identify.ints[19] = value;
    if (workmanship > 0) {
        o.longs[105] = workmanship;
        o.identify.ints[105] = workmanship;
    }
    o.hasIdData = false;
}

void ItemFactory::ArmourProfile(SimObject& o, int lowPercent, int highPercent) {
    for (const auto& [member, worldKey] : kProtections) {
        const double factor = Int(lowPercent, highPercent) / 100.0;
        o.identify.protection[member] = factor;
        o.doubles[worldKey] = factor;
    }
}

void ItemFactory::AddSpells(SimObject& o, int count) {
    const int* pool = kWeaponSpells;
    if (o.objectClass == kArmour || o.objectClass == kClothing || o.objectClass == kJewelry) pool = kArmourSpells;
    if (o.objectClass == kCaster) pool = kCasterSpells;
    for (int i = 0; i < count; ++i) {
        const int32_t spell = pool[(i + Int(0, 5)) % 6];
        bool seen = false;
        for (auto s : o.spellIds) seen = seen || s == spell;
        if (seen) continue;
        o.spellIds.push_back(spell);
        o.identify.spells.push_back(static_cast<uint32_t>(spell));
    }
    const int spellcraft = 150 + 25 * static_cast<int>(o.spellIds.size()) + Int(0, 60);
    o.longs[106] = spellcraft;
    o.identify.ints[106] = spellcraft;
    const int mana = 400 + 300 * static_cast<int>(o.spellIds.size());
    o.longs[108] = mana;
    o.identify.ints[108] = mana;
    o.identify.ints[107] = mana - Int(0, mana / 3);
    o.identify.floats[5] = -0.05 * (1 + Int(0, 5));
    const int lore = 100 + Int(0, 200);
    o.longs[109] = lore;
    o.identify.ints[109] = lore;
}

void ItemFactory::GiveLook(SimObject& o) {
    const auto draw = [this](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(lookRng_); };
    const auto& dyes = plimo::ReferenceDyes();
    SimAppearance a;
    a.basePalette = 0x7E;
    const int models = draw(1, 3);
    for (int i = 0; i < models; ++i) a.models.push_back({i, 0x01000000 + draw(0x0400, 0x3FFF)});
    // One to three colour sets (clothing has more of them); a set is often drawn by two palette entries in a
    // row, one per texture it colours.
    const int sets = o.objectClass == kClothing ? draw(1, 3) : draw(1, 2);
    int texture = 0;
    for (int set = 0; set < sets; ++set) {
        const auto& dye = dyes[static_cast<size_t>(draw(0, static_cast<int>(dyes.size()) - 1))];
        const int64_t offset = plimo::kReferenceDyeEntry + 64 * draw(-4, 4);
        const int64_t length = 8 * draw(1, 3);
        const int entries = draw(1, 2);
        for (int e = 0; e < entries; ++e) {
            a.palettes.push_back({dye.palette, offset, length});
            const int64_t old = 0x05000000 + draw(0x1000, 0x8FFF);
            a.textures.push_back({++texture, old, old + draw(1, 0x200)});
        }
    }
    o.appearance = std::move(a);
}

std::unique_ptr<SimObject> ItemFactory::Make(ItemKind kind) {
    auto o = std::make_unique<SimObject>();
    const int work = Int(1, 10);
    switch (kind) {
    case ItemKind::MeleeWeapon: {
        const auto& kind = Pick(kMeleeKinds);
        const auto& m = Pick(kMetals);
        o->name = std::string(m.name) + " " + kind.name;
        o->objectClass = kMelee;
        Common(*o, work, 1500 + work * 900 + Int(0, 5000), 150 + Int(0, 500));
        o->longs[131] = m.id;
        o->identify.ints[131] = m.id;
        const int skill = kind.skill;
        const int damageType = Pick<int, 5>({1, 2, 4, 1 | 2, 16});
        const int speed = Int(20, 60);
        const double damage = Int(20, 65);
        const double attack = 1.0 + Int(0, 20) / 100.0;
        const double meleeD = 1.0 + Int(0, 22) / 100.0;
        const double variance = Int(20, 70) / 100.0;
        o->longs[0xD000020] = skill;
        o->longs[0xD000021] = damageType;
        o->longs[0xD00001F] = speed;
        o->longs[0xA00000E] = static_cast<int64_t>(damage);
        o->doubles[0xA00000C] = attack;
        o->doubles[0xA00000B] = variance;
        o->doubles[29] = meleeD;
        o->longs[k::EquipableSlots] = 0x100000;
        o->identify.floats[29] = meleeD;
        o->identify.floats[150] = 1.0 + Int(0, 12) / 100.0;
        o->identify.floats[149] = 1.0 + Int(0, 12) / 100.0;
        o->identify.weapon = {{"weapType", damageType}, {"weapSpeed", speed}, {"weapSkill", skill},
                              {"weapDamage", damage}, {"weapModifier", 1.0 + Int(0, 30) / 100.0},
                              {"weapPower", 0},       {"weapAttack", attack}};
        const int wield = Pick<int, 5>({0, 250, 300, 350, 400});
        if (wield > 0) {
            o->longs[158] = 2;
            o->longs[159] = skill;
            o->longs[160] = wield;
            o->identify.ints[158] = 2;
            o->identify.ints[160] = wield;
        }
        if (Int(0, 3) == 0) o->identify.ints[179] = 1 << Int(0, 2); // an imbue now and then
        o->identify.ints[353] = kind.mastery;
        AddSpells(*o, Int(0, 4));
        break;
    }
    case ItemKind::MissileWeapon: {
        const auto& kind = Pick(kMissileKinds);
        const auto& w = Pick(kWoods);
        o->name = std::string(w.name) + " " + kind.name;
        o->objectClass = kMissile;
        Common(*o, work, 2000 + work * 800 + Int(0, 4000), 300 + Int(0, 600));
        o->longs[131] = w.id;
        o->identify.ints[131] = w.id;
        const double modifier = 1.0 + Int(100, 210) / 100.0;
        const int elemental = Pick<int, 4>({0, 0, 12, 18});
        o->longs[0xD000020] = kind.skill;
        o->longs[0xD00001F] = Int(30, 70);
        o->doubles[0xA00000D] = Int(50, 90);
        o->longs[0xA00000E] = static_cast<int64_t>(std::round(modifier * 100));
        o->doubles[29] = 1.0 + Int(0, 18) / 100.0;
        o->identify.floats[29] = o->doubles[29];
        o->identify.weapon = {{"weapType", 0}, {"weapSpeed", static_cast<double>(o->longs[0xD00001F])},
                              {"weapSkill", kind.skill}, {"weapDamage", 0}, {"weapModifier", modifier},
                              {"weapPower", o->doubles[0xA00000D]}, {"weapAttack", 1.0}};
        if (elemental > 0) {
            o->identify.ints[204] = elemental;
            o->identify.ints[45] = Pick<int, 4>({8, 16, 32, 64});
        }
        o->identify.ints[353] = kind.mastery;
        o->longs[k::EquipableSlots] = 0x400000;
        AddSpells(*o, Int(0, 3));
        break;
    }
    case ItemKind::Caster: {
        static const char* kinds[] = {"Orb", "Wand", "Staff", "Scepter", "Baton"};
        const auto& g = Pick(kGems);
        o->name = std::string(g.name) + " " + Pick(kinds);
        o->objectClass = kCaster;
        Common(*o, work, 3000 + work * 1000 + Int(0, 6000), 50 + Int(0, 150));
        o->longs[131] = g.id;
        o->identify.ints[131] = g.id;
        const double manaC = Int(0, 12) / 100.0;
        const double meleeD = 1.0 + Int(0, 15) / 100.0;
        const double elemental = 1.0 + Int(0, 12) / 100.0;
        o->doubles[144] = manaC;
        o->doubles[29] = meleeD;
        o->identify.floats[144] = manaC;
        o->identify.floats[29] = meleeD;
        o->identify.floats[150] = 1.0 + Int(0, 15) / 100.0;
        o->identify.floats[152] = elemental;
        o->identify.ints[45] = Pick<int, 5>({0, 8, 16, 32, 64});
        o->longs[0xD000020] = 34; // war magic
        o->identify.ints[353] = kMagicMastery;
        o->longs[k::EquipableSlots] = 0x1000000;
        AddSpells(*o, Int(1, 5));
        break;
    }
    case ItemKind::Armour: {
        static const char* kinds[] = {"Breastplate", "Helm", "Gauntlets", "Sollerets", "Girth", "Pauldrons", "Tassets", "Greaves"};
        // Body parts covered (the coverage mask) and the slot the piece is worn in (the equip mask), as the
        // game gives them: breastplate chest, helm head, gauntlets hands, sollerets feet, girth abdomen,
        // pauldrons upper arms, tassets upper legs, greaves lower legs.
        static const int coverage[] = {0x400, 0x4000, 0x8000, 0x10000, 0x800, 0x1000, 0x100, 0x200};
        static const int slots[] = {0x200, 0x1, 0x20, 0x100, 0x400, 0x800, 0x2000, 0x4000};
        const int which = Int(0, 7);
        const auto& m = Pick(kMetals);
        o->name = std::string(m.name) + " " + kinds[which];
        o->objectClass = kArmour;
        Common(*o, work, 1200 + work * 700 + Int(0, 3000), 200 + Int(0, 900));
        o->longs[131] = m.id;
        o->identify.ints[131] = m.id;
        const int al = Int(150, 320);
        o->longs[28] = al;
        o->identify.ints[28] = al;
        o->longs[k::Coverage] = coverage[which];
        o->longs[k::EquipableSlots] = slots[which];
        ArmourProfile(*o, 40, 200);
        if (Int(0, 3) == 0) o->identify.ints[265] = Pick(kArmourSets);
        const int wield = Pick<int, 3>({0, 150, 180});
        if (wield > 0) {
            o->longs[158] = 7;
            o->longs[160] = wield;
            o->identify.ints[158] = 7;
            o->identify.ints[160] = wield;
        }
        AddSpells(*o, Int(0, 4));
        break;
    }
    case ItemKind::Cloak: {
        const auto& c = Pick(kCloths);
        o->name = std::string(c.name) + " Cloak";
        o->objectClass = kClothing;
        Common(*o, work, 5000 + Int(0, 5000), 150);
        o->longs[131] = c.id;
        o->identify.ints[131] = c.id;
        o->longs[k::EquipableSlots] = 0x8000000;
        ArmourProfile(*o, 20, 80); // clothing has an armour profile too
        o->identify.ints[319] = 5;
        o->identify.int64s[4] = static_cast<int64_t>(Int(0, 31)) * 1000000000LL;
        o->identify.ints[265] = Pick(kCloakSets);
        o->identify.ints[352] = Int(1, 5); // cloak proc
        AddSpells(*o, 1);
        break;
    }
    case ItemKind::Aetheria: {
        static const char* colours[] = {"Blue", "Yellow", "Red"};
        const int colour = Int(0, 2);
        o->name = std::string(colours[colour]) + " Aetheria";
        o->objectClass = kJewelry;
        Common(*o, 0, 10000 + Int(0, 20000), 50);
        o->longs[k::EquipableSlots] = 0x10000000 << colour;
        o->identify.ints[319] = 5;
        o->identify.int64s[4] = static_cast<int64_t>(Int(0, 31)) * 1000000000LL;
        o->identify.ints[265] = Pick(kSigilSets);
        AddSpells(*o, 1);
        break;
    }
    case ItemKind::Jewelry: {
        static const char* kinds[] = {"Ring", "Bracelet", "Necklace", "Amulet"};
        const auto& g = Pick(kGems);
        o->name = std::string(g.name) + " " + Pick(kinds);
        o->objectClass = kJewelry;
        Common(*o, work, 800 + work * 500 + Int(0, 2000), 30);
        o->longs[131] = g.id;
        o->identify.ints[131] = g.id;
        o->longs[k::EquipableSlots] = Pick<int, 3>({0x40000, 0x20000, 0x8000});
        AddSpells(*o, Int(1, 3));
        break;
    }
    case ItemKind::Salvage: {
        static const Material materials[] = {{64, "Steel"}, {21, "Emerald"},        {75, "Oak"},
                                             {4, "Linen"},  {47, "White Sapphire"}, {63, "Silver"}};
        const auto& m = Pick(materials);
        // A bag is named for the units it holds; the material is a value of its own.
        const int units = Int(10, 100);
        o->name = "Salvage (" + std::to_string(units) + ")";
        o->objectClass = kSalvage;
        Common(*o, work, units * 15, units);
        o->longs[131] = m.id;
        o->identify.ints[131] = m.id;
        // A bag's workmanship is the sum over the items salvaged into it; 170 counts them, and the bag's
        // quality (double A000009) is their mean.
        const int items = Int(1, 10);
        o->longs[105] = o->identify.ints[105] = work * items;
        o->longs[170] = o->identify.ints[170] = items;
        o->doubles[0xA000009] = work;
        o->longs[91] = o->identify.ints[91] = 100;
        o->longs[92] = o->identify.ints[92] = units;
        break;
    }
    case ItemKind::Key: {
        static const char* kinds[] = {"Legendary Key", "Mana Forge Key", "Aged Legendary Key", "Black Coral Key"};
        o->name = Pick(kinds);
        o->objectClass = kKey;
        Common(*o, 0, 100, 5);
        o->longs[193] = Int(1, 3);
        o->longs[91] = 1;
        o->longs[92] = 0;
        break;
    }
    case ItemKind::Keyring: {
        // Keys of one kind ride on its ring: 193 counts them, 92 the uses they have left between them.
        static const char* kinds[] = {"Legendary Keyring", "Aged Legendary Keyring", "Black Coral Keyring"};
        o->name = Pick(kinds);
        o->objectClass = kMisc;
        Common(*o, 0, 500, 10);
        const int keys = Int(2, 6);
        o->longs[193] = o->identify.ints[193] = keys;
        o->longs[92] = o->identify.ints[92] = keys;
        break;
    }
    case ItemKind::TornCloth: return MakeTornPiece(Int(1, kTornPieces));
    case ItemKind::Food: {
        static const char* kinds[] = {"Apple", "Bread", "Mana Potion", "Health Potion", "Stamina Elixir"};
        o->name = Pick(kinds);
        o->objectClass = kFood;
        const int stack = Int(1, 25);
        Common(*o, 0, 20 * stack, 5 * stack);
        o->longs[k::StackCount] = stack;
        o->longs[k::StackMax] = 100;
        o->identify.ints[11] = stack;
        break;
    }
    case ItemKind::Gem: {
        const auto& g = Pick(kGems);
        o->name = g.name;
        o->objectClass = kGem;
        Common(*o, Int(1, 10), 500 + Int(0, 1500), 10);
        break;
    }
    case ItemKind::Scroll: {
        o->name = "Scroll of Strength Self VI";
        o->objectClass = kScroll;
        Common(*o, 0, 1000, 5);
        break;
    }
    case ItemKind::Trinket: {
        o->name = "Compass of the Wayfarer";
        o->objectClass = kJewelry;
        Common(*o, work, 6000, 20);
        o->identify.ints[179] = 1 << 13;
        o->longs[k::EquipableSlots] = 0x4000000;
        AddSpells(*o, 1);
        break;
    }
    case ItemKind::Pack: return MakePack();
    }
    if (o->objectClass == kMelee || o->objectClass == kArmour || o->objectClass == kMissile || o->objectClass == kCaster) {
        if (Int(0, 4) == 0) {
            const int tinks = Int(1, 8);
            o->longs[171] = tinks;
            o->identify.ints[171] = tinks;
            o->identify.strings[39] = "Smith Bertan";
        }
        o->identify.strings[16] = "A well made piece.";
    }
    o->longs[k::Icon] = IconFor(o->name);
    if (o->objectClass == kArmour || o->objectClass == kClothing) GiveLook(*o);
    return o;
}

int32_t ItemFactory::IconFor(const std::string& name) {
    uint32_t hash = 2166136261u;
    for (const char c : name) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    return 0x6000000 + 0x1000 + static_cast<int32_t>(hash % 0x7000);
}

std::unique_ptr<SimObject> ItemFactory::MakeVaried() {
    static const ItemKind mix[] = {ItemKind::MeleeWeapon, ItemKind::MeleeWeapon, ItemKind::MissileWeapon, ItemKind::Caster,
                                   ItemKind::Caster,      ItemKind::Armour,      ItemKind::Armour,        ItemKind::Armour,
                                   ItemKind::Jewelry,     ItemKind::Salvage,     ItemKind::Salvage,       ItemKind::Key,
                                   ItemKind::Food,        ItemKind::Gem,         ItemKind::Cloak,         ItemKind::Aetheria,
                                   ItemKind::Scroll,      ItemKind::Trinket};
    return Make(Pick(mix));
}

std::unique_ptr<SimObject> ItemFactory::MakePack(const std::string& name) {
    auto o = std::make_unique<SimObject>();
    o->name = name;
    o->objectClass = kContainer;
    o->longs[k::Value] = 50;
    o->longs[k::Burden] = 60;
    o->longs[k::Icon] = 0x6001C9C;
    o->longs[6] = 24; // items it holds
    o->hasIdData = false;
    return o;
}

std::unique_ptr<SimObject> ItemFactory::MakeStorage(const std::string& name) {
    auto o = std::make_unique<SimObject>();
    o->name = name;
    o->objectClass = kContainer;
    o->longs[6] = 120; // items
    o->longs[7] = 10;  // side packs and foci
    o->strings[0xB000000] = "A storage chest.";
    o->hasIdData = false;
    return o;
}

std::unique_ptr<SimObject> ItemFactory::MakeHook(const std::string& name) {
    auto o = std::make_unique<SimObject>();
    o->name = name;
    o->objectClass = kContainer;
    o->longs[6] = 1;
    o->hasIdData = false;
    return o;
}

std::unique_ptr<SimObject> ItemFactory::MakeTornPiece(int piece) {
    if (piece < 1 || piece > kTornPieces) piece = 1;
    auto o = std::make_unique<SimObject>();
    o->name = "Torn Cloth Scrap";
    o->objectClass = kMisc;
    o->longs[k::Type] = 36000 + piece;
    o->longs[k::Icon] = plimo::decal::kTornPieceIcons[piece - 1];
    o->longs[k::StackCount] = 1;
    o->longs[k::StackMax] = 10;
    o->longs[k::Value] = 10;
    o->longs[k::Burden] = 5;
    o->identify.ints[5] = 5;
    o->identify.ints[19] = 10;
    o->hasIdData = false;
    return o;
}

std::unique_ptr<SimObject> ItemFactory::MakeCreature(const std::string& name, int objectClass) {
    auto o = std::make_unique<SimObject>();
    o->name = name;
    o->objectClass = objectClass;
    o->identifiable = true;
    o->hasIdData = false;
    return o;
}

const std::vector<plimo::decal::SpellInfo>& ItemFactory::Spells() {
    static const std::vector<plimo::decal::SpellInfo> spells = {
        Spell(2096, "Infected Caress", "Item Enchantment", 300, 154, 70, 7),
        Spell(2101, "Aura of Cragstone's Will", "Item Enchantment", 300, 152, 70, 7),
        Spell(2116, "Atlan's Alacrity", "Item Enchantment", 300, 158, 70, 7),
        Spell(1616, "Blood Drinker VI", "Item Enchantment", 275, 154, 60, 6),
        Spell(2110, "Swords of Ancient Days", "Item Enchantment", 300, 160, 70, 7),
        Spell(4395, "Incantation of Blood Drinker", "Item Enchantment", 400, 154, 95, 8),
        Spell(2104, "Executor's Blessing", "Item Enchantment", 300, 164, 70, 7),
        Spell(2112, "Honed Control", "Item Enchantment", 300, 166, 70, 7),
        Spell(2103, "Atlan's Stone Skin", "Item Enchantment", 300, 168, 70, 7),
        Spell(2095, "Brogard's Defiance", "Item Enchantment", 300, 170, 70, 7),
        Spell(2108, "Impenetrable Phalanx", "Item Enchantment", 300, 172, 70, 7),
        Spell(4391, "Incantation of Impenetrability", "Item Enchantment", 400, 172, 95, 8),
        Spell(2105, "Heart of Oak", "Creature Enchantment", 300, 2, 70, 7),
        Spell(2117, "Mystic's Blessing", "Creature Enchantment", 300, 10, 70, 7),
        Spell(2058, "Might of the Lugians", "Creature Enchantment", 300, 1, 70, 7),
        Spell(2062, "Perseverance", "Creature Enchantment", 300, 3, 70, 7),
        Spell(3199, "Major Spirit Drinker", "Item Enchantment", 10, 195, 10, 7),
        Spell(4400, "Incantation of Spirit Drinker", "Item Enchantment", 400, 195, 95, 8)};
    return spells;
}

ItemKind ItemFactory::KindFromName(const std::string& name) {
    static const std::pair<const char*, ItemKind> names[] = {
        {"melee", ItemKind::MeleeWeapon}, {"missile", ItemKind::MissileWeapon}, {"caster", ItemKind::Caster},
        {"armour", ItemKind::Armour},     {"armor", ItemKind::Armour},          {"cloak", ItemKind::Cloak},
        {"aetheria", ItemKind::Aetheria}, {"jewelry", ItemKind::Jewelry},       {"salvage", ItemKind::Salvage},
        {"key", ItemKind::Key},           {"food", ItemKind::Food},             {"pack", ItemKind::Pack},
        {"keyring", ItemKind::Keyring},   {"torn", ItemKind::TornCloth},
        {"gem", ItemKind::Gem},           {"scroll", ItemKind::Scroll},         {"trinket", ItemKind::Trinket}};
    for (const auto& [n, kind] : names)
        if (name == n) return kind;
    return ItemKind::MeleeWeapon;
}

} // namespace acsim
