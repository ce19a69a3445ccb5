#pragma once
// TVerbageClass turns the game's numbers into the words that the item record, the character record
// and the chat texts carry. Every lookup takes the number as text and never fails: a number the
// tables do not know gives a recognisable marker ("New:" + number and the like) instead of nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plimo {

class TVerbageClass {
public:
    // Lookups of a decimal number (the text trimmed; 0 when it is not a number). The result is empty
    // for 0 and below, the marker for an unknown number above 0, else the table's text.
    std::string SlayerText(std::string_view number) const;   // marker "New Slayer:" + number
    std::string RaceText(std::string_view number) const;     // marker "New Race:" + number
    std::string MasteryText(std::string_view number) const;  // marker "New:" + number
    std::string MaterialText(std::string_view number) const; // marker "New:" + number
    std::string SkillText(std::string_view number) const;    // marker "New:" + number

    // "ATV[" + the input as given + "]?" for every number but the known attributes.
    std::string AttributeText(std::string_view number) const;
    // "LS[" + the input as given + "]" for every number the loot-set table lacks.
    std::string LootSetText(std::string_view number) const;

    // The wield requirement's name from its amount, type and attribute. nullopt when the amount is
    // not above 0: the caller then keeps the text it had.
    std::optional<std::string> WieldReqText(std::string_view amount, std::string_view type,
                                            std::string_view attribute) const;

    bool IsAugmentation(int64_t propertyNumber) const;
    // "NEW [" + trimmed input + "]" for 0 and below, "New:$" + 3 hex digits for unknown ids above 0.
    std::string AugmentationName(std::string_view number) const;
    // "NEW [" + trimmed input + "]" for every id without a description.
    std::string AugmentationText(std::string_view number) const;
    // The number is hexadecimal text; "Title[" + the input as given + "]" for unknown titles.
    std::string TitleText(std::string_view hexNumber) const;

    // Companion texts of body-coverage and damage-type flag words.
    std::string CoverageText(std::string_view flags) const;
    std::string DamageTypeText(std::string_view flags) const;
    // The object class number (decimal text) of a class name, case ignored; empty when unknown.
    std::string ObjectClassNumber(std::string_view name) const;

    // One line of the character record's augmentation list:
    // id as 3 hex digits "|" value "|" name padded or cut to 20 characters "|" description.
    std::string AugmentationLine(int64_t propertyNumber, int64_t value) const;
    // One line of the character record's title list: id as 4 hex digits "|" title text.
    std::string TitleLine(int64_t titleId) const;
};

} // namespace plimo
