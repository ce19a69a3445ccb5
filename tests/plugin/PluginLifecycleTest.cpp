// The plugin object and its hub run by the simulated client: login completion, the companion link,
// the timer's periodic messages, pausing, logging off and the character switch.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "plugin/host/decal/GameMessages.h"
#include "tests/plugin/PluginFixture.h"

using namespace plugintest;
using plimo::TPlimoProcess;

namespace {
uint64_t TimeOf(acsim::SimGame& game, const std::string& kind, const std::string& text) {
    for (const auto& r : game.Rec().All())
        if (r.kind == kind && r.text == text) return r.timeMs;
    return UINT64_MAX;
}
} // namespace

TEST(PluginLogin, CompletesOnlyAfterTheLoginPortalAndRetriesWhileTheNameIsNotReady) {
    PluginFixture f;
    f.game.Timing().loginPortal = 20000; // the portal comes 20 s after the login event
    f.game.Timing().nameReady = 26000;   // the name reads "LoginNotComplete" until 6 s after the portal
    f.game.Login("Alpha");
    f.game.Run(15000);
    ASSERT_NE(f.Hub(), nullptr);
    EXPECT_EQ(f.ChatCount("Logging in Alpha"), 1u); // the login event names the character
    EXPECT_FALSE(f.Hub()->LoginPortalSeen());
    EXPECT_FALSE(f.Hub()->LoggedIn());
    EXPECT_EQ(f.ChatCount("*Logging In Alpha"), 0u);
    EXPECT_FALSE(std::filesystem::exists(f.folder + "Config/AlphaOfFrostfellPlimoConfig.dat"));

    f.game.Run(10000); // past the portal, the name still not ready
    EXPECT_TRUE(f.Hub()->LoginPortalSeen());
    EXPECT_FALSE(f.Hub()->LoggedIn());

    f.game.Run(5000);
    EXPECT_TRUE(f.Hub()->LoggedIn());
    EXPECT_EQ(f.ChatCount("*Logging In Alpha"), 1u);
    const uint64_t loggedInAt = TimeOf(f.game, "chat", "[Plimo] *Logging In Alpha");
    const uint64_t nameReadyAt = f.game.Timing().loginEvent + f.game.Timing().nameReady;
    EXPECT_GE(loggedInAt, nameReadyAt);
    EXPECT_LE(loggedInAt, nameReadyAt + 1000); // retried every second, so at most one tick late
    EXPECT_TRUE(std::filesystem::exists(f.folder + "Config/AlphaOfFrostfellPlimoConfig.dat"));
    EXPECT_EQ(f.Hub()->Context().ToonAccountRef, "Frostfell-Alpha");
    EXPECT_EQ(f.Hub()->Context().ToonNameID, "1342177281");
}

TEST(PluginLogin, WithoutCompanionTheHintLinesAppearOnceAndTheLinkStaysOffUntilTheBoxIsTicked) {
    PluginFixture f;
    f.LoginAndWait();
    f.game.Run(10000);
    EXPECT_EQ(f.ChatCount("You really should start Lodemere before getting IG!"), 1u);
    EXPECT_EQ(f.ChatCount("You could use command \"/Start Lodemere\"  to start it."), 1u);
    EXPECT_FALSE(f.Hub()->CompanionLinked());
    EXPECT_FALSE(f.game.View()->Checkbox("checkboxInventoryEnable")->Checked());

    // Ticking the box with no companion running unticks it again.
    f.game.ToggleCheckbox("checkboxInventoryEnable");
    EXPECT_EQ(
        f.ChatCount("Unable to turn inventory on. You really need to start Lodemere before getting IG!"), 1u);
    EXPECT_FALSE(f.game.View()->Checkbox("checkboxInventoryEnable")->Checked());
    EXPECT_FALSE(f.Hub()->CompanionLinked());

    // A companion that starts later gets nothing until the link is turned on.
    f.StartCompanion();
    f.game.Run(3000);
    EXPECT_TRUE(f.companion->Received().empty());
    f.game.ToggleCheckbox("checkboxInventoryEnable");
    EXPECT_TRUE(f.Hub()->CompanionLinked());
    f.game.Run(2000);
    const auto codes = f.companion->Codes();
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[0], shared::ToCompanion::ServerToons);
    // The slot lists held back before the login portal reach the companion once it is linked.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), shared::ToCompanion::ContainerSlots), 2);
    EXPECT_TRUE(f.Hub()->HeldSlotLists().empty());
    EXPECT_GE(std::count(codes.begin(), codes.end(), shared::ToCompanion::Heartbeat), 2);
}

