// Saved views and inventory searches against a small inventory: the rows that come back, not only the
// statement texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "companion/core/DatabaseSchema.h"
#include "companion/core/InventorySearch.h"
#include "companion/core/ViewSql.h"
#include "companion/core/ViewStore.h"
#include "companion/core/ViewsPage.h"
#include "companion/core/db/SqlTableModel.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "shared/TextHelpers.h"
#include "tests/companion/support/DbTestSupport.h"

using namespace lodemere;
using namespace lodemere::db;

namespace {

using Row = std::map<std::string, std::string>;

// Builds the column list from the row's keys and a named parameter ":key" for each, then binds
// every value as text. Both loops walk the same std::map in key order, so names and parameters
// line up. For example, {GUID, Toon} gives "(GUID,Toon) VALUES (:GUID,:Toon)". Only the values
// become parameters; the keys go into the statement text. The statement runs in the caller's
// transaction and nothing is committed here.
void Insert(FbTransaction& tx, const std::string& table, const Row& row) {
    std::string names, values;
    for (const auto& [k, v] : row) {
        // The first key gets no leading comma. The value list starts with ":" and each later entry
        // with ",:".
        names += (names.empty() ? "" : ",") + k;
        values += (values.empty() ? ":" : ",:") + k;
    }
    FbStatement st(tx, "INSERT INTO " + table + "(" + names + ") VALUES (" + values + ")");
    for (const auto& [k, v] : row)
        st.SetText(k, v);
    st.Execute();
}

// The search and view tests check that "Dark" never shows up in a built statement's text, so this
// name can reach the database only as a bound parameter.
const std::string kSrv = "Dark'Tide"; // every input of these tests carries an apostrophe somewhere

// Builds an inventory row with defaults for the columns most tests need. InvToonName is
// "server-toon" and Icon is "1" followed by the id, so item 1001 gets Icon "11001", which the
// plugin-answer test expects. The searched columns hold empty text here, unlike row 1006, which
// leaves them out entirely.
Row Item(const std::string& guid, const std::string& toon, const std::string& name, Row more = {}) {
    Row r{
        {"GUID", guid},       {"Toon", toon},       {"Server", kSrv},      {"InvToonName", kSrv + "-" + toon},
        {"ItemName", name},   {"Icon", "1" + guid}, {"Container", "5000"}, {"OwnerID", "77"},
        {"Slayer", ""},       {"ReqSkillName", ""}, {"SpellNames", ""},    {"SetNumber", ""},
        {"MaterialName", ""}, {"Chest", ""}};
    // Entries of `more` replace defaults with the same key or add new columns.
    for (auto& [k, v] : more)
        r[k] = v;
    return r;
}

// The small inventory every test here reads. Built once per program; the tests only read it (the few that
// write use views of their own names and remove them again).
class Fixture {
public:
    // A function-local static is built on the first call and shared by every test in the program
    // until it exits. Its initialisation runs once even if several threads call this.
    static Fixture& Get() {
        static Fixture f;
        return f;
    }
    FbConnection& Connection() { return db_.Connection(); }

private:
    // db_ is a member, so it already exists when this body runs. The tables must be in place
    // before the transaction below inserts into them.
    Fixture() {
        CheckTables(db_.Connection(), false);
        // All fixture rows go in through one transaction, committed at the end. If any insert
        // throws, the commit is never reached.
        FbTransaction tx(db_.Connection());
        // 19 rows on kSrv (1001 to 1011 and 2001 to 2008), plus the one on "Other" added below,
        // make the 20 that the "all rows" checks expect. In each 200x pair, only the first is
        // expected from its macro view: 2001, 2003, 2005 and 2007.
        const std::vector<Row> items = {
            Item("1001", "Alice", "Long Sword", {{"MaterialName", "Iron"}, {"WieldReqAmount", "300"}}),
            Item("1002", "Alice", "Rusty Sword"),
            Item("1003", "O'Brien", "Sword of O'Brien", {{"SpellNames", "Blood Drinker"}}),
            Item("1004", "Bob", "Shield", {{"ArmourLevel", "300"}}), // its comment says rusty
            Item("1005", "Bob", "Gem", {{"SetNumber", "Gladiator's Set"}, {"Slayer", "Undead"}}),
            // No values at all in the searched columns: an exclusion must not drop it.
            {{"GUID", "1006"},
             {"Toon", "Bob"},
             {"Server", kSrv},
             {"InvToonName", kSrv + "-Bob"},
             {"ItemName", "Plain Sword"},
             {"Icon", "11006"},
             {"Container", "5000"},
             {"OwnerID", "77"}},
            // Mules of the rule "Mule O'Swords", a chest and a protected sword.
            Item("1007", "D'Mule", "Mule Sword"),
            Item("1008", "Mule2", "Other Mule Sword"),
            Item("1009", "D'Mule", "Chest Sword", {{"Chest", "Chest 1"}}),
            Item("1010", "Alice", "Protected Sword"),
            // Ancient item for many terms.
            Item("1011", "Alice", "Ancient Golden Sword of Flame"),
            // Macro candidates: armour, casters, melee, missile; each with one that misses.
            Item("2001", "Bob", "Plate",
                 {{"ArmourLevel", "500"}, {"ItemClass", "2"},
                  {"WieldReqAmount", "150"},
                  {"WieldReqName", "x"},
                  {"Workmanship", "5"},
                  {"TinkerCount", "0"},
                  {"SpellDescriptions", ""}}),
            Item("2002", "Bob", "Plate",
                 {{"ArmourLevel", "450"}, {"ItemClass", "2"},
                  {"WieldReqAmount", "150"},
                  {"WieldReqName", "x"},
                  {"Workmanship", "5"},
                  {"TinkerCount", "0"},
                  {"SpellDescriptions", ""}}),
            Item("2003", "Bob", "Orb",
                 {{"WieldReqAmount", "355"},
                  {"WieldReqName", "WarMagic"},
                  {"Mastery", "1"},
                  {"DMWarMonster", "1.10"},
                  {"Workmanship", "5"},
                  {"TinkerCount", "0"}}),
            Item("2004", "Bob", "Orb",
                 {{"WieldReqAmount", "355"},
                  {"WieldReqName", "WarMagic"},
                  {"Mastery", "1"},
                  {"DMWarMonster", "1.05"},
                  {"Workmanship", "5"},
                  {"TinkerCount", "0"}}),
            Item("2005", "Bob", "Axe",
                 {{"WieldReqAmount", "400"},
                  {"WieldReqName", "HeavyWeap"},
                  {"Mastery", "2"},
                  {"WeaponDamage", "60"},
                  {"Workmanship", "5"},
                  {"TinkerCount", "0"}}),
            Item("2006", "Bob", "Axe",
                 {{"WieldReqAmount", "400"},
                  {"WieldReqName", "HeavyWeap"},
                  {"Mastery", "2"},
                  {"WeaponDamage", "50"},
                  {"Workmanship", "5"},
                  {"TinkerCount", "0"}}),
            Item("2007", "Bob", "Bow",
                 {{"WieldReqAmount", "375"},
                  {"WieldReqName", "Missile"},
                  {"Mastery", "3"},
                  {"DMWarMonster", "20"},
                  {"WeaponDamageBonus", "1.2"},
                  {"Workmanship", "5"},
                  {"TinkerCount", "0"}}),
            Item("2008", "Bob", "Bow",
                 {{"WieldReqAmount", "375"},
                  {"WieldReqName", "Missile"},
                  {"Mastery", "3"},
                  {"DMWarMonster", "10"},
                  {"WeaponDamageBonus", "1.1"},
                  {"Workmanship", "5"},
                  {"TinkerCount", "0"}}),
        };
        // Each row goes into INVENTORY with its own keys as the column list, so rows may carry
        // different column sets.
        for (const auto& i : items)
            Insert(tx, "INVENTORY", i);
        // The same item id on another server, with a comment of its own there.
        Row other = Item("1001", "Carol", "Long Sword", {{"MaterialName", "Iron"}});
        // Only Server, Toon and InvToonName differ from 1001 on kSrv. Query keys rows as
        // "server/guid", so the tests can tell the two ids apart.
        other["Server"] = "Other";
        other["InvToonName"] = "Other-Carol";
        Insert(tx, "INVENTORY", other);
        // Comments are keyed by server and id. The "Carol's" search case relies on this: that
        // comment belongs to Other/1001 and must not match kSrv's 1001. Item 1002 gets an empty
        // comment.
        for (const auto& [server, guid, comment] :
             std::vector<std::tuple<std::string, std::string, std::string>>{{kSrv, "1001", "my best"},
                                                                            {"Other", "1001", "Carol's"},
                                                                            {kSrv, "1004", "rusty edges"},
                                                                            {kSrv, "1002", ""},
                                                                            {kSrv, "1010", "a bit rusty"}})
            Insert(tx, "ITEMCOMMENTS", {{"Server", server}, {"GUID", guid}, {"Comments", comment}});
        // D'Mule and Mule2 are the mules of "Mule O'Swords" on kSrv. The mule view case expects
        // their 1007 and 1008 to drop out, while 1009 stays because it sits in a chest.
        Insert(tx, "MULES", {{"Server", kSrv}, {"Toon", "D'Mule"}, {"Rule", "Mule O'Swords"}});
        Insert(tx, "MULES", {{"Server", kSrv}, {"Toon", "Mule2"}, {"Rule", "Mule O'Swords"}});
        Insert(tx, "MULES", {{"Server", "Other"}, {"Toon", "Carol"}, {"Rule", "Mule Other"}});
        // Marks 1010 as protected. The mule view case expects it to be left out even though its
        // name contains "Sword".
        Insert(tx, "MULEPROTECT",
               {{"InvToonName", kSrv + "-Alice"}, {"GUID", "1010"}, {"ItemName", "Protected Sword"}});
        // Each MAXSTATS row repeats the WieldReqName, Mastery and WieldReqAmount of one macro pair
        // (here the Orbs 2003 and 2004), so the near-max macros have a row to compare against.
        Insert(tx, "MAXSTATS",
               {{"WeaponSkill", "WarMagic"},
                {"Mastery", "1"},
                {"WieldReqAmount", "355"},
                {"MaxDMWarMonster", "10"}});
        Insert(tx, "MAXSTATS",
               {{"WeaponSkill", "HeavyWeap"},
                {"Mastery", "2"},
                {"WieldReqAmount", "400"},
                {"MaxMaxDamage", "62"}});
        Insert(tx, "MAXSTATS",
               {{"WeaponSkill", "Missile"},
                {"Mastery", "3"},
                {"WieldReqAmount", "375"},
                {"MaxDMWarMonster", "20"},
                {"MaxDamageBonus", "20"}});
        tx.Commit();
    }
    // Declared before use, so the database exists for the whole life of the static fixture.
    dbtest::TempDatabase db_;
};

// Comparing sorted keys makes the statement's row order irrelevant to the tables of expected rows.
struct Result {
    std::vector<std::string> columns; // upper case, in order
    std::vector<std::string> guids;   // "server/guid", sorted
};

// Runs a bound statement read-only against the fixture, binding every parameter as text. Column
// names are upper-cased so the expected lists don't depend on the case the database reports. The
// statement must return a GUID column, because every row reads it by name.
Result Query(const TBoundSql& statement) {
    FbTransaction tx(Fixture::Get().Connection(), TxMode::ReadOnly);
    FbStatement st(tx, statement.sql);
    for (const auto& [n, v] : statement.params)
        st.SetText(n, v);
    FbCursor cur = st.Open();
    Result r;
    for (size_t i = 0; i < cur.ColumnCount(); ++i)
        r.columns.push_back(shared::UpperAscii(cur.ColumnName(i)));
    // IndexOf gives a negative index when there is no Server column, and then "?" stands in its
    // place. For example, the view displaying only ItemName yields "?/1005".
    const int server = cur.IndexOf("Server");
    while (cur.Next())
        r.guids.push_back((server >= 0 ? cur.Text(size_t(server)) : std::string("?")) + "/" +
                          cur.Text("GUID"));
    // Sorted the same way as Ids, so the two lists compare with ==.
    std::sort(r.guids.begin(), r.guids.end());
    return r;
}

// Builds the expected keys in Query's "server/guid" form, sorted. For example, Ids({"1001"},
// "Other") gives {"Other/1001"}.
std::vector<std::string> Ids(std::initializer_list<const char*> guids, const std::string& server = kSrv) {
    std::vector<std::string> out;
    for (const char* g : guids)
        out.push_back(server + "/" + g);
    std::sort(out.begin(), out.end());
    return out;
}

// Joins list-box style lines into one multi-line text with the shared helper, the form that view
// filters, sorts and displays are stored in.
std::string Lines(std::initializer_list<const char*> lines) {
    std::vector<std::string> v(lines.begin(), lines.end());
    return shared::LinesText(v);
}

} // namespace

