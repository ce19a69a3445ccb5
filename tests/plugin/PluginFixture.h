#pragma once
// The real plugin object run by the simulated client in this process, with a stand-in companion on an
// in-process transport (or the socket transport, where a test needs the real one).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/InProcessTransport.h"
#include "platform/SocketTransport.h"
#include "plugin/PluginEntry.h"
#include "plugin/host/DecalComponents.h"
#include "plugin/host/PlimoProcess.h"
#include "plugin/host/PluginFiles.h"
#include "plugin/host/VordaPlimo3.h"
#include "shared/LodemereMsgClass.h"
#include "shared/MessageCatalogue.h"
#include "shared/TextHelpers.h"
#include "sim/Scenario.h"
#include "sim/SimGame.h"
#include "sim/SimServices.h"
#include "tests/support/TestSupport.h"

namespace plugintest {

inline const char* kSmallWorld = R"({
  "name": "small", "server": "Frostfell", "seed": 3,
  "spells": [{"id": 2096, "name": "Infected Caress"}],
  "accounts": [{"name": "acct", "characters": [
    {"name": "Alpha", "id": 1342177281, "packs": [{"name": "Pack", "items": [{"kind": "salvage", "count": 2}]},
                                                 {"name": "Sack", "items": [{"kind": "key"}]}],
     "items": [{"name": "Iron Sword", "kind": "melee", "id": 2000000001}, {"kind": "armour", "count": 2}],
     "equipped": [{"name": "Worn Helm", "kind": "armour", "slot": 1}]},
    {"name": "Beta", "id": 1342177282, "items": [{"kind": "caster"}]}]}],
  "objects": [{"type": "storage", "name": "Storage", "id": 2100000001, "items": [{"kind": "key"}]}]
})";

// The companion's receiving end: a channel bound as "LodemerePipe".
class StandInCompanion {
public:
    explicit StandInCompanion(platform::MessageTransport& transport)
        : channel(transport, platform::RealClock::Instance()) {
        channel.SetEnabled(true);
        endpoint = channel.OpenEndpoint(shared::kCompanionWindowTitle);
    }
    ~StandInCompanion() { Stop(); }
    void Stop() {
        if (endpoint) endpoint->Close();
        endpoint.reset();
    }
    // Everything received so far (kept), oldest first.
    const std::vector<shared::TMsgInfo>& Received() {
        shared::TMsgInfo m;
        while (channel.Pop(m))
            received.push_back(m);
        return received;
    }
    std::vector<int> Codes() {
        std::vector<int> out;
        for (const auto& m : Received())
            out.push_back(m.Code);
        return out;
    }
    size_t CountOf(int code) {
        size_t n = 0;
        for (const auto& m : Received())
            n += m.Code == code;
        return n;
    }

    shared::TLodemereMsgClass channel;
    std::unique_ptr<platform::ReceiveEndpoint> endpoint;
    std::vector<shared::TMsgInfo> received;
};

// How the plugin reaches the companion: in this process, or through the sockets of the test's runtime folder.
enum class Transport { InProcess, Socket };

struct PluginFixture {
    testsupport::TempDir dir;
    std::shared_ptr<platform::MessageTransport> transport;
    std::unique_ptr<StandInCompanion> companion;
    acsim::SimGame game;
    plimo::TVordaPlimo3* plugin = nullptr;
    std::string folder;
    // The subsystems each login's hub creates.
    plimo::TSubsystemTable subsystems = plimo::PlimoSubsystems();
    // Puts a stand-in in the place of the subsystem of that name (or at the end when it has none).
    void ReplaceSubsystem(const plimo::TSubsystemRow& row) {
        for (auto& r : subsystems)
            if (std::string_view(r.Name.Name) == row.Name.Name) {
                r = row;
                return;
            }
        subsystems.push_back(row);
    }

    explicit PluginFixture(const char* world = kSmallWorld, Transport kind = Transport::InProcess)
        : transport(kind == Transport::Socket ? std::shared_ptr<platform::MessageTransport>(
                                                    std::make_shared<platform::SocketTransport>())
                                              : std::make_shared<platform::InProcessTransport>()) {
        plimo::TPlimoProcess::Instance().Reset();
        acsim::LoadScenario(world, game);
        folder = dir.File("plugin");
        game.UsePluginFactory(
            [this] {
                auto p = std::make_unique<plimo::TVordaPlimo3>(transport, subsystems);
                plugin = p.get();
                return p;
            },
            folder);
        plimo::RegisterPluginFile(game.Host().Sys().PluginRegistryFile(), plimo::kPluginClassId,
                                  folder + "/libplimo.so");
        folder += "/";
    }
    ~PluginFixture() {
        game.Shutdown();
        plimo::TPlimoProcess::Instance().Reset();
    }

    void StartCompanion() { companion = std::make_unique<StandInCompanion>(*transport); }
    plimo::TDecalComponents* Hub() { return plugin ? plugin->Hub() : nullptr; }
    // Logs the character in and runs until the hub has completed the login.
    void LoginAndWait(const std::string& name = "Alpha") {
        game.Login(name);
        game.RunUntil([this] { return Hub() != nullptr && Hub()->LoggedIn(); }, 20000);
    }
    size_t ChatCount(const std::string& text) { return game.Rec().Count("chat", "[Plimo] " + text); }
    std::string DebugLog() {
        std::string all;
        for (const auto& f : shared::ListFilesByMask(folder + "logs", "DebugPlimo*.txt"))
            all += testsupport::ReadAll(f);
        return all;
    }
};

} // namespace plugintest
