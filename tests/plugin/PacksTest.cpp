// Stacking, sorting, cramming and the worn-item cycle of the real plugin in the simulated client: the panel's
// "Misc" buttons and the commands "/Cram", "/StackThis" and "/Cycle" against the game's answers, refusals
// and silences; counting by name and moving to the character.
#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "plugin/automation/PacksModule.h"
#include "plugin/host/ObjectRoutines.h"
#include "plugin/host/SortKeys.h"
#include "plugin/host/StackingModule.h"
#include "tests/plugin/PluginFixture.h"

using namespace plugintest;

namespace {

namespace k = plimo::decal::keys;
constexpr int32_t kAlpha = 1342177281, kPack = 2000000050, kSack = 2000000060;

// Alpha carries salvage bags of three materials (two of them full) beside a sword and potions in her main
// pack, torn cloth in her pack (pieces 1 to 18, piece 3 three times, piece 7 in two stacks; a full stack of
// piece 5 lies outside, in the main pack) and gems in her sack; she wears a helm, boots and an amulet.
const char* kPacksWorld = R"json({
  "name": "packs", "server": "Frostfell", "seed": 31,
  "accounts": [{"name": "acct", "characters": [
    {"name": "Alpha", "id": 1342177281,
     "packs": [{"name": "Torn Pack", "id": 2000000050,
                "items": [{"kind": "torn", "piece": 7, "longs": {"0xD000006": 4}},
                          {"kind": "torn", "piece": 1}, {"kind": "torn", "piece": 3}, {"kind": "torn", "piece": 2},
                          {"kind": "torn", "piece": 18}, {"kind": "torn", "piece": 3}, {"kind": "torn", "piece": 4},
                          {"kind": "torn", "piece": 5}, {"kind": "torn", "piece": 6},
                          {"kind": "torn", "piece": 7, "longs": {"0xD000006": 3}},
                          {"kind": "torn", "piece": 8}, {"kind": "torn", "piece": 9}, {"kind": "torn", "piece": 10},
                          {"kind": "torn", "piece": 11}, {"kind": "torn", "piece": 12}, {"kind": "torn", "piece": 3},
                          {"kind": "torn", "piece": 13}, {"kind": "torn", "piece": 14}, {"kind": "torn", "piece": 15},
                          {"kind": "torn", "piece": 16}, {"kind": "torn", "piece": 17}]},
               {"name": "Sack", "id": 2000000060, "items": [{"kind": "gem", "count": 20}]}],
     "items": [{"name": "Salvage (57)", "kind": "salvage", "longs": {"131": 64, "105": 12, "170": 3}},
               {"name": "Iron Sword", "kind": "melee", "id": 2000000001},
               {"name": "Salvage (100)", "kind": "salvage", "longs": {"131": 75, "105": 20, "170": 2}},
               {"name": "Salvage (33)", "kind": "salvage", "longs": {"131": 21, "105": 7, "170": 1}},
               {"name": "Mana Potion", "kind": "food", "id": 2000000011, "longs": {"0xD000006": 3, "0xD000007": 10}},
               {"name": "Salvage (80)", "kind": "salvage", "longs": {"131": 64, "105": 8, "170": 4}},
               {"name": "Mana Potion", "kind": "food", "id": 2000000012, "longs": {"0xD000006": 10, "0xD000007": 10}},
               {"name": "Salvage (100)", "kind": "salvage", "longs": {"131": 64, "105": 9, "170": 1}},
               {"name": "Mana Potion", "kind": "food", "id": 2000000013, "longs": {"0xD000006": 4, "0xD000007": 10}},
               {"name": "Apple", "kind": "food", "id": 2000000014, "longs": {"0xD000006": 2, "0xD000007": 10}},
               {"name": "Mana Potion", "kind": "food", "id": 2000000015, "longs": {"0xD000006": 9, "0xD000007": 10}},
               {"name": "Apple", "kind": "food", "id": 2000000016, "longs": {"0xD000006": 5, "0xD000007": 10}},
               {"kind": "torn", "piece": 5, "id": 2000000017, "longs": {"0xD000006": 10}}],
     "equipped": [{"name": "Worn Helm", "kind": "armour", "id": 2000000070, "slot": 1, "longs": {"0xD00000E": 1}},
                  {"name": "Worn Boots", "kind": "armour", "id": 2000000071, "slot": 65536,
                   "longs": {"0xD00000E": 65536}},
                  {"name": "Amulet", "kind": "jewelry", "id": 2000000072, "slot": 32768, "longs": {"0xD00000E": 32768}}]},
    {"name": "Beta", "id": 1342177282}]}],
  "objects": [{"type": "storage", "name": "Storage", "id": 2100000001,
               "items": [{"name": "Mana Potion", "kind": "food", "longs": {"0xD000006": 6, "0xD000007": 10}}]},
              {"name": "Mana Potion", "kind": "food", "id": 2100000002, "longs": {"0xD000006": 8}},
              {"name": "Gamma", "class": 24, "id": 2100000003}]
})json";

