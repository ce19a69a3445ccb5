#pragma once
// The item record: everything the plugin knows about one item, as the text fields that travel to the
// companion and become the columns of its inventory table. Filling it from the game happens in the
// inventory tracker; here are the record, its text forms and the small computations on it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/RecordText.h"

namespace shared {

class TPWStringList;

struct InventoryInfo {
    std::string ArmourLevel; // 1
    std::string Burden; // 2
    std::string Container; // 3
    std::string Pack; // 4
    std::string ContainerSlot; // 5
    std::string Coverage; // 6
    std::string Creator; // 7
    std::string Description; // 8
    std::string DMWarType; // 9
    std::string DMWarMonster; // 10
    std::string GUID; // 11
    std::string Icon; // 12
    std::string Imbue; // 13
    std::string ImbueID; // 14
    std::string Inscription; // 15
    std::string InscriptionAuthor; // 16
    std::string ItemCategory; // 17
    std::string ItemName; // 18
    std::string ItemType; // 19
    std::string LastTinkerer; // 20
    std::string Mana; // 21
    std::string ManaCMod; // 22
    std::string ManaMax; // 23
    std::string ManaRate; // 24
    std::string MeleeD; // 25
    std::string MagicD; // 26
    std::string MissleD; // 27
    std::string MaterialID; // 28
    std::string MaterialName; // 29
    std::string ProtAcid; // 30
    std::string ProtBludgeon; // 31
    std::string ProtCold; // 32
    std::string ProtElectrical; // 33
    std::string ProtFire; // 34
    std::string ProtPiercing; // 35
    std::string ProtSlashing; // 36
    std::string Range; // 37
    std::string ReqLore; // 38
    std::string ReqRace; // 39
    std::string ReqRank; // 40
    std::string ReqSkill; // 41
    std::string ReqSkillLevel; // 42
    std::string ReqSkillName; // 43
    std::string Slayer; // 44
    std::string SlayerID; // 45
    std::string Spellcraft; // 46
    std::string SpellDescriptions; // 47
    std::string SpellNames; // 48
    std::string Stack; // 49
    std::string StackMax; // 50
    std::string TinkerCount; // 51
    std::string TheUses; // 52
    std::string UsesMax; // 53
    std::string TheValue; // 54
    std::string WeaponAttackMod; // 55
    std::string WeaponDamage; // 56
    std::string WeaponVariance; // 57
    std::string WeaponDamageBonus; // 58
    std::string WeaponDamageRange; // 59
    std::string WeaponDamageType; // 60
    std::string WeaponDefMod; // 61
    std::string WeaponSkill; // 62
    std::string WeaponSpeed; // 63
    std::string WieldReqAmount; // 64
    std::string WieldReqAttribute; // 65
    std::string WieldReqName; // 66
    std::string WieldReqType; // 67
    std::string Workmanship; // 68
    std::string WorkmanshipDivisor; // 69
    std::string UberGrade; // 70
    std::string Hook; // 71
    std::string Chest; // 72
    std::string InvToonName; // 73
    std::string KeyCount; // 74
    std::string IDTime; // 75
    std::string Rare; // 76
    std::string ItemClass; // 77
    std::string Server; // 78
    std::string Toon; // 79
    std::string SetNumber; // 80
    bool HasIdData = false; // not part of the text form; the companion does not store it
    std::string OwnerID; // 81
    std::string ItemXP; // 82
    std::string ItemLevel; // 83
    std::string ItemXPMax; // 84
    std::string EquipableSlots; // 85
    std::string Color1; // 86
    std::string Color2; // 87
    std::string Color3; // 88
    std::string Color4; // 89
    std::string Model; // 90
    std::string ColorRange1; // 91
    std::string TextureIndex1; // 92
    std::string TextureOld1; // 93
    std::string TextureNew1; // 94
    std::string ColorRange2; // 95
    std::string TextureIndex2; // 96
    std::string TextureOld2; // 97
    std::string TextureNew2; // 98
    std::string ColorRange3; // 99
    std::string TextureIndex3; // 100
    std::string TextureOld3; // 101
    std::string TextureNew3; // 102
    std::string ColorRange4; // 103
    std::string TextureIndex4; // 104
    std::string TextureOld4; // 105
    std::string TextureNew4; // 106
    std::string MissileType; // 107
    std::string EquippedSlots; // 108
    std::string SpecialProps; // 109
    std::string IconOutline; // 110
    std::string IconOverLay; // 111
    std::string IconUnderLay; // 112
    std::string ItemLevelMax; // 113
    std::string CleaveType; // 114
    std::string Mastery; // 115
    std::string SpecialProps2; // 116

