// Tidying the packs beside the real companion, through the socket transport and its database: after a salvage
// sort, a torn-cloth sort, stacking, cramming and a cycle of the worn items, every row of the companion holds
// the container, slot and pack position the item has in the game.
#include <gtest/gtest.h>

#include "plugin/host/StackingModule.h"
#include "tests/plugin/companion/PluginAndCompanion.h"

using namespace plugintest;

namespace {

constexpr int32_t kTornPack = 2000000050;

// Alpha carries salvage bags, potions, apples and a sword in her main pack, torn cloth with duplicates in
// her torn pack and a few gems in her sack; she wears a helm and boots.
const char* kWorld = R"json({
  "name": "tidy", "server": "Frostfell", "seed": 41,
  "accounts": [{"name": "acct", "characters": [
    {"name": "Alpha", "id": 1342177281,
     "packs": [{"name": "Torn Pack", "id": 2000000050,
                "items": [{"kind": "torn", "piece": 9}, {"kind": "torn", "piece": 2}, {"kind": "torn", "piece": 14},
                          {"kind": "torn", "piece": 2, "longs": {"0xD000006": 3}}, {"kind": "torn", "piece": 1},
                          {"kind": "torn", "piece": 11}, {"kind": "torn", "piece": 9}, {"kind": "torn", "piece": 6}]},
               {"name": "Sack", "id": 2000000060, "items": [{"kind": "gem", "count": 5}]}],
     "items": [{"name": "Salvage (57)", "kind": "salvage", "longs": {"131": 64, "105": 12, "170": 3}},
               {"name": "Iron Sword", "kind": "melee"},
               {"name": "Salvage (100)", "kind": "salvage", "longs": {"131": 75, "105": 20, "170": 2}},
               {"name": "Mana Potion", "kind": "food", "longs": {"0xD000006": 3, "0xD000007": 10}},
               {"name": "Salvage (33)", "kind": "salvage", "longs": {"131": 21, "105": 7, "170": 1}},
               {"name": "Mana Potion", "kind": "food", "longs": {"0xD000006": 10, "0xD000007": 10}},
               {"name": "Apple", "kind": "food", "longs": {"0xD000006": 2, "0xD000007": 10}},
               {"name": "Mana Potion", "kind": "food", "longs": {"0xD000006": 6, "0xD000007": 10}},
               {"name": "Apple", "kind": "food", "longs": {"0xD000006": 5, "0xD000007": 10}}],
     "equipped": [{"name": "Worn Helm", "kind": "armour", "id": 2000000070, "slot": 1, "longs": {"0xD00000E": 1}},
                  {"name": "Worn Boots", "kind": "armour", "id": 2000000071, "slot": 65536,
                   "longs": {"0xD00000E": 65536}}]}]}]
})json";

struct Tidy : PluginAndCompanion {
    Tidy() : PluginAndCompanion(kWorld, Transport::Socket) {}
    bool Said(const std::string& text, size_t times = 1) {
        return RunUntil([&] { return f.ChatCount(text) >= times; });
    }
};

} // namespace

TEST(PacksWithCompanion, EveryRowFollowsTheGameThroughSortsStackingCrammingAndACycle) {
    Tidy t;
    ASSERT_NO_FATAL_FAILURE(t.StartAndLogin());
    EXPECT_EQ(t.Settle(120), "") << "login";

    // The main pack sorted by "Srt Salvage".
    t.f.game.ClickButton("ButtonChiefSortSalvage");
    ASSERT_TRUE(t.Said("Done Sorting"));
    EXPECT_EQ(t.Settle(), "") << "salvage sorted";

    // The torn pack stacked, then sorted.
    t.f.game.Select(kTornPack);
    t.f.game.ClickButton("ButtonSortTornPieces");
    ASSERT_TRUE(t.Said("Done Sorting", 3));
    EXPECT_EQ(t.f.game.World().SlotSpace(kTornPack, false).size(), 6u);
    EXPECT_EQ(t.Settle(), "") << "torn cloth stacked and sorted";

    // The main pack's partial stacks merged.
    t.f.game.Select(t.f.game.World().SlotSpace(1342177281, false).front()->id);
    t.f.game.ClickButton("ButtonChiefStackIt");
    ASSERT_TRUE(t.Said("Stacking done."));
    EXPECT_EQ(t.Settle(), "") << "stacked";

    // Everything loose crammed into the packs with room.
    t.f.game.Say("/Cram");
    ASSERT_TRUE(t.Said("Cramming off."));
    EXPECT_TRUE(t.f.game.World().SlotSpace(1342177281, false).empty());
    EXPECT_EQ(t.Settle(), "") << "crammed";

    // The worn items off and back on.
    t.f.game.Say("/Cycle");
    ASSERT_TRUE(t.Said("Cycle Done"));
    EXPECT_EQ(t.Settle(), "") << "cycled";
}
