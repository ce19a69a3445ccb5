// The companion program under faults, over the real socket transport: killed with messages not stored,
// a saved view that would read for ever, a game client that is stopped, a report while it runs.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "companion/core/CompanionSettings.h"
#include "companion/core/ViewStore.h"
#include "companion/core/db/FbConnection.h"
#include "platform/SocketTransport.h"
#include "shared/MessageCatalogue.h"
#include "shared/TextHelpers.h"
#include "tests/companion/support/CompanionProcess.h"
#include "tests/companion/support/WorkSupport.h"
#include "tests/support/ChildProcess.h"

using namespace lodemere;
using namespace worktest;
namespace fs = std::filesystem;
namespace C = shared::ToCompanion;
namespace P = shared::ToPlugin;
using Clock = std::chrono::steady_clock;

namespace {

double SecondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// plugin_peer with its arguments, its standard output in a file.
class Peer : public testsupport::ChildProcess {
public:
    Peer(const std::vector<std::string>& args, const std::string& output)
        : ChildProcess(WithProgram(args), output) {}

private:
    static std::vector<std::string> WithProgram(std::vector<std::string> args) {
        args.insert(args.begin(), PLUGIN_PEER);
        return args;
    }
};

class Reliability : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    fs::path home = dir.Path() / "home";
    std::string db = (home / "AsheronCall.FDB").string();
    platform::SocketTransport transport;

    void SetUp() override {
        fs::create_directories(home);
        MakeCompanionDatabase(db);
        Settings().SetDatabaseCredentials(dbtest::EmbeddedCredentials());
    }
    TCompanionSettings Settings() { return TCompanionSettings(home); }
    std::unique_ptr<CompanionProcess> Start(const std::string& name) {
        auto c = std::make_unique<CompanionProcess>(LODEMERE_PROGRAM, home, dir.File(name));
        EXPECT_TRUE(c->WaitForWindow()) << c->Output();
        return c;
    }
    // Only while no companion runs: the embedded database is one process's at a time.
    std::int64_t CountNow(const std::string& sql) {
        db::FbConnection c;
        c.Open(db, dbtest::EmbeddedCredentials());
        const auto n = Count(c, sql);
        c.Close();
        return n;
    }
    // A view whose filter reads the inventory to the fourth power for each of 300 items of server Srv: it
    // would run for hours.
    void SaveSlowView() {
        db::FbConnection c;
        c.Open(db, dbtest::EmbeddedCredentials());
        c.ExecuteImmediate("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 300) DO BEGIN "
                           "INSERT INTO INVENTORY (Server, GUID, ItemName, InvToonName) VALUES ('Srv', 90000 + :i, "
                           "'Seed ' || :i, 'Srv-Seed'); i = i + 1; END END");
        EXPECT_TRUE(TViewStore(c).SaveView(
            {"Cartesian",
             "(exists(select 1 from inventory a, inventory b, inventory c where a.ItemName || b.ItemName || "
             "c.ItemName = 'none'))\r\n",
             "", "", ""}));
        c.Close();
    }
};

TEST_F(Reliability, ItemsAnsweredDeliveredSurviveAKillAndAreStoredOnceAtTheNextStart) {
    SaveSlowView();
    Settings().SetValue("Companion", "QueryTimeLimitSeconds", "60");
    auto companion = Start("first.txt");
    TestPlugin alice(transport, "Srv", "Alice");
    ASSERT_TRUE(alice.Send(shared::BuildHello(alice.Caption()))) << companion->Output();
    int delivered = 0;
    const auto sendItems = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            delivered += alice.Send(shared::BuildItemSeen(Item("Srv", "Alice", std::to_string(10000 + i), "5000",
                                                               std::to_string(i))));
            if (i % 10 == 0) { // atlas places are inserted, never merged: one stored twice would show
                auto place = Item("Srv", "Alice", std::to_string(i));
                place.ItemName = "Place " + std::to_string(i);
                delivered += alice.Send(shared::BuildAtlasItem(place));
            }
        }
    };
    // The first half is stored and committed before the work thread is held up by a view that reads for
    // a minute; the second half is only answered from the journal when the companion is killed.
    sendItems(0, 1000);
    ASSERT_TRUE(alice.Send(shared::BuildItemCountRequest("Srv-Alice")));
    ASSERT_EQ(alice.Answer(P::ItemCount), std::optional<std::string>("1000")) << companion->Output();
    ASSERT_TRUE(alice.Send(shared::BuildSearchRequest({"Srv", "Alice", "View Cartesian"})));
    sendItems(1000, 2000);
    EXPECT_EQ(delivered, 2200);
    companion->Kill();

    auto again = Start("second.txt");
    ASSERT_TRUE(alice.Announce());
    ASSERT_TRUE(alice.Send(shared::BuildItemCountRequest("Srv-Alice")));
    EXPECT_EQ(alice.Answer(P::ItemCount), std::optional<std::string>("2000")) << again->Output();
    EXPECT_EQ(again->Terminate(), 0);
    const std::string out = again->Output();
    EXPECT_NE(out.find("messages received before the companion last stopped are not stored yet"), std::string::npos)
        << out;
    EXPECT_EQ(CountNow("SELECT COUNT(*) FROM INVENTORY WHERE InvToonName = 'Srv-Alice'"), 2000);
    EXPECT_EQ(CountNow("SELECT COUNT(DISTINCT GUID) FROM INVENTORY WHERE InvToonName = 'Srv-Alice'"), 2000);
    EXPECT_EQ(CountNow("SELECT COUNT(DISTINCT ContainerSlot) FROM INVENTORY WHERE InvToonName = 'Srv-Alice'"), 2000);
    EXPECT_EQ(CountNow("SELECT COUNT(*) FROM ATLAS WHERE Name STARTING WITH 'NEW-Place'"), 200);
}

