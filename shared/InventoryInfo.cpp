/*
 * Keeps one table that ties each of the item record's 116 string fields to its name and cleaning
 * kind, and builds every text form from it. ItemToText writes each cleaned value followed by
 * kFieldEnd, ItemToLists puts the names and values side by side, and TextToItem reads values back
 * by position. The table's order is therefore the order of the text form, so reordering it changes
 * both writing and reading. ItemField finds a field by name through the same table. The remaining
 * functions each work on one or two fields: the item level from experience, names for imbue and
 * damage-type bits, the name an item is shown by, and the SpecialProps2 flag word, which is kept
 * as decimal text and rewritten whole on every OR.
 */
#include "shared/InventoryInfo.h"

#include <cstdio>

#include "shared/PWStringList.h"
#include "shared/TextHelpers.h"

namespace shared {

namespace {

// Read against the item table: number, name, kind. Text fields 1-80 come before the flag HasIdData in
// the record, 81-116 after it; the text form has no place for the flag.
const std::array<ItemFieldDef, kItemFieldCount> kItemFields = {{
    {"ArmourLevel", &InventoryInfo::ArmourLevel, FieldKind::Plain}, // 1
    {"Burden", &InventoryInfo::Burden, FieldKind::Plain}, // 2
    {"Container", &InventoryInfo::Container, FieldKind::Plain}, // 3
    {"Pack", &InventoryInfo::Pack, FieldKind::Plain}, // 4
    {"ContainerSlot", &InventoryInfo::ContainerSlot, FieldKind::Plain}, // 5
    {"Coverage", &InventoryInfo::Coverage, FieldKind::Plain}, // 6
    {"Creator", &InventoryInfo::Creator, FieldKind::Plain}, // 7
    {"Description", &InventoryInfo::Description, FieldKind::FreeText}, // 8
    {"DMWarType", &InventoryInfo::DMWarType, FieldKind::Plain}, // 9
    {"DMWarMonster", &InventoryInfo::DMWarMonster, FieldKind::Plain}, // 10
    {"GUID", &InventoryInfo::GUID, FieldKind::Plain}, // 11
    {"Icon", &InventoryInfo::Icon, FieldKind::Plain}, // 12
    {"Imbue", &InventoryInfo::Imbue, FieldKind::Plain}, // 13
    {"ImbueID", &InventoryInfo::ImbueID, FieldKind::Plain}, // 14
    {"Inscription", &InventoryInfo::Inscription, FieldKind::FreeText}, // 15
    {"InscriptionAuthor", &InventoryInfo::InscriptionAuthor, FieldKind::Plain}, // 16
    {"ItemCategory", &InventoryInfo::ItemCategory, FieldKind::Plain}, // 17
    {"ItemName", &InventoryInfo::ItemName, FieldKind::Plain}, // 18
    {"ItemType", &InventoryInfo::ItemType, FieldKind::Plain}, // 19
    {"LastTinkerer", &InventoryInfo::LastTinkerer, FieldKind::Plain}, // 20
    {"Mana", &InventoryInfo::Mana, FieldKind::Plain}, // 21
    {"ManaCMod", &InventoryInfo::ManaCMod, FieldKind::Plain}, // 22
    {"ManaMax", &InventoryInfo::ManaMax, FieldKind::Plain}, // 23
    {"ManaRate", &InventoryInfo::ManaRate, FieldKind::Plain}, // 24
    {"MeleeD", &InventoryInfo::MeleeD, FieldKind::Plain}, // 25
    {"MagicD", &InventoryInfo::MagicD, FieldKind::Plain}, // 26
    {"MissleD", &InventoryInfo::MissleD, FieldKind::Plain}, // 27
    {"MaterialID", &InventoryInfo::MaterialID, FieldKind::Plain}, // 28
    {"MaterialName", &InventoryInfo::MaterialName, FieldKind::Plain}, // 29
    {"ProtAcid", &InventoryInfo::ProtAcid, FieldKind::Plain}, // 30
    {"ProtBludgeon", &InventoryInfo::ProtBludgeon, FieldKind::Plain}, // 31
    {"ProtCold", &InventoryInfo::ProtCold, FieldKind::Plain}, // 32
    {"ProtElectrical", &InventoryInfo::ProtElectrical, FieldKind::Plain}, // 33
    {"ProtFire", &InventoryInfo::ProtFire, FieldKind::Plain}, // 34
    {"ProtPiercing", &InventoryInfo::ProtPiercing, FieldKind::Plain}, // 35
    {"ProtSlashing", &InventoryInfo::ProtSlashing, FieldKind::Plain}, // 36
    {"Range", &InventoryInfo::Range, FieldKind::Plain}, // 37
    {"ReqLore", &InventoryInfo::ReqLore, FieldKind::Plain}, // 38
    {"ReqRace", &InventoryInfo::ReqRace, FieldKind::Plain}, // 39
    {"ReqRank", &InventoryInfo::ReqRank, FieldKind::Plain}, // 40
    {"ReqSkill", &InventoryInfo::ReqSkill, FieldKind::Plain}, // 41
    {"ReqSkillLevel", &InventoryInfo::ReqSkillLevel, FieldKind::Plain}, // 42
    {"ReqSkillName", &InventoryInfo::ReqSkillName, FieldKind::Plain}, // 43
    {"Slayer", &InventoryInfo::Slayer, FieldKind::Plain}, // 44
    {"SlayerID", &InventoryInfo::SlayerID, FieldKind::Plain}, // 45
    {"Spellcraft", &InventoryInfo::Spellcraft, FieldKind::Plain}, // 46
    {"SpellDescriptions", &InventoryInfo::SpellDescriptions, FieldKind::Plain}, // 47
    {"SpellNames", &InventoryInfo::SpellNames, FieldKind::Plain}, // 48
    {"Stack", &InventoryInfo::Stack, FieldKind::Plain}, // 49
    {"StackMax", &InventoryInfo::StackMax, FieldKind::Plain}, // 50
    {"TinkerCount", &InventoryInfo::TinkerCount, FieldKind::Plain}, // 51
    {"TheUses", &InventoryInfo::TheUses, FieldKind::Plain}, // 52
    {"UsesMax", &InventoryInfo::UsesMax, FieldKind::Plain}, // 53
    {"TheValue", &InventoryInfo::TheValue, FieldKind::Plain}, // 54
    {"WeaponAttackMod", &InventoryInfo::WeaponAttackMod, FieldKind::Plain}, // 55
    {"WeaponDamage", &InventoryInfo::WeaponDamage, FieldKind::Plain}, // 56
    {"WeaponVariance", &InventoryInfo::WeaponVariance, FieldKind::Plain}, // 57
    {"WeaponDamageBonus", &InventoryInfo::WeaponDamageBonus, FieldKind::Plain}, // 58
    {"WeaponDamageRange", &InventoryInfo::WeaponDamageRange, FieldKind::Plain}, // 59
    {"WeaponDamageType", &InventoryInfo::WeaponDamageType, FieldKind::Plain}, // 60
    {"WeaponDefMod", &InventoryInfo::WeaponDefMod, FieldKind::Plain}, // 61
    {"WeaponSkill", &InventoryInfo::WeaponSkill, FieldKind::Plain}, // 62
    {"WeaponSpeed", &InventoryInfo::WeaponSpeed, FieldKind::Plain}, // 63
    {"WieldReqAmount", &InventoryInfo::WieldReqAmount, FieldKind::Plain}, // 64
    {"WieldReqAttribute", &InventoryInfo::WieldReqAttribute, FieldKind::Plain}, // 65
    {"WieldReqName", &InventoryInfo::WieldReqName, FieldKind::Plain}, // 66
    {"WieldReqType", &InventoryInfo::WieldReqType, FieldKind::Plain}, // 67
    {"Workmanship", &InventoryInfo::Workmanship, FieldKind::Plain}, // 68
    {"WorkmanshipDivisor", &InventoryInfo::WorkmanshipDivisor, FieldKind::Plain}, // 69
    {"UberGrade", &InventoryInfo::UberGrade, FieldKind::Plain}, // 70
    {"Hook", &InventoryInfo::Hook, FieldKind::Plain}, // 71
    {"Chest", &InventoryInfo::Chest, FieldKind::Plain}, // 72
    {"InvToonName", &InventoryInfo::InvToonName, FieldKind::Plain}, // 73
    {"KeyCount", &InventoryInfo::KeyCount, FieldKind::Plain}, // 74
    {"IDTime", &InventoryInfo::IDTime, FieldKind::Plain}, // 75
    {"Rare", &InventoryInfo::Rare, FieldKind::Plain}, // 76
    {"ItemClass", &InventoryInfo::ItemClass, FieldKind::Plain}, // 77
    {"Server", &InventoryInfo::Server, FieldKind::Plain}, // 78
    {"Toon", &InventoryInfo::Toon, FieldKind::Plain}, // 79
    {"SetNumber", &InventoryInfo::SetNumber, FieldKind::Plain}, // 80
    {"OwnerID", &InventoryInfo::OwnerID, FieldKind::Plain}, // 81
    {"ItemXP", &InventoryInfo::ItemXP, FieldKind::Plain}, // 82
    {"ItemLevel", &InventoryInfo::ItemLevel, FieldKind::Plain}, // 83
    {"ItemXPMax", &InventoryInfo::ItemXPMax, FieldKind::Plain}, // 84
    {"EquipableSlots", &InventoryInfo::EquipableSlots, FieldKind::Plain}, // 85
    {"Color1", &InventoryInfo::Color1, FieldKind::Plain}, // 86
    {"Color2", &InventoryInfo::Color2, FieldKind::Plain}, // 87
    {"Color3", &InventoryInfo::Color3, FieldKind::Plain}, // 88
    {"Color4", &InventoryInfo::Color4, FieldKind::Plain}, // 89
    {"Model", &InventoryInfo::Model, FieldKind::Plain}, // 90
    {"ColorRange1", &InventoryInfo::ColorRange1, FieldKind::Plain}, // 91
    {"TextureIndex1", &InventoryInfo::TextureIndex1, FieldKind::Plain}, // 92
    {"TextureOld1", &InventoryInfo::TextureOld1, FieldKind::Plain}, // 93
    {"TextureNew1", &InventoryInfo::TextureNew1, FieldKind::Plain}, // 94
    {"ColorRange2", &InventoryInfo::ColorRange2, FieldKind::Plain}, // 95
    {"TextureIndex2", &InventoryInfo::TextureIndex2, FieldKind::Plain}, // 96
    {"TextureOld2", &InventoryInfo::TextureOld2, FieldKind::Plain}, // 97
    {"TextureNew2", &InventoryInfo::TextureNew2, FieldKind::Plain}, // 98
    {"ColorRange3", &InventoryInfo::ColorRange3, FieldKind::Plain}, // 99
    {"TextureIndex3", &InventoryInfo::TextureIndex3, FieldKind::Plain}, // 100
    {"TextureOld3", &InventoryInfo::TextureOld3, FieldKind::Plain}, // 101
    {"TextureNew3", &InventoryInfo::TextureNew3, FieldKind::Plain}, // 102
    {"ColorRange4", &InventoryInfo::ColorRange4, FieldKind::Plain}, // 103
    {"TextureIndex4", &InventoryInfo::TextureIndex4, FieldKind::Plain}, // 104
    {"TextureOld4", &InventoryInfo::TextureOld4, FieldKind::Plain}, // 105
    {"TextureNew4", &InventoryInfo::TextureNew4, FieldKind::Plain}, // 106
    {"MissileType", &InventoryInfo::MissileType, FieldKind::Plain}, // 107
    {"EquippedSlots", &InventoryInfo::EquippedSlots, FieldKind::Plain}, // 108
    {"SpecialProps", &InventoryInfo::SpecialProps, FieldKind::Plain}, // 109
    {"IconOutline", &InventoryInfo::IconOutline, FieldKind::Plain}, // 110
    {"IconOverLay", &InventoryInfo::IconOverLay, FieldKind::Plain}, // 111
    {"IconUnderLay", &InventoryInfo::IconUnderLay, FieldKind::Plain}, // 112
    {"ItemLevelMax", &InventoryInfo::ItemLevelMax, FieldKind::Plain}, // 113
    {"CleaveType", &InventoryInfo::CleaveType, FieldKind::Plain}, // 114
    {"Mastery", &InventoryInfo::Mastery, FieldKind::Plain}, // 115
    {"SpecialProps2", &InventoryInfo::SpecialProps2, FieldKind::Plain}, // 116
}};

// Pairs a bit position, used as 1u << bit, with the text appended when that bit is set.
struct BitName {
    uint32_t bit;
    const char* name;
};

// In the order the names are appended.
constexpr BitName kImbueNames[] = {
    {0, "Critical Strike "}, {1, "Crippling Blow "},  {2, "Armor Render "},     {3, "Slash Render "},
    {4, "Pierce Render "},   {5, "Bludgeon Render "}, {6, "Acid Render "},      {7, "Cold Render "},
    {8, "Elect Render "},    {9, "Fire Render "},     {31, "Phantasmal "},      {13, "Trinket "},
    {10, "+1MeleeDef "},     {11, "+1 Missle Defense"}, {12, "+1 Magic Defense "}, {29, "Magic Absorbing "},
};

// Bits 0-6 in rising order, so names come out in bit order: damage type 0x11 (bits 0 and 4) gives
// "Slashing Fire ".
constexpr BitName kDamageTypeNames[] = {
    {0, "Slashing "}, {1, "Piercing "}, {2, "Bludgeoning "}, {3, "Cold "},
    {4, "Fire "},     {5, "Acid "},     {6, "Electric "},
};

// Reads the member through the table's pointer-to-member and labels any repair with the record
// kind "Item" and the field name. ItemToText and ItemToLists both go through here, so the two
// forms carry the same values.
std::string CleanItemValue(const InventoryInfo& item, const ItemFieldDef& f, const RecordRepairNote& note) {
    return CleanFieldValue(item.*f.Member, f.Kind, "Item", f.Name, note);
}

} // namespace

// Index i holds field number i + 1.
const std::array<ItemFieldDef, kItemFieldCount>& ItemFields() { return kItemFields; }

std::string* ItemField(InventoryInfo& item, std::string_view name) {
    // Scans the table from the start, up to 116 comparisons per call; callers must handle the null
    // returned for an unknown name.
    for (const auto& f : kItemFields)
        if (SameText(f.Name, name)) return &(item.*f.Member);
    return nullptr;
}

const std::string* ItemField(const InventoryInfo& item, std::string_view name) {
    // Casts away const only to reuse the search, and hands the result back as a pointer to const.
    return ItemField(const_cast<InventoryInfo&>(item), name);
}

std::string ItemToText(const InventoryInfo& item, const RecordRepairNote& note) {
    std::string text;
    // Every field, the last included, gets its terminator, so an item with all fields empty
    // becomes exactly 116 kFieldEnd characters.
    for (const auto& f : kItemFields) {
        text += CleanItemValue(item, f, note);
        text += kFieldEnd;
    }
    return text;
}

void ItemToLists(const InventoryInfo& item, TPWStringList& names, TPWStringList& values,
                 const RecordRepairNote& note) {
    // Clearing first keeps both lists at exactly 116 entries, parallel by index: names[i] labels
    // values[i].
    names.Clear();
    values.Clear();
    for (const auto& f : kItemFields) {
        names.Add(f.Name);
        values.Add(CleanItemValue(item, f, note));
    }
}

std::optional<InventoryInfo> TextToItem(std::string_view text) {
    const auto lines = SplitRecordText(text);
    // The loop below reads lines[0] through lines[115] without further checks, so a shorter text
    // has to be turned away here.
    if (lines.size() < kItemFieldCount) return std::nullopt;
    InventoryInfo item;
    // Line i goes to field i + 1 as it stands; the cleaning is not undone, so line breaks turned
    // into blanks stay blanks. HasIdData keeps its default because it has no place in the table.
    for (size_t i = 0; i < kItemFieldCount; ++i) item.*kItemFields[i].Member = std::string(lines[i]);
    return item;
}

std::optional<int> ItemLevelForExperience(int64_t experience) {
    std::optional<int> level;
    // The thresholds grow with l, so the last level reached is the highest: 1e9, 3e9, 7e9 up to
    // 255e9 for level 8. For example, 5,000,000,000 passes level 2 (3e9) but not level 3 (7e9) and
    // gives 2. Anything below 1e9, negatives included, gives nothing.
    for (int l = 1; l <= 8; ++l)
        if (experience >= ((int64_t{1} << l) - 1) * 1000000000LL) level = l;
    return level;
}

void UpdateItemLevel(InventoryInfo& item) {
    // An empty or non-numeric ItemXP becomes -1, below every threshold, so ItemLevel is left
    // unchanged.
    const int64_t xp = ParseInt(Trim(item.ItemXP)).value_or(-1);
    if (const auto level = ItemLevelForExperience(xp)) item.ItemLevel = std::to_string(*level);
}

std::string ImbueIdText(uint32_t value) {
    char buf[16];
    // %04X pads to four digits but never cuts: 0x1F gives "001F" and 0x12345 gives "12345".
    // Sixteen bytes hold the eight digits of any 32-bit value.
    std::snprintf(buf, sizeof buf, "%04X", value);
    return buf;
}

std::string ShownItemName(std::string_view material, std::string_view name) {
    const std::string m = Trim(material);
    if (m.empty()) return std::string(name);
    // Only a match that ends where the name ends, or at a blank, counts as the same word. Material
    // "Emerald" with name "Emerald" stays "Emerald", while material "Gold" with name "Golden Ring"
    // becomes "Gold Golden Ring".
    const bool hasIt = StartsWithText(m, name) && (name.size() == m.size() || name[m.size()] == ' ');
    if (hasIt) return std::string(name);
    return m + " " + std::string(name);
}

bool ImbueMapped(uint32_t value) {
    // Returns true at the first listed bit that is set. Bits 14-28 and 30 are not in the table, so
    // a value that mixes known and unknown bits still counts as mapped.
    for (const auto& b : kImbueNames)
        if (value & (1u << b.bit)) return true;
    return false;
}

std::string ImbueNames(uint32_t value) {
    // A value with only unlisted bits is shown in hex instead: 0x4000 (bit 14) gives "Imbue 4000
    // ".
    if (!ImbueMapped(value)) return "Imbue " + ImbueIdText(value) + " ";
    std::string names;
    // Names follow the table's order, not bit order, so bit 31 comes before bit 13. Value 0x3
    // gives "Critical Strike Crippling Blow ", and unlisted bits set alongside listed ones add no
    // text.
    for (const auto& b : kImbueNames)
        if (value & (1u << b.bit)) names += b.name;
    return names;
}

std::string DamageTypeNames(uint32_t damageType) {
    std::string names;
    for (const auto& b : kDamageTypeNames)
        if (damageType & (1u << b.bit)) names += b.name;
    // Empty when none of bits 0-6 is set.
    return names;
}

uint64_t SpecialProps2Value(const InventoryInfo& item) {
    const auto v = ParseInt(Trim(item.SpecialProps2));
    // Empty, non-numeric, zero and negative text all read as 0, so the first OR starts from a
    // clear word.
    return v && *v > 0 ? static_cast<uint64_t>(*v) : 0;
}

namespace {
void OrIntoSpecialProps2(InventoryInfo& item, uint64_t bits) {
    // Reads, ORs and writes back the decimal text on every call. Bits already set stay set, so
    // repeating a call changes nothing, and OR-ing in 0 still writes "0" into an empty field.
    item.SpecialProps2 = std::to_string(SpecialProps2Value(item) | bits);
}
} // namespace

bool AddIntegerToSpecialProps2(InventoryInfo& item, uint32_t property, int64_t value) {
    if (property == 55) {
        // The cast keeps two's complement, so only the low 16 bits survive: 0x12345 adds 0x2345
        // and -1 adds 0xFFFF.
        OrIntoSpecialProps2(item, static_cast<uint64_t>(value) & 0xFFFF);
        return true;
    }
    if (property == 47) {
        uint64_t bits = 0;
        // Only bits 0x40 and 0x04 of the value matter: 0x44 adds 0x30000. The true return and the
        // rewrite happen even when neither bit is set.
        if (value & 0x40) bits |= 0x10000;
        if (value & 0x04) bits |= 0x20000;
        OrIntoSpecialProps2(item, bits);
        return true;
    }
    return false;
}

bool AddFloatingToSpecialProps2(InventoryInfo& item, uint32_t property) {
    switch (property) {
    // The property's value plays no part; its presence alone sets the flag. These bits lie above
    // the 16 bits from property 55 and the two bits from 47, so no contributions overlap.
    case 136: OrIntoSpecialProps2(item, 0x40000); return true;
    case 147: OrIntoSpecialProps2(item, 0x80000); return true;
    case 157: OrIntoSpecialProps2(item, 0x100000); return true;
    case 155: OrIntoSpecialProps2(item, 0x200000); return true;
    default: return false;
    }
}

} // namespace shared
