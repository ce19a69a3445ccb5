// The companion program on a database server that goes away: the private server of server/fbserver.sh is
// stopped (SIGSTOP: every statement waits, as for a server that no longer answers) while plugins send, and
// resumed before the companion starts again.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "companion/core/CompanionSettings.h"
#include "companion/core/DatabaseSchema.h"
#include "companion/core/db/FbConnection.h"
#include "platform/SocketTransport.h"
#include "shared/MessageCatalogue.h"
#include "tests/companion/support/CompanionProcess.h"
#include "tests/companion/support/DbTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/companion/support/WorkSupport.h"

using namespace lodemere;
using namespace worktest;
namespace fs = std::filesystem;
namespace P = shared::ToPlugin;

namespace {

// The fixture's server: its connection texts and login, and stopping it for a while.
class ServerAway : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    dbtest::FixtureServer server;
    pid_t serverPid = -1;
    fs::path home = dir.Path() / "home";
    std::string text;
    platform::SocketTransport transport;

    void SetUp() override {
        if (!server.Up()) GTEST_SKIP() << "no server: run through ctest, which starts it (server/fbserver.sh)";
        serverPid = std::atoi(testsupport::ReadAll((server.Dir() / "server.pid").string()).c_str());
        text = server.Text(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".fdb");
        server.PrepareHome(home, text);
        TCompanionSettings settings(home);
        settings.SetValue("Companion", "ShutdownSeconds", "3");
        db::FbConnection create;
        create.Create(text, settings.DatabaseCredentials());
        CheckTables(create, true);
        create.Close();
    }
    void TearDown() override {
        if (serverPid > 0) ::kill(serverPid, SIGCONT);
    }
    void StopServer() { ASSERT_EQ(::kill(serverPid, SIGSTOP), 0); }
    void ResumeServer() { ASSERT_EQ(::kill(serverPid, SIGCONT), 0); }
    std::unique_ptr<CompanionProcess> Start(const std::string& name) {
        auto c = std::make_unique<CompanionProcess>(LODEMERE_PROGRAM, home, dir.File(name));
        EXPECT_TRUE(c->WaitForWindow()) << c->Output();
        return c;
    }
    std::int64_t CountNow(const std::string& sql) {
        db::FbConnection c;
        c.Open(text, TCompanionSettings(home).DatabaseCredentials());
        return Count(c, sql);
    }
    // Items first..first+count-1 of Srv-Alice, each at its own slot, and an atlas place for every tenth;
    // answers how many the companion took.
    static int SendItems(TestPlugin& plugin, int first, int count) {
        int taken = 0;
        for (int i = first; i < first + count; ++i) {
            taken += plugin.Send(shared::BuildItemSeen(
                Item("Srv", "Alice", std::to_string(10000 + i), "5000", std::to_string(i))));
            if (i % 10 == 0) {
                auto place = Item("Srv", "Alice", std::to_string(i));
                place.ItemName = "Place " + std::to_string(i);
                taken += plugin.Send(shared::BuildAtlasItem(place));
            }
        }
        return taken;
    }
    // After a restart: every item of Srv-Alice stored, none twice.
    void ExpectAllStoredOnce(int items) {
        EXPECT_EQ(CountNow("SELECT COUNT(*) FROM INVENTORY WHERE InvToonName = 'Srv-Alice'"), items);
        EXPECT_EQ(CountNow("SELECT COUNT(DISTINCT GUID) FROM INVENTORY WHERE InvToonName = 'Srv-Alice'"), items);
        EXPECT_EQ(CountNow("SELECT COUNT(*) FROM ATLAS WHERE Name STARTING WITH 'NEW-Place'"), items / 10);
    }
};

