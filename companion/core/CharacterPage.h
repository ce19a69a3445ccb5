#pragma once
// What lies beneath the "Character Information" page: one character's row of TOONS, its plain values and its
// five line lists (skills, attributes, followers, titles, augmentations), each line split into cells.
#include <string>
#include <utility>
#include <vector>

#include "companion/core/db/FbConnection.h"

namespace lodemere {

enum class CharacterList { Skills, Attributes, Followers, Titles, Augs };

struct TCharacterSheet {
    bool found = false;
    std::vector<std::pair<std::string, std::string>> values; // column, value of every column that is no list
    std::vector<std::string> skills, attributes, followers, titles, augs;

    const std::vector<std::string>& Lines(CharacterList list) const;
};

// The lines of a stored list (each line followed by the byte 0xFE).
std::vector<std::string> SplitListField(const std::string& text);
// Skill lines regrouped: lines whose sixth value ("|" separated, the name being the first) is a number of 10
// or more get "+" in front, else lines whose fourth is a number above 0 get "-"; each group is sorted and the
// "+" group comes first, then "-", then the rest.
std::vector<std::string> RegroupSkills(const std::vector<std::string>& lines);
// The column captions of a list's grid.
std::vector<std::string> CharacterListColumns(CharacterList list);
// A line split into its cells ("|" separated; an empty last cell after a trailing "|" is dropped).
std::vector<std::string> CharacterLineCells(const std::string& line);

// "SELECT * FROM Toons where Server=:Server and Toon=:Toon"; skills come regrouped.
TCharacterSheet LoadCharacterSheet(db::FbConnection& connection, const std::string& server,
                                   const std::string& toon);

} // namespace lodemere