TEST(PluginCompanion, ReceivesTheHandshakeHeldSlotListsAndAHeartbeatEverySecond) {
    PluginFixture f;
    f.StartCompanion();
    f.LoginAndWait();
    f.game.Run(500);
    const auto& got = f.companion->Received();
    ASSERT_GE(got.size(), 7u);
    const std::string caption = "Plimo SQL:Frostfell-Alpha";
    EXPECT_EQ(got[0], (shared::TMsgInfo{got[0].Sender, 1, caption}));
    EXPECT_EQ(got[1].Code, 31);
    EXPECT_EQ(got[2].Code, 32);
    EXPECT_EQ(got[3], (shared::TMsgInfo{got[0].Sender, 40, "Frostfell-Alpha"}));
    // The character's own slot list from the login event, then the two packs held back before the portal.
    ASSERT_EQ(got[4].Code, 20);
    const auto own = shared::ParseSlotList(got[4].Text);
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->Container, "1342177281");
    EXPECT_EQ(own->Items.size(), 5u); // two packs, the sword, two armour pieces
    EXPECT_EQ(own->Wielded.size(), 1u);
    const auto* alpha = f.game.World().Character("Alpha");
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(got[5 + i].Code, 20);
        EXPECT_EQ(shared::ParseSlotList(got[5 + i].Text)->Container, std::to_string(alpha->packs[i]));
    }
    EXPECT_TRUE(f.Hub()->HeldSlotLists().empty());
    EXPECT_TRUE(f.transport->WindowExists(caption)); // the receive window took its caption

    // One heartbeat with the caption each second, and one location report for the landblock.
    const size_t before = f.companion->CountOf(0);
    f.game.Run(10000);
    EXPECT_EQ(f.companion->CountOf(0) - before, 10u);
    for (const auto& m : f.companion->Received()) {
        if (m.Code == 0) {
            EXPECT_EQ(m.Text, caption);
        }
    }
    EXPECT_EQ(f.companion->CountOf(shared::ToCompanion::Location), 1u);
    EXPECT_EQ(f.companion->CountOf(shared::ToCompanion::CharacterStats), 0u);

    // The statistics follow 30 s after the login, with the known spells.
    f.game.Run(25000);
    EXPECT_EQ(f.companion->CountOf(shared::ToCompanion::CharacterStats), 1u);
    EXPECT_EQ(f.companion->CountOf(shared::ToCompanion::KnownSpells), 1u);
    for (const auto& m : f.companion->Received())
        if (m.Code == shared::ToCompanion::CharacterStats) {
            const auto stats = shared::ParseCharacterStats(m.Text);
            ASSERT_TRUE(stats.has_value());
            EXPECT_EQ(stats->Toon, "Alpha");
            EXPECT_EQ(stats->ToonAccountRef, "Frostfell-Alpha");
        }
}

