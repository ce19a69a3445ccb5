/*
 * Tests the Firebird schema check on temporary databases. A fresh database and one built from the
 * oldest schema script must end with the same catalogue after CheckTables. Running the check again
 * must change nothing, the triggers it creates must number and date-stamp rows, and a marker file
 * must make TOONS be dropped and recreated. Snapshot reads the user objects from the RDB$ system
 * tables into a sorted set of text lines, and Difference compares two such sets, so an upgrade is
 * judged by catalogue equality rather than by the steps it ran.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "companion/core/DatabaseSchema.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbScript.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "tests/companion/support/DbTestSupport.h"

using namespace lodemere;
using namespace lodemere::db;

namespace {

// Collapses every run of spaces, tabs, CR and LF to one space and drops leading and trailing runs.
// For example, "  a\n\tb  " becomes "a b". This way trigger source and space-padded name columns
// compare equal whatever layout they were created with.
std::string Squash(const std::string& s) {
    std::string out;
    bool blank = false;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// Every user object of a database as sorted lines: tables with their columns and types, indexes with their
// columns, triggers with their kind and body, generators.
std::set<std::string> Snapshot(FbConnection& c) {
    std::set<std::string> out;
    // One read-only transaction serves all five queries, so the snapshot sees one consistent
    // state.
    FbTransaction tx(c, TxMode::ReadOnly);
    // Each row becomes its tag followed by every column after a '|'. The tag keeps rows of
    // different queries apart, and the set sorts them and folds duplicates into one.
    auto collect = [&](const std::string& sql, const std::string& tag) {
        FbStatement st(tx, sql);
        FbCursor cur = st.Open();
        while (cur.Next()) {
            std::string line = tag;
            for (size_t i = 0; i < cur.ColumnCount(); ++i) line += "|" + Squash(cur.Text(i));
            out.insert(line);
        }
    };
    // User table columns with their domain's type, length, scale and subtype and the NOT NULL
    // flag; a system flag of 0 excludes the server's own tables.
    collect("SELECT R.RDB$RELATION_NAME, RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH, F.RDB$FIELD_SCALE, "
            "F.RDB$FIELD_SUB_TYPE, RF.RDB$NULL_FLAG FROM RDB$RELATIONS R "
            "JOIN RDB$RELATION_FIELDS RF ON RF.RDB$RELATION_NAME = R.RDB$RELATION_NAME "
            "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE R.RDB$SYSTEM_FLAG = 0",
            "column");
    // Index columns with their positions, leaving out indexes named from RDB$. Those are names the
    // server generates itself, so two databases built in different orders would otherwise differ.
    collect("SELECT I.RDB$INDEX_NAME, I.RDB$RELATION_NAME, I.RDB$UNIQUE_FLAG, S.RDB$FIELD_NAME, S.RDB$FIELD_POSITION "
            "FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
            "WHERE I.RDB$SYSTEM_FLAG = 0 AND I.RDB$INDEX_NAME NOT STARTING WITH 'RDB$'",
            "index");
    collect("SELECT RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_TYPE, RDB$TRIGGER_INACTIVE, RDB$TRIGGER_SOURCE "
            "FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0",
            "trigger");
    // Only generator names are compared, not their current values.
    collect("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0", "generator");
    collect("SELECT RDB$CONSTRAINT_NAME, RDB$RELATION_NAME, RDB$CONSTRAINT_TYPE, RDB$INDEX_NAME FROM RDB$RELATION_CONSTRAINTS "
            "WHERE RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'",
            "key");
    return out;
}

// Lines present in only one of the two sets, from either side; an empty result means the snapshots
// match. Both inputs are std::set and so already sorted, as set_symmetric_difference requires.
std::vector<std::string> Difference(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::vector<std::string> d;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(d));
    return d;
}

// The oldest schema as an SQL script, read from the test data folder that the build defines.
std::string OldestSchema() { return testsupport::ReadAll(std::string(PLM_TEST_DATA_DIR) + "/OldestSchema.sql"); }

} // namespace

TEST(TableCheck, OldestAndEmptyDatabasesEndTheSame) {
    dbtest::TempDatabase fresh;
    // The snapshot of a database checked from nothing is the target that the upgraded database
    // must reach.
    CheckTables(fresh.Connection(), true);
    const auto expected = Snapshot(fresh.Connection());
    EXPECT_TRUE(SchemaIsCurrent(fresh.Connection()));
    for (const auto& t : SchemaTables()) EXPECT_TRUE(TableExists(fresh.Connection(), t.name)) << t.name;

    dbtest::TempDatabase old;
    RunScript(old.Connection(), OldestSchema());
    // The script must leave a database that the check sees as out of date, or no upgrade would
    // run.
    ASSERT_FALSE(SchemaIsCurrent(old.Connection()));
    // A row stored by the old schema, with values the old columns hold.
    old.Connection().ExecuteImmediate(
        "INSERT INTO INVENTORY (GUID, ITEMNAME, CONTAINER, DESCRIPTION, MULETO) VALUES ('123', 'Sword', 2000000000, 'old', 'x')");
    // The options are, in the order the tests use them, a caption callback, a log callback and a
    // marker file path; only the log is captured here.
    std::vector<std::string> log;
    CheckTables(old.Connection(), true, {{}, [&](const std::string& l) { log.push_back(l); }, {}});
    const auto upgraded = Snapshot(old.Connection());
    // An empty difference means the upgrade produced exactly the catalogue of a fresh build.
    EXPECT_EQ(Difference(expected, upgraded), std::vector<std::string>{});
    EXPECT_FALSE(std::count(log.begin(), log.end(), "Oops"));

    // The old row is still there and readable through the widened columns; the new triggers stamp it.
    FbTransaction tx(old.Connection());
    // Binding the value as text leaves the column's type to decide whether it fits.
    FbStatement up(tx, "UPDATE INVENTORY SET SPECIALPROPS2 = :Flags WHERE GUID = :Guid");
    up.SetText("Flags", "6442450944");  // above 2^32: needs the 64-bit column
    up.SetText("Guid", "123");
    EXPECT_EQ(up.Execute(), 1u);
    FbStatement sel(tx, "SELECT * FROM INVENTORY");
    FbCursor cur = sel.Open();
    ASSERT_TRUE(cur.Next());
    EXPECT_EQ(cur.Text("ITEMNAME"), "Sword");
    // Two billion fits in 32 bits, so the old value must read back unchanged after the column was
    // widened.
    EXPECT_EQ(cur.Int64("CONTAINER"), 2000000000);
    EXPECT_EQ(cur.Text("SPECIALPROPS2"), "6442450944");
    EXPECT_FALSE(cur.Text("MOD_DATE").empty());
    // IndexOf gives -1 for a column the row does not have: MULETO, which the old insert filled,
    // was removed by the upgrade.
    EXPECT_EQ(cur.IndexOf("MULETO"), -1);
}

TEST(TableCheck, RunningAgainChangesNothing) {
    dbtest::TempDatabase db;
    // False selects the full path, which the next call repeats on a database that is already
    // current.
    CheckTables(db.Connection(), false);
    const auto first = Snapshot(db.Connection());
    CheckTables(db.Connection(), false);  // full path again: every statement fails or finds nothing to do
    EXPECT_EQ(Difference(first, Snapshot(db.Connection())), std::vector<std::string>{});
    std::vector<std::string> captions;
    // Only a caption callback this time; the last caption marks the end of the check.
    CheckTables(db.Connection(), true, {[&](const std::string& c) { captions.push_back(c); }, {}, {}});
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions.back(), "Lodemere --STANDBY TABLE CHECK DONE");
}

TEST(TableCheck, TriggersNumberAndStampRows) {
    dbtest::TempDatabase db;
    CheckTables(db.Connection(), true);
    FbTransaction tx(db.Connection());
    // No ID is given, so the trigger assigns 1 and then 2 on this fresh database.
    FbStatement ins(tx, "INSERT INTO VIEWS (ViewName) VALUES (:ViewName)");
    ins.SetText("ViewName", "a");
    ins.Execute();
    ins.SetText("ViewName", "b");
    ins.Execute();
    FbStatement sel(tx, "SELECT ID, CREATE_DATE FROM VIEWS ORDER BY ID");
    FbCursor cur = sel.Open();
    ASSERT_TRUE(cur.Next());
    EXPECT_EQ(cur.Int64("ID"), 1);
    // CREATE_DATE was not inserted, so a non-null value shows that the trigger filled it.
    EXPECT_FALSE(cur.IsNull("CREATE_DATE"));
    ASSERT_TRUE(cur.Next());
    EXPECT_EQ(cur.Int64("ID"), 2);
}

TEST(TableCheck, DropToonsMarkerRebuildsTheTable) {
    dbtest::TempDatabase db;
    CheckTables(db.Connection(), true);
    db.Connection().ExecuteImmediate("INSERT INTO TOONS (SERVER, TOON) VALUES ('S', 'T')");
    // The marker lies in the database's own folder; an empty file is enough.
    const std::string marker = db.Dir().File("DropToons.txt");
    testsupport::WriteAll(marker, "");
    CheckTables(db.Connection(), true, {{}, {}, marker});
    // The check deletes the marker once it has acted on it.
    EXPECT_FALSE(std::filesystem::exists(marker));
    FbTransaction tx(db.Connection(), TxMode::ReadOnly);
    FbStatement st(tx, "SELECT COUNT(*) FROM TOONS");
    FbCursor cur = st.Open();
    ASSERT_TRUE(cur.Next());
    // The row inserted before the check is gone, so the table was recreated rather than kept.
    EXPECT_EQ(cur.Int64(size_t{0}), 0);
}
