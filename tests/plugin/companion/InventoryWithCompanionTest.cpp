// The inventory road from the game to the companion's database: after a login, a chest visit, moves, a
// merge, a split, a drop, a give, a received item and a slot synchronisation, every row holds the
// container, slot and pack position the item has in the game; and an untinkered weapon sets the maximum
// stats of its kind.
#include <gtest/gtest.h>

#include "tests/plugin/companion/PluginAndCompanion.h"

using namespace plugintest;

namespace {

constexpr int32_t kAlpha = 1342177281, kBeta = 1342177282, kPack = 2000000050, kSack = 2000000060,
                  kSword = 2000000001, kHelm = 2000000003, kPackPotion = 2000000052, kSackPotion = 2000000061,
                  kStorage = 2100000001, kChestKey = 2100000002;

const char* kWorld = R"json({
  "name": "places", "server": "Frostfell", "seed": 23,
  "accounts": [{"name": "acct", "characters": [
    {"name": "Alpha", "id": 1342177281,
     "packs": [{"name": "Pack", "id": 2000000050,
                "items": [{"kind": "salvage", "count": 2},
                          {"name": "Mana Potion", "kind": "food", "id": 2000000052, "longs": {"0xD000006": 5}}]},
               {"name": "Sack", "id": 2000000060,
                "items": [{"name": "Mana Potion", "kind": "food", "id": 2000000061, "longs": {"0xD000006": 10}},
                          {"kind": "varied", "count": 3}]}],
     "items": [{"name": "Steel Sword", "kind": "melee", "id": 2000000001, "tinkers": 0, "spellIds": [],
                "identify": {"spells": [], "ints": {"353": 2, "105": 6}, "weapon": {"weapDamage": 97}}},
               {"kind": "varied", "count": 6},
               {"name": "Iron Helm", "kind": "armour", "id": 2000000003}],
     "equipped": [{"name": "Worn Helm", "kind": "armour", "id": 2000000070, "slot": 1}]},
    {"name": "Beta", "id": 1342177282, "items": [{"kind": "caster"}]}]}],
  "objects": [{"type": "storage", "name": "Storage", "id": 2100000001, "landcell": "0xA9B40101", "x": 84, "y": 84,
               "items": [{"name": "Chest Key", "kind": "key", "id": 2100000002}, {"kind": "salvage", "count": 2}]}]
})json";

struct Places : PluginAndCompanion {
    Places() : PluginAndCompanion(kWorld) { chests = {kStorage}; }
    // A stack's size can trail the move that changed it: runs until the query answers want, then its answer.
    std::string Awaited(const std::string& sql, const std::string& want, int seconds = 30) {
        RunUntil([&] { return Value(sql) == want; }, seconds);
        return Value(sql);
    }
    int32_t MainPackItem(size_t slot) { return f.game.World().SlotSpace(kAlpha, false).at(slot)->id; }
};

} // namespace

TEST(InventoryWithCompanion, EveryRowFollowsTheGameThroughLoginChestMovesMergeSplitDropAndGive) {
    Places t;
    ASSERT_NO_FATAL_FAILURE(t.StartAndLogin());
    // The login's lists: the companion knows nothing, asks for every item and stores its place.
    EXPECT_EQ(t.Settle(120), "");

    // The untinkered sword set the best values of its kind (its maximum damage among them).
    EXPECT_EQ(t.Count("SELECT COUNT(*) FROM MAXSTATS WHERE Mastery = 'Sword' AND MaxMaxDamage = 97"), 1);

    // A chest visit: its contents are filed under the server's chest owner.
    t.f.game.Use(kStorage);
    t.chestsSeen.insert(kStorage);
    EXPECT_EQ(t.Settle(), "");

    // Moves: into a side pack, within the main pack, out of the chest, into the chest.
    t.f.game.Move(kSword, kSack, 0);
    EXPECT_EQ(t.Settle(), "") << "into a side pack";
    t.f.game.Move(t.MainPackItem(5), kAlpha, 0);
    EXPECT_EQ(t.Settle(), "") << "within the main pack";
    t.f.game.Move(kChestKey, kAlpha, 2);
    EXPECT_EQ(t.Settle(), "") << "out of the chest";
    t.f.game.Move(t.MainPackItem(0), kStorage, 0);
    EXPECT_EQ(t.Settle(), "") << "into the chest";

    // The pack's potions merge into the sack's; three of those split off into the main pack.
    t.f.game.Move(kPackPotion, kSack, 0, true);
    EXPECT_EQ(t.Settle(), "") << "merge";
    EXPECT_EQ(t.Awaited("SELECT Stack FROM INVENTORY WHERE GUID = '2000000061'", "15"), "15");
    t.f.game.Split(kSackPotion, 3, kAlpha, 1);
    EXPECT_EQ(t.Settle(), "") << "split";
    EXPECT_EQ(t.Awaited("SELECT Stack FROM INVENTORY WHERE GUID = '2000000061'", "12"), "12");

    // Dropped, given away, and handed over by someone else.
    t.f.game.Drop(t.MainPackItem(3));
    EXPECT_EQ(t.Settle(), "") << "drop";
    t.f.game.Give(kHelm, kBeta);
    EXPECT_EQ(t.Settle(), "") << "give";
    auto gift = std::make_unique<acsim::SimObject>();
    gift->name = "Gift Gem";
    gift->objectClass = 11;
    ASSERT_NE(t.f.game.GiveToCharacter(std::move(gift), "Beta"), nullptr);
    EXPECT_EQ(t.Settle(), "") << "received";
    EXPECT_EQ(t.Value("SELECT ItemName FROM INVENTORY WHERE InvToonName = 'Frostfell-Alpha' "
                      "AND Container = '1342177281' AND ContainerSlot = 0"),
              "Gift Gem");

    // The quick check's slot synchronisation names every carried item's place: nothing moves.
    t.f.game.ClickButton("buttonInvQuickCheck");
    ASSERT_TRUE(t.RunUntil([&] { return t.f.ChatCount("Item Counts") == 1; })); // answered after the list
    EXPECT_EQ(t.Settle(), "") << "slot synchronisation";
}

