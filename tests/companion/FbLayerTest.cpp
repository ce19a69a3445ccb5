/*
 * Tests the database layer beneath the data module. It covers turning named parameters into
 * positional ones, reading numbers and dates from text, binding text into each column type,
 * transactions and their rollback, locking between concurrent writers, and parsing connection
 * texts. Database tests work on a TempDatabase from the test support. They open an FbTransaction,
 * then an FbStatement on it, then an FbCursor from the statement, and writes count only after
 * Commit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbError.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "companion/core/db/NamedParameters.h"
#include "companion/core/db/ValueText.h"
#include "tests/companion/support/DbTestSupport.h"

using namespace lodemere::db;

// Each name is replaced by '?' and listed upper-cased in the order it appears, once per
// occurrence, so a name used twice is bound twice. Colons inside quotes or comments are left
// alone. So is a colon right after a name character or another colon, as "a::int" and "b:c" show.
// Names may hold digits, '_' and '$'.
TEST(NamedParameters, FindsNamesOutsideLiteralsAndComments) {
    struct Case {
        std::string sql, expectSql;
        std::vector<std::string> names;
    } cases[] = {
        {"SELECT * FROM T WHERE A=:a AND B=:Bee", "SELECT * FROM T WHERE A=? AND B=?", {"A", "BEE"}},
        {"UPDATE T SET X=:x WHERE X<>:X", "UPDATE T SET X=? WHERE X<>?", {"X", "X"}},
        {"SELECT ':no', \"Q:no\" FROM T WHERE A=:yes", "SELECT ':no', \"Q:no\" FROM T WHERE A=?", {"YES"}},
        {"SELECT 'it''s :no' FROM T -- :no\nWHERE /* :no */ A=:P1", "SELECT 'it''s :no' FROM T -- :no\nWHERE /* :no */ A=?", {"P1"}},
        {"SELECT a::int, b:c FROM T", "SELECT a::int, b:c FROM T", {}},
        {"INSERT INTO T VALUES(:a_1,:b$2)", "INSERT INTO T VALUES(?,?)", {"A_1", "B$2"}},
    };
    for (const auto& c : cases) {
        const NamedSql n = ParseNamedParameters(c.sql);
        EXPECT_EQ(n.sql, c.expectSql) << c.sql;
        EXPECT_EQ(n.positions, c.names) << c.sql;
    }
}

// The second argument is the power of ten of the stored integer: with -2, "12.345" becomes 1234.5,
// which rounds to 1235. Blanks around the number are allowed and an exponent is read. A lone sign,
// hex, "inf" or trailing letters are not numbers.
TEST(ValueText, NumbersAndDates) {
    std::int64_t v = 0;
    EXPECT_EQ(ParseScaledInteger(" 42 ", 0, v), NumberParse::Ok);
    EXPECT_EQ(v, 42);
    EXPECT_EQ(ParseScaledInteger("12.345", -2, v), NumberParse::Ok);
    EXPECT_EQ(v, 1235);  // rounded half away from zero
    EXPECT_EQ(ParseScaledInteger("-2.5", 0, v), NumberParse::Ok);
    EXPECT_EQ(v, -3);
    EXPECT_EQ(ParseScaledInteger("9223372036854775807", 0, v), NumberParse::Ok);
    EXPECT_EQ(v, INT64_MAX);
    // One above INT64_MAX is out of range rather than not a number.
    EXPECT_EQ(ParseScaledInteger("9223372036854775808", 0, v), NumberParse::OutOfRange);
    EXPECT_EQ(ParseScaledInteger("1e3", 0, v), NumberParse::Ok);
    EXPECT_EQ(v, 1000);
    for (const char* bad : {"", "NM", "abc", "1.2.3", "0x10", "inf", "12abc", "-"})
        EXPECT_EQ(ParseScaledInteger(bad, 0, v), NumberParse::NotANumber) << bad;
    // A zero integer part keeps its sign. The float is written in its shortest form, not with all
    // of its binary digits.
    EXPECT_EQ(FormatScaled(-5, -2), "-0.05");
    EXPECT_EQ(FormatScaled(12345, -2), "123.45");
    EXPECT_EQ(FormatFloat(0.1f), "0.1");
    // Dates are checked against the calendar, so a leap day is valid only in a leap year;
    // fractional seconds are accepted.
    EXPECT_TRUE(ParseDateTime("2024-02-29 13:45:10.5").has_value());
    EXPECT_FALSE(ParseDateTime("2023-02-29").has_value());
    EXPECT_FALSE(ParseDateTime("yesterday").has_value());
}

