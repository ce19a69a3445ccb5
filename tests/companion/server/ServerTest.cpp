// The database layer against a real Firebird server over TCP on the loopback address. The server, its
// folder and the companion home holding its login come from server/fbserver.sh (a CTest fixture), which
// names the folder in PLM_FBSERVER_DIR.
#include <gtest/gtest.h>

#include <cstdlib>

#include "companion/core/CompanionSettings.h"
#include "companion/core/DMFB.h"
#include "companion/core/DatabaseSchema.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbError.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "tests/support/TestSupport.h"

using namespace lodemere;
using namespace lodemere::db;

namespace {

// Reads the fixture folder from PLM_FBSERVER_DIR. When the variable is unset, port stays empty and
// settings stays null, so Up() is false and no test may touch settings.
struct Server {
    std::filesystem::path dir;
    std::string port;
    std::unique_ptr<TCompanionSettings> settings;

    Server() {
        const char* d = std::getenv("PLM_FBSERVER_DIR");
        if (!d) return;
        dir = d;
        port = testsupport::ReadAll((dir / "port").string());
        while (!port.empty() && (port.back() == '\n' || port.back() == ' ')) port.pop_back();
        // The settings of the fixture's own home hold the login that every test here uses.
        settings = std::make_unique<TCompanionSettings>(dir / "home");
    }
    bool Up() const { return !port.empty(); }
    // A connection text naming a database file in the server's data folder.
    std::string Text(const std::string& file) const { return "127.0.0.1/" + port + ":" + (dir / "data" / file).string(); }
};

// Runs the query in its own read-only transaction and answers the first column of the first row as
// an integer, or -1 when the query gives no row.
std::int64_t Count(FbConnection& c, const std::string& sql) {
    FbTransaction tx(c, TxMode::ReadOnly);
    FbStatement st(tx, sql);
    FbCursor cur = st.Open();
    return cur.Next() ? cur.Int64(size_t{0}) : -1;
}

} // namespace

class OverTcp : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing server fails the test instead of skipping it, so a plain run outside ctest
        // shows up red.
        if (!server.Up()) GTEST_FAIL() << "no server: run through ctest, which starts it (server/fbserver.sh)";
    }
    Server server;
};

TEST_F(OverTcp, SchemaRowsAndBlobsWithTheSettingsLogin) {
    const Credentials login = server.settings->DatabaseCredentials();
    ASSERT_FALSE(login.password.empty());
    const std::string text = server.Text("schema.fdb");
    {
        FbConnection create;
        create.Create(text, login);
        // A connection text naming host and port must be taken as a remote target.
        EXPECT_TRUE(create.Target().remote);
        CheckTables(create, true);
        EXPECT_TRUE(SchemaIsCurrent(create));
    }
    FbConnection a, b;
    a.Open(text, login);
    b.Open(text, login);
    // rfind with position 0 only matches at the start, so this checks that the engine version
    // begins with "3.".
    EXPECT_EQ(a.EngineVersion().rfind("3.", 0), 0u);
    {
        FbTransaction tx(a);
        FbStatement ins(tx, "INSERT INTO ITEMCOMMENTS (SERVER, GUID, COMMENTS) VALUES (:Server, :Guid, :Comments)");
        ins.SetText("Server", "S");
        ins.SetText("Guid", "77");
        // The blob is 100000 bytes plus two bytes above 0x7F, so both its length and its non-ASCII
        // bytes must come back unchanged through the wire.
        ins.SetBlob("Comments", std::string(100000, 'c') + "\xff\xfe");
        // Execute answers the number of rows affected, which must be exactly one.
        EXPECT_EQ(ins.Execute(), 1u);
        // Committed before b's read-only transaction starts, so that transaction can see the row.
        tx.Commit();
    }
    // The second connection sees the committed row at its next statement.
    FbTransaction tx(b, TxMode::ReadOnly);
    FbStatement sel(tx, "SELECT COMMENTS FROM ITEMCOMMENTS WHERE GUID = :Guid");
    sel.SetText("Guid", "77");
    FbCursor cur = sel.Open();
    ASSERT_TRUE(cur.Next());
    EXPECT_EQ(cur.Text("COMMENTS"), std::string(100000, 'c') + "\xff\xfe");
}

TEST_F(OverTcp, DataModuleConnectsAndCompressesThroughTheServer) {
    const Credentials login = server.settings->DatabaseCredentials();
    const std::string text = server.Text("AsheronCall.FDB");
    {
        FbConnection create;
        // Only creates the empty database file; the data module below is expected to build what it
        // needs when it connects.
        create.Create(text, login);
    }
    server.settings->SetDataBaseName(text);
    TDMFB dm(*server.settings);
    const auto r = dm.ConnectDatabase();
    ASSERT_TRUE(r.connected) << r.detail;
    {
        FbTransaction tx(dm.Connection());
        FbStatement ins(tx, "INSERT INTO INVENTORY (SERVER, GUID, ITEMNAME) VALUES ('S', :G, 'Thing')");
        // One prepared statement, rebound and run 200 times inside a single transaction.
        for (int i = 0; i < 200; ++i) {
            ins.SetInt64("G", i);
            ins.Execute();
        }
        tx.Commit();
    }
    const auto c = dm.CompressDatabase();
    // On failure the last line of the compress output is shown, or an empty string when there is
    // none.
    ASSERT_TRUE(c.ok) << (c.lines.empty() ? "" : c.lines.back());
    FbConnection copy;
    // The compressed copy sits next to the original as AsheronCall.SNP, and it must hold all 200
    // rows.
    copy.Open(server.Text("AsheronCall.SNP"), login);
    EXPECT_EQ(Count(copy, "SELECT COUNT(*) FROM INVENTORY"), 200);
}

TEST_F(OverTcp, WrongPasswordIsRefused) {
    Credentials login = server.settings->DatabaseCredentials();
    // Appending one character guarantees that the password differs from the stored one.
    login.password += "x";
    FbConnection c;
    EXPECT_THROW(c.Open(server.Text("schema.fdb"), login), FbError);
    // A refused Open must leave the connection closed rather than half open.
    EXPECT_FALSE(c.IsOpen());
}

TEST_F(OverTcp, LostServerClosesTheConnection) {
    // A second server would be needed to stop one mid-test; instead the link is cut from the server side
    // by deleting the attachment through the monitoring tables.
    const Credentials login = server.settings->DatabaseCredentials();
    const std::string text = server.Text("lost.fdb");
    FbConnection victim;
    victim.Create(text, login);
    victim.ExecuteImmediate("CREATE TABLE T (A INTEGER)");
    FbConnection admin;
    admin.Open(text, login);
    // Deletes every attachment except admin's own, which cuts victim off from the server side.
    admin.ExecuteImmediate("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    EXPECT_THROW(victim.ExecuteImmediate("INSERT INTO T VALUES (1)"), FbError);
    // After the failed statement the connection must report itself closed.
    EXPECT_FALSE(victim.IsOpen());
}