TEST(PluginCompanion, PausedPluginDoesNoTimerWorkButLoginStillCompletes) {
    PluginFixture f;
    f.StartCompanion();
    f.game.Login("Alpha");
    f.game.Run(1000);
    EXPECT_FALSE(f.Hub()->PluginActive()); // not active before the login completes
    f.game.RunUntil([&] { return f.Hub()->LoggedIn(); }, 20000);
    EXPECT_TRUE(f.Hub()->LoggedIn());
    EXPECT_TRUE(f.Hub()->PluginActive()); // the login makes it active
    f.game.Run(3000);

    f.game.PressKey(plimo::decal::wm::VkF2, true);
    EXPECT_EQ(f.ChatCount("Paused."), 1u);
    const size_t before = f.companion->Received().size();
    f.game.Run(60000);
    EXPECT_EQ(f.companion->Received().size(), before); // no heartbeat, no statistics, nothing
    f.game.PressKey(plimo::decal::wm::VkF2, false);    // F2 without Shift does nothing
    EXPECT_FALSE(f.Hub()->PluginActive());
    f.game.PressKey(plimo::decal::wm::VkF2, true);
    EXPECT_EQ(f.ChatCount("Active."), 1u);
    f.game.Run(3000);
    EXPECT_GE(f.companion->CountOf(0), 3u);
}