TEST_F(ServerAway, MessagesAnsweredWhileTheServerIsAwaySurviveAKillAndAreStoredOnce) {
    auto companion = Start("first.txt");
    TestPlugin alice(transport, "Srv", "Alice");
    ASSERT_TRUE(alice.Send(shared::BuildHello(alice.Caption())));
    EXPECT_EQ(SendItems(alice, 0, 500), 550);
    ASSERT_TRUE(alice.Send(shared::BuildItemCountRequest("Srv-Alice")));
    ASSERT_EQ(alice.Answer(P::ItemCount), std::optional<std::string>("500")) << companion->Output();

    StopServer();
    EXPECT_EQ(SendItems(alice, 500, 500), 550); // answered from the journal
    companion->Kill();
    ResumeServer();

    auto again = Start("second.txt");
    ASSERT_TRUE(alice.Announce());
    ASSERT_TRUE(alice.Send(shared::BuildItemCountRequest("Srv-Alice")));
    EXPECT_EQ(alice.Answer(P::ItemCount, std::chrono::seconds(120)), std::optional<std::string>("1000"))
        << again->Output();
    EXPECT_EQ(again->Terminate(), 0);
    ExpectAllStoredOnce(1000);
}

TEST_F(ServerAway, SigtermWhileTheServerIsAwayEndsWithinTheBoundAndTheNextStartStoresEverything) {
    auto companion = Start("first.txt");
    TestPlugin alice(transport, "Srv", "Alice");
    ASSERT_TRUE(alice.Send(shared::BuildHello(alice.Caption())));
    EXPECT_EQ(SendItems(alice, 0, 100), 110);
    ASSERT_TRUE(alice.Send(shared::BuildItemCountRequest("Srv-Alice")));
    ASSERT_EQ(alice.Answer(P::ItemCount), std::optional<std::string>("100")) << companion->Output();

    StopServer();
    EXPECT_EQ(SendItems(alice, 100, 300), 330);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(companion->Signal(SIGTERM), 0);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_LT(took, 3.0 + 1.5) << "the bound is 3 s";
    const std::string out = companion->Output();
    EXPECT_NE(out.find("stay in the receive journal and are stored at the next start"), std::string::npos) << out;
    ResumeServer();

    auto again = Start("second.txt");
    ASSERT_TRUE(alice.Announce());
    ASSERT_TRUE(alice.Send(shared::BuildItemCountRequest("Srv-Alice")));
    EXPECT_EQ(alice.Answer(P::ItemCount, std::chrono::seconds(120)), std::optional<std::string>("400"))
        << again->Output();
    EXPECT_EQ(again->Terminate(), 0);
    ExpectAllStoredOnce(400);
}

// "lodemere --report" behind a queue that does not move (the database server has stopped answering) says
// plainly that the companion is busy, instead of waiting and then opening the database itself; once the
// server is back the report comes with everything counted.
TEST_F(ServerAway, AReportBehindAQueueThatDoesNotMoveSaysTheCompanionIsBusy) {
    auto companion = Start("first.txt");
    TestPlugin alice(transport, "Srv", "Alice");
    ASSERT_TRUE(alice.Send(shared::BuildHello(alice.Caption())));
    EXPECT_EQ(SendItems(alice, 0, 10), 11);
    ASSERT_TRUE(alice.Send(shared::BuildItemCountRequest("Srv-Alice")));
    ASSERT_EQ(alice.Answer(P::ItemCount), std::optional<std::string>("10")) << companion->Output();

    StopServer();
    EXPECT_EQ(SendItems(alice, 10, 40), 44); // answered from the journal
    testsupport::ChildProcess busy({LODEMERE_PROGRAM, "--report", "--wait", "3", "--home", home.string()},
                                   dir.File("busy.txt"));
    EXPECT_EQ(busy.Wait(std::chrono::seconds(40)), 2) << busy.Output();
    EXPECT_NE(busy.Output().find("The running Lodemere is busy"), std::string::npos) << busy.Output();
    ResumeServer();

    testsupport::ChildProcess report({LODEMERE_PROGRAM, "--report", "--home", home.string()}, dir.File("report.txt"));
    EXPECT_EQ(report.Wait(), 0) << report.Output();
    EXPECT_NE(report.Output().find("Srv-Alice: 50 items"), std::string::npos) << report.Output();
    EXPECT_EQ(companion->Terminate(), 0);
}

} // namespace
