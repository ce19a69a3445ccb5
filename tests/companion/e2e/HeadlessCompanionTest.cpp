#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "companion/core/CompanionSettings.h"
#include "platform/SocketTransport.h"
#include "plugin/items/IDRequestor.h"
#include "plugin/items/Inventory.h"
#include "shared/MessageCatalogue.h"
#include "shared/TextHelpers.h"
#include "tests/companion/support/CompanionProcess.h"
#include "tests/companion/support/WorkSupport.h"

using namespace worktest;
namespace P = shared::ToPlugin;

namespace {

// "lodemere --headless --home DIR" as a child process, its output in a file.
class Companion : public CompanionProcess {
public:
    Companion(const std::filesystem::path& home, const std::string& output)
        : CompanionProcess(LODEMERE_PROGRAM, home, output) {}
};

TEST(HeadlessCompanion, ServesAPluginOverTheSocketTransportAndShutsDownOnSigterm) {
    testsupport::TempDir dir;
    const auto home = dir.Path() / "home";
    Companion companion(home, dir.File("out.txt"));

    platform::SocketTransport transport;
    ASSERT_TRUE(testsupport::WaitFor([&] { return transport.WindowExists(shared::kCompanionWindowTitle); },
                                     std::chrono::seconds(60)))
        << companion.Output();
    EXPECT_NE(companion.Output().find("Caption: Lodemere\n"), std::string::npos);

    // A second companion on the same runtime folder is refused.
    Companion second(dir.Path() / "home2", dir.File("out2.txt"));
    EXPECT_EQ(second.WaitExit(), 1);
    EXPECT_NE(second.Output().find("Another Lodemere is already running"), std::string::npos);

    PluginStandIn plugin(transport, "Srv", "Alice", static_cast<uint32_t>(::getpid()));
    shared::TLodemereMsgClass channel(transport, platform::RealClock::Instance());
    channel.SetEnabled(true);
    channel.Send(shared::BuildHello(plugin.Caption()));
    for (int i = 0; i < 50; ++i) channel.Send(shared::BuildItemSeen(Item("Srv", "Alice", std::to_string(100 + i))));
    channel.Send(shared::ToCompanion::ItemSeen, "not an item");
    channel.Send(shared::BuildItemCountRequest("Srv-Alice"));
    std::vector<shared::TMsgInfo> got;
    ASSERT_TRUE(testsupport::WaitFor([&] {
        for (auto& m : plugin.Received()) got.push_back(m);
        for (const auto& m : got)
            if (m.Code == P::ItemCount) return true;
        return false;
    }, std::chrono::seconds(30)));
    std::map<uint8_t, std::string> byCode;
    for (const auto& m : got) byCode[m.Code] = m.Text;
    EXPECT_EQ(byCode[P::ItemCount], "50");
    EXPECT_EQ(byCode[P::AutoScan], "N");
    EXPECT_TRUE(byCode.count(P::MaxStatsTable));

    EXPECT_EQ(companion.Terminate(), 0);
    const std::string out = companion.Output();
    EXPECT_NE(out.find("Bad item text"), std::string::npos);
    EXPECT_NE(out.find("Begin shutdown of processes"), std::string::npos);
    EXPECT_NE(out.find("Lodemere stopped."), std::string::npos);
    EXPECT_FALSE(transport.WindowExists(shared::kCompanionWindowTitle));
}

// The panel search of a plugin reaches the companion over the socket transport and finds the items of
// every character of the server, also of characters whose plugins are not running; a saved view and an
// item's information are answered the same way. The plugin's own inventory code sends the requests and
// reads the answers.
TEST(HeadlessCompanion, APluginSearchFindsTheItemsOfEveryCharacterOfItsServer) {
    testsupport::TempDir dir;
    Companion companion(dir.Path() / "home", dir.File("out.txt"));
    platform::SocketTransport transport;
    ASSERT_TRUE(testsupport::WaitFor([&] { return transport.WindowExists(shared::kCompanionWindowTitle); },
                                     std::chrono::seconds(60)))
        << companion.Output();

    // Bob and Carol played earlier: their plugins reported their items and logged out.
    const auto named = [](shared::InventoryInfo item, const std::string& name) {
        item.ItemName = name;
        item.Icon = "77";
        return item;
    };
    for (const auto& [toon, items] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"Bob", {"Iron Sword", "Rusty Sword", "Salvage (100)"}}, {"Carol", {"Sword of O'Carol", "Gem"}}}) {
        PluginStandIn plugin(transport, "Srv", toon, static_cast<uint32_t>(::getpid()));
        shared::TLodemereMsgClass channel(transport, platform::RealClock::Instance());
        channel.SetEnabled(true);
        channel.Send(shared::BuildHello(plugin.Caption()));
        for (size_t i = 0; i < items.size(); ++i)
            channel.Send(shared::BuildScanItem(
                named(Item("Srv", toon, std::to_string(toon == "Bob" ? 700 + i : 800 + i)), items[i])));
        channel.Send(shared::BuildLogout({"", "0", "0"}));
    }
    // The same item id on another server is not Srv's.
    {
        PluginStandIn other(transport, "Elsewhere", "Dan", static_cast<uint32_t>(::getpid()));
        shared::TLodemereMsgClass channel(transport, platform::RealClock::Instance());
        channel.SetEnabled(true);
        channel.Send(shared::BuildHello(other.Caption()));
        channel.Send(shared::BuildScanItem(named(Item("Elsewhere", "Dan", "700"), "Elsewhere Sword")));
        channel.Send(shared::BuildLogout({"", "0", "0"}));
    }

    // Alice is logged in and searches from her panel.
    shared::TLodemereMsgClass alice(transport, platform::RealClock::Instance());
    alice.SetEnabled(true);
    auto window = alice.OpenEndpoint(shared::PluginCaption("Srv", "Alice"));
    ASSERT_TRUE(window);
    platform::ManualClock clock;
    plimo::TIDRequestor requestor(nullptr, nullptr, clock);
    plimo::TInventory inventory([&alice](const shared::TMessage& m) { alice.Send(m); }, [] {
        plimo::ItemContext ctx;
        ctx.server = "Srv";
        ctx.toon = "Alice";
        return ctx;
    });
    inventory.SetRequestor(&requestor);
    alice.Send(shared::BuildHeartbeat(shared::PluginCaption("Srv", "Alice")));
    const auto answer = [&](uint8_t code) {
        std::string text;
        EXPECT_TRUE(testsupport::WaitFor(
            [&] {
                shared::TMsgInfo m;
                while (alice.Pop(m))
                    if (m.Code == code) {
                        text = m.Text;
                        return true;
                    }
                return false;
            },
            std::chrono::seconds(30)))
            << companion.Output();
        return text;
    };
    const auto found = [](const std::vector<shared::TFoundItem>& items) {
        std::vector<std::string> out;
        for (const auto& f : items) out.push_back(f.Toon + "/" + f.Guid + "/" + f.Name);
        std::sort(out.begin(), out.end());
        return out;
    };

    inventory.SendSearch("sword;!rusty");
    EXPECT_EQ(found(inventory.SearchAnswered(answer(P::SearchResult))),
              (std::vector<std::string>{"Bob/700/Iron Sword", "Carol/800/Sword of O'Carol"}));
    EXPECT_EQ(inventory.DisplayItemsID().size(), 2u);

    // A view that comes with the program, by a name in other letter case.
    inventory.SendSearch("View +salvage");
    EXPECT_EQ(found(inventory.SearchAnswered(answer(P::SearchResult))),
              (std::vector<std::string>{"Bob/702/Salvage (100)"}));
    inventory.SendSearch("ViewHot +Salvage");
    EXPECT_TRUE(inventory.SearchAnswered(answer(P::SearchResult)).empty());

    inventory.SendItemInfoRequest(800);
    const auto info = shared::SplitLines(answer(P::ItemInfo));
    ASSERT_GE(info.size(), 3u);
    EXPECT_EQ(info[0], "   Srv-Carol");
    EXPECT_EQ(info[2], "Sword of O'Carol");

    window->Close();
    EXPECT_EQ(companion.Terminate(), 0);
    const std::string out = companion.Output();
    EXPECT_NE(out.find("Search Alice sword;!rusty item count=2"), std::string::npos) << out;
    EXPECT_NE(out.find("View Alice +salvage item count=1"), std::string::npos) << out;
}

} // namespace

