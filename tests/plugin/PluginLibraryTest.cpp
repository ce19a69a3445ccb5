// The built libplimo.so loaded by the simulated host, talking to a stand-in companion over the real
// socket transport.
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include "platform/SocketTransport.h"
#include "tests/plugin/PluginFixture.h"

TEST(PluginLibrary, RunsInTheHostAndTalksToTheCompanionOverSockets) {
    testsupport::TempDir dir; // its own runtime folder for the sockets
    platform::SocketTransport transport;
    shared::TLodemereMsgClass companion(transport, platform::RealClock::Instance());
    companion.SetEnabled(true);
    auto endpoint = companion.OpenEndpoint(shared::kCompanionWindowTitle);
    ASSERT_NE(endpoint, nullptr);

    acsim::SimGame game;
    acsim::LoadScenario(plugintest::kSmallWorld, game);
    game.UsePlugin(PLM_PLIMO_LIBRARY, dir.File("plugin"));
    ASSERT_EQ(game.RegisteredPlugins().size(), 1u);
    game.Login("Alpha");
    game.Run(8000);
    EXPECT_EQ(game.Rec().Count("chat", "[Plimo] *Logging In Alpha"), 1u);

    std::vector<shared::TMsgInfo> got;
    auto drain = [&] {
        shared::TMsgInfo m;
        while (companion.Pop(m))
            got.push_back(m);
    };
    drain(); // every send is synchronous: what was sent is queued by now
    std::vector<int> codes;
    for (const auto& m : got)
        codes.push_back(m.Code);
    ASSERT_GE(codes.size(), 8u);
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 7),
              (std::vector<int>{1, 31, 32, 40, 20, 20, 20}));
    EXPECT_EQ(got[0].Text, "Plimo SQL:Frostfell-Alpha");
    EXPECT_GE(std::count(codes.begin(), codes.end(), 0), 3);
    EXPECT_EQ(got[0].Sender, static_cast<uint32_t>(::getpid())); // the kernel's view of the sender

    // The plugin's receive window answers under its caption until the character logs off.
    EXPECT_TRUE(companion.SendToTitle("Plimo SQL:Frostfell-Alpha", 11, "hello"));
    game.Logout();
    game.Run(1500);
    got.clear();
    drain();
    codes.clear();
    for (const auto& m : got)
        codes.push_back(m.Code);
    EXPECT_EQ(codes, (std::vector<int>{29, 43, 30}));
    EXPECT_FALSE(transport.WindowExists("Plimo SQL:Frostfell-Alpha"));
    EXPECT_FALSE(game.PluginRunning());
    EXPECT_EQ(game.Host().SinkCount(), 0u);
    endpoint->Close();
}
