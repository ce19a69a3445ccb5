// The plugin in the simulated client beside a real companion core and its database: what chat commands and
// the character load store there.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "companion/core/CompanionCore.h"
#include "plugin/host/ChatCommands.h"
#include "tests/companion/support/WorkSupport.h"
#include "tests/plugin/PluginFixture.h"

using namespace plugintest;

namespace {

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
[[maybe_unused]] auto* const registered = ::testing::AddGlobalTestEnvironment(new CoreApplication);

const char* kWorld = R"json({
  "name": "atlas", "server": "Frostfell", "seed": 3,
  "spells": [{"id": 1, "name": "Strength Other I", "school": "Creature Enchantment"},
             {"id": 2, "name": "Flame Bolt I", "school": "War Magic", "description": "A bolt of fire."},
             {"id": 3, "name": "Portal Recall", "school": "Item Enchantment"}],
  "accounts": [{"name": "acct", "characters": [
    {"name": "Alpha", "id": 1342177281, "landcell": 2847145995, "x": 100, "y": 60, "knownSpells": [2, 3]}]}],
  "objects": [{"name": "Portal to Town", "id": 2100000009, "class": 14, "landcell": 2847145995, "x": 96, "y": 24,
               "strings": {"14": "Use to reach the town.", "38": "Destination: (12.3 N, 45.6 E)"}}]
})json";

struct PluginAndCompanion {
    PluginFixture f{kWorld};
    std::string db = f.dir.File("AsheronCall.FDB");
    std::unique_ptr<lodemere::TCompanionCore> core;
    lodemere::db::FbConnection check;

    // The companion's database already holds one spell, so its count differs from the game's three.
    PluginAndCompanion() {
        worktest::MakeCompanionDatabase(db);
        check.Open(db, dbtest::EmbeddedCredentials());
        check.ExecuteImmediate("INSERT INTO SPELLS (SpellID, SpellName) VALUES (3, 'Portal Recall')");
        lodemere::TCompanionSettings settings(f.dir.Path() / "home");
        settings.SetDatabaseCredentials(dbtest::EmbeddedCredentials());
        settings.SetDataBaseName(db);
        lodemere::TCompanionCore::Options o;
        o.home = f.dir.Path() / "home";
        o.transport = f.transport.get();
        core = std::make_unique<lodemere::TCompanionCore>(o, platform::RealClock::Instance());
    }
    ~PluginAndCompanion() {
        f.game.Shutdown();
        for (int i = 0; i < 100 && core && !core->CloseQuery(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        core.reset();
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
};

} // namespace

TEST(CommandsWithCompanion, AtlasStoresThePlaceAndTheSpellTableGoesUpWhenTheCountsDiffer) {
    PluginAndCompanion t;
    ASSERT_TRUE(t.core->Start());
    t.core->Tick();
    ASSERT_EQ(t.core->GetState(), lodemere::TCompanionCore::State::Connected);
    t.f.LoginAndWait();
    ASSERT_TRUE(t.f.Hub()->CompanionLinked());

    // The companion's answer to the hello tells its count; the load 30 s after the login sends the table.
    ASSERT_TRUE(t.RunUntil([&] { return t.f.Hub()->SpellsTableCount == 1; }));
    ASSERT_TRUE(t.RunUntil([&] { return t.Count("SELECT COUNT(*) FROM SPELLS") == 3; }));
    EXPECT_EQ(t.f.ChatCount("Uploading spells info. We had 1 and now have 3"), 1u);
    EXPECT_EQ(t.Value("SELECT SpellDescript FROM SPELLS WHERE SpellID = 2"), "A bolt of fire.");
    EXPECT_EQ(t.Value("SELECT SpellSchool FROM SPELLS WHERE SpellID = 2"), "1");
    ASSERT_TRUE(t.RunUntil([&] { return t.Count("SELECT COUNT(*) FROM SPELLSKNOWN") == 2; }));
    EXPECT_EQ(t.Value("SELECT SpellName FROM SPELLSKNOWN WHERE SpellID = 2"), "Flame Bolt I");

    // "/Atlas" on the portal beside the character.
    t.f.game.Select(2100000009);
    t.f.game.Say("/Atlas");
    ASSERT_TRUE(t.RunUntil([&] { return t.Count("SELECT COUNT(*) FROM ATLAS") == 1; }));
    EXPECT_EQ(t.f.ChatCount("Atlas information sent."), 1u);
    EXPECT_EQ(t.Value("SELECT Name FROM ATLAS"), "NEW-Portal to Town");
    EXPECT_EQ(t.Value("SELECT Dungeon_id FROM ATLAS"), "A9B4");
    EXPECT_EQ(std::stod(t.Value("SELECT Latitude FROM ATLAS")), -42.15);
    EXPECT_EQ(std::stod(t.Value("SELECT Longitude FROM ATLAS")), 33.65);
    EXPECT_EQ(std::stod(t.Value("SELECT Arrival_latitude FROM ATLAS")), -12.3);
    EXPECT_EQ(std::stod(t.Value("SELECT Arrival_longitude FROM ATLAS")), 45.6);
    EXPECT_NE(
        t.Value("SELECT Description FROM ATLAS").find("|Use to reach the town.|Destination: (12.3N, 45.6E)"),
        std::string::npos);
    EXPECT_EQ(t.Count("SELECT COUNT(*) FROM INVENTORY WHERE GUID = '2100000009'"), 0);
}