struct Packs : PluginFixture {
    Packs(const char* world = kPacksWorld) : PluginFixture(world) {
        StartCompanion();
        LoginAndWait();
        game.Run(3000);
    }
    plimo::TStacking& Stacking() { return Hub()->Subsystems().Get<plimo::TStackingModule>()->Stacking(); }
    plimo::TObjectRoutines Routines() { return plimo::TObjectRoutines(Hub()->Context()); }
    acsim::SimObject& Sim(int32_t id) { return *game.World().Object(id); }
    // A container's items in the game's order.
    std::vector<acsim::SimObject*> Items(int32_t container) {
        return game.World().SlotSpace(container, false);
    }
    bool RunUntilChat(const std::string& text, size_t times = 1, uint64_t limit = 120000) {
        return game.RunUntil([&] { return ChatCount(text) >= times; }, limit);
    }
    size_t Actions(const std::string& what) { return game.Rec().Count("action", what); }
    std::vector<std::string> ChatSince(size_t from) {
        std::vector<std::string> out;
        const auto& all = game.Rec().All();
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].kind == "chat") out.push_back(all[i].text.substr(8));
        return out;
    }
};

int64_t Stack(const acsim::SimObject& o) {
    return o.Long(k::StackCount, 1);
}

} // namespace

TEST(Packs, SalvageSortingLeavesThePackInKeyOrderMovingEveryItemOnce) {
    Packs f;
    const size_t items = f.Items(kAlpha).size();
    const size_t movesBefore = f.Actions("move");
    f.game.ClickButton("ButtonChiefSortSalvage");
    ASSERT_EQ(f.Stacking().SortMoveList().size(), items);
    f.game.Run(1000);
    EXPECT_EQ(f.Hub()->TimerInterval(), 100); // the queue is worked off every 100 ms
    ASSERT_TRUE(f.RunUntilChat("Done Sorting"));
    EXPECT_EQ(f.Actions("move") - movesBefore, items);
    EXPECT_EQ(f.Hub()->TimerInterval(), 1000);
    EXPECT_TRUE(f.Stacking().SortMoveList().empty());

    // In key order: the full bags first (oak, then steel), the partial bags by material and quality, the
    // rest by name among them.
    auto routines = f.Routines();
    std::vector<std::string> bags, keys;
    for (const auto* o : f.Items(kAlpha)) {
        const std::string name = routines.ObjectDisplayName(o->id);
        if (o->objectClass == 39) bags.push_back(name);
        keys.push_back(o->objectClass == 39 ? plimo::SalvageSortKey(name, plimo::SalvageQuality(*o))
                                            : plimo::OtherSortKey(o->name, o->objectClass));
    }
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(bags,
              (std::vector<std::string>{"Oak Salvage (100)", "Steel Salvage (100)", "Emerald Salvage (33)",
                                        "Steel Salvage (80)", "Steel Salvage (57)"}));
}

