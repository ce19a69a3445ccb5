// The plugin in the simulated client beside a real companion core and its database: what chat commands and
// the character load store there.
#include <gtest/gtest.h>

#include "plugin/host/ChatCommands.h"
#include "tests/plugin/companion/PluginAndCompanion.h"

using namespace plugintest;

namespace {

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

} // namespace

TEST(CommandsWithCompanion, AtlasStoresThePlaceAndTheSpellTableGoesUpWhenTheCountsDiffer) {
    PluginAndCompanion t(kWorld);
    // The companion's database already holds one spell, so its count differs from the game's three.
    t.check.ExecuteImmediate("INSERT INTO SPELLS (SpellID, SpellName) VALUES (3, 'Portal Recall')");
    t.StartAndLogin();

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
