/*
 * Maps the character record's fields to one fixed text order through a table of member pointers,
 * which every conversion walks. Writing cleans each value by its kind and ends every field with
 * the field-end mark. Reading assigns the split lines to fields by position in that same order.
 * Name lookup uses the table as well, so reordering the table changes the text format and the
 * order of the name list.
 */
#include "shared/CharacterInfo.h"

#include "shared/PWStringList.h"
#include "shared/TextHelpers.h"

namespace shared {

namespace {

// #name turns the member into its field name, so the text name always matches the member's
// spelling.
#define PLM_FIELD(name, kind) CharacterFieldDef{#name, &CharacterInfo::name, FieldKind::kind}

// Text order. The comment gives each field's declared number where it differs.
const std::array<CharacterFieldDef, kCharacterFieldCount> kCharacterFields = {{
    PLM_FIELD(Server, Plain),
    PLM_FIELD(Toon, Plain),
    PLM_FIELD(GUID, Plain),
    PLM_FIELD(ToonLevel, Plain),
    PLM_FIELD(MyBU, Plain),
    PLM_FIELD(XP, Plain),
    PLM_FIELD(UnXP, Plain),
    PLM_FIELD(XPNextLvl, Plain),
    PLM_FIELD(SkillPoints, Plain),
    PLM_FIELD(Health, Plain),
    PLM_FIELD(Stamina, Plain),
    PLM_FIELD(Mana, Plain),
    PLM_FIELD(MonarchName, Plain),
    PLM_FIELD(MonarchGUID, Plain),
    PLM_FIELD(MonarchRANK, Plain),
    PLM_FIELD(Patron, Plain),
    PLM_FIELD(Rank, Plain),
    PLM_FIELD(Gender, Plain),
    PLM_FIELD(Race, Plain),
    PLM_FIELD(Deaths, Plain),
    PLM_FIELD(VassalCount, Plain),
    PLM_FIELD(Followers, Plain),
    PLM_FIELD(MonarchFollowers, Plain),
    PLM_FIELD(NumberofSpells, Plain),
    PLM_FIELD(NumberofAugs, Plain),
    PLM_FIELD(Strength, Plain),
    PLM_FIELD(Endurance, Plain),
    PLM_FIELD(Quickness, Plain),
    PLM_FIELD(Coordination, Plain),
    PLM_FIELD(Focus, Plain),
    PLM_FIELD(Self, Plain),
    PLM_FIELD(Skills, List),
    PLM_FIELD(Attributes, List),
    PLM_FIELD(Augs, List),
    PLM_FIELD(FollowerInfo, List),
    PLM_FIELD(LandBlock, Plain),    // declared 38
    PLM_FIELD(LatNS, Plain),        // declared 39
    PLM_FIELD(LngEW, Plain),        // declared 40
    PLM_FIELD(Titles, List),        // declared 36
    PLM_FIELD(TitleCurrent, Plain), // declared 37
    PLM_FIELD(ToonAccountRef, Plain),
    PLM_FIELD(MasteryMelee, Plain),
    PLM_FIELD(MasteryRange, Plain),
}};

#undef PLM_FIELD

} // namespace

const std::array<CharacterFieldDef, kCharacterFieldCount>& CharacterFields() { return kCharacterFields; }

std::string* CharacterField(CharacterInfo& toon, std::string_view name) {
    // A case-insensitive linear search by field name that gives nullptr for an unknown name,
    // otherwise a pointer into the given record.
    for (const auto& f : kCharacterFields)
        if (SameText(f.Name, name)) return &(toon.*f.Member);
    return nullptr;
}

std::string CharacterToText(const CharacterInfo& toon, const RecordRepairNote& note) {
    std::string text;
    for (const auto& f : kCharacterFields) {
        // The end mark follows every field, the last one included, so the 43 fields carry 43
        // marks.
        text += CleanFieldValue(toon.*f.Member, f.Kind, "Character", f.Name, note);
        text += kFieldEnd;
    }
    return text;
}

void CharacterToLists(const CharacterInfo& toon, TPWStringList& names, TPWStringList& values,
                      const RecordRepairNote& note) {
    // Both lists are cleared first so that each name and its value share an index.
    names.Clear();
    values.Clear();
    for (const auto& f : kCharacterFields) {
        names.Add(f.Name);
        values.Add(CleanFieldValue(toon.*f.Member, f.Kind, "Character", f.Name, note));
    }
}

std::optional<CharacterInfo> TextToCharacter(std::string_view text) {
    const auto lines = SplitRecordText(text);
    // Lines beyond the field count are ignored, and the values are stored as they stand, with no
    // cleaning.
    if (lines.size() < kCharacterFieldCount) return std::nullopt;
    CharacterInfo toon;
    for (size_t i = 0; i < kCharacterFieldCount; ++i) toon.*kCharacterFields[i].Member = std::string(lines[i]);
    return toon;
}

} // namespace shared
