/*
 * Builds the parameterised SQL behind the spell lists and the spell search, plus lookups of spell
 * ids and counts that callers run on a connection. `SpellsStatement` checks the request and the
 * character's known-spell count, then picks one of three query kinds: an id-list query (recalls,
 * rings, fellowship), a buff-table query, or a school-and-level query. It answers either a
 * `TBoundSql` for the caller to run or a message. The lookups catch exceptions, write them to the
 * connection log and answer 0 or an empty list. The last two functions name and write a CSV of the
 * grid being shown.
 */
#include "companion/core/SpellsPage.h"

#include "companion/core/ItemQueries.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "shared/TextHelpers.h"

namespace lodemere {

using namespace db;

const std::vector<std::string>& SpellSchools() {
    static const std::vector<std::string> schools = {"War", "Life", "Item", "Creature", "Void"};
    return schools;
}

const std::vector<std::string>& SpellLevels() {
    static const std::vector<std::string> levels = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII"};
    return levels;
}

// A level not in the map gives 0, which is then bound as the Component in the school query.
int LevelComponent(const std::string& level) {
    static const std::map<std::string, int> components = {{"I", 1},    {"II", 2},   {"III", 3},  {"IV", 4},
                                                          {"V", 5},    {"VI", 6},   {"VII", 112}, {"VIII", 193},
                                                          {"Diamond", 110}};
    const auto it = components.find(level);
    return it == components.end() ? 0 : it->second;
}

const std::vector<std::string>& RecallSpellNames() {
    static const std::vector<std::string> names = {
        "Portal Recall", "Primary Portal Recall", "Secondary Portal Recall", "Lifestone Recall",
        "Lifestone Sending", "Facility Hub Recall", "Glenden Wood Recall", "Recall Aphus Lassel",
        "Ulgrim's Recall", "Return to the Keep", "Recall the Sanctuary", "Mount Lethe Recall",
        "Aerlinthe Recall", "Recall to the Singularity Caul", "Bur Recall", "Colosseum Recall",
        "Call of the Mhoire Forge", "Gear Knight Invasion Area Camp Recall",
        "Paradox-touched Olthoi Infested Area Recall", "Lost City of Neftet Recall"};
    return names;
}

const std::vector<int>& RingSpellIds() {
    static const std::vector<int> ids = {1787, 1785, 1786, 1789, 1784, 1788, 1783, 5361};
    return ids;
}

namespace {

// Runs a read-only query with every parameter bound as text and reads column 0 of each row as an
// integer; text that is not a number becomes 0. Exceptions are left to the caller.
std::vector<int> IntColumn(FbConnection& connection, const std::string& sql, const SqlParameters& params) {
    std::vector<int> out;
    FbTransaction tx(connection, TxMode::ReadOnly);
    FbStatement st(tx, sql);
    for (const auto& [n, v] : params)
        st.SetText(n, v);
    FbCursor cur = st.Open();
    while (cur.Next())
        out.push_back(static_cast<int>(shared::IntOrDefault(cur.Text(size_t{0}), 0)));
    return out;
}

// The id list of an "in (...)" as parameters; a list that would be empty holds 0, which matches nothing.
std::string IdList(const std::vector<int>& ids, SqlParameters& params) {
    std::string out;
    for (size_t i = 0; i < ids.size(); ++i) {
        // Example: ids {5, 9} give ":SpellId0,:SpellId1" and append the parameters SpellId0=5 and
        // SpellId1=9.
        const std::string name = "SpellId" + std::to_string(i);
        out += (i ? "," : "") + (":" + name);
        params.emplace_back(name, std::to_string(ids[i]));
    }
    if (out.empty()) {
        out = ":SpellId0";
        params.emplace_back("SpellId0", "0");
    }
    return out;
}

const char* const kSpellColumns = "Spells.ID,Spells.SpellName,Spells.SpellDescript";

// The outer in-list limits the rows to the given ids; the correlated subquery then keeps the
// spells the character knows (known) or lacks (not known).
TBoundSql IdListStatement(const std::vector<int>& ids, bool known, const std::string& key) {
    TBoundSql out;
    out.sql = std::string("Select ") + kSpellColumns + " from Spells  where Spells.SpellID in (" +
              IdList(ids, out.params) + ") and Spells.SpellID " + (known ? "in" : "not in") +
              " (select SpellID from SpellsKnown where SpellID=Spells.SpellID and SpellsKnown.ToonName=:ToonName)"
              " order by Spells.SpellName";
    out.params.emplace_back("ToonName", key);
    return out;
}

} // namespace

// "first 1" keeps at most one row, so a duplicated name answers whichever id the database returns
// first. A name not found and a failed query both answer 0.
int SpellIdByName(FbConnection& connection, const std::string& name) {
    try {
        const auto ids = IntColumn(connection, "Select first 1 SpellID from Spells where SpellName=:SpellName",
                                   {{"SpellName", name}});
        return ids.empty() ? 0 : ids.front();
    } catch (const std::exception& e) {
        connection.WriteLog(std::string("SpellIdByName: ") + e.what());
        return 0;
    }
}

// Ids come back in the order of `names`. A name whose id is 0 is skipped and not cached, so it is
// looked up again on the next call and the result can be shorter than `names`.
std::vector<int> TSpellIdCache::Ids(FbConnection& connection, const std::vector<std::string>& names) {
    std::vector<int> ids;
    for (const auto& n : names) {
        auto it = found_.find(n);
        if (it == found_.end()) {
            const int id = SpellIdByName(connection, n);
            if (id == 0) continue;
            it = found_.emplace(n, id).first;
        }
        ids.push_back(it->second);
    }
    return ids;
}

// The spaces around "fellowship" make it match only as a separate word inside the description.
std::vector<int> FellowshipSpellIds(FbConnection& connection) {
    try {
        return IntColumn(connection,
                         "Select SpellID from Spells where SpellDescript CONTAINING ' fellowship ' and "
                         "(SpellDescript like 'Enhances%' or SpellDescript like 'Reduces%')",
                         {});
    } catch (const std::exception& e) {
        connection.WriteLog(std::string("FellowshipSpellIds: ") + e.what());
        return {};
    }
}

// An error also answers 0, which `SpellsStatement` treats the same as a character with no learned
// spells.
int KnownSpellCount(FbConnection& connection, const std::string& key) {
    try {
        const auto n =
            IntColumn(connection, "Select Count(ID) FROM SPELLSKNOWN where ToonName=:ToonName", {{"ToonName", key}});
        return n.empty() ? 0 : n.front();
    } catch (const std::exception& e) {
        connection.WriteLog(std::string("KnownSpellCount: ") + e.what());
        return 0;
    }
}

TSpellsAnswer SpellsStatement(FbConnection& connection, TSpellIdCache& recalls, const TSpellsRequest& r) {
    TSpellsAnswer a;
    if (IsNoChoice(r.toon) || r.toon == kPickServerFirst) {
        a.message = "You need to pick a toon first.";
        return a;
    }
    // Example: server "A" and character "B" give the key "A-B", the form stored in
    // SpellsKnown.ToonName.
    const std::string key = r.server + "-" + r.toon;
    if (KnownSpellCount(connection, key) == 0) {
        a.message = "Did not find any spells learned by " + key +
                    ". Maybe you need to login on that toon to acquire that information.";
        return a;
    }
    // Recalls, Rings and Fellow return here; School, Self and Other go on to the level check.
    switch (r.list) {
    case SpellList::Recalls:
        a.exportKind = "Recalls";
        a.statement = IdListStatement(recalls.Ids(connection, RecallSpellNames()), r.known, key);
        return a;
    case SpellList::Rings:
        a.exportKind = "Rings";
        a.statement = IdListStatement(RingSpellIds(), r.known, key);
        return a;
    case SpellList::Fellow: {
        a.exportKind = "FellowShip";
        const auto ids = FellowshipSpellIds(connection);
        // With no fellowship spells found, the answer has neither a statement nor a message.
        if (!ids.empty()) a.statement = IdListStatement(ids, r.known, key);
        return a;
    }
    default:
        break;
    }
    if (r.level == kSpellLevelPlaceholder || r.level.empty()) {
        a.message = "You need to pick a spell level.";
        return a;
    }
    int school = 0;
    // The school number is its position + 1; for example, "Life" gives 2. An empty or unmatched
    // school leaves 0.
    for (size_t i = 0; i < SpellSchools().size(); ++i)
        if (SpellSchools()[i] == r.school) school = static_cast<int>(i) + 1;
    TBoundSql s;
    // A School list with no school chosen also falls to the buff-table query, just like Self and
    // Other.
    if (school == 0 || r.list == SpellList::Self || r.list == SpellList::Other) {
        a.exportKind = "BotBuffing" + r.level;
        std::string join;
        // The buff row is matched to a known spell by name: VII uses lvl7name, VIII prefixes
        // "Incantation of " to lvl6name, and any other level appends a blank and the level. For
        // example, "V" gives lvl6name || ' V'. The cast gives the bound parameter a type for the
        // concatenation.
        if (r.level == "VII") {
            join = "botbuffing.lvl7name=SpellsKnown.SpellName";
        } else if (r.level == "VIII") {
            join = "'Incantation of '||botbuffing.lvl6name=SpellsKnown.SpellName";
        } else {
            join = "botbuffing.lvl6name||cast(:LevelSuffix as varchar(10))=SpellsKnown.SpellName";
            s.params.emplace_back("LevelSuffix", " " + r.level);
        }
        // The left join keeps every buff row; Known is null where the character lacks the spell,
        // so "is null" lists needed spells and "is not null" lists known ones.
        s.sql = "Select * from (Select BotBuffing.ID,BotBuffing.Tag,BotBuffing.lvl6Name,BotBuffing.lvl7Name,"
                "SpellsKnown.SpellID as Known,SpellsKnown.ToonName from BotBuffing left join SpellsKnown on " +
                join + " and spellsknown.toonname=:ToonName) where Known is " + (r.known ? "not null" : "null");
        if (r.list == SpellList::Self) s.sql += " and tag in ('0','1','4','6','7','9')";
        if (r.list == SpellList::Other) s.sql += " and tag in ('2','3','5','6','7','9')";
        s.sql += " order by Tag,lvl6name";
        s.params.emplace_back("ToonName", key);
    } else {
        // The inner join keeps only spell names that appear in SpellsKnown for some character; the
        // outer filter then keeps those in or not in this character's list.
        a.exportKind = r.school + r.level;
        s.sql = std::string("select * from (select DISTINCT ") + kSpellColumns +
                " from spells,SpellsKnown where Spells.SpellSchool=:School and Spells.Component=:Component and "
                "Spells.SpellName=SpellsKnown.SpellName) where SpellName " +
                (r.known ? "" : "NOT") +
                " in (Select SpellName from SpellsKnown where SpellsKnown.ToonName=:ToonName) order by SpellName";
        // This assignment replaces the whole parameter list, which is empty at this point in this
        // branch.
        s.params = {{"School", std::to_string(school)},
                    {"Component", std::to_string(LevelComponent(r.level))},
                    {"ToonName", key}};
    }
    a.statement = s;
    return a;
}

std::optional<TBoundSql> FindSpellsStatement(SpellFind by, const std::string& text) {
    switch (by) {
    case SpellFind::Id: {
        // Only the Id search trims its text. It accepts digits only, and at most 9 of them, so the
        // id fits in an int; Name and Description bind the text as given.
        const std::string id = shared::Trim(text);
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos || id.size() > 9)
            return std::nullopt;
        return TBoundSql{"select * from Spells where SpellID=:SpellID", {{"SpellID", id}}};
    }
    case SpellFind::Name:
        return TBoundSql{"select * from Spells where SpellName containing :Text order by SpellName", {{"Text", text}}};
    case SpellFind::Description:
        return TBoundSql{"select * from Spells where SpellDescript containing :Text order by SpellName",
                         {{"Text", text}}};
    }
    // Reached only for a value outside the three enumerators.
    return std::nullopt;
}

