#pragma once
// The plugin in the simulated client beside a real companion core on an embedded database, on the in-process
// transport or through real sockets, with game time and the companion's threads run side by side; and where
// the companion's rows say each item is, beside where the game has it.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "companion/core/CompanionCore.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "tests/companion/support/WorkSupport.h"
#include "tests/plugin/PluginFixture.h"

namespace plugintest {

class CoreApplication : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_plugin_companion";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) app_ = new QCoreApplication(argc, argv);
    }

private:
    QCoreApplication* app_ = nullptr;
};
inline auto* const registeredCoreApplication = ::testing::AddGlobalTestEnvironment(new CoreApplication);

struct PluginAndCompanion {
    PluginFixture f;
    std::string db = f.dir.File("AsheronCall.FDB");
    // The companion's own end of the sockets (a transport serves one thread's sends).
    std::unique_ptr<platform::SocketTransport> companionTransport;
    std::unique_ptr<lodemere::TCompanionCore> core;
    lodemere::db::FbConnection check;
    // The character whose places are compared, the storage chests of the world (they stand on the floor)
    // and those whose contents the companion has seen.
    std::string character = "Alpha";
    std::set<int32_t> chests, chestsSeen;
    // The places compared also hold each stack's size (the stackable things of the world).
    bool compareStacks = false;

    explicit PluginAndCompanion(const char* world, Transport kind = Transport::InProcess) : f(world, kind) {
        worktest::MakeCompanionDatabase(db);
        check.Open(db, dbtest::EmbeddedCredentials());
        lodemere::TCompanionSettings settings(f.dir.Path() / "home");
        settings.SetDatabaseCredentials(dbtest::EmbeddedCredentials());
        settings.SetDataBaseName(db);
        lodemere::TCompanionCore::Options o;
        o.home = f.dir.Path() / "home";
        if (kind == Transport::Socket) companionTransport = std::make_unique<platform::SocketTransport>();
        o.transport = companionTransport ? static_cast<platform::MessageTransport*>(companionTransport.get())
                                         : f.transport.get();
        core = std::make_unique<lodemere::TCompanionCore>(o, platform::RealClock::Instance());
    }
    ~PluginAndCompanion() {
        f.game.Shutdown();
        for (int i = 0; i < 100 && core && !core->CloseQuery(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        core.reset();
    }
    // Starts the companion and logs the character in beside it.
    void StartAndLogin(const std::string& character = "Alpha") {
        ASSERT_TRUE(core->Start());
        core->Tick();
        ASSERT_EQ(core->GetState(), lodemere::TCompanionCore::State::Connected);
        f.LoginAndWait(character);
        ASSERT_TRUE(f.Hub()->CompanionLinked());
    }
    // Game time and the companion's threads run side by side until cond holds.
    bool RunUntil(const std::function<bool()>& cond, int seconds = 60) {
        for (int i = 0; i < seconds * 5; ++i) {
            f.game.Run(200);
            core->Tick();
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return cond();
    }
    int64_t Count(const std::string& sql) { return worktest::Count(check, sql); }
    std::string Value(const std::string& sql) { return worktest::Value(check, sql); }
    // Runs one statement with text parameters in a transaction of its own.
    void Exec(const std::string& sql, const std::vector<std::pair<std::string, std::string>>& params) {
        lodemere::db::FbTransaction tx(check);
        lodemere::db::FbStatement st(tx, sql);
        for (const auto& [n, v] : params) st.SetText(n, v);
        st.Execute();
        tx.Commit();
    }
    // Where the game has the item: the name of the character carrying it, "chest <id>", or "gone".
    std::string Holder(int32_t id) {
        auto& world = f.game.World();
        const acsim::SimObject* o = world.Object(id);
        if (o == nullptr) return "gone";
        for (const auto& c : world.Characters())
            if (world.IsCarriedBy(*o, *c)) return c->name;
        return "chest " + std::to_string(o->container);
    }
    // Where the companion has it: its row's character ("Chest" in storage), or "none".
    std::string Row(int32_t id) {
        const std::string toon = Value("SELECT Toon FROM INVENTORY WHERE Server='" + f.game.World().server +
                                       "' AND GUID='" + std::to_string(id) + "'");
        return toon.empty() || toon == "<no row>" ? "none" : toon;
    }

    // Where the game has each object: owner key, container, slot as the game lists the container and pack
    // position, by id.
    std::map<std::string, std::string> World() {
        std::map<std::string, std::string> out;
        auto& world = f.game.World();
        auto put = [&](const std::string& owner, const acsim::SimPlace& p) {
            std::string& place = out[std::to_string(p.id)];
            place = owner + " " + std::to_string(p.container) + " " + std::to_string(p.slot) + " " +
                    std::to_string(p.pack);
            if (const auto* o = world.Object(p.id); compareStacks && o != nullptr && Stackable(*o))
                place += " stack " + std::to_string(o->Long(plimo::decal::keys::StackCount, 1));
        };
        for (const auto& p : world.PlacesOf(*world.Character(character)))
            put(world.server + "-" + character, p);
        for (const int32_t chest : chestsSeen)
            for (const auto& p : world.PlacesIn(chest, -10))
                put(world.server + "-Chest", p);
        return out;
    }
    static bool Stackable(const acsim::SimObject& o) { return o.Long(plimo::decal::keys::StackMax, 1) > 1; }
    // The same of every row of the companion, the chests themselves left out.
    std::map<std::string, std::string> Database() {
        std::map<std::string, std::string> out;
        lodemere::db::FbTransaction tx(check, lodemere::db::TxMode::ReadOnly);
        lodemere::db::FbStatement st(
            tx, "SELECT GUID, InvToonName, Container, ContainerSlot, Pack, Stack FROM INVENTORY");
        auto cur = st.Open();
        while (cur.Next()) {
            const std::string guid = cur.Text("GUID");
            const auto id = static_cast<int32_t>(shared::IntOrDefault(guid, 0));
            if (chests.count(id) != 0) continue;
            std::string& place = out[guid];
            place = cur.Text("InvToonName") + " " + cur.Text("Container") + " " + cur.Text("ContainerSlot") + " " +
                    cur.Text("Pack");
            if (const auto* o = f.game.World().Object(id); compareStacks && o != nullptr && Stackable(*o))
                place += " stack " + cur.Text("Stack");
        }
        return out;
    }
    // Runs until the companion holds what the game holds; the differences when it never does.
    std::string Settle(int seconds = 60) {
        RunUntil([&] { return Database() == World(); }, seconds);
        const auto want = World(), got = Database();
        std::ostringstream diff;
        for (const auto& [id, place] : want)
            if (!got.count(id) || got.at(id) != place)
                diff << id << " game: " << place << " companion: " << (got.count(id) ? got.at(id) : "none")
                     << "\n";
        for (const auto& [id, place] : got)
            if (!want.count(id)) diff << id << " game: none companion: " << place << "\n";
        return diff.str();
    }
};

} // namespace plugintest
