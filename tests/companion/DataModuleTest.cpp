/*
 * Checks the companion's settings and its data module against real embedded databases made in
 * temporary folders. Version texts, home-folder resolution and the settings file are tested on
 * their own. The data module tests build a Companion, whose constructor sets the embedded login
 * and connects, so each of them starts from a database freshly built from the template. Count and
 * Exec each run their statement in a transaction of their own, so every write is committed before
 * the next check reads it. The last two tests drive SqlTableModel over a bare temporary database:
 * typed cells, text conversion, batched fetching, filters and a connection closed under the model.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>

#include "companion/core/CompanionSettings.h"
#include "companion/core/DMFB.h"
#include "companion/core/DMSupportDCS.h"
#include "companion/core/DatabaseSchema.h"
#include "companion/core/ReferenceData.h"
#include "companion/core/VersionText.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbServices.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "companion/core/db/SqlTableModel.h"
#include "plugin/display/DyeReference.h"
#include "tests/companion/support/DbTestSupport.h"

using namespace lodemere;
using namespace lodemere::db;

namespace {

// Answers the first column of the first row, or -1 when the query gives no row. The cursor and the
// statement are declared after the transaction, so they are destroyed before it ends on return.
std::int64_t Count(FbConnection& c, const std::string& sql) {
    FbTransaction tx(c, TxMode::ReadOnly);
    FbStatement st(tx, sql);
    FbCursor cur = st.Open();
    return cur.Next() ? cur.Int64(size_t{0}) : -1;
}

// Every parameter is bound as text whatever its column type, relying on the statement's own
// conversion. The commit makes the change visible to the transactions that Count opens later.
void Exec(FbConnection& c, const std::string& sql, const std::vector<std::pair<std::string, std::string>>& params) {
    FbTransaction tx(c);
    FbStatement st(tx, sql);
    for (const auto& [n, v] : params) st.SetText(n, v);
    st.Execute();
    tx.Commit();
}

// A companion home with the embedded default database, connected.
struct Companion {
    testsupport::TempDir dir;
    TCompanionSettings settings{dir.Path() / "home"};
    std::vector<std::string> log;
    // The second callback answers yes to every question and the third keeps each log line in log.
    // The members above are declared first, so the settings and the log already exist when dm is
    // built from them.
    TDMFB dm{settings, {{}, [](const std::string&, const std::string&) { return true; },
                        [this](const std::string& l) { log.push_back(l); }, {}, {}}};
    Companion() {
        // The login has to be set before connecting. The failure detail is streamed into the
        // expectation, so a broken engine setup shows why it failed.
        settings.SetDatabaseCredentials(dbtest::EmbeddedCredentials());
        const auto r = dm.ConnectDatabase();
        EXPECT_TRUE(r.connected) << r.detail;
    }
};

} // namespace

// Parts compare as integers, not as text: "1.10" beats "1.9" because 10 > 9, even though the text
// "1.1" sorts below "1.9". Missing parts count as zero, leading zeros vanish, and "1b" still ranks
// above "1a".
TEST(VersionText, ComparesPartsAsNumbers) {
    EXPECT_GT(CompareVersionTexts("1.10.0.0", "1.9.0.0"), 0);
    EXPECT_LT(CompareVersionTexts("1.2", "1.10"), 0);
    EXPECT_EQ(CompareVersionTexts("1.2", "1.2.0.0"), 0);
    EXPECT_EQ(CompareVersionTexts("01.2", "1.2"), 0);
    EXPECT_GT(CompareVersionTexts("2.0.0.1b", "2.0.0.1a"), 0);
}

// Puts the named environment variables back as they were when it goes.
struct SavedEnv {
    // An unset variable is kept as nullopt, so the destructor can unset it again instead of
    // leaving it set to an empty text.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    explicit SavedEnv(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const char* v = std::getenv(n);
            saved.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    // Without this, the variables a test changes would leak into every test that runs after it in
    // the same process.
    ~SavedEnv() {
        for (const auto& [n, v] : saved) {
            if (v) setenv(n.c_str(), v->c_str(), 1);
            else unsetenv(n.c_str());
        }
    }
};

// The order of precedence is: a --home argument in either the separate or the "=" form, then
// LODEMERE_HOME, then XDG_DATA_HOME with "lodemere" appended, and last HOME with
// ".local/share/lodemere" appended.
TEST(CompanionSettings, HomeFolderResolution) {
    testsupport::TempDir dir;
    SavedEnv env{"LODEMERE_HOME", "XDG_DATA_HOME", "HOME"};
    setenv("LODEMERE_HOME", "/env/home", 1);
    setenv("XDG_DATA_HOME", "/xdg", 1);
    EXPECT_EQ(ResolveHomeFolder({"lodemere", "--home", "/arg"}), "/arg");
    EXPECT_EQ(ResolveHomeFolder({"lodemere", "--home=/arg2"}), "/arg2");
    EXPECT_EQ(ResolveHomeFolder({"lodemere"}), "/env/home");
    unsetenv("LODEMERE_HOME");
    EXPECT_EQ(ResolveHomeFolder({"lodemere"}), "/xdg/lodemere");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", dir.Path().c_str(), 1);
    // With no arguments at all the fallback still applies. HOME points at the temporary folder, so
    // the expected path belongs to this test alone.
    EXPECT_EQ(ResolveHomeFolder({}), dir.Path() / ".local/share/lodemere");
}

TEST(CompanionSettings, FilesDefaultsAndOwnerOnlyIni) {
    testsupport::TempDir dir;
    const auto home = dir.Path() / "home";
    {
        TCompanionSettings s(home);
        EXPECT_EQ(s.DataBaseName(), (home / "AsheronCall.FDB").string());
        EXPECT_EQ(testsupport::ReadAll(s.FBDataFileName().string()), (home / "AsheronCall.FDB").string());
        EXPECT_EQ(s.DatabaseCredentials().user, "SYSDBA");
        EXPECT_EQ(s.DatabaseCredentials().password, ""); // no built-in password
        s.SetDatabaseCredentials({"ALICE", "s3cret", "R"});
        s.SetWindowPlacement({10, 20, 300, 400});
        s.SetServerSelected("Leafcull");
        struct stat st {};
        // The settings file holds the database password, and it is expected to be readable and
        // writable by its owner alone (mode 0600).
        ASSERT_EQ(stat(s.IniFileName().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // A cfg file in the home overrides the default database name, and its trailing CR LF is
    // expected to be dropped.
    testsupport::WriteAll((home / "Lodemere.cfg").string(), "db.example:/srv/a.fdb\r\n");
    TCompanionSettings again(home);
    EXPECT_EQ(again.DataBaseName(), "db.example:/srv/a.fdb");
    EXPECT_EQ(again.DatabaseCredentials().password, "s3cret");
    EXPECT_EQ(again.DatabaseCredentials().role, "R");
    // The environment's login wins (a headless companion run as a service).
    setenv("LODEMERE_DB_PASSWORD", "from-env", 1);
    // The environment password replaces the stored one while the stored user still applies.
    // Unsetting it right after keeps it out of later tests.
    EXPECT_EQ(again.DatabaseCredentials().password, "from-env");
    EXPECT_EQ(again.DatabaseCredentials().user, "ALICE");
    unsetenv("LODEMERE_DB_PASSWORD");
    EXPECT_EQ(again.WindowPlacement().width, 300);
    EXPECT_EQ(again.ServerSelected(), "Leafcull");
}

// The first connect is expected to leave both the database and the Start.FDB template in the home.
// The database must be at the current schema, with every reference title and every core view. Core
// views are counted as those whose name contains '+'.
TEST(DataModule, FirstConnectBuildsTheDatabaseFromTheTemplate) {
    Companion c;
    auto& conn = c.dm.Connection();
    EXPECT_TRUE(std::filesystem::exists(c.settings.Home() / "AsheronCall.FDB"));
    EXPECT_TRUE(std::filesystem::exists(c.settings.Home() / "Start.FDB"));
    EXPECT_TRUE(SchemaIsCurrent(conn));
    EXPECT_EQ(Count(conn, "SELECT COUNT(*) FROM TITLES"), static_cast<std::int64_t>(ReferenceTitles().size()));
    EXPECT_EQ(Count(conn, "SELECT COUNT(*) FROM TITLES WHERE TitleID = 1 AND TitleName = 'Adventurer'"), 1);
    EXPECT_EQ(Count(conn, "SELECT COUNT(*) FROM VIEWS WHERE ViewName CONTAINING '+'"),
              static_cast<std::int64_t>(CoreViews().size()));
    EXPECT_FALSE(c.dm.EngineVersion().empty());
}

// The version is written under a full path but read back under the bare name, so it is keyed by
// the program's file name. An update is needed only when the running version is numerically higher
// than the stored one.
TEST(DataModule, StoredVersionComparesAsNumbers) {
    Companion c;
    EXPECT_TRUE(c.dm.NeedsVersionUpdate("lodemere", "1.9.0.0"));  // nothing stored yet
    c.dm.WriteStoredVersion("/opt/bin/lodemere", "1.9.0.0");
    EXPECT_EQ(c.dm.ReadStoredVersion("lodemere"), "1.9.0.0");
    EXPECT_TRUE(c.dm.NeedsVersionUpdate("lodemere", "1.10.0.0"));
    EXPECT_FALSE(c.dm.NeedsVersionUpdate("lodemere", "1.9.0.0"));
    EXPECT_FALSE(c.dm.NeedsVersionUpdate("lodemere", "1.8.9.9"));
}

// Damages the database the way an older import might have. It then expects ApplyVersionUpdate to
// repair the shipped data while leaving the user's own rows alone.
TEST(DataModule, VersionUpdateImportsViewsTitlesAndPalettesFromTheTemplate) {
    Companion c;
    auto& conn = c.dm.Connection();
    const std::string core = CoreViews().front().name;
    // The first core view's filter is overwritten, and a user view 'Mine' is added that the update
    // must keep.
    Exec(conn, "UPDATE VIEWS SET ViewFilter = :F WHERE ViewName = :N", {{"F", "(1=0)\r\n"}, {"N", core}});
    Exec(conn, "INSERT INTO VIEWS (ViewName, ViewFilter) VALUES ('Mine', '(2=2)')", {});
    // Titles an earlier import stored without their numbers, and one lost entirely.
    Exec(conn, "UPDATE TITLES SET TitleID = NULL WHERE TitleID IN (1, 2)", {});
    Exec(conn, "DELETE FROM TITLES WHERE TitleID = 3", {});
    Exec(conn, "DELETE FROM VIEWS WHERE ViewName = :N", {{"N", CoreViews().back().name}});
    // A shipped dye palette lost, and one the user replaced, which stays the user's.
    const auto dyes = plimo::ReferenceDyes();
    // Palettes are keyed by the PaletteId of a dye's palette. The first dye's row is deleted and
    // the second's bitmap becomes the four bytes 'mine'.
    Exec(conn, "DELETE FROM PALETTES WHERE Palette = :P", {{"P", std::to_string(PaletteId(dyes[0].palette))}});
    Exec(conn, "UPDATE PALETTES SET BMP = 'mine' WHERE Palette = :P", {{"P", std::to_string(PaletteId(dyes[1].palette))}});

    c.dm.ApplyVersionUpdate("lodemere", "2.0.0.0");
    // The lost palette comes back and the replaced one is expected to survive: exactly one row
    // keeps a four-byte bitmap.
    EXPECT_EQ(Count(conn, "SELECT COUNT(*) FROM PALETTES"), static_cast<std::int64_t>(dyes.size()));
    EXPECT_EQ(Count(conn, "SELECT COUNT(*) FROM PALETTES WHERE Palette = " + std::to_string(PaletteId(dyes[0].palette))), 1);
    EXPECT_EQ(Count(conn, "SELECT COUNT(*) FROM PALETTES WHERE OCTET_LENGTH(BMP) = 4"), 1);

    FbTransaction tx(conn, TxMode::ReadOnly);
    FbStatement view(tx, "SELECT ViewFilter FROM VIEWS WHERE ViewName = :N");
    view.SetText("N", core);
    FbCursor v = view.Open();
    ASSERT_TRUE(v.Next());
    // The core view's filter is expected to be the shipped one again. 'Mine' remains, so the views
    // number the core views plus one, with the deleted last core view restored.
    EXPECT_EQ(v.Text("ViewFilter"), CoreViews().front().filter);
    v.Close();
    EXPECT_EQ(Count(conn, "SELECT COUNT(*) FROM VIEWS WHERE ViewName = 'Mine'"), 1);
    EXPECT_EQ(Count(conn, "SELECT COUNT(*) FROM VIEWS"), static_cast<std::int64_t>(CoreViews().size()) + 1);
    // Titles without numbers are replaced rather than duplicated. None stays NULL, and the total
    // matches the reference list exactly, so the deleted title 3 is back too.
    EXPECT_EQ(Count(conn, "SELECT COUNT(*) FROM TITLES WHERE TitleID IS NULL"), 0);
    EXPECT_EQ(Count(conn, "SELECT COUNT(*) FROM TITLES"), static_cast<std::int64_t>(ReferenceTitles().size()));
    EXPECT_EQ(Count(conn, "SELECT COUNT(*) FROM TITLES WHERE TitleID IN (1, 2, 3)"), 3);
    EXPECT_EQ(c.dm.ReadStoredVersion("lodemere"), "2.0.0.0");
}

// A comment is an orphan when no inventory row has its server and GUID. For server A, GUID 9 has
// no item anywhere and GUID 2 exists only on B, so both count as orphans, while GUID 1 is kept.
TEST(DataModule, OrphanCommentsOnlyOfTheChosenServer) {
    Companion c;
    auto& conn = c.dm.Connection();
    Exec(conn, "INSERT INTO INVENTORY (SERVER, GUID, ITEMNAME) VALUES ('A', '1', 'Kept')", {});
    Exec(conn, "INSERT INTO INVENTORY (SERVER, GUID, ITEMNAME) VALUES ('B', '2', 'Other')", {});
    const char* comments[][3] = {
        {"A", "1", "has item"}, {"A", "9", "orphan of A"}, {"A", "2", "item 2 is on B only"},
        {"B", "2", "has item on B"}, {"B", "8", "orphan of B"},
    };
    for (const auto& cm : comments)
        Exec(conn, "INSERT INTO ITEMCOMMENTS (SERVER, GUID, COMMENTS) VALUES (:S, :G, :C)", {{"S", cm[0]}, {"G", cm[1]}, {"C", cm[2]}});
    Exec(conn, "INSERT INTO ITEMCOMMENTS (SERVER, GUID, COMMENTS) VALUES ('B', NULL, 'no id on B')", {});

    const auto list = c.dm.ListOrphanComments("A");
    // The list starts with a count line and then has one "[GUID] comment" line per orphan, here in
    // GUID order.
    EXPECT_EQ(list, (std::vector<std::string>{"2 comments lost.", "[2] item 2 is on B only", "[9] orphan of A"}));
    // The delete removes just A's two orphans; B's rows stay, including the one with a NULL GUID.
    EXPECT_EQ(c.dm.DeleteOrphanComments("A"), 2u);
    EXPECT_EQ(Count(conn, "SELECT COUNT(*) FROM ITEMCOMMENTS WHERE SERVER = 'A'"), 1);
    EXPECT_EQ(Count(conn, "SELECT COUNT(*) FROM ITEMCOMMENTS WHERE SERVER = 'B'"), 3);  // untouched
}

// Fills the table and then frees space, so compressing has pages to reclaim. The restored copy is
// then compared against figures taken before compressing.
TEST(DataModule, CompressKeepsEveryRow) {
    Companion c;
    auto& conn = c.dm.Connection();
    {
        FbTransaction tx(conn);
        FbStatement ins(tx, "INSERT INTO INVENTORY (SERVER, GUID, ITEMNAME, DESCRIPTION) VALUES ('S', :G, :N, :D)");
        // Inserts 300 rows with a 1500-byte description each, all in one transaction.
        for (int i = 0; i < 300; ++i) {
            ins.SetText("G", std::to_string(i));
            ins.SetText("N", "Item " + std::to_string(i));
            ins.SetText("D", std::string(1500, static_cast<char>('a' + i % 26)));
            ins.Execute();
        }
        tx.Commit();
    }
    // GUIDs are text, so this deletes "1", "10" to "19" and "100" to "199". That is 1 + 10 + 100 =
    // 111 rows, leaving 189.
    Exec(conn, "DELETE FROM INVENTORY WHERE GUID STARTING WITH '1'", {});
    const auto rows = Count(conn, "SELECT COUNT(*) FROM INVENTORY");
    const auto sum = Count(conn, "SELECT SUM(CAST(GUID AS INTEGER)) FROM INVENTORY");

    // The result carries the path of the restored file, named AsheronCall.SNP. On failure the last
    // log line is printed.
    const auto r = c.dm.CompressDatabase();
    ASSERT_TRUE(r.ok) << (r.lines.empty() ? "" : r.lines.back());
    EXPECT_EQ(std::filesystem::path(r.restoredPath).filename(), "AsheronCall.SNP");
    FbConnection copy;
    copy.Open(r.restoredPath, dbtest::EmbeddedCredentials());
    // The row count, the GUID sum and the shortest description length must all match, so no row
    // was lost and no text was cut.
    EXPECT_EQ(Count(copy, "SELECT COUNT(*) FROM INVENTORY"), rows);
    EXPECT_EQ(Count(copy, "SELECT SUM(CAST(GUID AS INTEGER)) FROM INVENTORY"), sum);
    EXPECT_EQ(Count(copy, "SELECT COUNT(*) FROM TITLES"), static_cast<std::int64_t>(ReferenceTitles().size()));
    EXPECT_EQ(Count(copy, "SELECT MIN(OCTET_LENGTH(DESCRIPTION)) FROM INVENTORY"), 1500);
}

// The data module disconnects first. The dialect is then lowered to 1 through the services
// interface and checked on a separate connection. A reconnect is expected to raise it to 3 again.
TEST(DataModule, ConnectSetsDialectThree) {
    Companion c;
    const auto target = c.dm.Connection().Target();
    c.dm.Disconnect();
    FbServices(target, dbtest::EmbeddedCredentials()).SetDialect(target.path, 1);
    {
        // This check connection is closed by the end of its block, before the data module connects
        // again.
        FbConnection check;
        check.Open(target.path, dbtest::EmbeddedCredentials());
        ASSERT_EQ(check.Dialect(), 1);
    }
    ASSERT_TRUE(c.dm.ConnectDatabase().connected);
    EXPECT_EQ(c.dm.Connection().Dialect(), 3);
}

TEST(DataModule, NoServerGivesTheConfigureMessage) {
    testsupport::TempDir dir;
    TCompanionSettings settings(dir.Path() / "home");
    // Port 1 on the loopback address: nothing listens there.
    settings.SetDataBaseName("127.0.0.1/1:" + (dir.Path() / "AsheronCall.FDB").string());
    TDMFB dm(settings);
    const auto r = dm.ConnectDatabase();
    EXPECT_FALSE(r.connected);
    EXPECT_FALSE(dm.Connected());
    EXPECT_EQ(r.message, "Unable to connect. Either you need to configure or start firebird server.");
    EXPECT_FALSE(r.detail.empty());
    // The failed connect must not fall back to creating the database file at the given path.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "AsheronCall.FDB"));
}

// A second data module on the same settings asks its question through a callback whose answer the
// test flips.
TEST(DataModule, CreateFromTemplateAsksBeforeReplacing) {
    Companion c;
    Exec(c.dm.Connection(), "INSERT INTO TOONS (SERVER, TOON) VALUES ('S', 'Keep')", {});
    bool answer = false;
    TDMFB asking(c.settings, {{}, [&](const std::string&, const std::string& q) {
                                  EXPECT_EQ(q, "You will loose all your data. Continue?");
                                  return answer;
                              }, {}, {}, {}});
    // Answering No returns an empty log, and the first module's row stays.
    EXPECT_TRUE(asking.CreateDatabaseFromTemplate().empty());  // "No": nothing changes
    EXPECT_EQ(Count(c.dm.Connection(), "SELECT COUNT(*) FROM TOONS"), 1);
    // The first module lets go of the database before Yes replaces it. The log then names the two
    // steps.
    c.dm.Disconnect();
    answer = true;
    const auto log = asking.CreateDatabaseFromTemplate();
    EXPECT_EQ(log, (std::vector<std::string>{"Deleting.", "Created database."}));
    ASSERT_TRUE(c.dm.ConnectDatabase().connected);
    // The reconnect finds the fresh database, without the row added earlier.
    EXPECT_EQ(Count(c.dm.Connection(), "SELECT COUNT(*) FROM TOONS"), 0);
}

TEST(SqlTableModel, RowsColumnsAndWindows1252Text) {
    dbtest::TempDatabase db;
    db.Connection().ExecuteImmediate("CREATE TABLE T (NAME VARCHAR(20), N INTEGER, F DOUBLE PRECISION)");
    Exec(db.Connection(), "INSERT INTO T VALUES (:N, 7, 1.5)", {{"N", "Caf\xe9 \x80"}});
    Exec(db.Connection(), "INSERT INTO T VALUES ('b', NULL, NULL)", {});
    SqlTableModel model;
    // The "7" arrives as text and is converted for the integer column. With NAME descending, 'b'
    // comes first here and the other row is row 1.
    ASSERT_TRUE(model.SetQuery(db.Connection(), "SELECT * FROM T WHERE N = :N OR N IS NULL ORDER BY NAME DESC", {{"N", "7"}}));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "N");
    // data() gives the decoded Unicode text, while Text returns the stored bytes unchanged.
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QString::fromUtf8("Caf\u00e9 \u20ac"));
    EXPECT_EQ(model.Text(1, 0), "Caf\xe9 \x80");
    EXPECT_EQ(model.data(model.index(1, 1)).toLongLong(), 7);
    // Row 0 is the 'b' row, whose N is NULL.
    EXPECT_TRUE(model.IsNull(0, 1));
    // Column names are looked up without regard to case.
    EXPECT_EQ(model.ColumnIndex("f"), 2);
    std::string error;
    // A failing query returns false, empties the model and fills in the error text.
    EXPECT_FALSE(model.SetQuery(db.Connection(), "SELECT * FROM MISSING", {}, &error));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(error.empty());
}

TEST(SqlTableModel, RowsComeInBatchesAsTheViewAsksAndAClosingConnectionKeepsThem) {
    dbtest::TempDatabase db;
    auto& c = db.Connection();
    c.ExecuteImmediate("CREATE TABLE T (N INTEGER, NAME VARCHAR(20))");
    {
        FbTransaction tx(c);
        FbStatement st(tx, "INSERT INTO T VALUES (:N, :NAME)");
        for (int i = 0; i < 1000; ++i) {
            st.SetInt64("N", i);
            st.SetText("NAME", i % 2 ? "odd" : "even");
            st.Execute();
        }
        tx.Commit();
    }
    SqlTableModel model;
    ASSERT_TRUE(model.SetQuery(c, "SELECT N, NAME FROM T ORDER BY N"));
    // Only the first batch is read when the query opens; each fetchMore reads one more batch.
    EXPECT_EQ(model.rowCount(), SqlTableModel::kBatch);
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));
    model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 2 * SqlTableModel::kBatch);
    // A filter narrows the statement's rows; the statement stays.
    ASSERT_TRUE(model.SetFilter("NAME = 'odd' AND N < 10"));
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    EXPECT_EQ(model.Sql(), "SELECT N, NAME FROM T ORDER BY N");
    // An empty filter brings back all rows. FetchAll then reads to the end: 1000 rows, with N =
    // 999 last.
    ASSERT_TRUE(model.SetFilter(""));
    model.FetchAll();
    EXPECT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(model.data(model.index(999, 0)).toLongLong(), 999);
    // The connection goes while rows are still to be read: the model lets go of its cursor first.
    ASSERT_TRUE(model.Refresh());
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));
    c.Close();
    EXPECT_FALSE(c.IsOpen());
    // Afterwards nothing more can be fetched, yet the first batch stays readable: row 1 holds N =
    // 1, an odd one.
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    EXPECT_EQ(model.rowCount(), SqlTableModel::kBatch);
    EXPECT_EQ(model.Text(1, 1), "odd");
}
