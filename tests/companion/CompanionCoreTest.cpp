/*
 * Drives the companion core through start-up, database connection, plugin traffic and shutdown,
 * using an in-process message transport in place of real windows. A global test environment
 * creates the single Qt application object that timers need, and each test then calls Tick itself
 * instead of running an event loop. The Core helper writes settings into a home folder, builds a
 * TCompanionCore on that home and records what the core emits through its signals. Close repeats
 * CloseQuery until the first phase, which stops accepting and drains the queue, lets the window
 * close; only then is the core destroyed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>

#include "companion/core/CompanionCore.h"
#include "companion/core/DMFB.h"
#include "shared/MessageCatalogue.h"
#include "tests/companion/support/WorkSupport.h"

using namespace lodemere;
using namespace worktest;

namespace {

// Timers need an application object on the main thread; the tests call Tick themselves.
class CoreApplication : public ::testing::Environment {
public:
    // Runs once before any test. argc and argv are static because Qt requires them to stay valid
    // for the whole life of the QCoreApplication. The instance check keeps a second application
    // object from being made.
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_companion";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) app_ = new QCoreApplication(argc, argv);
    }

private:
    // Stays null when an application object already existed before SetUp ran.
    QCoreApplication* app_ = nullptr;
};
// Registering at static initialisation puts the environment in place before any test runs;
// googletest takes ownership of it.
[[maybe_unused]] auto* const registered = ::testing::AddGlobalTestEnvironment(new CoreApplication);

struct Core {
    std::unique_ptr<TCompanionCore> core;
    // Each ShowMessage text in the order it was emitted, converted from QString.
    std::vector<std::string> messages;
    // Counts ShowConfiguration signals, so a test can prove the dialog appears once rather than at
    // every retry.
    int configurationShown = 0;

    // Settings are written to the home before the core exists, so the core reads the embedded
    // credentials at construction. An empty dbText leaves the stored name unchanged; the first
    // test shows the companion then uses home/AsheronCall.FDB.
    Core(const std::filesystem::path& home, platform::MessageTransport& transport, const std::string& dbText = {}) {
        TCompanionSettings settings(home);
        settings.SetDatabaseCredentials(dbtest::EmbeddedCredentials());
        if (!dbText.empty()) settings.SetDataBaseName(dbText);
        TCompanionCore::Options o;
        o.home = home;
        o.transport = &transport;
        core = std::make_unique<TCompanionCore>(o, platform::RealClock::Instance());
        QObject::connect(core.get(), &TCompanionCore::ShowMessage,
                         [this](const QString& m) { messages.push_back(FromQString(m)); });
        QObject::connect(core.get(), &TCompanionCore::ShowConfiguration, [this] { ++configurationShown; });
    }
    // Closes in the two phases, ticking until the window may close.
    void Close() {
        // Makes a second call, or a call after the core is gone, do nothing.
        if (!core) return;
        // Waiting on a condition that is never true is a plain 20 ms sleep. After 100 tries, about
        // 2 s, the core is destroyed whether or not CloseQuery agreed.
        for (int i = 0; i < 100 && !core->CloseQuery(); ++i) testsupport::WaitFor([] { return false; }, std::chrono::milliseconds(20));
        core.reset();
    }
};

// Matches a substring in any line, so a test can check one message among many.
bool Contains(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

TEST(CompanionCore, FirstStartCreatesTheDatabaseAndReceivesASecondStartChangesNothing) {
    // The block below ends the first core before the second start on the same home. The stamp of
    // Start.FDB is taken there to prove that a later start does not rewrite it.
    testsupport::TempDir dir;
    platform::InProcessTransport transport;
    const auto home = dir.Path() / "home";
    std::filesystem::file_time_type stamp;
    {
        Core c(home, transport);
        ASSERT_TRUE(c.core->Start());
        c.core->Tick();
        EXPECT_EQ(c.core->Caption(), "Lodemere");
        EXPECT_EQ(c.core->GetState(), TCompanionCore::State::Connected);
        EXPECT_TRUE(transport.WindowExists(shared::kCompanionWindowTitle));
        EXPECT_TRUE(std::filesystem::exists(home / "AsheronCall.FDB"));
        // A second companion on the same runtime is refused with a clear message.
        Core second(dir.Path() / "other", transport);
        EXPECT_FALSE(second.core->Start());
        ASSERT_EQ(second.messages.size(), 1u);
        EXPECT_NE(second.messages[0].find("Another Lodemere is already running"), std::string::npos);
        c.Close();
        EXPECT_FALSE(transport.WindowExists(shared::kCompanionWindowTitle));
        stamp = std::filesystem::last_write_time(home / "Start.FDB");
    }
    Core again(home, transport);
    ASSERT_TRUE(again.core->Start());
    again.core->Tick();
    EXPECT_EQ(again.core->Caption(), "Lodemere");
    EXPECT_EQ(std::filesystem::last_write_time(home / "Start.FDB"), stamp);
    // Memo is copied into a vector because Contains takes one.
    EXPECT_FALSE(Contains(std::vector<std::string>(again.core->Memo().begin(), again.core->Memo().end()), "Created database"));
    again.Close();
}

TEST(CompanionCore, NoServerShowsTheConfigurationAndASuccessfulSetStartsBothThreads) {
    testsupport::TempDir dir;
    platform::InProcessTransport transport;
    // Port 1 on the local host, where no database server answers.
    Core c(dir.Path() / "home", transport, "127.0.0.1/1:/nowhere/AsheronCall.FDB");
    ASSERT_TRUE(c.core->Start());
    c.core->Tick();
    EXPECT_EQ(c.core->Caption(), "Lodemere not Connected");
    EXPECT_EQ(c.configurationShown, 1);
    EXPECT_TRUE(Contains(c.messages, TDMFB::kUnableToConnect));
    // Without a login for the server there is nothing to try again with: it waits for "Set".
    EXPECT_FALSE(c.core->TimerActive());
    EXPECT_FALSE(transport.WindowExists(shared::kCompanionWindowTitle));

    const std::string db = dir.File("AsheronCall.FDB");
    MakeCompanionDatabase(db);
    // A working file makes SetDatabase connect, start the work thread and open the companion
    // window, which was absent before.
    ASSERT_TRUE(c.core->SetDatabase(db));
    EXPECT_TRUE(Contains(c.messages, "You are now connected."));
    ASSERT_NE(c.core->WorkThread(), nullptr);
    ASSERT_TRUE(transport.WindowExists(shared::kCompanionWindowTitle));
    // A plugin's messages are stored once the timer wakes the work thread.
    PluginStandIn plugin(transport, "Srv", "Alice", 42);
    shared::TLodemereMsgClass pluginChannel(transport, platform::RealClock::Instance(), 42);
    pluginChannel.SetEnabled(true);
    pluginChannel.Send(shared::BuildHeartbeat(plugin.Caption()));
    pluginChannel.Send(shared::BuildItemSeen(Item("Srv", "Alice", "1")));
    pluginChannel.Send(shared::BuildItemCountRequest("Srv-Alice"));
    EXPECT_TRUE(testsupport::WaitFor([&] {
        c.core->Tick();
        return !plugin.TextsOf(shared::ToPlugin::ItemCount).empty();
    }));
    c.Close();
}

TEST(CompanionCore, ShutdownStopsAcceptingFirstThenDrainsTheQueue) {
    testsupport::TempDir dir;
    platform::InProcessTransport transport;
    const std::string db = dir.File("AsheronCall.FDB");
    MakeCompanionDatabase(db);
    Core c(dir.Path() / "home", transport, db);
    ASSERT_TRUE(c.core->Start());
    c.core->Tick();
    ASSERT_EQ(c.core->GetState(), TCompanionCore::State::Connected);
    shared::TLodemereMsgClass plugin(transport, platform::RealClock::Instance(), 42);
    plugin.SetEnabled(true);
    // The 200 items are queued before closing starts. The first CloseQuery must refuse because the
    // queue still holds them.
    for (int i = 0; i < 200; ++i) plugin.Send(shared::BuildItemSeen(Item("Srv", "Alice", std::to_string(i))));
    EXPECT_FALSE(c.core->CloseQuery());
    // No longer accepting: a send finds no window and fails at once.
    EXPECT_FALSE(plugin.SendToTitle(shared::kCompanionWindowTitle, 17, "late"));
    c.Close();
    db::FbConnection check;
    check.Open(db, dbtest::EmbeddedCredentials());
    // Draining during Close stores every queued item, so none of the 200 is lost.
    EXPECT_EQ(Count(check, "SELECT COUNT(*) FROM INVENTORY"), 200);
}

TEST(CompanionCore, ShowActivityKeepsTheNewestThousandLinesAndTheLastStatus) {
    testsupport::TempDir dir;
    platform::InProcessTransport transport;
    Core c(dir.Path() / "home", transport);
    std::vector<std::string> lines;
    for (int i = 0; i < 1500; ++i) lines.push_back("line " + std::to_string(i));
    lines.push_back("Activity: Srv-Alice");
    lines.push_back("   ");
    lines.push_back("activity: Srv-Bob");
    std::vector<std::string> info;
    QObject::connect(c.core.get(), &TCompanionCore::ItemInfoLine, [&](const QString& l) { info.push_back(FromQString(l)); });
    lines.push_back("*Toon Switch");
    c.core->ShowActivity(lines);
    const auto& memo = c.core->Memo();
    ASSERT_EQ(memo.size(), 1000u);
    EXPECT_EQ(memo.front(), "line 501");
    EXPECT_EQ(memo.back(), "*Toon Switch");
    // The last activity line sets the status even in lower case, and the earlier Srv-Alice line is
    // replaced.
    EXPECT_EQ(c.core->ActivityStatus().substr(0, 20), "Activity: 0 Srv-Bob ");
    // The starred line is also sent as item info, without its star.
    EXPECT_EQ(info, std::vector<std::string>{"Toon Switch"});
}

// Character messages of many megabytes must not fill the memory through the log: a long line is cut, and
// the memo keeps at most a bound of bytes besides its thousand lines.
TEST(CompanionCore, TheMemoIsBoundedByBytesAndCutsLongLines) {
    testsupport::TempDir dir;
    platform::InProcessTransport transport;
    Core c(dir.Path() / "home", transport);
    // 10 << 20 is 10485760 bytes. The line is cut to at most 4200 characters and keeps a note of
    // its full length.
    c.core->ShowActivity({std::string(10u << 20, 'x')});
    ASSERT_EQ(c.core->Memo().size(), 1u);
    EXPECT_LE(c.core->Memo().back().size(), 4200u);
    EXPECT_NE(c.core->Memo().back().find("(10485760 bytes)"), std::string::npos);
    // 900 lines of 3000 bytes make 2.7 million bytes. The oldest lines are dropped until the total
    // fits kMemoBytes, and the newest line stays whole.
    c.core->ShowActivity(std::vector<std::string>(900, std::string(3000, 'y')));
    size_t bytes = 0;
    for (const auto& line : c.core->Memo()) bytes += line.size();
    EXPECT_LE(bytes, TCompanionCore::kMemoBytes);
    EXPECT_EQ(c.core->Memo().back(), std::string(3000, 'y'));
}

// The database cannot be read at the first tick (a damaged file): the companion tries again and stores
// once it can; a companion that finds another one serving the plugins stops instead, with exit code 1.
TEST(CompanionCore, TheFirstConnectionIsTriedAgainAndAnotherCompanionStopsIt) {
    testsupport::TempDir dir;
    platform::InProcessTransport transport;
    const std::string db = dir.File("AsheronCall.FDB");
    // The file exists but is not a database, so the first connection fails without any server
    // involved.
    testsupport::WriteAll(db, "not a database");
    Core c(dir.Path() / "home", transport, db);
    ASSERT_TRUE(c.core->Start());
    c.core->Tick();
    EXPECT_EQ(c.core->GetState(), TCompanionCore::State::NotConnected);
    // The timer stays active so that later ticks retry. The memo names the wait before each retry:
    // 1 s, then 2 s.
    EXPECT_TRUE(c.core->TimerActive());
    c.core->Tick();
    const std::vector<std::string> memo(c.core->Memo().begin(), c.core->Memo().end());
    EXPECT_TRUE(Contains(memo, "trying again in 1 s"));
    EXPECT_TRUE(Contains(memo, "trying again in 2 s"));
    EXPECT_EQ(c.configurationShown, 1) << "shown once, not at every try";
    std::filesystem::remove(db);
    // A real database now replaces the damaged file, and the next tick connects and opens the
    // window.
    MakeCompanionDatabase(db);
    c.core->Tick();
    EXPECT_EQ(c.core->GetState(), TCompanionCore::State::Connected);
    EXPECT_TRUE(transport.WindowExists(shared::kCompanionWindowTitle));
    c.Close();

    // Both pass the check at start; the other one opens the window first.
    Core late(dir.Path() / "home", transport, db);
    int closeAsked = 0;
    QObject::connect(late.core.get(), &TCompanionCore::CloseRequested, [&] { ++closeAsked; });
    ASSERT_TRUE(late.core->Start());
    shared::TLodemereMsgClass other(transport, platform::RealClock::Instance());
    // The other endpoint takes the companion title after Start has passed its check but before the
    // first tick, so the late core only finds it while connecting.
    auto window = other.OpenEndpoint(shared::kCompanionWindowTitle);
    ASSERT_NE(window, nullptr);
    late.core->Tick();
    EXPECT_EQ(late.core->ExitCode(), 1);
    EXPECT_EQ(closeAsked, 1);
    EXPECT_TRUE(Contains(late.messages, "Another Lodemere is already running"));
    late.Close();
    // Closed after late.Close so that the late core shuts down while the window still exists.
    window->Close();
}

// "Set" with a text that cannot be connected to keeps the database the companion had: still connected,
// still storing, and the next start uses it.
TEST(CompanionCore, AFailedSetKeepsTheDatabaseItHad) {
    testsupport::TempDir dir;
    platform::InProcessTransport transport;
    const std::string db = dir.File("AsheronCall.FDB");
    MakeCompanionDatabase(db);
    const auto home = dir.Path() / "home";
    Core c(home, transport, db);
    ASSERT_TRUE(c.core->Start());
    c.core->Tick();
    ASSERT_EQ(c.core->GetState(), TCompanionCore::State::Connected);
    // The missing folder makes the new text fail. The checks below show that the core, its data
    // module, the caption and the stored settings all keep the first database.
    EXPECT_FALSE(c.core->SetDatabase(dir.File("missing/AsheronCall.FDB")));
    EXPECT_TRUE(Contains(c.messages, "Not able to connect."));
    EXPECT_TRUE(c.core->Connected());
    EXPECT_TRUE(c.core->DataModule().Connected());
    EXPECT_EQ(c.core->Caption(), "Lodemere");
    EXPECT_EQ(c.core->DataBaseName(), db);
    EXPECT_EQ(TCompanionSettings(home).DataBaseName(), db);
    PluginStandIn plugin(transport, "Srv", "Alice", 42);
    shared::TLodemereMsgClass pluginChannel(transport, platform::RealClock::Instance(), 42);
    pluginChannel.SetEnabled(true);
    pluginChannel.Send(shared::BuildHeartbeat(plugin.Caption()));
    pluginChannel.Send(shared::BuildItemSeen(Item("Srv", "Alice", "1")));
    pluginChannel.Send(shared::BuildItemCountRequest("Srv-Alice"));
    // Storing still works on the kept database: the count reply is exactly one item.
    EXPECT_TRUE(testsupport::WaitFor([&] {
        c.core->Tick();
        return plugin.TextsOf(shared::ToPlugin::ItemCount) == std::vector<std::string>{"1"};
    }));
    c.Close();
}

// Every folder the home needs is made, and one that cannot be is named (a later one does not hide it).
TEST(CompanionCore, AFolderThatCannotBeMadeIsNamed) {
    testsupport::TempDir dir;
    platform::InProcessTransport transport;
    const auto home = dir.Path() / "home";
    std::filesystem::create_directories(home);
    // A plain file named Exports stands where a folder must go, so creating that folder fails.
    testsupport::WriteAll((home / "Exports").string(), "a file where the folder goes");
    Core c(home, transport);
    EXPECT_FALSE(c.core->Start());
    ASSERT_EQ(c.messages.size(), 1u);
    // Start fails with exactly one message, and that message names the blocked path.
    EXPECT_NE(c.messages[0].find((home / "Exports").string()), std::string::npos) << c.messages[0];
}

} // namespace
