/*
 * Turns one TOONS row into a character sheet. LoadCharacterSheet reads the row in a read-only
 * transaction and sends each column either into one of the five line lists or into the plain
 * values. Inside a list, each line is ended by the byte 0xFE. Inside a line, cells are separated
 * by "|". Skills are regrouped before they are kept. The grid then asks Lines and
 * CharacterListColumns for a list and splits each of its lines with CharacterLineCells.
 */
#include "companion/core/CharacterPage.h"

#include <algorithm>

#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "shared/TextHelpers.h"

namespace lodemere {

// Augs is returned after the switch, so every path returns a reference. Any value outside the
// first four cases also yields augs.
const std::vector<std::string>& TCharacterSheet::Lines(CharacterList list) const {
    switch (list) {
    case CharacterList::Skills:
        return skills;
    case CharacterList::Attributes:
        return attributes;
    case CharacterList::Followers:
        return followers;
    case CharacterList::Titles:
        return titles;
    case CharacterList::Augs:
        break;
    }
    return augs;
}

std::vector<std::string> SplitListField(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\xFE') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // Text after the last 0xFE still counts as a line, but an empty tail is dropped. So "a", 0xFE,
    // "b", 0xFE gives "a" and "b", while an empty line between two separators is kept. Empty text
    // gives no lines.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> CharacterLineCells(const std::string& line) {
    auto cells = shared::SplitText(line, "|");
    // "Id|Title|" splits into "Id", "Title" and "", and the empty last cell is dropped. Only one
    // trailing empty cell goes.
    if (!cells.empty() && cells.back().empty()) cells.pop_back();
    return cells;
}

std::vector<std::string> RegroupSkills(const std::vector<std::string>& lines) {
    std::vector<std::string> plus, minus, rest;
    for (const auto& line : lines) {
        const auto cells = shared::SplitText(line, "|");
        // A missing or non-numeric cell counts as no number, so short lines fall into the rest
        // group.
        const auto number = [&cells](size_t i) {
            return i < cells.size() ? shared::ParseFloat(shared::Trim(cells[i])) : std::nullopt;
        };
        // "Axe|1|2|0|4|12" has 12 as its sixth cell and goes to plus. "Axe|1|2|3|4|5" has a sixth
        // of 5 and a fourth of 3, so it gets "-". The sixth cell is tested first, so a line that
        // passes both tests only gets "+".
        if (const auto sixth = number(5); sixth && *sixth >= 10)
            plus.push_back("+" + line);
        else if (const auto fourth = number(3); fourth && *fourth > 0)
            minus.push_back("-" + line);
        else
            rest.push_back(line);
    }
    std::vector<std::string> out;
    for (auto* group : {&plus, &minus, &rest}) {
        // Every line in a group carries the same prefix, so each group is sorted by its lines' own
        // text.
        std::sort(group->begin(), group->end());
        out.insert(out.end(), group->begin(), group->end());
    }
    return out;
}

std::vector<std::string> CharacterListColumns(CharacterList list) {
    switch (list) {
    case CharacterList::Skills:
        return {"Skill", "Value 1", "Value 2", "Value 3", "Value 4", "Value 5", "Value 6", "Value 7"};
    case CharacterList::Attributes:
        return {"Attribute", "Value 1", "Value 2", "Value 3"};
    case CharacterList::Followers:
        return {"Follower", "Id", "Value 1", "Value 2", "Value 3", "Value 4", "Value 5"};
    case CharacterList::Titles:
        return {"Id", "Title"};
    case CharacterList::Augs:
        break;
    }
    return {"Id", "Value", "Augmentation", "Description"};
}

TCharacterSheet LoadCharacterSheet(db::FbConnection& connection, const std::string& server,
                                   const std::string& toon) {
    TCharacterSheet sheet;
    try {
        db::FbTransaction tx(connection, db::TxMode::ReadOnly);
        db::FbStatement st(tx, "SELECT * FROM Toons where Server=:Server and Toon=:Toon");
        st.SetText("Server", server);
        st.SetText("Toon", toon);
        db::FbCursor cur = st.Open();
        // When no row matches, found stays false and every list stays empty.
        if (!cur.Next()) return sheet;
        sheet.found = true;
        for (size_t i = 0; i < cur.ColumnCount(); ++i) {
            // Column names are compared upper-cased, so the match does not depend on the case the
            // cursor reports. The plain values keep the name as reported.
            const std::string name = shared::UpperAscii(cur.ColumnName(i));
            const std::string value = cur.Text(i);
            if (name == "SKILLS")
                sheet.skills = RegroupSkills(SplitListField(value));
            else if (name == "ATTRIBUTES")
                sheet.attributes = SplitListField(value);
            else if (name == "FOLLOWERINFO")
                sheet.followers = SplitListField(value);
            else if (name == "TITLES")
                sheet.titles = SplitListField(value);
            else if (name == "AUGS")
                sheet.augs = SplitListField(value);
            else if (name != "COMMENTS")
                sheet.values.emplace_back(cur.ColumnName(i), value);
        }
    } catch (const std::exception&) {
        // Any database failure throws away what was read, so the result is an empty, unfound sheet
        // and never a partial one.
        sheet = {};
    }
    return sheet;
}

} // namespace lodemere