TEST_F(Reliability, AViewPastTheTimeLimitIsCancelledWhileAnotherPluginsItemsAreStored) {
    SaveSlowView();
    Settings().SetValue("Companion", "QueryTimeLimitSeconds", "3");
    auto companion = Start("out.txt");
    TestPlugin alice(transport, "Srv", "Alice");
    ASSERT_TRUE(alice.Announce());
    const auto asked = Clock::now();
    ASSERT_TRUE(alice.Send(shared::BuildSearchRequest({"Srv", "Alice", "View Cartesian"})));

    // Bob's plugin sends while the view reads: every send is answered at once.
    Peer bob({"items", shared::PluginCaption("Srv", "Bob"), "Srv", "Bob", "500", "300"}, dir.File("bob.txt"));
    EXPECT_EQ(bob.Wait(), 0);
    EXPECT_LT(std::stod(bob.Output()), 1000.0) << "slowest send in ms";

    const auto answer = alice.Answer(P::SearchResult);
    const double took = SecondsSince(asked);
    ASSERT_TRUE(answer) << companion->Output();
    const auto found = shared::ParseSearchResult(*answer);
    ASSERT_TRUE(found && found->size() == 1) << *answer << companion->Output();
    EXPECT_EQ((*found)[0].Name, "The view took longer than 3 s and was stopped.");
    EXPECT_GE(took, 2.5);
    EXPECT_LT(took, 10.0);

    ASSERT_TRUE(alice.Send(shared::BuildItemCountRequest("Srv-Bob")));
    EXPECT_EQ(alice.Answer(P::ItemCount), std::optional<std::string>("300"));
    EXPECT_EQ(companion->Terminate(), 0);
}

// Views that read until their time limit run beside the storing: another plugin's items are stored and
// counted while they read, and each view is answered at its limit.
TEST_F(Reliability, StoringGoesOnWhileHeavyViewsRead) {
    SaveSlowView();
    Settings().SetValue("Companion", "QueryTimeLimitSeconds", "8");
    auto companion = Start("out.txt");
    TestPlugin alice(transport, "Srv", "Alice");
    ASSERT_TRUE(alice.Announce());
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(alice.Send(shared::BuildSearchRequest({"Srv", "Alice", "View Cartesian"})));
    Peer bob({"items", shared::PluginCaption("Srv", "Bob"), "Srv", "Bob", "500", "300"}, dir.File("bob.txt"));
    EXPECT_EQ(bob.Wait(), 0);
    ASSERT_TRUE(alice.Send(shared::BuildItemCountRequest("Srv-Bob")));
    EXPECT_EQ(alice.Answer(P::ItemCount), std::optional<std::string>("300")) << companion->Output();
    for (uint8_t code : alice.Arrived()) EXPECT_NE(code, P::SearchResult) << "a view was answered before the count";
    for (int i = 0; i < 2; ++i) {
        const auto answer = alice.Answer(P::SearchResult);
        ASSERT_TRUE(answer) << companion->Output();
        const auto found = shared::ParseSearchResult(*answer);
        ASSERT_TRUE(found && found->size() == 1) << *answer;
        EXPECT_EQ((*found)[0].Name, "The view took longer than 8 s and was stopped.");
    }
    EXPECT_EQ(companion->Terminate(), 0);
}