TEST(Packs, StoppingASortEmptiesTheQueueAndTheTimerReturnsToOneSecond) {
    Packs f;
    f.game.ClickButton("ButtonChiefSortSalvage");
    f.game.RunUntil([&] { return f.Stacking().SortMoveIndex() >= 3; }, 10000);
    const size_t moves = f.Actions("move");
    f.game.ClickButton("ButtonChiefSortSalvage");
    EXPECT_EQ(f.ChatCount("Stopping sorting."), 1u);
    auto& s = f.Stacking();
    EXPECT_TRUE(s.SortMoveList().empty());
    EXPECT_EQ(s.SortMoveIndex(), 0);
    EXPECT_FALSE(s.SortMoveWaiting());
    EXPECT_EQ(f.Hub()->TimerInterval(), 1000);
    f.game.Run(5000);
    EXPECT_EQ(f.Actions("move"), moves);
    EXPECT_EQ(f.ChatCount("Done Sorting"), 0u);
}

TEST(Packs, TornPiecesAreStackedThenSortedAndCounted) {
    Packs f;
    f.game.Select(kPack);
    const size_t from = f.game.Rec().All().size();
    f.game.ClickButton("ButtonSortTornPieces");
    ASSERT_TRUE(f.RunUntilChat("Done Sorting", 2));
    // The stacking pass over 21 entries, then the report and the sorting pass over what is left: one stack
    // of each piece. The full stack of piece 5 outside the pack is neither counted nor moved.
    const auto chat = f.ChatSince(from);
    ASSERT_GE(chat.size(), 8u);
    EXPECT_EQ(chat[0], "Ready to stack 21");
    const std::vector<std::string> report(chat.begin() + 2, chat.begin() + 7);
    EXPECT_EQ(report[0], "Torn Cloth Scraps. Piece#[Qty]");
    EXPECT_EQ(report[1],
              "1[1]  2[1]  3[3]  4[1]  5[1]  6[1]  7[7]  8[1]  9[1] 10[1] 11[1] 12[1] 13[1] 14[1] 15[1] "
              "16[1] 17[1] 18[1]");
    EXPECT_EQ(report[2], "Pcs Extra ( ie qty>1).");
    EXPECT_EQ(report[3], "3[2]  7[6]"); // chat lines are trimmed
    EXPECT_EQ(report[4], "Ready to stack 18");
    EXPECT_EQ(chat[1], "Done Sorting");
    EXPECT_EQ(chat.back(), "Done Sorting");

    std::vector<int> pieces;
    std::vector<std::string> keys;
    for (const auto* o : f.Items(kPack)) {
        pieces.push_back(plimo::TornPieceNumber(o->Long(k::Icon)));
        keys.push_back(plimo::TornSortKey(*o));
    }
    std::vector<int> all(18);
    for (int i = 0; i < 18; ++i)
        all[static_cast<size_t>(i)] = i + 1;
    EXPECT_EQ(pieces, all); // one stack of each, in key order
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(Stack(*f.Items(kPack)[2]), 3);
    EXPECT_EQ(Stack(*f.Items(kPack)[6]), 7);
    EXPECT_EQ(Stack(f.Sim(2000000017)), 10);
    EXPECT_EQ(f.Sim(2000000017).container, kAlpha);
}

TEST(Packs, ATornSortOfAPackWithoutPiecesSaysSoAndLeavesNothingPending) {
    Packs f;
    f.game.Select(kSack);
    f.game.ClickButton("ButtonSortTornPieces");
    EXPECT_EQ(f.ChatCount("Did you know its easy to sort when you have none. Doh!"), 1u);
    // A salvage sort afterwards is followed by no torn pass.
    f.game.Select(0);
    f.game.ClickButton("ButtonChiefSortSalvage");
    ASSERT_TRUE(f.RunUntilChat("Done Sorting"));
    f.game.Run(3000);
    EXPECT_EQ(f.ChatCount("Ready to stack 0"), 2u);
    EXPECT_EQ(f.ChatCount("Did you know its easy to sort when you have none. Doh!"), 1u);
    EXPECT_TRUE(f.Stacking().SortMoveList().empty());
}

