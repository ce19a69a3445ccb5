/*
 * Turns a game world object into an InventoryInfo record of text fields, in two stages.
 * BuildFromWorld fills each listed field from the object's own properties through kWorldFields,
 * writing "NM" where a property is absent. It then adds the container, slot, description, spells
 * and the character's names. BuildFromIdentify starts from that record and overlays the game's
 * identify answer: its integer, flag, spell, float, int64 and string lists, then the weapon and
 * armour blocks when the answer's flags carry them, then colours and vocabulary names. It ends by
 * classifying storage, hooks and foreign holders, which can move the record to the server's
 * "Chest" owner. ItemContext carries the world, the character's packs, the clock and the optional
 * helpers, and its step pointer, when set, receives the name of each stage as it starts.
 */
#include "plugin/items/ItemMapper.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "plugin/display/ColoursModule.h"
#include "plugin/host/Coordinates.h"
#include "plugin/host/decal/GameMessages.h"
#include "shared/NumberFormat.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace k = decal::keys;
using shared::InventoryInfo;

namespace {
// Marker written for a property the object lacks. Later code compares fields against it, as for
// Description and SlayerID.
constexpr const char* NM = "NM";

void Step(const ItemContext& ctx, const char* name) {
    // If a later step throws, the last name written here shows how far the build got.
    if (ctx.step) *ctx.step = name;
}

std::string Long(const decal::IWorldObject& o, int32_t key) {
    // An integer property as decimal text, or NM when the property is absent.
    return o.HasLong(key) ? std::to_string(o.Long(key)) : NM;
}

std::string Pictured(const decal::IWorldObject& o, int32_t key, const char* picture, bool isLong = false) {
    // With isLong, an integer property is read and formatted as a double through the picture;
    // otherwise a double property is read. Either kind gives NM when absent.
    if (isLong) return o.HasLong(key) ? shared::FormatFloat(static_cast<double>(o.Long(key)), picture) : NM;
    return o.HasDouble(key) ? shared::FormatFloat(o.Double(key), picture) : NM;
}

// A floating value as plain decimal text, the shortest that reads back the same.
std::string FloatText(double v) {
    char buf[64];
    // 64 bytes is more than the shortest round-trip form of any double needs, so to_chars cannot
    // run out of room.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Table of the world pass: field, source.
enum class Src { Long, Double, Str, Nm, Empty };
// One row per record field. Long and Double read the key (Double through the picture), Str reads a
// string property, Nm writes the marker and Empty clears the field.
struct WorldField {
    std::string InventoryInfo::*field;
    Src src;
    int32_t key;
    const char* picture;
};

// Rows are applied in table order before the field-by-field steps of BuildFromWorld and
// BuildFromIdentify, which override them. Keys written as k:: names come from the decal key set,
// and bare numbers are passed unchanged. ReqSkill and WeaponSkill read the same key.
const WorldField kWorldFields[] = {
    {&InventoryInfo::ArmourLevel, Src::Long, 28, nullptr},
    {&InventoryInfo::Burden, Src::Long, k::Burden, nullptr},
    {&InventoryInfo::Pack, Src::Nm, 0, nullptr},
    {&InventoryInfo::Coverage, Src::Long, k::Coverage, nullptr},
    {&InventoryInfo::Creator, Src::Nm, 0, nullptr},
    {&InventoryInfo::DMWarType, Src::Empty, 0, nullptr},
    {&InventoryInfo::DMWarMonster, Src::Empty, 0, nullptr},
    {&InventoryInfo::Icon, Src::Long, k::Icon, nullptr},
    {&InventoryInfo::Imbue, Src::Nm, 0, nullptr},
    {&InventoryInfo::ImbueID, Src::Nm, 0, nullptr},
    {&InventoryInfo::InscriptionAuthor, Src::Nm, 0, nullptr},
    {&InventoryInfo::ItemCategory, Src::Long, k::Category, nullptr},
    {&InventoryInfo::LastTinkerer, Src::Nm, 0, nullptr},
    {&InventoryInfo::Mana, Src::Nm, 0, nullptr},
    {&InventoryInfo::ManaCMod, Src::Double, 144, "000.0000"},
    {&InventoryInfo::ManaMax, Src::Long, 108, nullptr},
    {&InventoryInfo::ManaRate, Src::Nm, 0, nullptr},
    {&InventoryInfo::MeleeD, Src::Nm, 0, nullptr},
    {&InventoryInfo::MagicD, Src::Nm, 0, nullptr},
    {&InventoryInfo::MissleD, Src::Nm, 0, nullptr},
    {&InventoryInfo::MaterialID, Src::Long, 131, nullptr},
    {&InventoryInfo::MaterialName, Src::Nm, 0, nullptr},
    {&InventoryInfo::ProtAcid, Src::Double, 0xA000003, "#.##"},
    {&InventoryInfo::ProtBludgeon, Src::Double, 0xA000002, "#.##"},
    {&InventoryInfo::ProtCold, Src::Double, 0xA000006, "#.##"},
    {&InventoryInfo::ProtElectrical, Src::Double, 0xA000004, "#.##"},
    {&InventoryInfo::ProtFire, Src::Double, 0xA000005, "#.##"},
    {&InventoryInfo::ProtPiercing, Src::Double, 0xA000001, "#.##"},
    {&InventoryInfo::ProtSlashing, Src::Double, 0xA000000, "#.##"},
    {&InventoryInfo::Range, Src::Nm, 0, nullptr},
    {&InventoryInfo::ReqLore, Src::Long, 109, nullptr},
    {&InventoryInfo::ReqRace, Src::Long, 188, nullptr},
    {&InventoryInfo::ReqRank, Src::Long, 110, nullptr},
    {&InventoryInfo::ReqSkill, Src::Long, 0xD000020, nullptr},
    {&InventoryInfo::ReqSkillLevel, Src::Long, 115, nullptr},
    {&InventoryInfo::ReqSkillName, Src::Nm, 0, nullptr},
    {&InventoryInfo::Slayer, Src::Nm, 0, nullptr},
    {&InventoryInfo::SlayerID, Src::Nm, 0, nullptr},
    {&InventoryInfo::Spellcraft, Src::Long, 106, nullptr},
    {&InventoryInfo::SpellDescriptions, Src::Nm, 0, nullptr},
    {&InventoryInfo::Stack, Src::Long, k::StackCount, nullptr},
    {&InventoryInfo::StackMax, Src::Long, k::StackMax, nullptr},
    {&InventoryInfo::TinkerCount, Src::Long, 171, nullptr},
    {&InventoryInfo::UsesMax, Src::Long, 91, nullptr},
    {&InventoryInfo::TheValue, Src::Long, k::Value, nullptr},
    {&InventoryInfo::WeaponAttackMod, Src::Double, 0xA00000C, "000.000 "},
    {&InventoryInfo::WeaponDamage, Src::Nm, 0, nullptr},
    {&InventoryInfo::WeaponVariance, Src::Double, 0xA00000B, "000.000 "},
    {&InventoryInfo::WeaponDamageRange, Src::Double, 0xA00000D, "000.000 "},
    {&InventoryInfo::WeaponDamageType, Src::Long, 0xD000021, nullptr},
    {&InventoryInfo::WeaponDefMod, Src::Double, 29, "000.000 "},
    {&InventoryInfo::WeaponSkill, Src::Long, 0xD000020, nullptr},
    {&InventoryInfo::WeaponSpeed, Src::Long, 0xD00001F, nullptr},
    {&InventoryInfo::WieldReqAmount, Src::Long, 160, nullptr},
    {&InventoryInfo::WieldReqAttribute, Src::Long, 159, nullptr},
    {&InventoryInfo::WieldReqName, Src::Nm, 0, nullptr},
    {&InventoryInfo::WieldReqType, Src::Long, 158, nullptr},
    {&InventoryInfo::WorkmanshipDivisor, Src::Nm, 0, nullptr},
    {&InventoryInfo::UberGrade, Src::Empty, 0, nullptr},
    {&InventoryInfo::Hook, Src::Empty, 0, nullptr},
    {&InventoryInfo::Chest, Src::Empty, 0, nullptr},
    {&InventoryInfo::KeyCount, Src::Long, 193, nullptr},
    {&InventoryInfo::IDTime, Src::Empty, 0, nullptr},
    {&InventoryInfo::Rare, Src::Empty, 0, nullptr},
    {&InventoryInfo::SetNumber, Src::Nm, 0, nullptr},
    {&InventoryInfo::OwnerID, Src::Empty, 0, nullptr},
    {&InventoryInfo::ItemXP, Src::Empty, 0, nullptr},
    {&InventoryInfo::ItemLevel, Src::Empty, 0, nullptr},
    {&InventoryInfo::ItemXPMax, Src::Empty, 0, nullptr},
    {&InventoryInfo::EquipableSlots, Src::Long, k::EquipableSlots, nullptr},
    {&InventoryInfo::Model, Src::Long, 0xD000016, nullptr},
    {&InventoryInfo::MissileType, Src::Long, 0xD000011, nullptr},
    {&InventoryInfo::EquippedSlots, Src::Long, k::EquippedSlots, nullptr},
    {&InventoryInfo::SpecialProps, Src::Long, 0xD00001D, nullptr},
    {&InventoryInfo::IconOutline, Src::Long, 0xD000010, nullptr},
    {&InventoryInfo::IconOverLay, Src::Long, 0xD000029, nullptr},
    {&InventoryInfo::IconUnderLay, Src::Long, 0xD00002A, nullptr},
    {&InventoryInfo::ItemLevelMax, Src::Empty, 0, nullptr},
    {&InventoryInfo::CleaveType, Src::Long, 263, nullptr},
    {&InventoryInfo::Mastery, Src::Empty, 0, nullptr},
    {&InventoryInfo::SpecialProps2, Src::Empty, 0, nullptr},
};

// Identify answer: integer properties that are copied as they stand.
struct IntField {
    int32_t key;
    std::string InventoryInfo::*field;
};
// Each answer entry is matched against every row. Two keys that write one field, such as 38 and
// 176 both writing ReqSkill, leave the value of whichever came later in the answer.
const IntField kIntFields[] = {
    {28, &InventoryInfo::ArmourLevel},   {5, &InventoryInfo::Burden},          {45, &InventoryInfo::DMWarType},
    {107, &InventoryInfo::Mana},         {108, &InventoryInfo::ManaMax},       {131, &InventoryInfo::MaterialID},
    {109, &InventoryInfo::ReqLore},      {110, &InventoryInfo::ReqRank},       {38, &InventoryInfo::ReqSkill},
    {176, &InventoryInfo::ReqSkill},     {115, &InventoryInfo::ReqSkillLevel}, {166, &InventoryInfo::SlayerID},
    {106, &InventoryInfo::Spellcraft},   {11, &InventoryInfo::Stack},          {171, &InventoryInfo::TinkerCount},
    {92, &InventoryInfo::TheUses},       {91, &InventoryInfo::UsesMax},        {19, &InventoryInfo::TheValue},
    {160, &InventoryInfo::WieldReqAmount}, {158, &InventoryInfo::WieldReqType}, {170, &InventoryInfo::WorkmanshipDivisor},
    {319, &InventoryInfo::ItemLevelMax}, {263, &InventoryInfo::SpecialProps},
};

struct FloatField {
    int32_t key;
    std::string InventoryInfo::*field;
};
// Matched like kIntFields, with the value written through FloatText, so 0.5 becomes "0.5".
const FloatField kFloatFields[] = {
    {152, &InventoryInfo::DMWarMonster}, {144, &InventoryInfo::ManaCMod}, {5, &InventoryInfo::ManaRate},
    {29, &InventoryInfo::MeleeD},        {150, &InventoryInfo::MagicD},   {149, &InventoryInfo::MissleD},
};

// Member names in the answer's armour block, each paired with the record field it fills.
const std::pair<const char*, std::string InventoryInfo::*> kProtections[] = {
    {"protAcid", &InventoryInfo::ProtAcid},         {"protBludgeoning", &InventoryInfo::ProtBludgeon},
    {"protCold", &InventoryInfo::ProtCold},         {"protLightning", &InventoryInfo::ProtElectrical},
    {"protFire", &InventoryInfo::ProtFire},         {"protPiercing", &InventoryInfo::ProtPiercing},
    {"protSlashing", &InventoryInfo::ProtSlashing},
};

std::string IdTimeText(const ItemContext& ctx) {
    // A missing clock throws here, which leaves ctx.step at "IDTime".
    if (ctx.clock == nullptr) throw std::logic_error("no clock for the identify time");
    const platform::LocalDateTime now = ctx.clock->Now();
    char buf[64];
    // The local date-time's serial value is printed with up to ten significant digits.
    std::snprintf(buf, sizeof buf, "%.10g", now.ToSerial());
    return buf;
}

// An object counts as storage when SameText matches its name against "Storage".
bool IsStorage(const decal::IWorldObject& o) { return shared::SameText(o.Name(), "Storage"); }

bool IsHook(const decal::IWorldObject& o) {
    // The name is upper-cased before the search, so "Wall Hook" and "FLOOR HOOK" both match.
    const std::string upper = shared::UpperAscii(o.Name());
    return upper.find("WALL HOOK") != std::string::npos || upper.find("FLOOR HOOK") != std::string::npos;
}

std::string LocationOf(const decal::IWorldObject& o) {
    int32_t cell = 0;
    double x = 0, y = 0;
    // Gives "?" when the object has no location or when LocationText returns nothing.
    if (!o.Location(cell, x, y)) return "?";
    const std::string text = LocationText(static_cast<uint32_t>(cell), x, y);
    return text.empty() ? "?" : text;
}

template <typename F>
void EachEntry(const decal::MessageMember& list, F&& f) {
    for (size_t i = 0; i < list.Count(); ++i) f(list.At(i));
}
} // namespace

int PackPosition(int32_t container, const ItemContext& ctx) {
    // Returns the container's index in the character's pack list, or -1 when it is not one of
    // them. BuildFromIdentify takes -1 to mean not carried.
    for (size_t i = 0; i < ctx.packs.size(); ++i)
        if (ctx.packs[i] == container) return static_cast<int>(i);
    return -1;
}

bool TakesPackSlot(const decal::IWorldObject& o) {
    // Containers and foci are the objects that ContainerListing and ListingSlot place after the
    // plain items.
    return o.ObjectClass() == decal::object_class::Container || o.ObjectClass() == decal::object_class::Foci;
}

std::vector<const decal::IWorldObject*> ContainerListing(decal::IWorld& world, int32_t container,
                                                         int32_t slotKey) {
    // Plain items come first, then container-class objects, each group sorted by slot; objects
    // with a negative slot are left out. stable_sort keeps the world's order for equal slots. For
    // example, items at slots 2 and 0 plus a pack at slot 0 give item 0, item 2, pack 0.
    std::vector<const decal::IWorldObject*> items, packs;
    for (const auto* o : world.ByContainer(container)) {
        // Only objects whose own container is this one are kept.
        if (o->Container() != container || o->Long(slotKey) < 0) continue;
        (TakesPackSlot(*o) ? packs : items).push_back(o);
    }
    auto bySlot = [slotKey](const decal::IWorldObject* a, const decal::IWorldObject* b) {
        return a->Long(slotKey) < b->Long(slotKey);
    };
    std::stable_sort(items.begin(), items.end(), bySlot);
    std::stable_sort(packs.begin(), packs.end(), bySlot);
    items.insert(items.end(), packs.begin(), packs.end());
    return items;
}

int64_t ListingSlot(const decal::IWorldObject& o, const ItemContext& ctx) {
    // A container-class object's slot is shifted past the plain items of its holder, matching
    // ContainerListing's order. With three plain items present, a pack at slot 1 becomes 4. A
    // negative slot, a loose object, a plain item or a missing world returns the raw slot.
    const int64_t slot = o.Long(ctx.slotKey);
    if (slot < 0 || o.Container() == 0 || !TakesPackSlot(o) || ctx.world == nullptr) return slot;
    int64_t items = 0;
    for (const auto* other : ctx.world->ByContainer(o.Container()))
        if (other->Container() == o.Container() && !TakesPackSlot(*other) && other->Long(ctx.slotKey) >= 0)
            ++items;
    return items + slot;
}

InventoryInfo BuildFromWorld(const decal::IWorldObject& o, const ItemContext& ctx) {
    InventoryInfo item;
    for (const auto& f : kWorldFields) {
        std::string& value = item.*(f.field);
        switch (f.src) {
        case Src::Long: value = Long(o, f.key); break;
        case Src::Double: value = Pictured(o, f.key, f.picture); break;
        case Src::Str: value = o.HasString(f.key) ? o.String(f.key) : NM; break;
        case Src::Nm: value = NM; break;
        case Src::Empty: value.clear(); break;
        }
    }
    Step(ctx, "Container");
    item.Container = shared::Trim(std::to_string(o.Container()));
    Step(ctx, "ContainerSlot");
    // The slot is written only when the slot key exists; otherwise it is NM.
    item.ContainerSlot = o.HasLong(ctx.slotKey) ? std::to_string(ListingSlot(o, ctx)) : NM;
    Step(ctx, "Description");
    item.Description = o.HasString(k::Description) ? shared::RemoveLineBreaks(o.String(k::Description)) : NM;
    item.GUID = std::to_string(o.Id());
    item.Inscription = o.HasString(7) ? shared::RemoveLineBreaks(o.String(7)) : NM;
    item.ItemName = o.Name();
    item.ItemType = std::to_string(o.ObjectClass());
    item.ItemClass = item.ItemType;
    Step(ctx, "SpellNames");
    {
        std::string ids;
        // Spell ids are joined with commas and no leading comma, as in "12,34".
        for (int32_t s : o.Spells()) ids += (ids.empty() ? "" : ",") + std::to_string(s);
        item.SpellNames = ids;
    }
    Step(ctx, "TheUses");
    // TheUses is key 91 minus key 92, and is written only when key 91 exists.
    item.TheUses = o.HasLong(91) ? std::to_string(o.Long(91) - o.Long(92)) : NM;
    Step(ctx, "WeaponDamageBonus");
    item.WeaponDamageBonus = Pictured(o, 0xA00000E, "000.000 ", true);
    Step(ctx, "Workmanship");
    item.Workmanship = Pictured(o, 105, "000.000 ", true);
    // InvToonName joins server and character as "server-toon".
    item.InvToonName = ctx.server + "-" + ctx.toon;
    item.Server = ctx.server;
    item.Toon = ctx.toon;
    item.HasIdData = o.HasIdData();
    return item;
}

InventoryInfo BuildFromIdentify(const decal::IWorldObject& o, const decal::IMessage2& answer, const ItemContext& ctx) {
    // Starting from the world record means any field the answer does not mention keeps its world
    // value or NM.
    InventoryInfo item = BuildFromWorld(o, ctx);
    Step(ctx, "IDTime");
    item.IDTime = IdTimeText(ctx);
    item.OwnerID = std::to_string(ctx.characterId);
    // Pack is -1 for an item outside the character's packs unless the storage step below changes
    // it.
    item.Pack = std::to_string(PackPosition(o.Container(), ctx));

    // The game sends times tinkered only once an item was tinkered.
    item.TinkerCount = "0";
    Step(ctx, "ints");
    // Each integer entry is first copied through kIntFields, then a few keys get extra handling,
    // and every key is also passed to AddIntegerToSpecialProps2.
    EachEntry(answer["ints"], [&](const decal::MessageMember& e) {
        const auto key = static_cast<int32_t>(e.Long("key"));
        const int64_t value = e.Long("value");
        const std::string text = std::to_string(value);
        for (const auto& f : kIntFields)
            if (f.key == key) item.*(f.field) = text;
        switch (key) {
        case 204:
            item.DMWarMonster = text;
            // DMWarType takes the WeaponDamageType known at this point, which is still the world
            // value because the weapon block is read later. A later key 45 entry overwrites it.
            item.DMWarType = item.WeaponDamageType;
            break;
        case 179: {
            const auto bits = static_cast<uint32_t>(value);
            // The bits are named and also written as id text. Bits the mapping does not know are
            // reported to the debug log when one is set.
            item.Imbue = shared::ImbueNames(bits);
            item.ImbueID = shared::ImbueIdText(bits);
            if (!shared::ImbueMapped(bits) && ctx.debugLog)
                ctx.debugLog("**Inventory Special Prop Not Mapped. " + item.ImbueID);
            break;
        }
        // The raw integer replaces the world's pictured Workmanship.
        case 105: item.Workmanship = text; break;
        case 17:
            // A value of 0 leaves Rare empty.
            if (value >= 1) item.Rare = text;
            break;
        case 265:
            // SetNumber reads "Loot Set: <text>[<number>]". Without a vocabulary, the number
            // itself stands in the text part.
            item.SetNumber = "Loot Set: " + (ctx.verbage ? ctx.verbage->LootSetText(text) : text) + "[" + text + "]";
            break;
        case 353: item.Mastery = ctx.verbage ? ctx.verbage->MasteryText(text) : text; break;
        default: break;
        }
        shared::AddIntegerToSpecialProps2(item, static_cast<uint32_t>(key), value);
    });
    Step(ctx, "intFlags");
    EachEntry(answer["intFlags"], [&](const decal::MessageMember& e) {
        // Flag entries feed only SpecialProps2.
        shared::AddIntegerToSpecialProps2(item, static_cast<uint32_t>(e.Long("key")), e.Long("value"));
    });

    Step(ctx, "spells");
    std::string descriptions, names;
    // Ids are named from the spell table when it knows them and otherwise kept as numbers. Entries
    // with nonzero flags go to descriptions with a leading comma each, and the rest go to names
    // without one. For example, A with flags 0 and B with flags 1 give names "A" and descriptions
    // ",B".
    EachEntry(answer["spells"], [&](const decal::MessageMember& e) {
        const auto id = static_cast<int32_t>(e.Long("spell"));
        std::string name = std::to_string(id);
        if (ctx.spells)
            if (auto s = ctx.spells->ById(id)) name = s->name;
        if (e.Long("flags") != 0) descriptions += "," + name;
        else names += (names.empty() ? "" : ",") + name;
    });
    item.SpellDescriptions = descriptions;

    Step(ctx, "floats");
    EachEntry(answer["floats"], [&](const decal::MessageMember& e) {
        const auto key = static_cast<int32_t>(e.Long("key"));
        const double value = e["value"].AsDouble();
        for (const auto& f : kFloatFields)
            if (f.key == key) item.*(f.field) = FloatText(value);
        // Every float key is passed to AddFloatingToSpecialProps2, which receives the key but not
        // the value.
        shared::AddFloatingToSpecialProps2(item, static_cast<uint32_t>(key));
    });

    Step(ctx, "int64s");
    EachEntry(answer["int64s"], [&](const decal::MessageMember& e) {
        // Only key 4 is read. It sets ItemXP, resets ItemXPMax to "0" and then calls
        // UpdateItemLevel on the record.
        if (e.Long("key") != 4) return;
        item.ItemXP = std::to_string(e.Long("value"));
        item.ItemXPMax = "0";
        shared::UpdateItemLevel(item);
    });

    Step(ctx, "strings");
    EachEntry(answer["strings"], [&](const decal::MessageMember& e) {
        const auto key = static_cast<int32_t>(e.Long("key"));
        const std::string value = e.Text("value");
        switch (key) {
        case 25: item.Creator = value; break;
        case 15:
        case 16:
            // Keys 15 and 16 are appended to Description, each followed by a space, after any
            // world description. The NM marker is dropped first so that it does not lead the text.
            if (item.Description == NM) item.Description.clear();
            item.Description += shared::RemoveLineBreaks(value) + " ";
            break;
        case 7: item.Inscription = shared::RemoveLineBreaks(value); break;
        case 8: item.InscriptionAuthor = value; break;
        case 39: item.LastTinkerer = value; break;
        case 19: item.ReqRace = value; break;
        case 9: item.WieldReqName = value; break;
        default: break;
        }
    });
    // The answer's names replace the world's id list, so an answer without spells leaves
    // SpellNames empty.
    item.SpellNames = names;

    // The weapon and armour blocks are read when the answer's flags say it carries them; without them the
    // world's values stand.
    const int64_t tables = answer.Long("flags");
    Step(ctx, "weapon");
    if ((tables & decal::msg::identify::Weapon) != 0) {
        const auto& w = answer["weapon"];
        item.Range = w["weapPower"].AsText();
        // The weapon values use the picture "000.000", without the trailing space of the world
        // pictures.
        item.WeaponAttackMod = shared::FormatFloat(w["weapAttack"].AsDouble(), "000.000");
        item.WeaponDamage = w["weapDamage"].AsText();
        item.WeaponDamageBonus = shared::FormatFloat(w["weapModifier"].AsDouble(), "000.000");
        item.WeaponDamageType = shared::DamageTypeNames(static_cast<uint32_t>(w.Long("weapType")));
        item.WeaponSkill = w["weapSkill"].AsText();
        item.WeaponSpeed = w["weapSpeed"].AsText();
    }
    Step(ctx, "protection");
    if ((tables & decal::msg::identify::Armour) != 0) {
        const auto& p = answer["protection"];
        // Each armour member is read by name and formatted with "000.000".
        for (const auto& [name, field] : kProtections) item.*field = shared::FormatFloat(p[name].AsDouble(), "000.000");
    }

    Step(ctx, "colours");
    // Colours are added only when a colours module is given.
    if (ctx.colours) FillItemColours(*ctx.colours, o.Id(), item);

    Step(ctx, "names");
    item.InvToonName = ctx.server + "-" + ctx.toon;
    // Names are looked up from the fields as they now stand. WieldReqName is replaced only when
    // WieldReqText returns a value, and Slayer only when SlayerID came from the answer.
    if (ctx.verbage) {
        item.MaterialName = ctx.verbage->MaterialText(item.MaterialID);
        if (auto wield = ctx.verbage->WieldReqText(item.WieldReqAmount, item.WieldReqType, item.WieldReqAttribute))
            item.WieldReqName = *wield;
        item.ReqSkillName = ctx.verbage->SkillText(item.ReqSkill);
        if (item.SlayerID != NM) item.Slayer = ctx.verbage->SlayerText(item.SlayerID);
    }

    // Storage chests and house hooks belong to the server's "Chest" owner, wherever the character is.
    Step(ctx, "storage");
    // holder is the object's container as the world knows it, and carried means that container is
    // one of the character's packs.
    const decal::IWorldObject* holder = ctx.world ? ctx.world->Object(o.Container()) : nullptr;
    const bool carried = PackPosition(o.Container(), ctx) >= 0;
    // Checks run in order: the object as a hook, the object as storage, then its holder as storage
    // or as a hook, and last any holder that is not the character. Hooks get -41 or -40 depending
    // on EndsWithText with "Cottage", storage gets -10 and other holders -11.
    if (IsHook(o)) {
        item.Pack = shared::EndsWithText("Cottage", o.Name()) ? "-41" : "-40";
        item.Hook = LocationOf(o);
    } else if (IsStorage(o)) {
        item.Pack = "-10";
        item.Chest = LocationOf(o);
    } else if (holder != nullptr && !carried && IsStorage(*holder)) {
        item.Pack = "-10";
        item.Chest = LocationOf(*holder);
    } else if (holder != nullptr && !carried && IsHook(*holder)) {
        item.Pack = shared::EndsWithText("Cottage", holder->Name()) ? "-41" : "-40";
        item.Hook = LocationOf(*holder);
    } else if (holder != nullptr && !carried && holder->Id() != ctx.characterId) {
        item.Pack = "-11";
        item.Chest = LocationOf(*holder);
    }
    // Any chest or hook location written above moves the record to the "Chest" owner, while items
    // in the character's packs keep theirs.
    if (!item.Chest.empty() || !item.Hook.empty()) {
        item.InvToonName = ctx.server + "-Chest";
        item.Toon = "Chest";
        item.OwnerID = std::to_string(ctx.characterId);
    }
    // Set regardless of the object's own flag, since the identify answer has been read.
    item.HasIdData = true;
    return item;
}

} // namespace plimo