    bool operator==(const InventoryInfo&) const = default;
};

inline constexpr size_t kItemFieldCount = 116;

// One text field: its name (also the database column), where it lives, how its value is cleaned.
struct ItemFieldDef {
    const char* Name;
    std::string InventoryInfo::*Member;
    FieldKind Kind;
};

// The 116 text fields in their order (the order of the text form and of the field-name list).
const std::array<ItemFieldDef, kItemFieldCount>& ItemFields();
// The field named `name` (letter case ignored, as for column names), or null.
std::string* ItemField(InventoryInfo& item, std::string_view name);
const std::string* ItemField(const InventoryInfo& item, std::string_view name);

// The text form: every field followed by 0xFF. Description and Inscription have their line breaks
// turned into blanks; bytes that would break the form are repaired in any field and reported to note.
std::string ItemToText(const InventoryInfo& item, const RecordRepairNote& note = {});
// Field names into `names`, the values as the text form carries them into `values` (both cleared first).
void ItemToLists(const InventoryInfo& item, TPWStringList& names, TPWStringList& values,
                 const RecordRepairNote& note = {});
// Reads a text form; nothing when it holds fewer than 116 fields (more are ignored). HasIdData stays false.
std::optional<InventoryInfo> TextToItem(std::string_view text);

// ---- item level: the highest L in 1..8 with experience >= (2^L - 1) * 1,000,000,000
std::optional<int> ItemLevelForExperience(int64_t experience);
// Sets ItemLevel from the trimmed ItemXP; leaves it as it was below the first level or when ItemXP is
// not a number.
void UpdateItemLevel(InventoryInfo& item);

// ---- imbues (integer property 179)
// The imbue names of the set bits, each followed by a blank except "+1 Missle Defense"; when none of the
// known bits is set, "Imbue " + ImbueIdText + " ".
std::string ImbueNames(uint32_t value);
// Whether any known imbue bit is set (otherwise the plugin notes the value in its debug log).
bool ImbueMapped(uint32_t value);
// The whole value in upper-case hex, at least 4 digits.
std::string ImbueIdText(uint32_t value);

// ---- the name an item is shown by: its material (trimmed) and a blank before its name, unless the material
// is blank or the name already begins with it as a word (a gem named for its stone: "Emerald", not
// "Emerald Emerald")
std::string ShownItemName(std::string_view material, std::string_view name);

// ---- weapon damage types (the weapon block's type bits), each name followed by a blank
std::string DamageTypeNames(uint32_t damageType);

// ---- SpecialProps2: a 64-bit flag word kept as decimal text
uint64_t SpecialProps2Value(const InventoryInfo& item);
// Ors in what an integer property contributes (55: its low 16 bits; 47: bit 0x40 gives 0x10000, bit 0x04
// gives 0x20000) and rewrites the field; false when the property plays no part.
bool AddIntegerToSpecialProps2(InventoryInfo& item, uint32_t property, int64_t value);
// Floating properties 136, 147, 157 and 155 set 0x40000, 0x80000, 0x100000 and 0x200000.
bool AddFloatingToSpecialProps2(InventoryInfo& item, uint32_t property);

} // namespace shared