// ---------------------------------------------------------------- views

struct ViewCase {
    const char* what;
    // The server choice passed to the builder. Besides real names, the cases use "All" and "Pick a
    // Server".
    std::string server;
    TView view;
    // Expected "server/guid" keys, in the sorted order that Query returns.
    std::vector<std::string> rows;
    std::vector<std::string> columns; // empty: not checked
};

// For each case, the store supplies the mule lines for the server and view name, BuildViewSql
// joins them with the view's lists, and the result is checked both by the rows it returns and by
// its text.
TEST(Views, TableOfViewsAgainstTheFixture) {
    TViewStore store(Fixture::Get().Connection());
    // The same filter serves both mule cases, so any difference between them comes from
    // MuleFilterLines alone.
    const std::string sword = Lines({"ItemName containing Sword"});
    const std::vector<ViewCase> cases = {
        {"blank display selects every column",
         kSrv,
         {"v", Lines({"ItemName = Gem"}), "", "", ""},
         Ids({"1005"}),
         {}},
        {"display without Toon gains Toon and MaterialName",
         kSrv,
         {"v", Lines({"ItemName = Gem"}), "", Lines({"ItemName"}), ""},
         {"?/1005"},
         {"ITEMNAME", "TOON", "MATERIALNAME", "GUID", "ID"}},
        {"display with both keeps them where they are",
         kSrv,
         {"v", Lines({"ItemName = Gem"}), "", Lines({"toon", "ItemName", "materialname", "Server"}), ""},
         Ids({"1005"}),
         {"TOON", "ITEMNAME", "MATERIALNAME", "SERVER", "GUID", "ID"}},
        {"simple condition on a number column (value compared as a text literal)",
         kSrv,
         {"v", Lines({"ArmourLevel > 300"}), "", "", ""},
         Ids({"2001", "2002"}),
         {}},
        {"simple condition with an apostrophe in its value",
         kSrv,
         {"v", Lines({"ItemName = Sword of O'Brien"}), "", "", ""},
         Ids({"1003"}),
         {}},
        {"like with the editor's double blank",
         kSrv,
         {"v", Lines({"ItemName like  %Sword of O'%"}), "", "", ""},
         Ids({"1003"}),
         {}},
        {"boolean line with a doubled apostrophe",
         kSrv,
         {"v", Lines({"(ItemName = 'Sword of O''Brien' or Toon = 'O''Brien')"}), "", "", ""},
         Ids({"1003"}),
         {}},
        {"boolean line with or keeps the server condition",
         kSrv,
         {"v", Lines({"(ItemName = 'Long Sword') or (ItemName = 'Gem')"}), "", "", ""},
         Ids({"1001", "1005"}),
         {}},
        {"two lines are joined by and",
         kSrv,
         {"v", Lines({"ItemName containing Sword", "Toon = Alice"}), "", "", ""},
         Ids({"1001", "1002", "1010", "1011"}),
         {}},
        {"@NearMaxArmour", kSrv, {"v", Lines({"(Exists(@NearMaxArmour))"}), "", "", ""}, Ids({"2001"}), {}},
        {"@NearMaxCasters", kSrv, {"v", Lines({"(exists(@nearmaxcasters))"}), "", "", ""}, Ids({"2003"}), {}},
        {"@NearMaxMelee", kSrv, {"v", Lines({"(Exists(@NearMaxMelee))"}), "", "", ""}, Ids({"2005"}), {}},
        {"@NearMaxMissile", kSrv, {"v", Lines({"(Exists(@NearMaxMissile))"}), "", "", ""}, Ids({"2007"}), {}},
        {"no filter lines: every server, even with a server chosen",
         kSrv,
         {"v", "", Lines({"GUID"}), Lines({"Server", "GUID"}), ""},
         {},
         {}},
        {"server All: both servers",
         "All",
         {"v", Lines({"ItemName = Long Sword"}), "", "", ""},
         {kSrv + "/1001", "Other/1001"},
         {}},
        {"Pick a Server: both servers",
         "Pick a Server",
         {"v", Lines({"ItemName = Long Sword"}), "", "", ""},
         {kSrv + "/1001", "Other/1001"},
         {}},
        {"a server with an apostrophe",
         kSrv,
         {"v", Lines({"ItemName = Long Sword"}), "", "", ""},
         Ids({"1001"}),
         {}},
        {"mule view: not on the rule's mules unless in a chest, never protected",
         kSrv,
         {"Mule O'Swords", sword, "", "", ""},
         Ids({"1001", "1002", "1003", "1006", "1009", "1011"}),
         {}},
        {"mule view of a server without that rule gets no extra lines",
         "Other",
         {"Mule O'Swords", sword, "", "", ""},
         Ids({"1001"}, "Other"),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Called for every case, including views named "v", which are not mule rules. The mule
        // cases differ only by server: "Other" has no "Mule O'Swords" rule, so only its Long Sword
        // comes back.
        const TBoundSql mule = store.MuleFilterLines(c.server, c.view.name);
        const TBoundSql sql = BuildViewSql(c.server, c.view.display, c.view.filter, c.view.sort, mule);
        const Result r = Query(sql);
        // An rfind at position 0 is a prefix test. That case lists no expected rows, so a row
        // count and one known key replace the equality check.
        if (std::string(c.what).rfind("no filter lines", 0) == 0) {
            // 20 rows: the 19 on kSrv plus Other/1001.
            EXPECT_EQ(r.guids.size(), 20u); // all of both servers
            EXPECT_TRUE(std::find(r.guids.begin(), r.guids.end(), "Other/1001") != r.guids.end());
        } else {
            EXPECT_EQ(r.guids, c.rows) << sql.sql;
        }
        if (!c.columns.empty()) {
            EXPECT_EQ(r.columns, c.columns);
        }
        // An empty display list selects every inventory column.
        if (c.view.display.empty()) {
            EXPECT_GT(r.columns.size(), 100u);
        }
        // No value ever lands in the statement text.
        EXPECT_EQ(sql.sql.find("Dark"), std::string::npos) << sql.sql;
        // "O'B" with a single apostrophe would appear only if a simple-condition value were pasted
        // into the text. The doubled "O''Brien" of the boolean-line case does not contain it.
        EXPECT_EQ(sql.sql.find("O'B"), std::string::npos) << sql.sql;
    }
}

// Each simple filter line's value becomes a parameter numbered from 1 and cast to text with the
// value's length: "300" gives VARCHAR(3). The server condition comes after the filter lines, and
// the sort lines are joined by commas into the order-by clause.
TEST(Views, StatementShapes) {
    // Simple condition: the value is a parameter standing where the text literal stood.
    const TBoundSql a =
        BuildViewSql(kSrv, "", Lines({"ArmourLevel > 300"}), Lines({"ItemName", "Toon DESC"}));
    EXPECT_EQ(a.sql, "Select * from Inventory Where ArmourLevel > CAST(:FilterValue1 AS VARCHAR(3)) and "
                     "Server=:ViewServer order by ItemName,Toon DESC");
    EXPECT_EQ(a.params, (SqlParameters{{"FilterValue1", "300"}, {"ViewServer", kSrv}}));
    // Only "(Exists(@" lines are expanded.
    EXPECT_EQ(ExpandFilterMacros("(@NearMaxMelee)"), "(@NearMaxMelee)");
    EXPECT_NE(ExpandFilterMacros("(Exists(@NearMaxMelee))").find("MaxStats.MaxMaxDamage>0"),
              std::string::npos);
    // The double blank after the operator and the trailing blanks don't reach the value, and the
    // operator keeps its case.
    const TCondition c = SplitCondition("ItemName like  %Sword%  ");
    EXPECT_EQ(c.field, "ItemName");
    EXPECT_EQ(c.condition, "like");
    EXPECT_EQ(c.value, "%Sword%");
}

// Eleven lines give FilterValue1 to FilterValue11. Binding by name must not confuse FilterValue1
// with FilterValue10 or FilterValue11. The nine "<> xN" lines exclude nothing real, so only
// Alice's Long Sword, 1001, remains.
TEST(Views, ParameterNamesOfManyFilterLinesDoNotCollide) {
    std::string filter;
    for (int i = 1; i <= 9; ++i)
        filter += "ItemName <> x" + std::to_string(i) + "\r\n";
    filter += "Toon = Alice\r\n";          // FilterValue10
    filter += "ItemName = Long Sword\r\n"; // FilterValue11
    const Result r = Query(BuildViewSql(kSrv, "", filter, ""));
    EXPECT_EQ(r.guids, Ids({"1001"}));
}

// Each line must make BuildViewSql throw ViewSqlRefused with a message that holds both the given
// reason and "refused". Filter, sort and display lines are each tried.
TEST(Views, LinesThatWouldLeaveTheOneSelectAreRefused) {
    struct Bad {
        std::string filter, sort, display, reason;
    };
    const std::vector<Bad> bad = {
        {Lines({"(1=1); delete from views"}), "", "", "\";\" would end the statement"},
        {Lines({"(1=1) --"}), "", "", "\"--\" would hide the rest"},
        {Lines({"(1=1 /* rest */)"}), "", "", "\"/*\" would hide the rest"},
        {Lines({"(ItemName = 'abc)"}), "", "", "text literal is not closed"},
        {Lines({"(\"ItemName = 1)"}), "", "", "quoted name is not closed"},
        {Lines({"(1=1)) or ((1=1)"}), "", "", "closes a parenthesis"},
        {Lines({"((1=1)"}), "", "", "not balanced"},
        {Lines({"(exists(select 1 from rdb$database where gen_id(GEN_VIEWS_ID, 1) > 0))"}), "", "", "GEN_ID"},
        {Lines({"(next value for GEN_VIEWS_ID > 0)"}), "", "", "NEXT VALUE"},
        {Lines({"(ItemName = :Server)"}), "", "", "parameters"},
        {Lines({"(ItemName = ?)"}), "", "", "parameters"},
        {Lines({"(1=1) returning ID"}), "", "", "RETURNING"},
        {Lines({"(exists(update views set ViewName = null))"}), "", "", "UPDATE"},
        {Lines({"(ItemName = q'{x}')"}), "", "", "q-quoted"},
        {Lines({"ItemName; = x"}), "", "", "is not a column name"},
        {Lines({"ItemName between 1"}), "", "", "is not a condition"},
        {Lines({"Burden"}), "", "", "is not a condition"},
        {"", Lines({"ItemName; drop table views"}), "", "\";\" would end"},
        {"", Lines({"ItemName union select * from views"}), "", "UNION outside parentheses"},
        {"", Lines({"ItemName for update"}), "", "FOR outside parentheses"},
        {"", Lines({"1 rows 1"}), "", "ROWS outside parentheses"},
        {"", "", Lines({"ItemName from Toons --"}), "is not a column name"},
    };
    TInventorySearch search(Fixture::Get().Connection());
    for (const auto& b : bad) {
        SCOPED_TRACE(b.filter + b.sort + b.display);
        // If any other exception type escapes, the test fails. If nothing is thrown, ADD_FAILURE
        // records that the line was accepted.
        try {
            BuildViewSql(kSrv, b.display, b.filter, b.sort);
            ADD_FAILURE() << "accepted";
        } catch (const ViewSqlRefused& e) {
            EXPECT_NE(std::string(e.what()).find(b.reason), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << e.what();
        }
    }
    // What only looks like those inside literals and quoted names is fine, and runs.
    const Result ok =
        Query(BuildViewSql(kSrv, "", Lines({"(ItemName <> 'a; b -- c /* d'' ?:x' and \"ITEMNAME\" = 'Gem')"}),
                           Lines({"(case when ItemName = 'x' then 1 else 2 end)", "ID desc"})));
    EXPECT_EQ(ok.guids, Ids({"1005"}));
}

// The procedure inserts a view named "written" whenever it is selected from. Running the view must
// fail with a problem mentioning read-only and must leave no such row. The view and procedure are
// removed afterwards because the fixture is shared.
TEST(Views, AViewRunsInAReadOnlyTransaction) {
    FbConnection& c = Fixture::Get().Connection();
    // A selectable procedure that writes: nothing in a view's text shows that it does.
    c.ExecuteImmediate("CREATE PROCEDURE WRITES_A_VIEW RETURNS (X INTEGER) AS BEGIN "
                       "INSERT INTO VIEWS(ViewName) VALUES ('written'); X = 1; SUSPEND; END");
    TViewStore store(c);
    // Saved as "Sneaky" but run as "sneaky", so RunView finds views regardless of case, as it does
    // at the "IRON o'swords" call below.
    ASSERT_TRUE(store.SaveView({"Sneaky", Lines({"(exists(select X from WRITES_A_VIEW))"}), "", "", ""}));
    TInventorySearch search(c);
    EXPECT_TRUE(search.RunView(kSrv, "Alice", "sneaky", false).empty());
    EXPECT_NE(search.Problem().find("read-only"), std::string::npos) << search.Problem();
    EXPECT_FALSE(store.ViewNameExists("written"));
    EXPECT_TRUE(store.DeleteView("Sneaky"));
    c.ExecuteImmediate("DROP PROCEDURE WRITES_A_VIEW");
}

// Name lookups are exact unless NameMatch::IgnoreCase is passed. A second save of the same name
// replaces the stored lists instead of adding a row.
TEST(Views, StoreSavesLoadsListsAndDeletes) {
    TViewStore store(Fixture::Get().Connection());
    const TView v{"My O'View", Lines({"ItemName = Gem"}), Lines({"ItemName"}), Lines({"ItemName", "Toon"}),
                  Lines({"It's mine."})};
    ASSERT_TRUE(store.SaveView(v));
    EXPECT_TRUE(store.ViewNameExists("My O'View"));
    EXPECT_FALSE(store.ViewNameExists("my o'view"));
    EXPECT_TRUE(store.ViewNameExists("my o'view", NameMatch::IgnoreCase));
    EXPECT_EQ(store.LoadView("My O'View"), v);
    EXPECT_FALSE(store.LoadView("MY O'VIEW").has_value());
    EXPECT_EQ(store.LoadView("MY O'VIEW", NameMatch::IgnoreCase), v);
    // Saving again updates the one row.
    TView changed = v;
    changed.filter = "";
    ASSERT_TRUE(store.SaveView(changed));
    EXPECT_EQ(store.LoadView("My O'View"), changed);
    const auto names = store.ListViewNames();
    // Exactly one entry after two saves of one name.
    EXPECT_EQ(std::count(names.begin(), names.end(), "My O'View"), 1);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_TRUE(store.DeleteView("My O'View"));
    EXPECT_FALSE(store.LoadView("My O'View").has_value());
}

// The filter holds "</>" inside a literal while items are written as "<Item>...</>". The round
// trip must still give back the same view.
TEST(Views, ExportThenImportGivesTheSameView) {
    const TView v{"Swords+", Lines({"ItemName containing Sword", "(ArmourLevel > 0 or Toon <> 'a</>b')"}),
                  Lines({"ItemName DESC"}), Lines({"ItemName", "Toon"}), Lines({"first line", "", "third"})};
    std::string text, error;
    ASSERT_TRUE(ExportViewText(v, text, error));
    EXPECT_EQ(text.substr(0, 45), "<Views>\r\n   <ViewName>Swords+</ViewName>\r\n   ");
    EXPECT_NE(text.find("      <Item>ItemName containing Sword</>\r\n"), std::string::npos);
    EXPECT_EQ(ParseViewText(text), v);
    // Blanks inside the tags stay (the import trims the tagged line as a whole); an empty list stays empty.
    const TView blanks{"B", Lines({"  ItemName = Gem  "}), "", "", ""};
    ASSERT_TRUE(ExportViewText(blanks, text, error));
    EXPECT_EQ(ParseViewText(text), blanks);
    // A view named "views" is refused with the message checked below. A name of one blank is
    // refused too.
    EXPECT_FALSE(ExportViewText({"views", "", "", "", ""}, text, error));
    EXPECT_EQ(error, "Cannot export. you need to select a view first.");
    EXPECT_FALSE(ExportViewText({" ", "", "", "", ""}, text, error));
}

// ---------------------------------------------------------------- searches

struct SearchCase {
    const char* what;
    std::string server;
    // The search text as typed: terms separated by semicolons, with "!" marking an exclusion.
    std::string text;
    // MainWindow searches set numbers and materials too; Plugin does not, as the "Gladiator's" and
    // "iron" cases show.
    SearchForm form;
    std::vector<std::string> rows;
};

// Each case composes a search inside a read-only transaction, runs it through Query and checks
// both the rows and that the server name stays out of the text.
TEST(Search, TableOfSearchesAgainstTheFixture) {
    const auto M = SearchForm::MainWindow, P = SearchForm::Plugin;
    // The two 11-term cases differ only in the last term. "zzz" matches nothing, while "FLAME"
    // must be matched case-insensitively against 1011's name, so an eleventh term bound as the
    // first would show up here.
    const std::vector<SearchCase> cases = {
        {"one term in names and comments, case ignored", kSrv, "rusty", P, Ids({"1002", "1004", "1010"})},
        {"a term found in the comment of the item on this server only", kSrv, "my best", P, Ids({"1001"})},
        {"the comment of the same id on another server is not this item's", kSrv, "Carol's", P, {}},
        {"sword;!rusty: the comment counts, empty columns do not exclude", kSrv, "sword;!rusty", P,
         Ids({"1001", "1003", "1006", "1007", "1008", "1009", "1011"})},
        {"sword; !rusty: the blank makes a second inclusion term", kSrv, "sword; !rusty", P, {}},
        {"exclusion only, with a server", kSrv, "!sword", P,
         Ids({"1004", "1005", "2001", "2002", "2003", "2004", "2005", "2006", "2007", "2008"})},
        {"exclusion only, main window without a server", "All", "!sword;!plate;!orb;!axe;!bow", M,
         Ids({"1004", "1005"})},
        {"wield requirement and armour level match as whole numbers", kSrv, "300", P, Ids({"1001", "1004"})},
        {"spell names", kSrv, "drinker", P, Ids({"1003"})},
        {"set numbers and materials only in the main window", kSrv, "Gladiator's", M, Ids({"1005"})},
        {"set numbers are not searched for the plugin", kSrv, "Gladiator's", P, {}},
        {"materials in the main window", kSrv, "iron", M, Ids({"1001"})},
        {"main window with All searches every server",
         "All",
         "long sword",
         M,
         {kSrv + "/1001", "Other/1001"}},
        {"main window with Pick a Server searches every server",
         "Pick a Server",
         "carol's",
         M,
         {"Other/1001"}},
        {"apostrophes in the term", kSrv, "o'brien", P, Ids({"1003"})},
        {"a term with SQL in it is only text", kSrv, "x') or (1=1) or ('", P, {}},
        {"main window: a blank term matches nothing", kSrv, "", M, {}},
        {"11 terms: term 10 is not term 1", kSrv, "a;ancient;golden;sword;of;flame;n;e;d;l;zzz", P, {}},
        {"11 terms all present", kSrv, "a;ancient;golden;sword;of;flame;n;e;d;l;FLAME", P, Ids({"1011"})},
        {"11 exclusions", kSrv, "sword;!x1;!x2;!x3;!x4;!x5;!x6;!x7;!x8;!x9;!x10;!flame", P,
         Ids({"1001", "1002", "1003", "1006", "1007", "1008", "1009", "1010"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FbTransaction tx(Fixture::Get().Connection(), TxMode::ReadOnly);
        // ComposeSearch is given the transaction, so whatever it reads from the database happens
        // in the same read-only snapshot before Query runs the result.
        const TBoundSql sql = ComposeSearch(tx, c.server, c.text, c.form);
        EXPECT_EQ(Query(sql).guids, c.rows) << sql.sql;
        EXPECT_EQ(sql.sql.find("Dark"), std::string::npos);
    }
}

// 300 comment hits for one inclusion term would need hundreds of parameters. Instead the statement
// looks comments up per row through an exists subquery and keeps fewer than 5 parameters. Ids 5000
// to 5299 aren't in the fixture, so 1001 can only come from that lookup of "my best".
TEST(Search, ManyCommentHitsAreLookedUpPerRowInstead) {
    TCommentHits hits;
    hits.include.resize(1);
    // A list of (server, id) pairs for the first, and only, inclusion term.
    for (int i = 0; i < 300; ++i) hits.include[0].emplace_back(kSrv, std::to_string(5000 + i));
    const TBoundSql sql = SearchInventorySql(kSrv, "my best", SearchForm::Plugin, hits);
    EXPECT_NE(sql.sql.find("exists(select 1 from ItemComments"), std::string::npos);
    EXPECT_LT(sql.params.size(), 5u);
    EXPECT_EQ(Query(sql).guids, Ids({"1001"}));
}

TEST(Search, TermsSplitAtSemicolons) {
    EXPECT_EQ(SplitSearchTerms("sword;!rusty").include, (std::vector<std::string>{"sword"}));
    EXPECT_EQ(SplitSearchTerms("sword;!rusty").exclude, (std::vector<std::string>{"rusty"}));
    // "!" marks an exclusion only directly after a semicolon. After a blank, " !rusty" stays an
    // inclusion term, and no item contains it.
    EXPECT_EQ(SplitSearchTerms("sword; !rusty").include, (std::vector<std::string>{"sword", " !rusty"}));
    // Empty text still yields one term of a single blank, which is why the blank main-window
    // search finds nothing.
    EXPECT_EQ(SplitSearchTerms("").include, (std::vector<std::string>{" "}));
}

// The view displays only GUID, yet the answers carry toon, container and owner. "Iron Long Sword"
// shows the material joined in front of the item name. Nine kSrv names contain "sword": 1001 to
// 1003 and 1006 to 1011.
TEST(Search, PluginAnswerLinesForViewsAndSearches) {
    FbConnection& c = Fixture::Get().Connection();
    TViewStore store(c);
    ASSERT_TRUE(store.SaveView(
        {"Iron O'Swords", Lines({"ItemName containing sword"}), Lines({"GUID"}), Lines({"ItemName"}), ""}));
    TInventorySearch search(c);
    const auto all = search.RunView(kSrv, "alice", "IRON o'swords", false);
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[0], (shared::TFoundItem{"11001", "Iron Long Sword", "Alice", "1001", "5000", "77"}));
    // With the last argument true, only Alice's four swords remain (1001, 1002, 1010, 1011). Their
    // Toon comes from the rows, not from the "alice" passed in.
    const auto own = search.RunView(kSrv, "alice", "Iron O'Swords", true);
    EXPECT_EQ(own.size(), 4u);
    for (const auto& f : own)
        EXPECT_EQ(f.Toon, "Alice");
    // An unknown view gives no rows, and the reason is kept in Problem.
    EXPECT_TRUE(search.RunView(kSrv, "alice", "No such view", false).empty());
    EXPECT_FALSE(search.Problem().empty());
    ASSERT_TRUE(store.DeleteView("Iron O'Swords"));

    // RunSearch reads in the caller's transaction, here a read-only one.
    FbTransaction tx(c, TxMode::ReadOnly);
    const auto found = search.RunSearch(tx, kSrv, "drinker");
    ASSERT_EQ(found.size(), 1u);
    // 1003 has an empty MaterialName, so its name comes back unchanged.
    EXPECT_EQ(found[0], (shared::TFoundItem{"11003", "Sword of O'Brien", "O'Brien", "1003", "5000", "77"}));
}

TEST(Search, ItemClassFilter) {
    // A class number and server become parameters. An empty toon adds no toon condition, and rows
    // come back ordered by toon and container place.
    const TBoundSql s = FilterByItemClassSql("2", kSrv, "");
    EXPECT_EQ(s.sql, "Select * from Inventory where ( Server=:Server and  ItemClass=:ItemClass) order by "
                     "Toon,Pack,ContainerSlot ");
    EXPECT_EQ(s.params, (SqlParameters{{"Server", kSrv}, {"ItemClass", "2"}}));
    // "All" drops the class condition and a toon restricts the rows, so only O'Brien's 1003 is
    // left. With an empty server too, all 20 rows of both servers come back.
    EXPECT_EQ(Query(FilterByItemClassSql("All", kSrv, "O'Brien")).guids, Ids({"1003"}));
    EXPECT_EQ(Query(FilterByItemClassSql("All", "", "")).guids.size(), 20u);
}

// ---------------------------------------------------------------- the Views and Inventory pages

TEST(ViewsPage, NewSaveShowCloneAndDelete) {
    FbConnection& c = Fixture::Get().Connection();
    plimo::TVerbageClass verbage;
    TViewsPage page(c, verbage);
    SqlTableModel grid;
    // New returns an empty string on success and a message for a name that is already taken. A
    // name of one blank also gives an empty string.
    EXPECT_EQ(page.New("A'View"), "");
    EXPECT_EQ(page.New("A'View"), "Unable to add because that view name already exits.");
    EXPECT_EQ(page.New(" "), "");
    page.SetLines(ViewList::Filter, {"ItemName = Gem"});
    page.SetLines(ViewList::Display, {"ItemName"});
    page.SetComments("Gems.\r\n");
    // Save builds the view's statement, so its first parameter is the value of the first filter
    // line.
    EXPECT_EQ(page.Save(kSrv), "");
    EXPECT_EQ(page.LastStatement().params.front(), (std::pair<std::string, std::string>{"FilterValue1", "Gem"}));
    // Show runs the stored version: an edit not saved yet is dropped.
    page.SetLines(ViewList::Filter, {"ItemName = Shield"});
    // Show runs the stored version and loads it back into the page, so the unsaved "Shield" line
    // is replaced by "Gem".
    ASSERT_TRUE(page.Show(kSrv, grid));
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.Text(0, grid.ColumnIndex("GUID")), "1005");
    EXPECT_EQ(page.Lines(ViewList::Filter), (std::vector<std::string>{"ItemName = Gem"}));
    // A refused line leaves the grid as it is and says why.
    page.SetLines(ViewList::Filter, {"(1=1); delete from views"});
    // A refused line is not saved, Show returns false and the grid keeps its earlier single row.
    EXPECT_NE(page.Save(kSrv).find("refused"), std::string::npos);
    EXPECT_FALSE(page.Show(kSrv, grid));
    EXPECT_EQ(grid.rowCount(), 1);
    // Restores a valid filter so that the clone below copies a runnable view.
    page.SetLines(ViewList::Filter, {"ItemName = Gem"});
    EXPECT_EQ(page.Save(kSrv), "");

    // Clone refuses "+" in names and names already taken. On success the copy becomes current,
    // with the filter and comments of the original.
    EXPECT_EQ(page.Clone("Mine+"),
              "Plus symbol cannot be used in view name. These are reserved for views created by author.");
    EXPECT_EQ(page.Clone("A'View"), "Unable to add because that view name already exits.");
    EXPECT_EQ(page.Clone("B'View"), "");
    EXPECT_EQ(page.Current().name, "B'View");
    EXPECT_EQ(page.Current().filter, "ItemName = Gem\r\n");
    EXPECT_EQ(page.Current().comments, "Gems.\r\n");
    EXPECT_TRUE(page.SaveEnabled());
    // A "+" view can't be saved in normal mode but can once ViewMode is set. The flag is turned
    // back off so the later steps run in normal mode.
    page.Choose("+Core");
    EXPECT_FALSE(page.SaveEnabled());
    page.ViewMode = true;
    EXPECT_TRUE(page.SaveEnabled());
    page.ViewMode = false;

    // Deleting makes the entry before the current one current; the first entry leaves the name as it was.
    page.Choose("B'View");
    // Deleting B'View makes A'View, the entry before it, current. Deleting A'View, now the first
    // entry, leaves the current name unchanged. Both are gone from the store afterwards, so the
    // shared fixture ends as it began.
    page.Delete("B'View", page.ListViewNames());
    EXPECT_EQ(page.Current().name, "A'View");
    page.Delete("A'View", page.ListViewNames());
    EXPECT_EQ(page.Current().name, "A'View");
    TViewStore store(c);
    EXPECT_FALSE(store.ViewNameExists("A'View"));
    EXPECT_FALSE(store.ViewNameExists("B'View"));
}

TEST(ViewsPage, ExportAndImport) {
    FbConnection& c = Fixture::Get().Connection();
    plimo::TVerbageClass verbage;
    TViewsPage page(c, verbage);
    std::string message;
    // With no view chosen, Export gives no text and sets the message checked below.
    EXPECT_FALSE(page.Export(message));
    EXPECT_EQ(message, "Cannot export. you need to select a view first.");
    const TView v{"Traded O'View", Lines({"ItemName containing Sword", "(Toon <> 'Bob')"}), Lines({"ItemName"}),
                  Lines({"ItemName", "Toon"}), Lines({"From a friend."})};
    ASSERT_TRUE(TViewStore(c).SaveView(v));
    page.Choose(v.name);
    const auto text = page.Export(message);
    ASSERT_TRUE(text);
    EXPECT_EQ(message, "View named Traded O'View has been copied into your clipboard.");
    ASSERT_TRUE(TViewStore(c).DeleteView(v.name));

    // A fresh page imports the text. This saves the view, makes it current and builds its
    // statement, whose sort lines appear in the order-by clause.
    TViewsPage other(c, verbage);
    EXPECT_EQ(other.Import(*text, kSrv), "");
    EXPECT_EQ(TViewStore(c).LoadView(v.name), v);
    EXPECT_EQ(other.Current(), v);
    EXPECT_NE(other.LastStatement().sql.find("order by ItemName"), std::string::npos);
    // A view with "+" in its name is not imported outside view mode.
    std::string plus = *text;
    // Turns the name into "+Core2 O'View". Outside view mode such a name is refused and nothing is
    // stored.
    plus.replace(plus.find("Traded"), 6, "+Core2");
    EXPECT_EQ(other.Import(plus, kSrv), "Invalid view name. Will not import this.");
    EXPECT_FALSE(TViewStore(c).ViewNameExists("+Core2 O'View"));
    // Blank text imports nothing and reports no error.
    EXPECT_EQ(other.Import("  ", kSrv), "");
    ASSERT_TRUE(TViewStore(c).DeleteView(v.name));
}

TEST(ViewsPage, SearchToggleAndItemClassFilter) {
    plimo::TVerbageClass verbage;
    TViewsPage page(Fixture::Get().Connection(), verbage);
    SqlTableModel grid;
    const TBoundSql before{"Select * from Inventory", {}};
    // The first call turns filtering on, runs the search into the grid (which gains a COMMENTS
    // column) and returns a non-empty result. The second call turns it off, clears the grid and
    // hands back the statement passed in when filtering started.
    const auto on = page.ToggleSearch("All", "o'brien", before, grid);
    ASSERT_TRUE(on);
    EXPECT_TRUE(page.Filtering());
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_GE(grid.ColumnIndex("COMMENTS"), 0);
    const auto off = page.ToggleSearch("All", "o'brien", {}, grid);
    EXPECT_FALSE(page.Filtering());
    EXPECT_EQ(off, before);
    EXPECT_EQ(grid.rowCount(), 0);

    // An unknown class name gives no statement. "armor" selects the ItemClass 2 rows, 2001 and
    // 2002. "Pick a Toon", and "Pick a Server" with "All", add no condition, so all 20 rows come
    // back.
    EXPECT_FALSE(page.FilterByItemClass("No such class", kSrv, "Pick a Toon"));
    const auto armour = page.FilterByItemClass("armor", kSrv, "Pick a Toon");
    ASSERT_TRUE(armour);
    EXPECT_EQ(Query(*armour).guids, Ids({"2001", "2002"}));
    EXPECT_EQ(Query(*page.FilterByItemClass("All", "Pick a Server", "All")).guids.size(), 20u);
}

TEST(ViewsPage, EditingTheListBoxLines) {
    std::vector<std::string> lines{"ItemName", "Toon"};
    // Inserting two names before index 1 returns 3, the position just past them. Index -1 appends
    // and returns -1.
    EXPECT_EQ(InsertFields(lines, 1, {"Burden", "Stack"}), 3);
    EXPECT_EQ(lines, (std::vector<std::string>{"ItemName", "Burden", "Stack", "Toon"}));
    EXPECT_EQ(InsertFields(lines, -1, {"Icon"}), -1);
    EXPECT_EQ(lines.back(), "Icon");
    // Moving the last line down leaves it at 4. Moving it up puts Icon at 3. Deleting index 4 (now
    // Toon) returns 3.
    EXPECT_EQ(MoveLineDown(lines, 4), 4);  // the last line stays last
    EXPECT_EQ(MoveLineUp(lines, 4), 3);
    EXPECT_EQ(lines[3], "Icon");
    EXPECT_EQ(DeleteLine(lines, 4), 3);
    EXPECT_EQ(lines, (std::vector<std::string>{"ItemName", "Burden", "Stack", "Icon"}));
    std::vector<std::string> all{"burden x", "(1=1)"};
    // "burden x" counts as Burden already present, since the first word is compared without case.
    // "(1=1)" names no field, so only Toon and ItemName are appended.
    AppendMissingFields(all, {"Burden", "Toon", "ItemName"});
    EXPECT_EQ(all, (std::vector<std::string>{"burden x", "(1=1)", "Toon", "ItemName"}));
    // Appends a "(1=1)" line at the end and returns its index, 4.
    EXPECT_EQ(AddStatementLine(all), 4);
    EXPECT_EQ(all[4], "(1=1)");
    std::vector<std::string> filter{"ArmourLevel > 300", ""};
    // Replaces the operator and value while keeping the field. On the blank line at 1, the line is
    // removed instead and 0 is returned.
    EXPECT_EQ(RewriteCondition(filter, 0, "<=", "250"), 0);
    EXPECT_EQ(filter[0], "ArmourLevel <= 250");
    EXPECT_EQ(RewriteCondition(filter, 1, "=", "x"), 0);
    EXPECT_EQ(filter, (std::vector<std::string>{"ArmourLevel <= 250"}));
    EXPECT_EQ(InventoryFieldNames().size(), 99u);
}