TEST(Packs, StackMergesThePartialStacksAndLeavesFullOnesAlone) {
    Packs f;
    f.game.Select(2000000011);
    f.game.ClickButton("ButtonChiefStackIt");
    EXPECT_EQ(f.ChatCount("Item that can stack:Mana Potion"), 1u);
    EXPECT_EQ(f.ChatCount("Item that can stack:Apple"), 1u);
    ASSERT_TRUE(f.RunUntilChat("Stacking done."));
    f.game.Run(3000);
    EXPECT_EQ(f.ChatCount("Stacking done."), 1u); // said once, not every tick

    std::map<std::string, std::vector<int64_t>> stacks;
    for (const auto* o : f.Items(kAlpha))
        if (o->name == "Mana Potion" || o->name == "Apple") stacks[o->name].push_back(Stack(*o));
    // 3 + 4 + 9 potions make a full stack and 6; the full stack stood untouched; the apples are one stack.
    EXPECT_EQ(Stack(f.Sim(2000000012)), 10);
    auto potions = stacks["Mana Potion"];
    std::sort(potions.begin(), potions.end());
    EXPECT_EQ(potions, (std::vector<int64_t>{6, 10, 10}));
    EXPECT_EQ(stacks["Apple"], std::vector<int64_t>{7});
    // Nothing was moved onto the full stack or out of the world's other potions.
    EXPECT_EQ(Stack(f.Sim(2100000002)), 8);
}

TEST(Packs, CramMovesLooseItemsIntoPacksWithRoomSkipsARefusedMoveAndStopsByItself) {
    // Four loose gems; the pack has room for two, the sack for two more.
    const char* world = R"({"seed": 5, "accounts": [{"name": "acct", "characters": [
      {"name": "Alpha", "id": 1342177281,
       "packs": [{"name": "Pack", "id": 2000000050, "items": [{"kind": "gem", "count": 22}]},
                 {"name": "Sack", "id": 2000000060, "items": [{"kind": "gem", "count": 22}]}],
       "items": [{"name": "Ruby", "kind": "gem", "id": 2000000001}, {"name": "Emerald", "kind": "gem", "id": 2000000002},
                 {"name": "Diamond", "kind": "gem", "id": 2000000003}, {"name": "Amber", "kind": "gem", "id": 2000000004}],
       "equipped": [{"name": "Worn Helm", "kind": "armour", "slot": 1}]}]}]})";
    Packs f(world);
    f.game.Say("/Cram");
    EXPECT_EQ(f.ChatCount("Cramming stuff to side packs."), 1u);
    ASSERT_TRUE(f.RunUntilChat("Done Sorting"));
    EXPECT_EQ(f.ChatCount("Cram Ruby"), 1u);
    EXPECT_EQ(f.Sim(2000000001).container, kPack);
    // While the plugin decides where the emerald goes (the pack, one place left), the player puts the amber
    // there: the game refuses the emerald, the plugin skips that move and puts the emerald into the sack.
    f.game.Run(900);
    f.game.Move(2000000004, kPack, 0);
    ASSERT_TRUE(f.RunUntilChat("Cramming off."));
    EXPECT_EQ(f.game.Rec().Count("status", "Unable to put Emerald into container"), 1u);
    EXPECT_EQ(f.ChatCount("Cram Emerald"), 2u);
    EXPECT_EQ(f.Sim(2000000002).container, kSack);
    EXPECT_EQ(f.Sim(2000000003).container, kSack);
    EXPECT_EQ(f.ChatCount("Cram 0"), 1u); // nothing loose is left
    EXPECT_TRUE(f.Items(kAlpha).empty());
    EXPECT_FALSE(f.Stacking().Cramming());
    const size_t moves = f.Actions("move");
    f.game.Run(5000);
    EXPECT_EQ(f.Actions("move"), moves);
}

