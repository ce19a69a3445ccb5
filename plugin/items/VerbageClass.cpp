/*
 * Turns game numbers, given as text, into display words by binary search over the vocabulary
 * tables, which the generator keeps in ascending number order. Most decimal lookups share Lookup,
 * which builds a marker from the parsed number and lets a table hit replace it. Attribute,
 * loot-set, title and augmentation lookups build their own fallback texts from the raw input.
 * WieldReqText chooses among the other lookups by requirement type. AugmentationLine and TitleLine
 * format an id so that the name lookups can parse it back.
 */
#include "plugin/items/VerbageClass.h"

#include <algorithm>

#include "plugin/items/ItemText.h"
#include "plugin/items/VerbageTables.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace {

using vocabulary::NumberedText;

// Binary search by number that relies on the table's ascending order; it gives nullptr unless an
// entry has exactly this number.
const NumberedText* Find(std::span<const NumberedText> table, int64_t number) {
    auto it = std::lower_bound(table.begin(), table.end(), number,
                               [](const NumberedText& e, int64_t n) { return e.number < n; });
    return (it != table.end() && it->number == number) ? &*it : nullptr;
}

// The same search over the augmentation table, keyed by id.
const vocabulary::AugmentationEntry* FindAugmentation(int64_t id) {
    auto table = vocabulary::AugmentationTable();
    auto it = std::lower_bound(table.begin(), table.end(), id,
                               [](const vocabulary::AugmentationEntry& e, int64_t n) { return e.id < n; });
    return (it != table.end() && it->id == id) ? &*it : nullptr;
}

// The common pattern: empty for 0 and below, marker + number above 0, the table's text when known.
std::string Lookup(std::span<const NumberedText> table, std::string_view number, std::string_view marker) {
    const int32_t n = ReadInteger(number);
    std::string result;
    // For n = 7 with no entry the result is the marker followed by 7, such as "New:7", and when
    // the table has 7 its text replaces that. A table hit replaces the result even when n is 0 or
    // below.
    if (n > 0) result = std::string(marker) + std::to_string(n);
    if (const auto* e = Find(table, n)) result = e->text;
    return result;
}

} // namespace

std::string TVerbageClass::SlayerText(std::string_view number) const {
    return Lookup(vocabulary::SlayerTable(), number, "New Slayer:");
}

std::string TVerbageClass::RaceText(std::string_view number) const {
    return Lookup(vocabulary::RaceTable(), number, "New Race:");
}

std::string TVerbageClass::MasteryText(std::string_view number) const {
    return Lookup(vocabulary::MasteryTable(), number, "New:");
}

std::string TVerbageClass::MaterialText(std::string_view number) const {
    return Lookup(vocabulary::MaterialTable(), number, "New:");
}

std::string TVerbageClass::SkillText(std::string_view number) const {
    return Lookup(vocabulary::SkillTable(), number, "New:");
}

std::string TVerbageClass::AttributeText(std::string_view number) const {
    // Unlike Lookup, the fallback echoes the input exactly as given, untrimmed, and covers 0 and
    // negative numbers too.
    if (const auto* e = Find(vocabulary::AttributeTable(), ReadInteger(number))) return std::string(e->text);
    return "ATV[" + std::string(number) + "]?";
}

std::string TVerbageClass::LootSetText(std::string_view number) const {
    if (const auto* e = Find(vocabulary::LootSetTable(), ReadInteger(number))) return std::string(e->text);
    return "LS[" + std::string(number) + "]";
}

std::optional<std::string> TVerbageClass::WieldReqText(std::string_view amount, std::string_view type,
                                                       std::string_view attribute) const {
    if (ReadInteger(amount) <= 0) return std::nullopt;
    // Built before the switch because two paths return it: type 8 with an unmatched amount, and
    // every type not listed.
    const std::string working =
        "GLW[" + std::string(amount) + "," + std::string(type) + "," + std::string(attribute) + "]?";
    switch (ReadInteger(type)) {
    case 0:
    case 2:
        return SkillText(attribute);
    case 1:
    case 7:
        return std::string("Level");
    case 6:
        return AttributeText(attribute);
    case 8:
        // The amount is compared as exact text here, so only "2" and "3" pick the trained and
        // specialised forms. Any other amount above 0 gives the working marker.
        if (amount == "2") return "Trained " + SkillText(attribute);
        if (amount == "3") return "Speced " + SkillText(attribute);
        return working;
    case 9:
        return std::string("Standing RB");
    default:
        return working;
    }
}

bool TVerbageClass::IsAugmentation(int64_t propertyNumber) const {
    const auto* e = FindAugmentation(propertyNumber);
    // An id missing from the table counts as no augmentation, the same as an entry whose flag is
    // false.
    return e != nullptr && e->isAugmentation;
}