// Every text meets its column's type in one place: numbers from text, NULL for what is no number or does
// not fit, texts cut to their column (and logged), blobs as they are.
TEST(FbStatement, ConvertsTextToEachColumnType) {
    dbtest::TempDatabase db;
    std::vector<std::string> log;
    db.Connection().SetLog([&](const std::string& l) { log.push_back(l); });
    db.Connection().ExecuteImmediate(
        "CREATE TABLE T (K INTEGER, I INTEGER, S SMALLINT, B BIGINT, F FLOAT, D DOUBLE PRECISION, N NUMERIC(9,2), "
        "V VARCHAR(5), C CHAR(3), DT DATE, TS TIMESTAMP, BL BLOB SUB_TYPE 1)");
    // Of note in the cases below: "12.6" rounds to 13 and NUMERIC(9,2) rounds to two decimals.
    // Out-of-range integers are logged, while "NM" and empty text become NULL silently. An empty
    // VARCHAR stays empty, but an empty blob becomes NULL.
    struct Case {
        std::string column, input, stored;  // stored "<null>" for NULL
        bool logged;
    } cases[] = {
        {"I", "12", "12", false},          {"I", " -7 ", "-7", false},      {"I", "NM", "<null>", false},
        {"I", "", "<null>", false},        {"I", "abc", "<null>", false},   {"I", "12.6", "13", false},
        {"I", "4294967295", "<null>", true}, {"S", "40000", "<null>", true}, {"B", "6442450944", "6442450944", false},
        {"F", "1.25", "1.25", false},      {"F", "NM", "<null>", false},    {"D", "-0.000123", "-0.000123", false},
        {"N", "123.456", "123.46", false}, {"V", "abcdefgh", "abcde", true}, {"V", "", "", false},
        {"C", "xy", "xy", false},          {"DT", "2024-03-01", "2024-03-01", false},
        {"DT", "NM", "<null>", false},     {"TS", "2024-03-01 10:11:12", "2024-03-01 10:11:12", false},
        {"BL", std::string(70000, 'x'), std::string(70000, 'x'), false}, {"BL", "", "<null>", false},
    };
    // Each case writes its own key, so the select reads back just that case's row.
    int key = 0;
    for (const auto& c : cases) {
        ++key;
        // The log is cleared for each case, so the logged flag belongs to this input alone.
        log.clear();
        {
            FbTransaction tx(db.Connection());
            FbStatement ins(tx, "INSERT INTO T (K, " + c.column + ") VALUES (:K, :Value)");
            ins.SetInt64("K", key);
            // "value" binds ":Value", because parameter names match without regard to case.
            ins.SetText("value", c.input);
            EXPECT_EQ(ins.Execute(), 1u);
            tx.Commit();
        }
        FbTransaction tx(db.Connection(), TxMode::ReadOnly);
        FbStatement sel(tx, "SELECT * FROM T WHERE K = :K");
        sel.SetInt64("K", key);
        FbCursor cur = sel.Open();
        ASSERT_TRUE(cur.Next());
        const std::string got = cur.IsNull(c.column) ? "<null>" : cur.Text(c.column);
        EXPECT_EQ(got, c.stored) << c.column << " <- " << c.input.substr(0, 20);
        EXPECT_EQ(!log.empty(), c.logged) << c.column << " <- " << c.input.substr(0, 20);
    }
}

