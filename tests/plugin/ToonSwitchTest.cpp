// Character switching in the simulated client: the targets "/ToonSwitch" takes, the next character picked
// from the account list, the jobs the companion switches on and the request for the next character once
// they are done, and a log-out the game never carries out.
#include <gtest/gtest.h>

#include <filesystem>

#include "plugin/automation/ToonSwitchModule.h"
#include "plugin/host/PlimoProcess.h"
#include "shared/MessageCatalogue.h"
#include "shared/TextHelpers.h"
#include "tests/plugin/PluginFixture.h"

using namespace plugintest;
using plimo::TPlimoProcess;

namespace {

plimo::TClassToonSwitch& Switch(PluginFixture& f) {
    return f.Hub()->Subsystems().Get<plimo::TToonSwitchModule>()->Switch();
}

// The selection-screen clicks after the log-out, as "x,y" texts.
std::vector<std::string> Clicks(PluginFixture& f) {
    std::vector<std::string> out;
    for (const auto& r : f.game.Rec().OfKind("input"))
        if (r.text == "click") out.push_back(std::to_string(r.a) + "," + std::to_string(r.b));
    return out;
}

} // namespace

TEST(ToonSwitch, TargetsAreWholeWordsOfTheList) {
    struct Case {
        const char* typed;
        const char* line;      // the chat line it gives
        bool logsOut;
        const char* selection; // what the plugin object then selects ("" none)
    };
    const Case cases[] = {
        {"/ToonSwitch toon3", "Exiting and Switching to TOON3", true, "TOON3"},
        {"/ToonSwitch TOON14", "Exiting and Switching to TOON14", true, "TOON14"},
        {"/ToonSwitch TOON", "Should be TOON1,Toon2,...Toon10", false, ""},
        {"/ToonSwitch TOON15", "Should be TOON1,Toon2,...Toon10", false, ""},
        {"/ToonSwitch OON1", "Should be TOON1,Toon2,...Toon10", false, ""},
        {"/ToonSwitch ExitAccount", "Exiting. Done with this account.", true, "EXITACCOUNT"},
        {"/ToonSwitch", "/ToonSwitch SAME,NEXT,TOON1....TOON6]", false, ""},
    };
    for (const auto& c : cases) {
        PluginFixture f;
        f.LoginAndWait("Alpha");
        f.game.Say(c.typed);
        f.game.Run(1500); // the log-out, and the plugin stopped
        EXPECT_EQ(f.ChatCount(c.line), 1u) << c.typed;
        EXPECT_EQ(f.game.Rec().HasText("action", "logout"), c.logsOut) << c.typed;
        EXPECT_EQ(f.game.CurrentScreen() == acsim::SimGame::Screen::Selection, c.logsOut) << c.typed;
        EXPECT_EQ(TPlimoProcess::Instance().PendingSwitch, c.selection) << c.typed;
        if (c.logsOut && std::string(c.selection) != "EXITACCOUNT") {
            EXPECT_EQ(shared::ReadFileToText(f.folder + "Config/ToonSwitch.txt"), c.selection) << c.typed;
        }
    }
}

TEST(ToonSwitch, NextToonMarksThisCharacterDoneAndTakesTheFirstNotDone) {
    const std::string ff = "\xFF";
    struct Case {
        const char* what;
        std::string list; // the account list before; "-" for no file
        std::string after;
        std::vector<std::string> clicks;
    };
    const Case cases[] = {
        {"the first two done", "Alpha\r\nBeta" + ff + "X\r\nGamma\r\n", "Alpha" + ff + "X\r\nBeta" + ff + "X\r\nGamma\r\n",
         {"120,286", "340,390"}},
        {"a whole name: Alphabet is not Alpha", "Alphabet\r\nAlpha\r\n", "Alphabet\r\nAlpha" + ff + "X\r\n",
         {"120,230", "340,390"}},
        {"a second field other than X is not done", "Alpha\r\nBeta" + ff + "Y\r\n",
         "Alpha" + ff + "X\r\nBeta" + ff + "Y\r\n", {"120,258", "340,390"}},
        {"everybody done: log out, click nothing", "Alpha\r\nBeta" + ff + "X\r\n", "Alpha" + ff + "X\r\nBeta" + ff + "X\r\n", {}},
    };
    for (const auto& c : cases) {
        PluginFixture f;
        std::filesystem::create_directories(f.folder + "Dat");
        ASSERT_TRUE(shared::WriteTextToFile(f.folder + "Dat/Frostfell-Alpha.dat", c.list));
        f.LoginAndWait("Alpha");
        f.game.Say("/ToonSwitch NEXT");
        f.game.Run(20000);
        EXPECT_EQ(shared::ReadFileToText(f.folder + "Dat/Frostfell-Alpha.dat"), c.after) << c.what;
        EXPECT_EQ(Clicks(f), c.clicks) << c.what;
        EXPECT_TRUE(f.game.Rec().HasText("action", "logout")) << c.what;
    }

    // Without a list the login writes one from the account's characters in ordinal order.
    PluginFixture f;
    f.LoginAndWait("Beta");
    EXPECT_EQ(shared::ReadFileToText(f.folder + "Dat/Frostfell-Alpha.dat"), "Alpha\r\nBeta\r\n");
    f.game.Say("/ToonSwitch NEXT");
    f.game.Run(20000);
    EXPECT_EQ(Clicks(f), (std::vector<std::string>{"120,230", "340,390"}));
    EXPECT_EQ(f.game.Current()->name, "Alpha");
}