TEST(Packs, AMoveTheGameNeverAnswersTimesOutAndTheQueueGoesOn) {
    Packs f;
    f.game.ClickButton("ButtonChiefSortSalvage");
    // A stack of potions in the queue is merged away by the player before its turn: the game never answers
    // the plugin's move of it.
    const auto& queue = f.Stacking().SortMoveList();
    const int32_t gone = 2000000013;
    ASSERT_TRUE(std::any_of(queue.begin(), queue.end(), [](const auto& m) { return m.Item == gone; }));
    f.game.Host().Site2().Hooks()->MoveItemEx(gone, 2000000011);
    f.game.Run(200);
    ASSERT_EQ(f.game.World().Object(gone), nullptr);
    ASSERT_TRUE(f.RunUntilChat("Done Sorting", 1, 60000));
    EXPECT_NE(f.DebugLog().find("No answer to the move of " + std::to_string(gone) + "; it is skipped."),
              std::string::npos);
}

TEST(Packs, TheCycleTakesEveryWornItemOffAndBackOn) {
    Packs f;
    f.game.Say("/Cycle");
    ASSERT_TRUE(f.RunUntilChat("Cycle Done", 1, 60000));
    for (const char* name : {"Worn Helm", "Worn Boots", "Amulet"})
        EXPECT_EQ(f.ChatCount(std::string("Cycled ") + name), 1u) << name;
    for (const int32_t id : {2000000070, 2000000071, 2000000072})
        EXPECT_EQ(f.Sim(id).wielder, kAlpha) << id;
    EXPECT_EQ(f.Actions("move"), 3u);
    EXPECT_EQ(f.Actions("use"), 3u);
    // With nothing worn a cycle says and does nothing.
    for (const int32_t id : {2000000070, 2000000071, 2000000072})
        f.game.Host().Site2().Hooks()->MoveItem(id, kAlpha, 0, false);
    f.game.Run(1000);
    const size_t from = f.game.Rec().All().size();
    f.game.Say("/Cycle");
    f.game.Run(5000);
    for (const auto& line : f.ChatSince(from))
        EXPECT_EQ(line.find("Cycle"), std::string::npos) << line;
    EXPECT_EQ(f.Actions("use"), 3u);
}

TEST(Packs, AnItemThatCannotGoBackOnIsLeftWithAFailureLineAndTheNextStillCycles) {
    Packs f;
    f.game.Say("/Cycle");
    // Once the helm is off, the player puts a spare helm on in its place.
    f.game.RunUntil([&] { return f.Sim(2000000070).wielder == 0; }, 10000);
    auto spare = std::make_unique<acsim::SimObject>();
    spare->name = "Spare Helm";
    spare->objectClass = 2;
    spare->longs[k::EquipableSlots] = 1;
    const int32_t spareId = f.game.GiveToCharacter(std::move(spare))->id;
    f.game.Use(spareId);
    ASSERT_TRUE(f.RunUntilChat("Cycle Done", 1, 200000));
    EXPECT_EQ(f.ChatCount("Cycled Failure on Worn Helm"), 1u);
    EXPECT_EQ(f.Actions("use"), 101u + 2u); // 101 tries, then one each for the others
    EXPECT_EQ(f.ChatCount("Cycled Worn Boots"), 1u);
    EXPECT_EQ(f.ChatCount("Cycled Amulet"), 1u);
}

TEST(Packs, StackThisPutsKeysOnTheirRing) {
    const char* world = R"({"seed": 5, "accounts": [{"name": "acct", "characters": [
      {"name": "Alpha", "id": 1342177281,
       "items": [{"name": "Black Coral Keyring", "kind": "keyring", "id": 2000000001, "longs": {"193": 3, "92": 3}},
                 {"name": "Mana Forge Key", "kind": "key", "id": 2000000002},
                 {"name": "Legendary Key", "kind": "key", "id": 2000000003},
                 {"name": "Mana Forge Key", "kind": "key", "id": 2000000004}]}]}]})";
    Packs f(world);
    f.game.Select(2000000002);
    f.game.Say("/StackThis");
    ASSERT_TRUE(f.RunUntilChat("Stacking done."));
    EXPECT_EQ(f.ChatCount("Put Black Coral Keyring onto Black Coral Key"), 2u);
    EXPECT_EQ(f.ChatCount("Black Coral Keyring KeyCount=4 Remaining=4"), 1u);
    EXPECT_EQ(f.Sim(2000000001).Long(193), 5);
    EXPECT_EQ(f.game.World().Object(2000000002), nullptr);
    EXPECT_EQ(f.game.World().Object(2000000004), nullptr);
    EXPECT_NE(f.game.World().Object(2000000003), nullptr);
    // Named instead of selected: a legendary key has no ring here.
    f.game.Say("/StackThis Legendary Key");
    ASSERT_TRUE(f.RunUntilChat("Stacking done.", 2));
    EXPECT_NE(f.game.World().Object(2000000003), nullptr);
}