namespace {

constexpr int32_t kVault = 2100000050, kPotions = 2100000051, kFewPotions = 2100000052, kVaultKey = 2100000053,
                  kScarabs = 2000000080;

// A chest of potion stacks, a key and salvage beside a character carrying scarabs.
const char* kVaultWorld = R"json({
  "name": "vault", "server": "Frostfell", "seed": 31,
  "accounts": [{"name": "acct", "characters": [
    {"name": "Alpha", "id": 1342177281,
     "items": [{"name": "Pyreal Scarab", "kind": "gem", "id": 2000000080, "longs": {"0xD000006": 12, "0xD000007": 100}},
               {"kind": "varied", "count": 3}]}]}],
  "objects": [{"type": "storage", "name": "Storage", "id": 2100000050, "landcell": "0xA9B40101", "x": 84, "y": 84,
               "items": [{"name": "Mana Potion", "kind": "food", "id": 2100000051, "longs": {"0xD000006": 10, "0xD000007": 100}},
                         {"name": "Mana Potion", "kind": "food", "id": 2100000052, "longs": {"0xD000006": 4, "0xD000007": 100}},
                         {"name": "Vault Key", "kind": "key", "id": 2100000053},
                         {"kind": "salvage", "count": 2}]}]
})json";

} // namespace

struct Vault : PluginAndCompanion {
    Vault() : PluginAndCompanion(kVaultWorld) {
        chests = {kVault};
        compareStacks = true;
    }
    int32_t InVault(size_t slot) { return f.game.World().SlotSpace(kVault, false).at(slot)->id; }
};

// A visit to an open chest: stacks split and merged inside it, things moved within it, out of it and into
// it. The companion ends with every row's owner, container, slot and stack size as the game has them, and
// reopening the chest changes nothing.
TEST(InventoryWithCompanion, AChestVisitWithSplitsMergesAndMovesEndsWithTheRowsAsTheGameHasThem) {
    Vault t;
    ASSERT_NO_FATAL_FAILURE(t.StartAndLogin());
    EXPECT_EQ(t.Settle(120), "");
    t.f.game.Use(kVault);
    t.chestsSeen.insert(kVault);
    EXPECT_EQ(t.Settle(), "") << "opened";

    t.f.game.Split(kPotions, 3, kVault, 0);
    EXPECT_EQ(t.Settle(), "") << "a split inside the chest";
    t.f.game.Move(kFewPotions, kVault, 0, true);
    EXPECT_EQ(t.Settle(), "") << "a whole stack merged onto another in the chest";
    t.f.game.Move(kVaultKey, kVault, 0);
    EXPECT_EQ(t.Settle(), "") << "a move within the chest";
    t.f.game.Split(kPotions, 2, 1342177281, 0);
    EXPECT_EQ(t.Settle(), "") << "a split out of the chest into the main pack";
    t.f.game.Split(kScarabs, 5, kVault, 1);
    EXPECT_EQ(t.Settle(), "") << "a split of a carried stack into the chest";
    t.f.game.Move(t.InVault(2), 1342177281, 0);
    EXPECT_EQ(t.Settle(), "") << "out of the chest";
    t.f.game.Move(kScarabs, kVault, 0, true);
    EXPECT_EQ(t.Settle(), "") << "a carried stack merged onto one in the chest";

    t.f.game.Use(kVault); // closed
    t.f.game.Run(2000);
    t.f.game.Use(kVault); // and opened again
    EXPECT_EQ(t.Settle(), "") << "reopened";
}