TEST(PluginShutdown, LoggingOffSendsTheLastStatisticsAndPositionAndFreesTheHub) {
    PluginFixture f;
    f.StartCompanion();
    f.LoginAndWait();
    f.game.Run(3000);
    const std::string caption = "Plimo SQL:Frostfell-Alpha";
    f.companion->Received();
    f.companion->received.clear();
    f.game.Logout();
    // Between the hub's shutdown and the host's Terminate the window still exists; what arrives is dropped.
    EXPECT_TRUE(f.Hub()->ShuttingDown());
    EXPECT_TRUE(f.transport->WindowExists(caption));
    f.companion->channel.SendToPlugin(caption, 11, "late");
    f.game.Run(1000);
    EXPECT_FALSE(f.game.PluginRunning());

    const auto codes = f.companion->Codes();
    ASSERT_EQ(codes, (std::vector<int>{29, 43, 30}));
    const auto last = shared::ParsePosition(f.companion->received[2].Text);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->LandBlock.size(), 4u);
    EXPECT_FALSE(f.transport->WindowExists(caption));
    EXPECT_EQ(TPlimoProcess::Instance().Comps, nullptr);
    EXPECT_EQ(f.game.Host().SinkCount(), 0u);
    EXPECT_FALSE(f.game.Rec().HasText("window", "sinks left after Terminate: 1"));
    EXPECT_EQ(f.game.View(), nullptr); // the view was released
    const std::string log = f.DebugLog();
    for (const char* line : {"Logging off:", "shutdown Plimo Cleanup Done.", "release hook done.",
                             "  Term Count: 1", "Release connections done.", "  VordaPlimo.Close();"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST(PluginShutdown, ASecondTerminateDuringTheFirstReturnsAtOnce) {
    PluginFixture f;
    f.StartCompanion();
    f.LoginAndWait();
    // The companion's receipt of the last position runs on the plugin's thread (in-process transport), like
    // an event the host delivers while Terminate is under way; it calls Terminate again.
    int inner = -1;
    f.companion->channel.SetNotify([&](const std::string&, uint8_t code, const std::string&) {
        if (code == shared::ToCompanion::Logout && inner == -1) inner = f.plugin->Terminate();
    });
    f.game.Shutdown();
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(TPlimoProcess::Instance().Comps, nullptr);
    const std::string log = f.DebugLog();
    EXPECT_NE(log.find("  Term Count: 2"), std::string::npos);
    EXPECT_EQ(f.game.Host().SinkCount(), 0u);
    f.companion->channel.SetNotify(nullptr);
}

TEST(PluginSwitch, APendingSwitchClicksTheNextCharacterInAndTheNewLoginStartsANewHub) {
    PluginFixture f;
    f.LoginAndWait("Alpha");
    plimo::TDecalComponents* first = f.Hub();
    first->ToonSwitch = "toon2";
    f.game.Logout();
    f.game.Run(1000);
    EXPECT_EQ(TPlimoProcess::Instance().PendingSwitch, "TOON2");
    EXPECT_TRUE(TPlimoProcess::Instance().MainTimerEnabled());
    ASSERT_TRUE(f.game.RunUntil([&] { return f.game.Current() != nullptr; }, 30000));
    EXPECT_EQ(f.game.Current()->name, "Beta");
    f.game.RunUntil([&] { return f.Hub() != nullptr && f.Hub()->LoggedIn(); }, 20000);
    EXPECT_EQ(f.ChatCount("*Logging In Beta"), 1u);
    EXPECT_EQ(TPlimoProcess::Instance().Comps, f.Hub());
    EXPECT_EQ(f.Hub()->Context().ToonName, "Beta");
    f.game.Run(5000);
    EXPECT_FALSE(TPlimoProcess::Instance().MainTimerEnabled()); // it stops itself once clicked through
    EXPECT_TRUE(std::filesystem::exists(f.folder + "RiruveRav/ToonSwitchPositionInfo.txt"));
}

TEST(PluginSwitch, MainTimerClicksWhatEachSwitchCommandAsks) {
    struct Case {
        const char* command;
        std::vector<std::pair<int, int>> clicks;
        bool closesGame;
    };
    const Case cases[] = {
        {"TOON2", {{120, 258}, {340, 390}}, false},
        {"NEXT", {{120, 230}, {340, 390}}, false}, // the first NEXT of the process is slot 1
        {"SAME", {{340, 390}}, false},
        {"TOON", {{340, 390}}, false}, // no slot number: only the enter-game click
        {"EXITACCOUNT", {}, false},
        {"NEXTACCOUNT", {}, true},
    };
    for (const auto& c : cases) {
        PluginFixture f;
        f.LoginAndWait("Alpha");
        f.Hub()->ToonSwitch = c.command;
        f.game.Logout();
        f.game.Run(16000); // recognised on the fifth tick (10 s), then two 1 s waits
        std::vector<std::pair<int, int>> clicks;
        for (const auto& r : f.game.Rec().OfKind("input"))
            if (r.text == "click") clicks.emplace_back(r.a, r.b);
        EXPECT_EQ(clicks, c.clicks) << c.command;
        EXPECT_EQ(f.game.Rec().HasText("window", "close"), c.closesGame) << c.command;
        EXPECT_FALSE(TPlimoProcess::Instance().MainTimerEnabled()) << c.command;
        EXPECT_FALSE(f.game.Host().Sys().quitPosted) << c.command;
    }
}

TEST(PluginSwitch, AnErrorInMainTimerStopsThatTimerAndLeavesTheGameRunning) {
    PluginFixture f;
    f.LoginAndWait("Alpha");
    f.Hub()->ToonSwitch = "TOON2";
    f.game.Logout();
    f.game.Run(1000);
    // Something the host delivers during MainTimer's wait fails.
    f.game.Sched().After(10300, [] { throw std::runtime_error("broken event"); });
    f.game.Run(15000);
    EXPECT_FALSE(TPlimoProcess::Instance().MainTimerEnabled());
    EXPECT_FALSE(f.game.Host().Sys().quitPosted);
    EXPECT_EQ(f.game.CurrentScreen(), acsim::SimGame::Screen::Selection);
    EXPECT_NE(f.DebugLog().find("Exception in MainTimer event: 6 broken event"), std::string::npos);
}

TEST(PluginSwitch, AClickWhosePointCannotBeConvertedClicksNothing) {
    PluginFixture f;
    auto& process = TPlimoProcess::Instance();
    process.System = &f.game.Host().Sys();
    process.GameWindow = acsim::kGameWindow;
    plimo::TVordaPlimo3::ClickGameWindow(10, 10, true); // the client is closed: no conversion
    EXPECT_TRUE(f.game.Rec().OfKind("input").empty());
    f.game.ShowSelectionScreen("acct");
    plimo::TVordaPlimo3::ClickGameWindow(10, 10, true);
    ASSERT_EQ(f.game.Rec().OfKind("input").size(), 2u);
    EXPECT_EQ(f.game.Rec().OfKind("input")[1].a, 10);
    EXPECT_EQ(f.game.Rec().OfKind("input")[1].b, 10);
}