TEST(FbStatement, RepeatedNamesRowCountsAndErrors) {
    dbtest::TempDatabase db;
    db.Connection().ExecuteImmediate("CREATE TABLE T (A INTEGER, B INTEGER)");
    FbTransaction tx(db.Connection());
    // ":v" and ":V" are one name, bound once per row, so B = A + 1 for A = 0 to 4.
    FbStatement ins(tx, "INSERT INTO T (A, B) VALUES (:v, :V + 1)");
    for (int i = 0; i < 5; ++i) {
        ins.SetInt64("v", i);
        ins.Execute();
    }
    FbStatement up(tx, "UPDATE T SET A = A + 10 WHERE A >= :Low");
    up.SetText("LOW", "2");
    // Three rows have A >= 2; they become 12, 13 and 14.
    EXPECT_EQ(up.Execute(), 3u);
    // Binding a name the statement lacks throws, and so does preparing a statement against a
    // missing table.
    EXPECT_THROW(up.SetText("Nope", "1"), FbError);
    EXPECT_THROW(FbStatement(tx, "SELECT * FROM NO_SUCH_TABLE"), FbError);
    FbStatement sel(tx, "SELECT SUM(B - A) AS DIFF, COUNT(*) FROM T");
    FbCursor cur = sel.Open();
    ASSERT_TRUE(cur.Next());
    // SUM(B - A) = 1 + 1 + (3 - 12) + (4 - 13) + (5 - 14) = -25, which is 5 - 30. Columns are
    // found by alias, or by the engine's name COUNT, without regard to case.
    EXPECT_EQ(cur.Int64("diff"), 5 - 30);
    EXPECT_EQ(cur.Int64("COUNT"), 5);
}

TEST(FbTransaction, ReadOnlyRefusesWritesAndScopeEndRollsBack) {
    dbtest::TempDatabase db;
    db.Connection().ExecuteImmediate("CREATE TABLE T (A INTEGER)");
    {
        FbTransaction ro(db.Connection(), TxMode::ReadOnly);
        // Preparing the insert succeeds in a read-only transaction; only executing it throws.
        FbStatement ins(ro, "INSERT INTO T (A) VALUES (1)");
        EXPECT_THROW(ins.Execute(), FbError);
    }
    {
        FbTransaction tx(db.Connection());
        FbStatement ins(tx, "INSERT INTO T (A) VALUES (1)");
        ins.Execute();
    }  // not committed
    {
        FbTransaction tx(db.Connection());
        tx.Execute("SAVEPOINT S1");
        FbStatement ins(tx, "INSERT INTO T (A) VALUES (2)");
        ins.Execute();
        // Rolling back to the savepoint undoes the insert of 2. The same statement then runs
        // again, so 2 is stored once.
        tx.Execute("ROLLBACK TO SAVEPOINT S1");
        ins.Execute();
        tx.Commit();
    }
    FbTransaction tx(db.Connection(), TxMode::ReadOnly);
    FbStatement sel(tx, "SELECT COUNT(*) FROM T");
    FbCursor cur = sel.Open();
    ASSERT_TRUE(cur.Next());
    // The 1 from the uncommitted block was rolled back and 2 was stored once, which leaves one
    // row.
    EXPECT_EQ(cur.Int64(size_t{0}), 1);
}