std::string TVerbageClass::AugmentationName(std::string_view number) const {
    const int32_t n = ReadInteger(number);
    // "0" gives "NEW [0]", while 10 with no entry gives "New:$" followed by 10 in hex. A table
    // entry replaces either of them.
    std::string result = n <= 0 ? "NEW [" + std::string(shared::Trim(number)) + "]" : "New:$" + HexText(n, 3);
    if (const auto* e = FindAugmentation(n)) result = e->name;
    return result;
}

std::string TVerbageClass::AugmentationText(std::string_view number) const {
    const auto* e = FindAugmentation(ReadInteger(number));
    // An entry with an empty description falls back the same way as an unknown id.
    if (e != nullptr && !e->description.empty()) return std::string(e->description);
    return "NEW [" + std::string(shared::Trim(number)) + "]";
}

std::string TVerbageClass::TitleText(std::string_view hexNumber) const {
    // Text that is not hexadecimal counts as 0, which is a title of its own.
    const int32_t n = ParseHexWord(shared::Trim(hexNumber)).value_or(0);
    if (const auto* e = Find(vocabulary::TitleTable(), n)) return std::string(e->text);
    return "Title[" + std::string(hexNumber) + "]";
}

std::string TVerbageClass::CoverageText(std::string_view flags) const {
    static constexpr std::string_view kParts[] = {"upper legs,", "lower legs,", "chest,",
                                                  "abdomen,",    "upper arms,", "lower arms,"};
    // Flags that cannot be read count as 0, which yields an empty text.
    const int32_t n = ParseInteger(flags).value_or(0);
    std::string text;
    // Under-wear bits first; outer-wear bits only count when no under-wear bit is set.
    for (int i = 0; i < 6; ++i)
        if (n & (0x2 << i)) text += kParts[i];
    // For n = 0x104 the under-wear bit 0x4 (lower legs) is set, so the outer-wear bit 0x100 is
    // never looked at and the result is "UW: lower legs".
    if (!shared::IsBlank(text)) {
        text = "UW: " + text;
    } else {
        for (int i = 0; i < 6; ++i)
            if (n & (0x100 << i)) text += kParts[i];
        if (!text.empty()) text = "OW: " + text;
    }
    // Head, hands and feet are appended whichever prefix was chosen, or when there is none.
    if (n & 0x4000) text += "head,";
    if (n & 0x8000) text += "hands,";
    if (n & 0x10000) text += "feet,";
    // Drops the trailing comma, and an empty text stays empty. For n = 0x4200 no under-wear bit is
    // set, 0x200 gives "OW: lower legs," and 0x4000 adds "head,", so the result is "OW: lower
    // legs,head".
    if (text.size() > 1) text.pop_back();
    return text;
}

std::string TVerbageClass::DamageTypeText(std::string_view flags) const {
    static constexpr struct {
        int32_t bit;
        std::string_view word;
    } kTypes[] = {{0x1, "DMSlash "}, {0x2, "DMPierce "}, {0x4, "DMBludge "}, {0x8, "DMCold "},
                  {0x10, "DMFire "}, {0x20, "DMAcid "},  {0x40, "DMElect "}, {0x400, "Nether"}};
    const int32_t n = ReadInteger(flags);
    std::string text;
    // Each set bit appends its word with its trailing space, so 0x5 gives "DMSlash DMBludge ".
    // Bits without a word add nothing.
    for (const auto& t : kTypes)
        if (n & t.bit) text += t.word;
    // Only when no known bit matched and the number is above 0, as with 0x80, does the result show
    // the raw value in hex between " ?" and "? ".
    if (shared::IsBlank(text) && n > 0) text = " ?" + HexText(n, 4) + "? ";
    return text;
}

std::string TVerbageClass::ObjectClassNumber(std::string_view name) const {
    // A linear scan, because the key is the name. The first case-insensitive match wins and its
    // number is returned as decimal text.
    for (const auto& e : vocabulary::ObjectClassTable())
        if (shared::SameText(e.text, name)) return std::to_string(e.number);
    return {};
}

std::string TVerbageClass::AugmentationLine(int64_t propertyNumber, int64_t value) const {
    // The id is turned into decimal text because AugmentationName and AugmentationText read their
    // input back as a decimal number.
    const std::string id = std::to_string(propertyNumber);
    return HexText(propertyNumber, 3) + "|" + std::to_string(value) + "|" +
           shared::PadRight(AugmentationName(id), 20) + "|" + AugmentationText(id);
}

std::string TVerbageClass::TitleLine(int64_t titleId) const {
    // The same hex text is both printed and passed to TitleText, which parses it as hexadecimal,
    // so the shown id is the id that was looked up.
    const std::string hex = HexText(titleId, 4);
    return hex + "|" + TitleText(hex);
}

} // namespace plimo
