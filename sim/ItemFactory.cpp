/*
 * Makes simulated game items. Make finds the kind in the Kinds table, resolves a named row of the
 * item kind table when a name is given, runs that kind's profile member, then adds tinkering and,
 * for armour and clothing, a look. Profiles write most values twice, into the world properties and
 * into the identify block, through shared helpers such as Common, PickMaterial, Stack and
 * AddSpells. Random values come from Int, Pick and More in a fixed order, and the number and order
 * of those draws is part of what a seed produces: adding, dropping or reordering one changes every
 * later draw. GiveLook draws from lookRng_ instead.
 */
#include "sim/ItemFactory.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "plugin/display/DyeReference.h"

namespace acsim {

namespace k = plimo::decal::keys;

namespace {
// Object classes the factory treats apart.
constexpr int kMelee = 1, kArmour = 2, kClothing = 3, kJewelry = 4, kMissile = 9, kContainer = 10,
              kCaster = 31;

// Loot sets (property 265): armour sets, cloak weaves and the aetheria sigils.
constexpr int kArmourSets[] = {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
constexpr int kCloakSets[] = {49, 50, 51, 53, 54, 58, 61, 65, 68, 70, 71, 72, 76, 78, 81};
constexpr int kSigilSets[] = {35, 36, 37, 38, 39};

constexpr int kWeaponSpells[] = {2096, 2101, 2116, 1616, 2110, 4395};
constexpr int kArmourSpells[] = {2104, 2112, 2103, 2095, 2108, 4391};
constexpr int kCasterSpells[] = {2105, 2117, 2058, 2062, 3199, 4400};

// Wield requirements (property 158): 2 a skill's raw value, 7 the character's level.
constexpr int kWieldRawSkill = 2, kWieldLevel = 7;
// The skill levels the game's missile weapons and casters ask for (0: none).
constexpr int kMissileWield[] = {0, 250, 290, 315, 335, 360, 375};
// Both tables have seven entries, matching the indexes 0 to 6 that More(0, 6) is asked for; entry
// 0 means no requirement, which WieldRequirement then skips.
constexpr int kCasterWield[] = {0, 290, 310, 330, 355, 375, 385};

// The seven protections of an armour profile: the identify block's member and the world value's key.
constexpr std::pair<const char*, int32_t> kProtections[] = {
    {"protSlashing", 0xA000000}, {"protPiercing", 0xA000001}, {"protBludgeoning", 0xA000002},
    {"protCold", 0xA000006},     {"protFire", 0xA000005},     {"protAcid", 0xA000003},
    {"protLightning", 0xA000004}};

// Every spell gets the same duration, type and speed; only the fields passed in differ.
plimo::decal::SpellInfo Spell(int32_t id, const char* name, const char* school, int difficulty, int family,
                              int mana, int generation) {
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

const std::vector<const ItemKindRow*>& RowsOf(const char* kind) {
    const auto& rows = ItemKinds().Kind(kind);
    // Every caller draws from or indexes into the rows, so a kind without rows is treated as a
    // table error.
    if (rows.empty()) throw std::logic_error(std::string("the item kind table has no rows of kind ") + kind);
    return rows;
}
} // namespace

// Each kind's word, used to look up rows, and the profile that fills it. Pack and TornCloth have
// no profile because Make builds them before any profile would run; Scroll and Trinket share
// Fixed, and component, note, money and trophy share Stackable.
const std::vector<ItemFactory::KindEntry>& ItemFactory::Kinds() {
    static const std::vector<KindEntry> kinds = {
        {ItemKind::MeleeWeapon, "melee", &ItemFactory::Melee},
        {ItemKind::MissileWeapon, "missile", &ItemFactory::Missile},
        {ItemKind::Caster, "caster", &ItemFactory::Caster},
        {ItemKind::Armour, "armour", &ItemFactory::Armour},
        {ItemKind::Cloak, "cloak", &ItemFactory::Cloak},
        {ItemKind::Aetheria, "aetheria", &ItemFactory::Aetheria},
        {ItemKind::Jewelry, "jewelry", &ItemFactory::Jewelry},
        {ItemKind::Salvage, "salvage", &ItemFactory::Salvage},
        {ItemKind::Key, "key", &ItemFactory::Key},
        {ItemKind::Keyring, "keyring", &ItemFactory::Keyring},
        {ItemKind::Food, "food", &ItemFactory::Food},
        {ItemKind::Gem, "gem", &ItemFactory::Gem},
        {ItemKind::Scroll, "scroll", &ItemFactory::Fixed},
        {ItemKind::Trinket, "trinket", &ItemFactory::Fixed},
        {ItemKind::Component, "component", &ItemFactory::Stackable},
        {ItemKind::TradeNote, "note", &ItemFactory::Stackable},
        {ItemKind::Money, "money", &ItemFactory::Stackable},
        {ItemKind::Trophy, "trophy", &ItemFactory::Stackable},
        {ItemKind::Pack, "pack", nullptr},
        {ItemKind::TornCloth, "torn", nullptr},
    };
    return kinds;
}

const char* ItemFactory::KindWord(ItemKind kind) {
    for (const auto& e : Kinds())
        if (e.kind == kind) return e.word;
    // An unknown kind falls back to "melee", just as KindFromName falls back to MeleeWeapon.
    return "melee";
}

ItemKind ItemFactory::KindFromName(const std::string& name) {
    // Two extra spellings are accepted before the table words are tried.
    if (name == "armor") return ItemKind::Armour;
    if (name == "pyreal") return ItemKind::Money;
    for (const auto& e : Kinds())
        if (name == e.word) return e.kind;
    return ItemKind::MeleeWeapon;
}

// ---------------------------------------------------------------- the pieces every kind is made of

const ItemKindRow& ItemFactory::PickRow(const char* kind, const ItemKindRow* named) {
    const auto& rows = RowsOf(kind);
    // A row is drawn even when one is named, so giving a name does not shift the later draws.
    const ItemKindRow* drawn = rows[static_cast<size_t>(Int(0, static_cast<int>(rows.size()) - 1))];
    return named != nullptr ? *named : *drawn;
}

void ItemFactory::SetMaterial(SimObject& o, const ItemKindRow& row, int32_t material, size_t place) {
    o.longs[131] = material;
    // The material goes to the world value and the identify block alike; the icon follows the
    // material's place in its group, which PickMaterial draws once for both.
    o.identify.ints[131] = material;
    o.longs[k::Icon] = row.IconFor(place);
}

void ItemFactory::PickMaterial(SimObject& o, const ItemKindRow& row) {
    const auto& group = ItemKinds().Materials(row.materialGroup);
    const auto place = static_cast<size_t>(Int(0, static_cast<int>(group.size()) - 1));
    SetMaterial(o, row, group[place], place);
}

void ItemFactory::Common(SimObject& o, const ItemKindRow& row, int workmanship, int64_t value,
                         int64_t burden) {
    o.name = row.name;
    o.objectClass = row.objectClass;
    // Keeps an icon that SetMaterial has already chosen.
    if (o.longs.count(k::Icon) == 0) o.longs[k::Icon] = row.IconFor(0);
    o.longs[k::Value] = value;
    o.longs[k::Burden] = burden;
    Int(0x1000, 0x7FFF); // once an icon; drawn still, so every later draw of a seed stays as it was
    o.longs[0xD000016] = 0x2000000 + Int(0x100, 0xFFF); // model
    o.identify.ints[5] = burden;
    o.identify.ints[19] = value;
    // Kinds made without workmanship pass 0 and get no workmanship value at all.
    if (workmanship > 0) {
        o.longs[105] = workmanship;
        o.identify.ints[105] = workmanship;
    }
    if (row.slots != 0) o.longs[k::EquipableSlots] = row.slots;
    if (row.coverage != 0) o.longs[k::Coverage] = row.coverage;
    o.hasIdData = false;
}

void ItemFactory::Stack(SimObject& o, const ItemKindRow& row, int64_t size) {
    o.longs[k::StackCount] = size;
    o.longs[k::StackMax] = row.stackMax;
    o.identify.ints[11] = size;
}

void ItemFactory::ArmourProfile(SimObject& o, int lowPercent, int highPercent) {
    for (const auto& [member, worldKey] : kProtections) {
        // One draw per protection, seven in all; e.g. percents 40 to 200 give factors from 0.4 to
        // 2.0.
        const double factor = Int(lowPercent, highPercent) / 100.0;
        o.identify.protection[member] = factor;
        o.doubles[worldKey] = factor;
    }
}

void ItemFactory::WieldRequirement(SimObject& o, int type, int skill, int amount) {
    // An amount of 0 or less stores nothing, so a drawn 0 means the item has no requirement.
    if (amount <= 0) return;
    o.longs[158] = o.identify.ints[158] = type;
    // Level requirements pass skill 0 and get no skill value.
    if (skill != 0) o.longs[159] = skill;
    o.longs[160] = o.identify.ints[160] = amount;
}

void ItemFactory::AddSpells(SimObject& o, int count) {
    const int* pool = kWeaponSpells;
    if (o.objectClass == kArmour || o.objectClass == kClothing || o.objectClass == kJewelry)
        pool = kArmourSpells;
    if (o.objectClass == kCaster) pool = kCasterSpells;
    for (int i = 0; i < count; ++i) {
        // Every pass draws, even when its spell is then skipped as a duplicate, so an item can end
        // with fewer spells than count: count 2 with draws 3 and 2 picks pool[3] twice and keeps
        // it once.
        const int32_t spell = pool[(i + Int(0, 5)) % 6];
        if (std::find(o.spellIds.begin(), o.spellIds.end(), spell) != o.spellIds.end()) continue;
        o.spellIds.push_back(spell);
        o.identify.spells.push_back(static_cast<uint32_t>(spell));
    }
    // Derived from the spells actually held and set even when there are none: 3 spells give 225 to
    // 285, none gives 150 to 210.
    const int spellcraft = 150 + 25 * static_cast<int>(o.spellIds.size()) + Int(0, 60);
    o.longs[106] = spellcraft;
    o.identify.ints[106] = spellcraft;
    const int mana = 400 + 300 * static_cast<int>(o.spellIds.size());
    o.longs[108] = mana;
    o.identify.ints[108] = mana;
    // Lies between the mana and the mana less a third of it; e.g. 1300 gives 867 to 1300.
    o.identify.ints[107] = mana - Int(0, mana / 3);
    // From -0.05 to -0.30 in steps of 0.05.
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
    for (int i = 0; i < models; ++i)
        a.models.push_back({i, 0x01000000 + draw(0x0400, 0x3FFF)});
    // One to three colour sets (clothing has more of them); a set is often drawn by two palette entries in a
    // row, one per texture it colours.
    const int sets = o.objectClass == kClothing ? draw(1, 3) : draw(1, 2);
    int texture = 0;
    for (int set = 0; set < sets; ++set) {
        const auto& dye = dyes[static_cast<size_t>(draw(0, static_cast<int>(dyes.size()) - 1))];
        // The palette offset lies up to four steps of 64 either side of the reference dye entry,
        // and the length is 8, 16 or 24.
        const int64_t offset = plimo::kReferenceDyeEntry + 64 * draw(-4, 4);
        const int64_t length = 8 * draw(1, 3);
        const int entries = draw(1, 2);
        for (int e = 0; e < entries; ++e) {
            // Each palette entry gets one texture pair, numbered from 1, whose replacement lies 1
            // to 0x200 above the old value.
            a.palettes.push_back({dye.palette, offset, length});
            const int64_t old = 0x05000000 + draw(0x1000, 0x8FFF);
            a.textures.push_back({++texture, old, old + draw(1, 0x200)});
        }
    }
    o.appearance = std::move(a);
}

// ---------------------------------------------------------------- what the game rolls, kind by kind

void ItemFactory::Melee(SimObject& o, const ItemKindRow* named, int work) {
    const ItemKindRow& row = PickRow("melee", named);
    PickMaterial(o, row);
    const int burden = 150 + Int(0, 500);
    Common(o, row, work, 1500 + work * 900 + Int(0, 5000), burden);
    const int skill = row.skill;
    const int damageType = Pick<int, 5>({1, 2, 4, 1 | 2, 16});
    const int speed = Int(20, 60);
    // Drawn as an integer and stored as one in the world value; kept as a double for the identify
    // block.
    const double damage = Int(20, 65);
    const double attack = 1.0 + Int(0, 20) / 100.0;
    const double meleeD = 1.0 + Int(0, 22) / 100.0;
    const double variance = Int(20, 70) / 100.0;
    o.longs[0xD000020] = skill;
    o.longs[0xD000021] = damageType;
    o.longs[0xD00001F] = speed;
    o.longs[0xA00000E] = static_cast<int64_t>(damage);
    o.doubles[0xA00000C] = attack;
    o.doubles[0xA00000B] = variance;
    o.doubles[29] = meleeD;
    o.identify.floats[29] = meleeD;
    o.identify.floats[150] = 1.0 + Int(0, 12) / 100.0;
    o.identify.floats[149] = 1.0 + Int(0, 12) / 100.0;
    o.identify.weapon = {{"weapType", damageType},
                         {"weapSpeed", speed},
                         {"weapSkill", skill},
                         {"weapDamage", damage},
                         {"weapModifier", 1.0 + Int(0, 30) / 100.0},
                         {"weapPower", 0},
                         {"weapAttack", attack}};
    WieldRequirement(o, kWieldRawSkill, skill, Pick<int, 5>({0, 250, 300, 350, 400}));
    // One item in four, with one of bits 0 to 2 set.
    if (Int(0, 3) == 0) o.identify.ints[179] = 1 << Int(0, 2); // an imbue now and then
    o.identify.ints[353] = row.mastery;
    AddSpells(o, Int(0, 4));
}

void ItemFactory::Missile(SimObject& o, const ItemKindRow* named, int work) {
    const ItemKindRow& row = PickRow("missile", named);
    PickMaterial(o, row);
    const int burden = 300 + Int(0, 600);
    Common(o, row, work, 2000 + work * 800 + Int(0, 4000), burden);
    // The modifier runs from 2.0 to 3.1 and is stored times 100 in the world value, e.g. 2.35
    // becomes 235.
    const double modifier = 1.0 + Int(100, 210) / 100.0;
    // Two of the four picks give no elemental value and leave 204 and 45 unset.
    const int elemental = Pick<int, 4>({0, 0, 12, 18});
    o.longs[0xD000020] = row.skill;
    o.longs[0xD00001F] = Int(30, 70);
    o.doubles[0xA00000D] = Int(50, 90);
    o.longs[0xA00000E] = static_cast<int64_t>(std::round(modifier * 100));
    o.doubles[29] = 1.0 + Int(0, 18) / 100.0;
    o.identify.floats[29] = o.doubles[29];
    o.identify.weapon = {{"weapType", 0},
                         {"weapSpeed", static_cast<double>(o.longs[0xD00001F])},
                         {"weapSkill", row.skill},
                         {"weapDamage", 0},
                         {"weapModifier", modifier},
                         {"weapPower", o.doubles[0xA00000D]},
                         {"weapAttack", 1.0}};
    if (elemental > 0) {
        o.identify.ints[204] = elemental;
        o.identify.ints[45] = Pick<int, 4>({8, 16, 32, 64});
    }
    o.identify.ints[353] = row.mastery;
    // What it shoots travels with it (the world's missile type, the game's ammunition type).
    o.longs[0xD000011] = row.ammo;
    o.identify.ints[50] = row.ammo;
    WieldRequirement(o, kWieldRawSkill, row.skill, kMissileWield[More(0, 6)]);
    AddSpells(o, Int(0, 3));
}

void ItemFactory::Caster(SimObject& o, const ItemKindRow* named, int work) {
    // The gem set in it is drawn before the kind of caster.
    const auto& gems = ItemKinds().Materials(RowsOf("caster").front()->materialGroup);
    const auto place = static_cast<size_t>(Int(0, static_cast<int>(gems.size()) - 1));
    const ItemKindRow& row = PickRow("caster", named);
    SetMaterial(o, row, gems[place], place);
    const int burden = 50 + Int(0, 150);
    Common(o, row, work, 3000 + work * 1000 + Int(0, 6000), burden);
    const double manaC = Int(0, 12) / 100.0;
    const double meleeD = 1.0 + Int(0, 15) / 100.0;
    const double elemental = 1.0 + Int(0, 12) / 100.0;
    o.doubles[144] = manaC;
    o.doubles[29] = meleeD;
    o.identify.floats[144] = manaC;
    o.identify.floats[29] = meleeD;
    o.identify.floats[150] = 1.0 + Int(0, 15) / 100.0;
    o.identify.floats[152] = elemental;
    o.identify.ints[45] = Pick<int, 5>({0, 8, 16, 32, 64});
    o.longs[0xD000020] = row.skill;
    o.identify.ints[353] = row.mastery;
    WieldRequirement(o, kWieldRawSkill, row.skill, kCasterWield[More(0, 6)]);
    AddSpells(o, Int(1, 5));
}

void ItemFactory::Armour(SimObject& o, const ItemKindRow* named, int work) {
    const ItemKindRow& row = PickRow("armour", named);
    PickMaterial(o, row);
    const int burden = 200 + Int(0, 900);
    Common(o, row, work, 1200 + work * 700 + Int(0, 3000), burden);
    const int al = Int(150, 320);
    o.longs[28] = al;
    o.identify.ints[28] = al;
    ArmourProfile(o, 40, 200);
    // One armour piece in four belongs to a loot set.
    if (Int(0, 3) == 0) o.identify.ints[265] = Pick(kArmourSets);
    WieldRequirement(o, kWieldLevel, 0, Pick<int, 3>({0, 150, 180}));
    AddSpells(o, Int(0, 4));
}

void ItemFactory::Cloak(SimObject& o, const ItemKindRow* named, int work) {
    // Without a name, the first cloak row is used and no row is drawn, unlike PickRow.
    const ItemKindRow& row = named != nullptr ? *named : *RowsOf("cloak").front();
    PickMaterial(o, row);
    Common(o, row, work, 5000 + Int(0, 5000), 150);
    ArmourProfile(o, 20, 80); // clothing has an armour profile too
    o.identify.ints[319] = 5;
    // A whole multiple of 1000000000, from 0 to 31 of them.
    o.identify.int64s[4] = static_cast<int64_t>(Int(0, 31)) * 1000000000LL;
    o.identify.ints[265] = Pick(kCloakSets);
    o.identify.ints[352] = Int(1, 5); // cloak proc
    AddSpells(o, 1);
}

void ItemFactory::Aetheria(SimObject& o, const ItemKindRow* named, int) {
    const ItemKindRow& row = PickRow("aetheria", named);
    Common(o, row, 0, 10000 + Int(0, 20000), 50);
    o.identify.ints[319] = 5;
    o.identify.int64s[4] = static_cast<int64_t>(Int(0, 31)) * 1000000000LL;
    o.identify.ints[265] = Pick(kSigilSets);
    AddSpells(o, 1);
}

void ItemFactory::Jewelry(SimObject& o, const ItemKindRow* named, int work) {
    // The same order as Caster: the gem's place is drawn before the row.
    const auto& gems = ItemKinds().Materials(RowsOf("jewelry").front()->materialGroup);
    const auto place = static_cast<size_t>(Int(0, static_cast<int>(gems.size()) - 1));
    const ItemKindRow& row = PickRow("jewelry", named);
    SetMaterial(o, row, gems[place], place);
    Common(o, row, work, 800 + work * 500 + Int(0, 2000), 30);
    Int(0, 2); // once a slot; the slots are the kind's now, the draw stays so later draws stay as they were
    AddSpells(o, Int(1, 3));
}

void ItemFactory::Salvage(SimObject& o, const ItemKindRow* named, int work) {
    const ItemKindRow& row = named != nullptr ? *named : *RowsOf("salvage").front();
    PickMaterial(o, row);
    // A bag is named for the units it holds (its structure, at most 100); the material is a value of its own.
    const int units = Int(10, 100);
    // Value is 15 per unit and burden equals the units, e.g. 40 units give value 600, burden 40
    // and a name ending in " (40)".
    Common(o, row, work, units * 15, units);
    o.name = row.name + " (" + std::to_string(units) + ")";
    Stack(o, row, 1);
    // A bag's workmanship is the sum over the items salvaged into it; 170 counts them, and the bag's quality
    // (double A000009) is their mean.
    const int items = Int(1, 10);
    // E.g. workmanship 7 over 3 items stores 21, with 7 as the mean in the double.
    o.longs[105] = o.identify.ints[105] = work * items;
    o.longs[170] = o.identify.ints[170] = items;
    o.doubles[0xA000009] = work;
    o.longs[91] = o.identify.ints[91] = 100;
    o.longs[92] = o.identify.ints[92] = units;
}

void ItemFactory::Key(SimObject& o, const ItemKindRow* named, int) {
    const ItemKindRow& row = PickRow("key", named);
    // Keys and keyrings take value and burden from the row, 0 when it has none.
    Common(o, row, 0, row.value.value_or(0), row.burden.value_or(0));
    o.longs[193] = Int(1, 3);
    o.longs[91] = 1;
    o.longs[92] = 0;
}

void ItemFactory::Keyring(SimObject& o, const ItemKindRow* named, int) {
    // Keys of one kind ride on its ring: 193 counts them, 92 the uses they have left between them.
    const ItemKindRow& row = PickRow("keyring", named);
    Common(o, row, 0, row.value.value_or(0), row.burden.value_or(0));
    const int keys = Int(2, 6);
    o.longs[193] = o.identify.ints[193] = keys;
    o.longs[92] = o.identify.ints[92] = keys;
}

void ItemFactory::Food(SimObject& o, const ItemKindRow* named, int) {
    const ItemKindRow& row = PickRow("food", named);
    const int stack = Int(1, 25);
    // The row's value and burden are per piece; e.g. value 5 in a stack of 10 gives 50.
    Common(o, row, 0, row.value.value_or(0) * stack, row.burden.value_or(0) * stack);
    Stack(o, row, stack);
}

void ItemFactory::Gem(SimObject& o, const ItemKindRow* named, int) {
    // A loot gem is named for its stone and carries the stone as its material.
    const ItemKindRow& row = PickRow("gem", named);
    const int value = 500 + Int(0, 1500);
    // Workmanship is drawn here, 1 to 10, rather than taken from the work passed in; Common sets
    // the icon for place 0, which SetMaterial keeps.
    Common(o, row, Int(1, 10), value, row.burden.value_or(0));
    SetMaterial(o, row, row.material, 0);
    Stack(o, row, 1);
}

void ItemFactory::Fixed(SimObject& o, const ItemKindRow* named, int work) {
    // Things of one make: a scroll, a trinket (an imbued piece of jewellery worn in the trinket slot).
    const ItemKindRow& row = *named;
    const bool trinket = row.kind == "trinket";
    Common(o, row, trinket ? work : 0, row.value.value_or(0), row.burden.value_or(0));
    if (!trinket) return;
    // Trinkets get bit 13 in identify value 179 and one spell; scrolls return before this.
    o.identify.ints[179] = 1 << 13;
    AddSpells(o, 1);
}

void ItemFactory::Stackable(SimObject& o, const ItemKindRow* named, int) {
    const ItemKindRow& row = *named;
    // The stack runs from 1 up to the row's maximum, capped at a million so it fits the int draw;
    // a maximum of 1 always gives 1.
    const int64_t stack = Int(1, static_cast<int>(std::min<int64_t>(row.stackMax, 1000000)));
    Common(o, row, 0, row.value.value_or(0) * stack, row.burden.value_or(0) * stack);
    Stack(o, row, stack);
}

// ---------------------------------------------------------------- making items

std::unique_ptr<SimObject> ItemFactory::Make(ItemKind kind, const std::string& name) {
    auto o = std::make_unique<SimObject>();
    // Workmanship is drawn first, even for torn pieces and packs, so every kind starts from the
    // same draw.
    const int work = Int(1, 10);
    const auto entry =
        std::find_if(Kinds().begin(), Kinds().end(), [&](const KindEntry& e) { return e.kind == kind; });
    if (kind == ItemKind::TornCloth) return MakeTornPiece(Int(1, kTornPieces));
    if (kind == ItemKind::Pack || entry == Kinds().end()) return MakePack();
    const ItemKindRow* named = name.empty() ? nullptr : ItemKinds().Find(entry->word, name);
    // Stackable and Fixed read named without a check, so a row is supplied here: a drawn one for
    // stackables, the first one, with no draw, for fixed kinds.
    if (entry->profile == &ItemFactory::Stackable && named == nullptr) named = &PickRow(entry->word, nullptr);
    if (entry->profile == &ItemFactory::Fixed && named == nullptr) named = RowsOf(entry->word).front();
    (this->*(entry->profile))(*o, named, work);
    if (o->objectClass == kMelee || o->objectClass == kArmour || o->objectClass == kMissile ||
        o->objectClass == kCaster) {
        // One weapon, armour piece or caster in five is tinkered 1 to 8 times.
        if (Int(0, 4) == 0) {
            const int tinks = Int(1, 8);
            o->longs[171] = tinks;
            o->identify.ints[171] = tinks;
            o->identify.strings[39] = "Smith Bertan";
        }
        o->identify.strings[16] = "A well made piece.";
    }
    if (o->objectClass == kArmour || o->objectClass == kClothing) GiveLook(*o);
    return o;
}

std::unique_ptr<SimObject> ItemFactory::MakeVaried() {
    static const ItemKind mix[] = {ItemKind::MeleeWeapon, ItemKind::MeleeWeapon, ItemKind::MissileWeapon,
                                   ItemKind::Caster,      ItemKind::Caster,      ItemKind::Armour,
                                   ItemKind::Armour,      ItemKind::Armour,      ItemKind::Jewelry,
                                   ItemKind::Salvage,     ItemKind::Salvage,     ItemKind::Key,
                                   ItemKind::Food,        ItemKind::Gem,         ItemKind::Cloak,
                                   ItemKind::Aetheria,    ItemKind::Scroll,      ItemKind::Trinket};
    // Weighted by repetition among 18 entries: armour three times, melee, caster and salvage twice
    // each, every other kind once.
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
    // An out-of-range piece becomes piece 1; piece 3 gets type 36003 and the icon at index 2.
    if (piece < 1 || piece > kTornPieces) piece = 1;
    auto o = std::make_unique<SimObject>();
    o->name = "Torn Cloth Scrap";
    o->objectClass = 8;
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
    // Holds every id the three spell pools can add, one entry each, 18 in all.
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

} // namespace acsim