TBoundSql AllSpellsStatement() { return {"select * from spells order by spellname", {}}; }

int UpdateMasterSpellList(FbConnection& connection) {
    try {
        FbTransaction tx(connection);
        // Inserts one row per spell name present in SpellsKnown but not yet under the master name,
        // using the lowest SpellID seen for that name. Running it again adds only the names that
        // are new since the last run.
        FbStatement st(tx, "insert into spellsKnown (ToonName,SpellID,SpellName) select '^1^2', min(B.SpellID), "
                           "B.SpellName from spellsKnown as b where not exists (select * from SpellsKnown as c "
                           "where c.ToonName='^1^2' and b.SpellName=c.SpellName) group by B.SpellName");
        // The count from `Execute` is the number of rows inserted, which is answered after the
        // commit.
        const auto n = st.Execute();
        tx.Commit();
        return static_cast<int>(n);
    } catch (const std::exception& e) {
        connection.WriteLog(std::string("UpdateMasterSpellList: ") + e.what());
        return -1;
    }
}

} // namespace lodemere

#include "companion/core/GeneralPage.h"
#include "companion/core/db/SqlTableModel.h"

namespace lodemere {

std::string SpellsExportName(const std::string& stamp, const std::string& kind, const std::string& toon, bool known) {
    // Example: stamp "S", kind "Rings", character "T" and not known give "SSpells.Rings.T.Needed".
    // Only '/', '\' and NUL characters are replaced.
    std::string name = stamp + "Spells." + kind + "." + toon + "." + (known ? "Known" : "Needed");
    for (char& c : name)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    return name;
}

long WriteGridCsv(db::SqlTableModel& grid, const std::string& file) {
    // Fetching every row first makes `rowCount` cover the whole result and not just the rows
    // loaded so far.
    grid.FetchAll();
    std::vector<int> columns;
    std::string text;
    for (int c = 0; c < grid.columnCount(); ++c) {
        // Any column named ID, in any letter case, is left out of both the header and the rows.
        if (shared::SameText(grid.ColumnName(c), "ID")) continue;
        text += (columns.empty() ? "" : ",") + grid.ColumnName(c);
        columns.push_back(c);
    }
    text += "\r\n";
    for (int r = 0; r < grid.rowCount(); ++r) {
        std::string line;
        for (size_t i = 0; i < columns.size(); ++i)
            line += (i ? "," : "") + CsvQuote(grid.Text(r, columns[i]));
        text += line + "\r\n";
    }
    // The answer is the number of rows written when the file is written, -1 otherwise; lines end
    // with CR LF.
    return shared::WriteTextToFile(file, text) ? grid.rowCount() : -1;
}

} // namespace lodemere
