/*
 * Builds the quick page's filter text and applies it to the grid. QuickFilterText turns a
 * TQuickChoice into one condition string: an item-class test with an optional coverage test, or
 * the table condition of an equip-slot kind, then the checked extra conditions and the
 * storage-chest exclusion, each joined by And. CoverageMask supplies the coverage number from
 * kParts. TQuickPage::Apply hands the text to the grid, and ChooseToon reruns the item-class
 * statement for one character.
 */
#include "companion/core/QuickPage.h"

#include <algorithm>

#include "companion/core/ItemQueries.h"
#include "shared/TextHelpers.h"

namespace lodemere {

namespace {
// Pairs a kind label with its condition: most kinds compare the slot value for equality,
// "Bracelet" and "Ring" accept any shared bit, and "Single Slot" accepts any value in its list.
struct KindTest {
    const char* kind;
    const char* filter;
};
// Kinds tested by the slots an item can be equipped in.
const KindTest kSlotKinds[] = {
    {"Necklace", "EquipableSlots=32768"},
    {"Wand", "EquipableSlots=16777216"},
    {"Melee Weapon", "EquipableSlots=1048576"},
    {"Shield", "EquipableSlots=2097152"},
    {"Missle Weapon", "EquipableSlots=4194304"},
    {"Ammunition", "EquipableSlots=8388608"},
    {"Red Aetheria", "EquipableSlots=1073741824"},
    {"Yellow Aetheria", "EquipableSlots=536870912"},
    {"Blue Aetheria", "EquipableSlots=268435456"},
    {"Trinket", "EquipableSlots=67108864"},
    {"Cloak", "EquipableSlots=134217728"},
    {"Bracelet", "BIN_AND(EquipableSlots,196608)>0"},
    {"Ring", "BIN_AND(EquipableSlots,786432)>0"},
    {"Single Slot",
     "EquipableSlots  in (32768,65536,131072,262144,524288,1073741824,536870912,268435456,67108864,"
     "256,384,16384,8192,32,512,1024,4096,2048,1,1)"},
};

// The coverage bits of one body part; Head, Hands and Feet have only an outer bit.
struct PartBits {
    BodyPart part;
    int under; // 0: no under-wear bit
    int outer;
};
const PartBits kParts[] = {
    {BodyPart::UpperLegs, 0x2, 0x100},   {BodyPart::LowerLegs, 0x4, 0x200},
    {BodyPart::Chest, 0x8, 0x400},       {BodyPart::Abdomen, 0x10, 0x800},
    {BodyPart::UpperArms, 0x20, 0x1000}, {BodyPart::LowerArms, 0x40, 0x2000},
    {BodyPart::Head, 0, 0x4000},         {BodyPart::Hands, 0, 0x8000},
    {BodyPart::Feet, 0, 0x10000},
};

// Puts " and " only after an existing condition, so a filter that starts empty (kind "All") never
// begins with a dangling "and".
void And(std::string& filter, const std::string& condition) {
    if (!filter.empty()) filter += " and ";
    filter += condition;
}
} // namespace

const std::vector<std::string>& QuickKinds() {
    // Built once: "All", "Armour", "Clothing", then each kSlotKinds label in table order;
    // QuickFilterText matches these same labels.
    static const std::vector<std::string> kinds = [] {
        std::vector<std::string> k = {"All", "Armour", "Clothing"};
        for (const auto& t : kSlotKinds)
            k.push_back(t.kind);
        return k;
    }();
    return kinds;
}

int CoverageMask(const TQuickChoice& choice) {
    int mask = 0;
    for (const auto& p : kParts) {
        // Each kParts row is visited once, so a part listed twice in choice.parts still adds its
        // bits once; the bits never overlap, so the sum equals a bitwise OR. Example: Chest with
        // both wear types gives 0x8 + 0x400 = 1032.
        if (std::find(choice.parts.begin(), choice.parts.end(), p.part) == choice.parts.end()) continue;
        if (choice.underWear) mask += p.under;
        if (choice.outerWear) mask += p.outer;
    }
    return mask;
}

std::string QuickFilterText(const TQuickChoice& choice) {
    std::string filter;
    if (choice.kind == "Armour" || choice.kind == "Clothing") {
        filter = choice.kind == "Armour" ? "ItemClass=2" : "ItemClass=3";
        const int mask = CoverageMask(choice);
        // With Armour, Chest and both wear types, exactMatch gives "ItemClass=2 and
        // Coverage=1032"; otherwise "BIN_AND(Coverage,1032)>0" also matches items covering more
        // parts. A zero mask adds nothing.
        if (mask > 0)
            filter += choice.exactMatch ? " and Coverage=" + std::to_string(mask)
                                        : " and BIN_AND(Coverage," + std::to_string(mask) + ")>0";
    } else {
        // For "All" the filter stays empty here, and the later conditions start it.
        for (const auto& t : kSlotKinds)
            if (choice.kind == t.kind) filter = t.filter;
    }
    if (choice.wearing) And(filter, " EquippedSlots>0 ");
    if (choice.singleColor) And(filter, " Color1>0 and Color2=0 and Color3=0 and color4=0 ");
    if (choice.legendary) And(filter, "(SpellNames Like '%Legendary%') ");
    if (choice.epic) And(filter, "(SpellNames Like '%Epic%') ");
    if (choice.major) And(filter, "(SpellNames Like '%Major%') ");
    // Items in storage chests are never shown here.
    And(filter, " Chest=''  ");
    return filter;
}

bool QuickShowsCoverage(const std::string& kind) {
    return kind == "Armour" || kind == "Clothing";
}
bool QuickShowsColours(const std::string& kind) {
    return QuickShowsCoverage(kind) || kind == "Shield";
}

std::string TQuickPage::Apply(const TQuickChoice& choice) {
    const std::string filter = QuickFilterText(choice);
    auto& grid = context_.Grid();
    // With no statement there are no rows to narrow, so the whole inventory is loaded first.
    if (!grid.HasQuery() || grid.Sql().empty()) context_.RunGrid({"Select * from Inventory", {}});
    std::string error;
    // A rejected filter is only logged; its text is still returned for the statement box.
    if (!grid.SetFilter(filter, &error)) context_.Log("Quick filter: " + error);
    return filter;
}

bool TQuickPage::ChooseToon(const std::string& toon) {
    // A toon that IsNoChoice flags is refused without touching the grid, except "All".
    if (IsNoChoice(toon) && toon != "All") return false;
    const auto statement = context_.Views().FilterByItemClass("All", context_.ServerSelected(), toon);
    return statement && context_.RunGrid(*statement);
}

} // namespace lodemere