TEST_F(Reliability, AStoppedGameClientDoesNotDelayAnotherPluginsAnswers) {
    auto companion = Start("out.txt");
    const std::string stoppedCaption = shared::PluginCaption("Srv", "Stopped");
    Peer stopped({"window", stoppedCaption}, dir.File("stopped.txt"));
    ASSERT_TRUE(testsupport::WaitFor([&] { return transport.WindowExists(stoppedCaption); }));
    ::kill(stopped.Pid(), SIGSTOP);
    // Its plugin asks twenty questions: every answer to it waits for a window that never reads.
    Peer asker({"ask", stoppedCaption, std::to_string(C::ItemCount), "20", "Srv-Stopped"}, dir.File("ask.txt"));
    EXPECT_EQ(asker.Wait(), 0);

    TestPlugin alice(transport, "Srv", "Alice");
    const auto asked = Clock::now();
    ASSERT_TRUE(alice.Send(shared::BuildHello(alice.Caption())));
    EXPECT_TRUE(alice.Answer(P::MaxStatsTable, std::chrono::seconds(30)));
    ASSERT_TRUE(alice.Send(shared::BuildItemCountRequest("Srv-Alice")));
    EXPECT_EQ(alice.Answer(P::ItemCount, std::chrono::seconds(30)), std::optional<std::string>("0"));
    EXPECT_LT(SecondsSince(asked), 2.0) << companion->Output();

    stopped.Kill();
    EXPECT_EQ(companion->Terminate(), 0);
}

TEST_F(Reliability, TheReportIsAnsweredByTheRunningCompanionAndSighupEndsIt) {
    auto companion = Start("out.txt");
    TestPlugin alice(transport, "Srv", "Alice");
    ASSERT_TRUE(alice.Send(shared::BuildHello(alice.Caption())));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(alice.Send(shared::BuildScanItem(Item("Srv", "Alice", std::to_string(i)))));

    testsupport::ChildProcess reporter({LODEMERE_PROGRAM, "--report", "--home", home.string()},
                                       dir.File("report.txt"));
    const int status = reporter.Wait();
    const std::string report = reporter.Output();
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find("Database: " + db), std::string::npos) << report;
    EXPECT_NE(report.find("Srv-Alice: 3 items"), std::string::npos) << report;
    EXPECT_TRUE(testsupport::WaitFor(
        [&] { return companion->Output().find("Report for Lodemere Report:") != std::string::npos; }));
    // The terminal that started it goes away: it ends as on SIGTERM.
    EXPECT_EQ(companion->Signal(SIGHUP), 0);
    EXPECT_NE(companion->Output().find("Lodemere stopped."), std::string::npos);
}

// The database engine's lock folder is taken away while the companion runs (a file stands in its place):
// the engine could no longer clean up at the last detach and would abort the process there. The
// companion stores what it was sent, says why it leaves the connection to the process's end, and exits
// as on any SIGTERM.
TEST_F(Reliability, ALockFolderThatCannotBeWrittenAnyMoreDoesNotAbortTheShutdown) {
    const fs::path lock = dir.Path() / "fblock";
    fs::create_directories(lock);
    // The child takes its own lock folder; this process's engine read its own at its first attachment.
    const std::string before = std::getenv("FIREBIRD_LOCK") ? std::getenv("FIREBIRD_LOCK") : "";
    setenv("FIREBIRD_LOCK", lock.c_str(), 1);
    auto companion = Start("out.txt");
    setenv("FIREBIRD_LOCK", before.c_str(), 1);
    TestPlugin alice(transport, "Srv", "Alice");
    ASSERT_TRUE(alice.Send(shared::BuildHello(alice.Caption())));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(alice.Send(shared::BuildItemSeen(Item("Srv", "Alice", std::to_string(i)))));
    ASSERT_TRUE(alice.Send(shared::BuildItemCountRequest("Srv-Alice")));
    ASSERT_EQ(alice.Answer(P::ItemCount), std::optional<std::string>("20")) << companion->Output();

    fs::remove_all(lock);
    testsupport::WriteAll(lock.string(), "not a folder");
    EXPECT_EQ(companion->Terminate(), 0) << companion->Output();
    const std::string out = companion->Output();
    EXPECT_NE(out.find("can no longer write its lock folder"), std::string::npos) << out;
    EXPECT_NE(out.find("Lodemere stopped."), std::string::npos) << out;
    EXPECT_EQ(CountNow("SELECT COUNT(*) FROM INVENTORY WHERE InvToonName = 'Srv-Alice'"), 20);
}

} // namespace