// What two companions storing into one database rely on: a key that an open transaction added (and
// removed again) holds another connection's insert of it until that transaction ends, an update of a row
// another transaction changed fails as a conflict once that one commits, and a bounded wait ends as a
// conflict while the other still holds the row.
TEST(FbTransaction, ConcurrentWritersWaitAndConflictsAreTold) {
    dbtest::TempDatabase db;
    db.Connection().ExecuteImmediate("CREATE TABLE K (KEYTEXT VARCHAR(20) NOT NULL, N INTEGER)");
    db.Connection().ExecuteImmediate("CREATE UNIQUE INDEX K_IDX ON K (KEYTEXT)");
    db.Connection().ExecuteImmediate("INSERT INTO K (KEYTEXT, N) VALUES ('row', 0)");
    FbConnection inserter, updater;
    inserter.Open(db.Path(), dbtest::EmbeddedCredentials());
    updater.Open(db.Path(), dbtest::EmbeddedCredentials());
    // The holder keeps its transaction open after adding and removing 'x' and changing 'row'.
    FbTransaction holder(db.Connection());
    holder.Execute("INSERT INTO K (KEYTEXT) VALUES ('x')");
    holder.Execute("DELETE FROM K WHERE KEYTEXT = 'x'");
    holder.Execute("UPDATE K SET N = 1 WHERE KEYTEXT = 'row'");
    {
        FbConnection bounded;
        bounded.Open(db.Path(), dbtest::EmbeddedCredentials());
        // The third argument bounds the wait for the lock, so the update must end as a conflict
        // rather than wait on or succeed.
        FbTransaction tx(bounded, TxMode::ReadWrite, 1);
        try {
            tx.Execute("UPDATE K SET N = 3 WHERE KEYTEXT = 'row'");
            ADD_FAILURE() << "the update did not wait for the holder";
        } catch (const FbError& e) {
            EXPECT_TRUE(e.IsConflict()) << e.what();
        }
    }
    std::atomic<bool> inserted{false}, updated{false};
    std::string updateError;
    // Each thread writes through its own connection, and both should block on the holder.
    std::thread insert([&] {
        FbTransaction tx(inserter);
        tx.Execute("INSERT INTO K (KEYTEXT) VALUES ('x')");
        inserted = true;
        tx.Commit();
    });
    std::thread update([&] {
        FbTransaction tx(updater);
        try {
            tx.Execute("UPDATE K SET N = 2 WHERE KEYTEXT = 'row'");
        } catch (const FbError& e) {
            updateError = e.IsConflict() ? "conflict" : e.what();
        }
        updated = true;
    });
    // For 300 ms neither thread may finish, which shows that both are waiting.
    EXPECT_FALSE(testsupport::WaitFor([&] { return inserted || updated; }, std::chrono::milliseconds(300)));
    // Once the holder commits, 'x' is free, so the insert succeeds. 'row' was changed by a
    // now-committed transaction, so the update fails as a conflict.
    holder.Commit();
    // Joining before the checks makes the threads' writes to inserted and updateError visible
    // here.
    insert.join();
    update.join();
    EXPECT_TRUE(inserted);
    EXPECT_EQ(updateError, "conflict");
}

// A single letter before the colon is a drive, and "./x:y.fdb" starts as a path, so both stay
// local. "host:path" is remote, and "host/port:path" also gives the port.
TEST(ConnectionText, PlainPathsAreLocal) {
    struct Case {
        std::string text;
        bool remote;
        std::string host, port, path;
    } cases[] = {
        {"/home/a/AsheronCall.FDB", false, "", "", "/home/a/AsheronCall.FDB"},
        {"./x:y.fdb", false, "", "", "./x:y.fdb"},
        {"C:\\db\\a.fdb", false, "", "", "C:\\db\\a.fdb"},
        {"localhost:D:\\FBDatabases\\AsheronCall.FDB", true, "localhost", "", "D:\\FBDatabases\\AsheronCall.FDB"},
        {"127.0.0.1/3051:/var/db/a.fdb", true, "127.0.0.1", "3051", "/var/db/a.fdb"},
    };
    for (const auto& c : cases) {
        const ConnectionTarget t = ParseConnectionText(c.text);
        EXPECT_EQ(t.remote, c.remote) << c.text;
        EXPECT_EQ(t.host, c.host) << c.text;
        EXPECT_EQ(t.port, c.port) << c.text;
        EXPECT_EQ(t.path, c.path) << c.text;
    }
}