namespace {

TEST(HeadlessCompanion, SigtermWhileABacklogIsStoredStoresAllOfItBeforeStopping) {
    testsupport::TempDir dir;
    const auto home = dir.Path() / "home";
    Companion companion(home, dir.File("out.txt"));
    platform::SocketTransport transport;
    ASSERT_TRUE(testsupport::WaitFor([&] { return transport.WindowExists(shared::kCompanionWindowTitle); },
                                     std::chrono::seconds(60)))
        << companion.Output();

    // The sends return once the messages are queued; the stop request comes while most still wait to be
    // stored. The database client must not end the connections on the signal before they are.
    shared::TLodemereMsgClass channel(transport, platform::RealClock::Instance());
    channel.SetEnabled(true);
    channel.Send(shared::BuildHello("Plimo SQL:Srv-Bob"));
    constexpr int kItems = 1500;
    for (int i = 0; i < kItems; ++i) channel.Send(shared::BuildItemSeen(Item("Srv", "Bob", std::to_string(1000 + i))));
    EXPECT_EQ(companion.Terminate(), 0) << companion.Output();

    lodemere::db::FbConnection db;
    db.Open((home / "AsheronCall.FDB").string(), {"SYSDBA", "", ""});
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM INVENTORY WHERE InvToonName=:k", {{"k", "Srv-Bob"}}), kItems);
    db.Close();
}

// The database cannot be read when the companion starts (a damaged file): it says so, tries again, and
// serves the plugins once the file is good, instead of waiting for a "Set" no one can press.
TEST(HeadlessCompanion, AFirstConnectionThatFailsIsTriedAgain) {
    testsupport::TempDir dir;
    const auto home = dir.Path() / "home";
    const std::string db = dir.File("AsheronCall.FDB");
    {
        lodemere::TCompanionSettings settings(home);
        settings.SetDatabaseCredentials(dbtest::EmbeddedCredentials());
        settings.SetDataBaseName(db);
    }
    testsupport::WriteAll(db, "not a database");
    Companion companion(home, dir.File("out.txt"));
    ASSERT_TRUE(testsupport::WaitFor([&] { return companion.Output().find("trying again in") != std::string::npos; },
                                     std::chrono::seconds(60)))
        << companion.Output();
    std::filesystem::remove(db);
    MakeCompanionDatabase(db);
    ASSERT_TRUE(companion.WaitForWindow()) << companion.Output();
    platform::SocketTransport transport;
    TestPlugin alice(transport, "Srv", "Alice");
    ASSERT_TRUE(alice.Send(shared::BuildHello(alice.Caption())));
    ASSERT_TRUE(alice.Send(shared::BuildItemSeen(Item("Srv", "Alice", "1"))));
    ASSERT_TRUE(alice.Send(shared::BuildItemCountRequest("Srv-Alice")));
    EXPECT_EQ(alice.Answer(P::ItemCount), std::optional<std::string>("1")) << companion.Output();
    EXPECT_EQ(companion.Terminate(), 0);
}

} // namespace
