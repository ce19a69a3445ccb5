// The mule in the simulated client: which chest a recorded place names, and a storage refusal, which counts
// only while a run is active.
#include <gtest/gtest.h>

#include "plugin/automation/MuleModule.h"
#include "plugin/host/Coordinates.h"
#include "shared/MessageCatalogue.h"
#include "tests/plugin/PluginFixture.h"

using namespace plugintest;

namespace {

constexpr int32_t kNear = 2100000201, kFar = 2100000202, kLocked = 2100000203, kSword = 2000000001;
constexpr uint32_t kCell = 0xA9B4001Fu;

// Three chests: two a few steps apart, one further off that refuses this account.
const char* kWorld = R"json({
  "name": "mule", "server": "Frostfell", "seed": 4,
  "accounts": [{"name": "acct", "characters": [
    {"name": "Alpha", "id": 1342177281, "items": [{"name": "Iron Sword", "kind": "melee", "id": 2000000001}]}]}],
  "objects": [
    {"type": "storage", "name": "Storage", "id": 2100000201, "landcell": 2847146015, "x": 80, "y": 84},
    {"type": "storage", "name": "Storage", "id": 2100000202, "landcell": 2847146015, "x": 90, "y": 84},
    {"type": "storage", "name": "Storage", "id": 2100000203, "landcell": 2847146015, "x": 84, "y": 100,
     "permitted": false}]
})json";

plimo::TMuleClass& Mule(PluginFixture& f) { return f.Hub()->Subsystems().Get<plimo::TMuleModule>()->Mule(); }

} // namespace

TEST(Mule, AChestIsFoundByItsPlaceWithinATolerance) {
    PluginFixture f(kWorld);
    f.LoginAndWait("Alpha");
    const auto at = [](double x, double y) { return plimo::LocationText(kCell, x, y); };
    struct Case {
        std::string place;
        int32_t chest;
    };
    // 0.005 of a coordinate is 1.2 units of the landblock.
    const Case cases[] = {
        {at(80, 84), kNear}, {at(90, 84), kFar}, {at(80.9, 84), kNear}, {at(82, 84), 0},
        {at(84, 100), kLocked}, {"?", 0}, {"", 0}, {"12.5N", 0}, {"north south", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Mule(f).ChestAt(c.place), c.chest) << c.place;
}

TEST(Mule, ARefusedStorageEndsTheRunOnlyWhileOneIsActive) {
    PluginFixture f(kWorld);
    f.LoginAndWait("Alpha");
    auto& mule = Mule(f);
    // Outside a run the line changes nothing.
    f.game.StatusLine("You do not have permission to access Storage");
    EXPECT_EQ(f.ChatCount("I do not have permission to access this storage."), 0u);
    // A run that picks up from the refusing chest, without a partner to give to.
    mule.SetPickupList(shared::BuildMuleList({{"2000000999", plimo::LocationText(kCell, 84, 100), "", "", "Gem",
                                              "Chest", "Alpha", "r"}}).Text);
    mule.BeginMuling(shared::BuildMuleChestList({{std::to_string(kSword), "", "", "", "Iron Sword", "Alpha", "",
                                                  "r"}}).Text);
    ASSERT_TRUE(f.game.RunUntil([&] { return !mule.Active(); }, 60000));
    EXPECT_EQ(f.ChatCount("Opening ChestID " + std::to_string(kLocked)), 1u);
    EXPECT_EQ(f.ChatCount("I do not have permission to access this storage."), 1u);
    EXPECT_EQ(f.ChatCount("Muling Done."), 1u);
}

TEST(Mule, AChestHoldsWhatTheGameSaysItHolds) {
    // A storage chest of the game holds 120 items; this one has 30 already.
    const char* world = R"json({
  "name": "mule", "server": "Frostfell", "seed": 4,
  "accounts": [{"name": "acct", "characters": [
    {"name": "Alpha", "id": 1342177281, "items": [{"name": "Iron Sword", "kind": "melee", "id": 2000000001}]}]}],
  "objects": [{"type": "storage", "name": "Storage", "id": 2100000201, "landcell": 2847146015, "x": 80, "y": 84,
               "items": [{"kind": "gem", "count": 30}]}]
})json";
    PluginFixture f(world);
    f.LoginAndWait("Alpha");
    ASSERT_EQ(f.game.World().Capacity(kNear), 120);
    auto& mule = Mule(f);
    mule.BeginMuling(shared::BuildMuleChestList({{std::to_string(kSword), "", "", "", "Iron Sword", "Alpha", "",
                                                  "r"}}).Text);
    ASSERT_TRUE(f.game.RunUntil([&] { return !mule.Active(); }, 60000)) << f.DebugLog();
    EXPECT_EQ(f.game.World().Object(kSword)->container, kNear);
    EXPECT_EQ(f.game.World().Contents(kNear).size(), 31u);
}

// A line of the companion's list with fewer than seven fields is left out and named in the debug log; the
// good lines around it are kept.
TEST(Mule, AShortLineOfAListIsLeftOutAndTheRestKept) {
    PluginFixture f(kWorld);
    f.LoginAndWait("Alpha");
    const std::string ff(1, '\xFF');
    const std::string good = shared::BuildMuleList({{"2000000997", "", "", "", "Gem", "Chest", "Alpha", "r"},
                                                   {"2000000998", "", "", "", "Ring", "Chest", "Alpha", "r"}})
                                 .Text;
    const auto lines = shared::ParseLines(good);
    ASSERT_EQ(lines.size(), 2u);
    const std::string text = lines[0] + "\r\n2000000999" + ff + "Short" + ff + "\r\n" + lines[1] + "\r\n";
    Mule(f).SetPickupList(text);
    EXPECT_EQ(f.ChatCount("Possible Pickup Count=2"), 1u);
    EXPECT_NE(f.DebugLog().find("Mule list line left out (fewer than 7 fields): 2000000999"), std::string::npos)
        << f.DebugLog();
}
