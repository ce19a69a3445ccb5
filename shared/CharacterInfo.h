#pragma once
// The character record: identity, level, vitals, allegiance, attributes, skills, augmentations,
// followers, titles, position and mastery of the logged-in character, as text fields. Four of them
// (Skills, Attributes, Augs, FollowerInfo, Titles: see the kinds in the field table) are lists whose lines
// are each followed by the byte 0xFE; values inside a line are separated by "|".
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "shared/RecordText.h"

namespace shared {

class TPWStringList;

// Fields in their declared order; the text form uses a different order (CharacterFields).
struct CharacterInfo {
    std::string Server;           // 1
    std::string Toon;             // 2
    std::string GUID;             // 3
    std::string ToonLevel;        // 4
    std::string MyBU;             // 5 burden in percent of the carrying capacity
    std::string XP;               // 6
    std::string UnXP;             // 7
    std::string XPNextLvl;        // 8
    std::string SkillPoints;      // 9
    std::string Health;           // 10
    std::string Stamina;          // 11
    std::string Mana;             // 12
    std::string MonarchName;      // 13
    std::string MonarchGUID;      // 14
    std::string MonarchRANK;      // 15
    std::string Patron;           // 16
    std::string Rank;             // 17
    std::string Gender;           // 18
    std::string Race;             // 19
    std::string Deaths;           // 20
    std::string VassalCount;      // 21
    std::string Followers;        // 22
    std::string MonarchFollowers; // 23
    std::string NumberofSpells;   // 24
    std::string NumberofAugs;     // 25
    std::string Strength;         // 26
    std::string Endurance;        // 27
    std::string Quickness;        // 28
    std::string Coordination;     // 29
    std::string Focus;            // 30
    std::string Self;             // 31
    std::string Skills;           // 32 list: name and seven values per skill
    std::string Attributes;       // 33 list: six attributes, then the three vitals
    std::string Augs;             // 34 list
    std::string FollowerInfo;     // 35 list
    std::string Titles;           // 36 list
    std::string TitleCurrent;     // 37
    std::string LandBlock;        // 38 first 4 of the 8 upper-case hex digits of the landblock
    std::string LatNS;            // 39 "000.000", negative for south
    std::string LngEW;            // 40 "000.000", negative for west
    std::string ToonAccountRef;   // 41
    std::string MasteryMelee;     // 42
    std::string MasteryRange;     // 43

    bool operator==(const CharacterInfo&) const = default;
};

inline constexpr size_t kCharacterFieldCount = 43;

struct CharacterFieldDef {
    const char* Name;
    std::string CharacterInfo::*Member;
    FieldKind Kind;
};

// The 43 fields in text order: declared fields 1-35, then LandBlock, LatNS, LngEW, then Titles,
// TitleCurrent, then ToonAccountRef, MasteryMelee, MasteryRange. The field-name list uses it too.
const std::array<CharacterFieldDef, kCharacterFieldCount>& CharacterFields();
std::string* CharacterField(CharacterInfo& toon, std::string_view name);

// Every field in text order followed by 0xFF; bytes that would break the form are repaired and reported.
std::string CharacterToText(const CharacterInfo& toon, const RecordRepairNote& note = {});
void CharacterToLists(const CharacterInfo& toon, TPWStringList& names, TPWStringList& values,
                      const RecordRepairNote& note = {});
// Nothing when the text holds fewer than 43 fields.
std::optional<CharacterInfo> TextToCharacter(std::string_view text);

} // namespace shared
