#pragma once
// What lies beneath the "Reference" sub-page "Spells": the lists of spells a character has learned or still
// lacks (recalls, rings, fellowship spells, a school's spells of a level, the buff list for self or others)
// and the spell search. The character key (server + "-" + character), the names and the search text are
// bound parameters, so names with apostrophes work.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "companion/core/ViewSql.h"
#include "companion/core/db/FbConnection.h"

namespace lodemere {

inline constexpr const char* kSpellLevelPlaceholder = "Spell Level";

const std::vector<std::string>& SpellSchools(); // "War" ... "Void"; the number is the position + 1
const std::vector<std::string>& SpellLevels();  // "I" ... "VIII"
// The main component of a level's spells ("VII" 112, "VIII" 193, "Diamond" 110, anything else 0).
int LevelComponent(const std::string& level);
const std::vector<std::string>& RecallSpellNames();
const std::vector<int>& RingSpellIds();

enum class SpellList { Rings, Fellow, Recalls, School, Self, Other };

struct TSpellsRequest {
    std::string server, toon;
    std::string school; // empty or "School..." when none is chosen
    std::string level;  // kSpellLevelPlaceholder when none is chosen
    SpellList list = SpellList::School;
    bool known = false;
};

struct TSpellsAnswer {
    std::optional<TBoundSql> statement; // nothing when there is no list to show
    std::string message;                // what to tell the player instead
    std::string exportKind;             // "Recalls", "Rings", "FellowShip", "BotBuffing" + level, school + level
};

// The ids of spells looked up by name, kept while the program runs. Only ids found are kept, so a spell
// the plugin sends later is found then.
class TSpellIdCache {
public:
    std::vector<int> Ids(db::FbConnection& connection, const std::vector<std::string>& names);

private:
    std::map<std::string, int> found_;
};

// "Select SpellID from Spells where SpellName=:SpellName": 0 when none.
int SpellIdByName(db::FbConnection& connection, const std::string& name);
std::vector<int> FellowshipSpellIds(db::FbConnection& connection);
int KnownSpellCount(db::FbConnection& connection, const std::string& key);

// "Show".
TSpellsAnswer SpellsStatement(db::FbConnection& connection, TSpellIdCache& recalls, const TSpellsRequest& request);

enum class SpellFind { Id, Name, Description };
// "Find": nothing for an id that is not a number.
std::optional<TBoundSql> FindSpellsStatement(SpellFind by, const std::string& text);
TBoundSql AllSpellsStatement();

// The master list "^1^2": every known spell not yet in it, once. Answers the rows added (-1 on error).
int UpdateMasterSpellList(db::FbConnection& connection);

} // namespace lodemere

namespace lodemere::db {
class SqlTableModel;
}

namespace lodemere {
// The file "Export Current" proposes: the time as YYYY-MM-DD-HH-MM-SS, "Spells.", the list kind, ".", the
// character and ".Known" or ".Needed" (a "/" or "\" becomes "_").
std::string SpellsExportName(const std::string& stamp, const std::string& kind, const std::string& toon, bool known);
// Writes the rows of a grid as CSV (header of the column names but ID; text between double quotes) through a
// temporary file; the rows written, -1 when the file could not be written.
long WriteGridCsv(db::SqlTableModel& grid, const std::string& file);
} // namespace lodemere