// With the storage open, a partial stack that has no other to go onto goes into the first container of the
// storage with room (the mule's chest slot).
TEST(Packs, StackingPutsALoneStackIntoTheFreeChestSlot) {
    const char* world = R"({"seed": 5, "accounts": [{"name": "acct", "characters": [
      {"name": "Alpha", "id": 1342177281, "packs": [{"name": "Pack", "id": 2000000050}]}]}],
      "objects": [{"type": "storage", "name": "Storage", "id": 2100000001,
                   "items": [{"type": "pack", "name": "Chest Pack", "id": 2100000002,
                              "items": [{"name": "Pyreal Scarab", "kind": "component", "id": 2100000003,
                                         "longs": {"0xD000006": 5, "0xD000007": 100}}]}]}]})";
    Packs f(world);
    ASSERT_EQ(f.Sim(2100000003).container, 2100000002);
    f.game.Use(2100000001);
    f.game.Run(3000);
    f.game.Say("/StackThis Pyreal Scarab");
    ASSERT_TRUE(f.RunUntilChat("Stacking done."));
    EXPECT_EQ(f.Sim(2100000003).container, 2100000001);
    EXPECT_EQ(Stack(f.Sim(2100000003)), 5);
    // Already in the chest's first container with room: it stays, and nothing is moved again.
    const size_t moves = f.Actions("move");
    f.game.Say("/StackThis Pyreal Scarab");
    ASSERT_TRUE(f.RunUntilChat("Stacking done.", 2));
    EXPECT_EQ(f.Actions("move"), moves);
}

TEST(Packs, ItemCountByNameCountsStacksOfMatchingNames) {
    Packs f;
    auto routines = f.Routines();
    struct Case {
        std::string name;
        int64_t closed, open;
    };
    // Loose in the world: 8 potions, never counted; in the chest: 6, counted while it is open.
    const Case cases[] = {
        {"Mana Potion", 26, 32}, {"12 Mana Potion", 26, 32}, {"mana potion", 0, 0},
        {"*Potion", 26, 32},     {"*Cloth Scr*", 36, 36},    {"Apple", 7, 7},
        {"Iron Sword", 1, 1},    {"Nothing Such", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(routines.ItemCountByName(c.name), c.closed) << c.name;
    f.game.Use(2100000001);
    f.game.Run(500);
    ASSERT_NE(f.game.OpenedContainer(), 0);
    for (const auto& c : cases)
        EXPECT_EQ(routines.ItemCountByName(c.name), c.open) << c.name << " (chest open)";
    // A blank name counts what lies in the main pack, stacks summed: five bags, the sword, 26 potions, 7
    // apples, 10 torn pieces and the two side packs.
    EXPECT_EQ(routines.ItemCountByName(""), 5 + 1 + 26 + 7 + 10 + 2);
}

TEST(Packs, MovingToTheCharacterPutsIntoItsMainPackAndOnlyAnotherCharacterIsGiven) {
    Packs f;
    auto routines = f.Routines();
    routines.MoveObject(2000000001, kAlpha, false, 0);
    routines.MoveObject(2000000011, 2100000003, false, 0);
    const auto actions = f.game.Rec().OfKind("action");
    ASSERT_GE(actions.size(), 2u);
    const auto& own = actions[actions.size() - 2];
    EXPECT_EQ(own.text, "move");
    EXPECT_EQ(own.b, kAlpha);
    EXPECT_EQ(actions.back().text, "give");
    EXPECT_EQ(actions.back().b, 2100000003);
}