TEST(ToonSwitch, JobsRunAndTheNextCharacterIsAskedForOnceNoneIsLeft) {
    PluginFixture f;
    f.StartCompanion();
    f.LoginAndWait("Alpha");
    namespace C = shared::ToCompanion;
    const auto send = [&](const shared::TMessage& m) {
        f.companion->channel.SendToPlugin(shared::PluginCaption("Frostfell", "Alpha"), m);
    };
    send(shared::BuildAutoSwitch(true));
    send(shared::BuildAutoScan(true));
    send(shared::BuildAutoMule({true, "Beta"}));
    f.game.Run(6000);
    EXPECT_EQ(f.ChatCount("Auto Starting a Full Scan of Inventory."), 1u);
    EXPECT_EQ(f.ChatCount("Auto Starting Muling."), 1u);
    EXPECT_EQ(f.companion->CountOf(C::MuleQuery), 1u);
    // The scan ends while muling is still wanted: nobody is asked for yet.
    ASSERT_TRUE(f.game.RunUntil([&] { return f.ChatCount("Inventory Scan done.") == 1; }, 60000));
    f.game.Run(2000);
    EXPECT_EQ(f.companion->CountOf(C::NextToon), 0u);
    Switch(f).MulingFinished();
    EXPECT_EQ(f.companion->CountOf(C::NextToon), 1u);
    EXPECT_EQ(f.ChatCount("Requesting Next toon from companion."), 1u);

    // "NEXT" and text that is no target change nothing; a target switches at the next tick.
    send({shared::ToPlugin::NextToon, "NEXT"});
    send({shared::ToPlugin::NextToon, "TOONX\xFFMULE\xFF"});
    f.game.Run(3000);
    EXPECT_FALSE(f.game.Rec().HasText("action", "logout"));
    send(shared::BuildNextToonAnswer({shared::TNextToon::Kind::Toon, 2, "MULE", "Frostfell-Beta"}));
    f.game.Run(20000);
    EXPECT_EQ(f.ChatCount("Switching Next. TOON2"), 1u);
    EXPECT_EQ(Clicks(f), (std::vector<std::string>{"120,258", "340,390"}));
    EXPECT_EQ(f.game.Current()->name, "Beta");
}

TEST(ToonSwitch, ARefusedLogOutTurnsTheTimerBackOnAndTheNextAnswerLogsOut) {
    // Alpha is fresh out of a player-killer battle: the game refuses her log-out for 40 seconds.
    std::string world = kSmallWorld;
    const std::string alpha = R"("name": "Alpha", "id": 1342177281,)";
    world.replace(world.find(alpha), alpha.size(), alpha + R"( "refusesLogoutFor": 40,)");
    PluginFixture f(world.c_str());
    f.StartCompanion();
    f.LoginAndWait("Alpha");
    const auto send = [&](const shared::TMessage& m) {
        f.companion->channel.SendToPlugin(shared::PluginCaption("Frostfell", "Alpha"), m);
    };
    const auto answer = shared::BuildNextToonAnswer({shared::TNextToon::Kind::Toon, 2, "", "Frostfell-Beta"});
    send(shared::BuildAutoSwitch(true));
    send(answer);
    f.game.Run(3000);
    EXPECT_EQ(f.ChatCount("Switching Next. TOON2"), 1u);
    EXPECT_TRUE(f.game.Rec().HasText("status", "You have been involved in a player killer battle too recently to do that!"));
    EXPECT_EQ(f.game.Current()->name, "Alpha");
    EXPECT_EQ(f.companion->CountOf(shared::ToCompanion::NextToon), 0u);

    // After the time-out the timer runs again and the companion is asked anew; its answer now logs out.
    ASSERT_TRUE(f.game.RunUntil([&] { return f.companion->CountOf(shared::ToCompanion::NextToon) == 1; },
                                plimo::TClassToonSwitch::kLogoutTimeoutMs + 2000));
    EXPECT_NE(f.DebugLog().find("Log out not answered; the timer runs again."), std::string::npos);
    EXPECT_EQ(f.ChatCount("Requesting Next toon from companion."), 1u);
    f.game.Run(12000); // past the battle's 40 seconds
    send(answer);
    ASSERT_TRUE(f.game.RunUntil([&] { return f.game.Current() != nullptr && f.game.Current()->name == "Beta"; }, 30000))
        << f.DebugLog();
    EXPECT_EQ(f.ChatCount("Switching Next. TOON2"), 2u);
    EXPECT_EQ(Clicks(f), (std::vector<std::string>{"120,258", "340,390"}));
}
