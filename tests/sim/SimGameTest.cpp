#include "plugin/host/decal/GameMessages.h"
#include "sim/Bitmap.h"
#include "sim/Scenario.h"
#include "sim/SimGame.h"
#include "sim/SimServices.h"
#include "tests/sim/SimListener.h"
#include "tests/sim/TestPlugin.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace acsim;
namespace msg = plimo::decal::msg;

namespace {
// Alpha carries a sword, two armour pieces and a stack of potions in the main pack and a side pack with two
// salvage bags and another stack of potions; she wears a helm. The house holds a storage chest, a locked
// chest, one in use, one of another account, and a drudge that cannot be assessed.
const char* kSmallWorld = R"({
  "name": "small", "server": "Frostfell", "seed": 3,
  "spells": [{"id": 2096, "name": "Infected Caress"}],
  "accounts": [{"name": "acct", "characters": [
    {"name": "Alpha", "id": 1342177281, "titles": [1, 2], "friends": ["Beta"],
     "packs": [{"name": "Pack", "id": 2000000050,
                "items": [{"kind": "salvage", "count": 2},
                          {"name": "Mana Potion", "kind": "food", "id": 2000000011, "longs": {"0xD000006": 3}}]}],
     "items": [{"name": "Iron Sword", "kind": "melee", "id": 2000000001, "tinkers": 0},
               {"kind": "armour", "count": 2},
               {"name": "Mana Potion", "kind": "food", "id": 2000000010, "longs": {"0xD000006": 5}},
               {"name": "Red Cloak", "kind": "cloak", "id": 2000000012,
                "identify": {"spells": [2104], "enchantments": [2096]}}],
     "equipped": [{"name": "Worn Helm", "kind": "armour", "slot": 1}]},
    {"name": "Beta", "id": 1342177282, "items": [{"kind": "caster"}]}]}],
  "objects": [{"type": "storage", "name": "Storage", "id": 2100000001, "items": [{"kind": "key"}, {"kind": "gem"}]},
              {"name": "Drudge", "class": 5, "id": 2100000002, "identifiable": false,
               "identify": {"ints": {"25": 12}}},
              {"type": "storage", "name": "Old Chest", "id": 2100000003, "items": [{"kind": "key"}]},
              {"type": "storage", "name": "Locked Chest", "id": 2100000004, "locked": true},
              {"type": "storage", "name": "Busy Chest", "id": 2100000005, "inUseBy": "Mira Sund"},
              {"type": "storage", "name": "Storage", "id": 2100000006, "permitted": false}]
})";
constexpr int32_t kAlpha = 1342177281, kBeta = 1342177282, kPack = 2000000050, kSword = 2000000001,
                  kPotion = 2000000010, kPackPotion = 2000000011, kCloak = 2000000012, kStorage = 2100000001,
                  kDrudge = 2100000002, kOldChest = 2100000003;

struct Fixture : simtest::Fixture {
    explicit Fixture(const char* world = kSmallWorld) : simtest::Fixture(world) {}
};
using simtest::Lines;
using simtest::Messages;
} // namespace

TEST(SimGame, LoginSendsTheCharacterThenEachMainPackEntryWithItsContentsThenWhatItWears) {
    Fixture f;
    f.game.Login("Alpha");
    auto* stats = f.Site().CharacterStats();
    EXPECT_EQ(stats->CharacterId(), 0); // nothing known before the login event
    f.game.Run(250);
    EXPECT_EQ(stats->CharacterId(), kAlpha);
    EXPECT_EQ(stats->Name(), "LoginNotComplete");
    std::vector<std::string> armour;
    for (auto* o : f.game.World().Contents(kAlpha))
        if (o->objectClass == 2) armour.push_back("F745 " + o->name);
    ASSERT_EQ(armour.size(), 2u);
    const auto salvage = f.game.World().SlotSpace(kPack, false);
    ASSERT_EQ(salvage.size(), 3u);
    // Items first, the side pack last; the pack is followed by its contents and their objects.
    EXPECT_EQ(Messages(f.listener.Take()),
              (Lines{"event 13", "event 29", "event 21", "F745 Alpha", "F745 Iron Sword", armour[0],
                     armour[1], "F745 Mana Potion", "F745 Red Cloak", "F745 Pack", "event 196 Pack",
                     "F745 " + salvage[0]->name, "F745 " + salvage[1]->name, "F745 Mana Potion",
                     "F745 Worn Helm"}));
    const auto& login = f.listener.lastEvent[msg::event::LoginCharacter];
    EXPECT_EQ(login["properties"]["strings"].At(0).Text("value"), "Alpha");
    ASSERT_EQ(login.Long("inventoryCount"), 6);
    EXPECT_EQ(login["inventory"].At(0).Long("object"), kSword);
    EXPECT_EQ(login["inventory"].At(5).Long("object"), kPack);
    EXPECT_EQ(login["inventory"].At(5).Long("type"), 1);
    EXPECT_EQ(login.Long("equippedCount"), 1);
    EXPECT_EQ(f.listener.lastEvent[msg::event::Titles].Long("count"), 2);
    EXPECT_EQ(f.listener.lastEvent[msg::event::Friends]["friends"].At(0).Text("name"), "Beta");
    EXPECT_EQ(f.listener.lastEvent[msg::event::ContainerContents].Long("itemCount"), 3);

    // The state that ends the login follows the client's login-complete, and comes again after a portal.
    f.game.Run(1500);
    EXPECT_EQ(f.listener.Take(), Lines{"F74B 2"});
    EXPECT_EQ(f.listener.last.Long("portalType"), msg::LoginPortalType);
    EXPECT_EQ(f.listener.last.Long("state"), 0x400408);
    EXPECT_EQ(stats->Name(), "LoginNotComplete");
    f.game.Run(1100);
    EXPECT_EQ(stats->Name(), "Alpha");
    EXPECT_EQ(stats->AccountCharacters(), (std::vector<std::string>{"Alpha", "Beta"}));
    f.game.Portal(static_cast<int32_t>(0xC6A90009u), 12, 44);
    EXPECT_EQ(f.listener.Take(), Lines{"F748 Alpha"});
    f.game.Run(3000);
    EXPECT_EQ(f.listener.Take(), Lines{"F74B 3"});
    EXPECT_EQ(f.Site().Hooks()->Landcell(), static_cast<int32_t>(0xC6A90009u));
}

TEST(SimGame, SidePacksHaveSlotsOfTheirOwnAndMovesShiftOnlyTheirSpace) {
    Fixture f;
    f.LoginAndSettle();
    const int32_t slotKey = f.Site().System().ContainerSlotKey();
    auto* world = f.Site().World();
    EXPECT_EQ(world->Object(kSword)->Long(slotKey), 0);
    EXPECT_EQ(world->Object(kPack)->Long(slotKey), 0); // the first pack slot, apart from the items
    EXPECT_EQ(f.Sim(kPotion).slot, 3);

    // A bag moves to the front of the main pack: one message for it; the items behind it move up, the pack
    // keeps its slot and the bag left behind in the pack moves down.
    const auto bags = f.game.World().SlotSpace(kPack, false);
    SimObject& bag = *bags[0];
    f.game.Move(bag.id, kAlpha, 0);
    f.game.Run(149);
    EXPECT_TRUE(f.listener.seen.empty());
    f.game.Run(1);
    EXPECT_EQ(f.listener.Take(),
              (Lines{"event 22 " + bag.name + " in Alpha at 0", "change " + bag.name + " 1"}));
    EXPECT_EQ(world->Object(kSword)->Long(slotKey), 1);
    EXPECT_EQ(world->Object(kPack)->Long(slotKey), 0);
    EXPECT_EQ(bags[1]->slot, 0);
    EXPECT_EQ(f.Listing(kAlpha).back(), "Pack@0");

    // A pack never goes into another pack: refused with the game's text, and nothing moves; a worn item
    // reads slot -1.
    f.game.Move(kPack, kPack, 0);
    f.game.Run(500);
    EXPECT_EQ(f.listener.Take(), (Lines{"status Unable to put Pack into container", "event A0 Pack"}));
    EXPECT_EQ(f.Sim(kPack).container, kAlpha);
    EXPECT_EQ(f.game.World().WornBy(*f.game.Current()).front()->Long(slotKey), -1);
}

TEST(SimGame, MergesSplitsGivesDropsAndStackChangesSendTheGamesMessages) {
    Fixture f;
    f.LoginAndSettle();
    // The main pack's potions merge into the pack's: the source leaves the inventory, the target grows.
    f.game.Move(kPotion, kPack, 0, true);
    f.game.Run(200);
    EXPECT_EQ(f.listener.Take(), (Lines{"0024 Mana Potion", "release Mana Potion", "0197 Mana Potion 8",
                                        "change Mana Potion 0"}));
    EXPECT_EQ(f.game.World().Object(kPotion), nullptr);
    EXPECT_EQ(f.Sim(kCloak).slot, 3); // moved down into the potions' slot

    // Three split off into the main pack's front: a new object, placed, and the rest's new size.
    f.game.Split(kPackPotion, 3, kAlpha, 0);
    f.game.Run(200);
    EXPECT_EQ(f.listener.Take(),
              (Lines{"create Mana Potion", "F745 Mana Potion", "event 22 Mana Potion in Alpha at 0",
                     "change Mana Potion 1", "0197 Mana Potion 5", "change Mana Potion 0"}));
    const SimObject& part = *f.game.World().Contents(kAlpha).front();
    EXPECT_NE(part.id, kPackPotion);
    EXPECT_EQ(part.Long(plimo::decal::keys::StackCount), 3);
    EXPECT_EQ(part.Long(plimo::decal::keys::Value) * 5,
              f.Sim(kPackPotion).Long(plimo::decal::keys::Value) * 3);
    // The plugin's way: the selection's split count.
    f.Site().Hooks()->SetCurrentSelection(kPackPotion);
    f.Site().Hooks()->SetSelectedStackCount(2);
    f.Site().Hooks()->MoveItem(kPackPotion, kAlpha, 1, false);
    f.game.Run(200);
    EXPECT_EQ(Messages(f.listener.Take()),
              (Lines{"F745 Mana Potion", "event 22 Mana Potion in Alpha at 1", "0197 Mana Potion 3"}));

    // Given to Beta: placed into Beta, told, deleted; it lands at the front of Beta's main pack.
    f.game.Give(kSword, kBeta);
    f.game.Run(200);
    EXPECT_EQ(f.listener.Take(),
              (Lines{"event 22 Iron Sword in Beta at 0", "change Iron Sword 1",
                     "chat You give Beta Iron Sword.", "F747 Iron Sword", "release Iron Sword"}));
    EXPECT_EQ(f.Site().World()->Object(kSword), nullptr);
    EXPECT_EQ(f.game.World().Contents(kBeta).front()->id, kSword);

    // Dropped: out of the inventory onto the ground where Alpha stands.
    f.game.Drop(kCloak);
    f.game.Run(200);
    EXPECT_EQ(f.listener.Take(),
              (Lines{"event 19A Red Cloak", "change Red Cloak 1", "F748 Red Cloak", "move Red Cloak"}));
    int32_t cell = 0;
    double x = 0, y = 0;
    ASSERT_TRUE(f.Sim(kCloak).Location(cell, x, y));
    EXPECT_EQ(cell, f.game.Current()->landcell);
    EXPECT_EQ(f.Sim(kCloak).Container(), 0);

    // The server changes a stack by itself (used up, say).
    f.game.SetStack(kPackPotion, 1);
    EXPECT_EQ(f.listener.Take(), (Lines{"0197 Mana Potion 1", "change Mana Potion 0"}));
}

TEST(SimGame, ReceivedItemsGoToTheFrontAndSpillIntoTheFirstSidePackWithRoom) {
    const char* crowded = R"({"seed": 5, "accounts": [{"name": "acct", "characters": [
      {"name": "Alpha", "id": 1342177281,
       "packs": [{"name": "Full Pack", "id": 2000000050, "items": [{"kind": "key", "count": 24}]},
                 {"name": "Sack", "id": 2000000060, "items": [{"kind": "gem"}]}],
       "items": [{"kind": "key", "count": 101}]}]}]})";
    Fixture f(crowded);
    f.LoginAndSettle();
    auto gift = [] {
        auto o = std::make_unique<SimObject>();
        o->name = "Gift Gem";
        o->objectClass = 11;
        return o;
    };
    SimObject* first = f.game.GiveToCharacter(gift(), "Beta");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(f.listener.Take(), (Lines{"create Gift Gem", "F745 Gift Gem", "event 22 Gift Gem in Alpha at 0",
                                        "change Gift Gem 1", "chat Beta gives you Gift Gem."}));
    EXPECT_EQ(f.game.World().SlotSpace(kAlpha, false).size(), 102u);
    EXPECT_EQ(f.game.World().SlotSpace(kAlpha, false)[1]->slot, 1);
    // The main pack is full and so is the first pack: the next goes to the front of the sack.
    SimObject* second = f.game.GiveToCharacter(gift());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->container, 2000000060);
    EXPECT_EQ(f.Listing(2000000060).front(), "Gift Gem@0");
    EXPECT_EQ(f.game.World().SlotSpace(2000000060, false).back()->slot, 1);
}

TEST(SimGame, ChestsOpenWithTheirContentsCloseWhenUsedAgainAndRefuseWithTheGamesTexts) {
    Fixture f;
    f.LoginAndSettle();
    auto* hooks = f.Site().Hooks();
    std::vector<std::string> inside;
    for (auto* o : f.game.World().Contents(kStorage))
        inside.push_back("F745 " + o->name);
    hooks->UseItem(kStorage, 0);
    f.game.Run(200);
    EXPECT_EQ(Messages(f.listener.Take()), (Lines{"event 196 Storage", inside[0], inside[1]}));
    EXPECT_EQ(hooks->OpenedContainer(), kStorage);

    // Another chest: the first closes first.
    hooks->UseItem(kOldChest, 0);
    f.game.Run(200);
    EXPECT_EQ(Messages(f.listener.Take()).front(), "event 52 Storage");
    EXPECT_EQ(hooks->OpenedContainer(), kOldChest);
    // The same again: closed.
    hooks->UseItem(kOldChest, 0);
    f.game.Run(200);
    EXPECT_EQ(f.listener.Take(), Lines{"event 52 Old Chest"});
    EXPECT_EQ(hooks->OpenedContainer(), 0);

    // Refusals, and the character's own side pack, which is open in the inventory already.
    for (const int32_t id : {2100000004, 2100000005, 2100000006, kPack})
        hooks->UseItem(id, 0);
    f.game.Run(200);
    EXPECT_EQ(f.listener.Take(), (Lines{"status The Locked Chest is locked",
                                        "status The Busy Chest is already in use by Mira Sund!",
                                        "status You do not have permission to access Storage"}));
    EXPECT_EQ(hooks->OpenedContainer(), 0);

    // Out of a chest only while it is open.
    const int32_t key = f.game.World().Contents(kStorage).front()->id;
    f.game.Move(key, kAlpha, 0);
    f.game.Run(200);
    EXPECT_EQ(f.listener.Take(), Lines{"event A0 " + f.Sim(key).name});
    f.game.Use(kStorage);
    f.game.Run(200);
    f.listener.Take();
    f.game.Move(key, kAlpha, 0);
    f.game.Run(200);
    EXPECT_EQ(Messages(f.listener.Take()), Lines{"event 22 " + f.Sim(key).name + " in Alpha at 0"});
}

TEST(SimGame, FullContainersRefuseWithTheGamesTextsAndTheCharacterIsBusyWhileAMoveIsInFlight) {
    // Alpha's main pack holds 102 items and its seven pack slots are taken; her first pack is full, the
    // second has room. Beta has no room at all. The chest holds one pack and has room for more.
    const char* crowded = R"({"seed": 9, "accounts": [{"name": "acct", "characters": [
      {"name": "Alpha", "id": 1342177281,
       "packs": [{"name": "Full Pack", "id": 2000000050, "items": [{"kind": "gem", "count": 24}]},
                 {"name": "Sack", "id": 2000000060, "items": [{"kind": "gem"}]},
                 {"name": "Bag"}, {"name": "Bag"}, {"name": "Bag"}, {"name": "Bag"}, {"name": "Bag"}],
       "items": [{"name": "Ruby", "kind": "gem", "id": 2000000001}, {"kind": "gem", "count": 101}]},
      {"name": "Beta", "id": 1342177282, "items": [{"kind": "gem", "count": 102}]}]}],
      "objects": [{"type": "storage", "name": "Storage", "id": 2100000001,
                   "items": [{"type": "pack", "name": "Spare Pack", "id": 2100000002}]}]})";
    Fixture f(crowded);
    f.LoginAndSettle();
    auto& world = f.game.World();
    EXPECT_EQ(world.Capacity(kAlpha), 102);
    EXPECT_EQ(world.PackCapacity(kAlpha), 7);
    EXPECT_EQ(world.Capacity(2000000050), 24);
    EXPECT_EQ(world.PackCapacity(2000000050), 0);
    EXPECT_EQ(world.Capacity(kStorage), 120);
    EXPECT_EQ(world.PackCapacity(kStorage), 10);

    // Into the full pack: the game's transient text and the failure event, and nothing moves. The
    // character is busy until the server has answered.
    auto* hooks = f.Site().Hooks();
    EXPECT_EQ(hooks->BusyState(), 0);
    hooks->MoveItem(2000000001, 2000000050, 0, false);
    EXPECT_EQ(hooks->BusyState(), 1);
    f.game.Run(150);
    EXPECT_EQ(hooks->BusyState(), 0);
    EXPECT_EQ(f.listener.Take(), (Lines{"status Unable to put Ruby into container", "event A0 Ruby"}));
    EXPECT_EQ(f.listener.lastEvent[msg::event::InventoryFailed].Long("error"), kNoRoom);
    EXPECT_EQ(f.Sim(2000000001).container, kAlpha);
    EXPECT_EQ(world.SlotSpace(2000000050, false).size(), 24u);
    // The sack has room.
    hooks->MoveItem(2000000001, 2000000060, 0, false);
    f.game.Run(150);
    EXPECT_EQ(Messages(f.listener.Take()), Lines{"event 22 Ruby in Sack at 0"});

    // An eighth pack finds no pack slot in the main pack; a side pack takes no pack at all.
    f.game.Use(kStorage);
    f.game.Run(200);
    f.listener.Take();
    for (const int32_t into : {kAlpha, 2000000060}) {
        f.game.Move(2100000002, into, 0);
        f.game.Run(200);
        EXPECT_EQ(f.listener.Take(), (Lines{"status Unable to put Spare Pack into container", "event A0 Spare Pack"}));
    }
    EXPECT_EQ(f.Sim(2100000002).container, kStorage);

    // A gift to someone with no room is refused; the item stays.
    f.game.Give(2000000001, kBeta);
    f.game.Run(200);
    EXPECT_EQ(f.listener.Take(), (Lines{"status Beta cannot carry anymore.", "event A0 Ruby"}));
    EXPECT_EQ(f.Sim(2000000001).container, 2000000060);
}

TEST(SimGame, WornItemsComeOffIntoAPackAndGoBackOnWhenUsed) {
    const char* dressed = R"({"seed": 4, "accounts": [{"name": "acct", "characters": [
      {"name": "Alpha", "id": 1342177281,
       "items": [{"name": "Iron Sword", "kind": "melee", "id": 2000000001},
                 {"name": "Spare Helm", "kind": "armour", "id": 2000000002, "longs": {"0xD00000E": 1}}],
       "equipped": [{"name": "Worn Helm", "kind": "armour", "id": 2000000070, "slot": 1, "longs": {"0xD00000E": 1}},
                    {"name": "Worn Boots", "kind": "armour", "id": 2000000071, "slot": 65536,
                     "longs": {"0xD00000E": 65536}}]}]}]})";
    Fixture f(dressed);
    f.LoginAndSettle();
    auto* hooks = f.Site().Hooks();
    const int32_t slotKey = f.Site().System().ContainerSlotKey();
    // Taken off into the front of the main pack.
    hooks->MoveItem(2000000070, kAlpha, 0, false);
    f.game.Run(150);
    EXPECT_EQ(f.listener.Take(), (Lines{"event 22 Worn Helm in Alpha at 0", "change Worn Helm 1"}));
    EXPECT_EQ(f.Site().World()->Object(2000000070)->Long(plimo::decal::keys::EquippedSlots), 0);
    EXPECT_EQ(f.Sim(kSword).slot, 1);
    // The spare helm cannot go on while the other is worn... once that is off, it can.
    hooks->UseItem(2000000002, 0);
    f.game.Run(150);
    EXPECT_EQ(Messages(f.listener.Take()), Lines{"event 23 Spare Helm"});
    hooks->UseItem(2000000070, 0);
    f.game.Run(150);
    EXPECT_EQ(f.listener.Take(), Lines{"event A0 Worn Helm"});
    hooks->MoveItem(2000000002, kAlpha, 5, false);
    f.game.Run(150);
    f.listener.Take();
    // Used again: worn in its place, out of the pack, whose items move up.
    hooks->UseItem(2000000070, 0);
    f.game.Run(150);
    EXPECT_EQ(f.listener.Take(), (Lines{"event 23 Worn Helm", "change Worn Helm 1"}));
    EXPECT_EQ(f.listener.lastEvent[msg::event::ObjectWielded].Long("slot"), 1);
    const auto* helm = f.Site().World()->Object(2000000070);
    EXPECT_EQ(helm->Long(plimo::decal::keys::EquippedSlots), 1);
    EXPECT_EQ(helm->Long(slotKey), -1);
    EXPECT_EQ(helm->Container(), 0);
    EXPECT_EQ(f.Sim(kSword).slot, 0);
}

TEST(SimGame, KeyringsTakeKeysOfTheirKindAndTornPiecesStackOnlyWithTheirOwnPiece) {
    const char* keys = R"({"seed": 4, "accounts": [{"name": "acct", "characters": [
      {"name": "Alpha", "id": 1342177281,
       "items": [{"name": "Black Coral Keyring", "kind": "keyring", "id": 2000000001, "longs": {"193": 3, "92": 3}},
                 {"name": "Mana Forge Key", "kind": "key", "id": 2000000002},
                 {"name": "Legendary Key", "kind": "key", "id": 2000000003},
                 {"kind": "torn", "piece": 3, "id": 2000000010, "longs": {"0xD000006": 2}},
                 {"kind": "torn", "piece": 3, "id": 2000000011},
                 {"kind": "torn", "piece": 4, "id": 2000000012}]}]}]})";
    Fixture f(keys);
    f.LoginAndSettle();
    auto* hooks = f.Site().Hooks();
    // A mana forge key rides on a black coral ring; it leaves the inventory.
    hooks->UseItemOnItem(2000000001, 2000000002);
    f.game.Run(150);
    EXPECT_EQ(f.listener.Take(), (Lines{"0024 Mana Forge Key", "release Mana Forge Key"}));
    EXPECT_EQ(f.Sim(2000000001).Long(193), 4);
    EXPECT_EQ(f.Sim(2000000001).identify.ints.at(193), 4);
    EXPECT_EQ(f.game.World().Object(2000000002), nullptr);
    // A key of another kind does not fit.
    hooks->UseItemOnItem(2000000001, 2000000003);
    f.game.Run(150);
    EXPECT_EQ(f.listener.Take(), Lines{"event A0 Black Coral Keyring"});

    // Torn pieces share a name; only pieces of one kind merge.
    const auto* piece4 = f.Site().World()->Object(2000000012);
    EXPECT_EQ(piece4->Long(plimo::decal::keys::Icon), 26195);
    EXPECT_NE(piece4->Long(plimo::decal::keys::Type), f.Sim(2000000010).Long(plimo::decal::keys::Type));
    hooks->MoveItemEx(2000000012, 2000000010);
    f.game.Run(150);
    EXPECT_EQ(f.listener.Take(), Lines{"event A0 Torn Cloth Scrap"});
    hooks->MoveItem(2000000011, kAlpha, 0, true);
    f.game.Run(150);
    EXPECT_EQ(Messages(f.listener.Take()), (Lines{"0024 Torn Cloth Scrap", "0197 Torn Cloth Scrap 3"}));
    EXPECT_EQ(f.Sim(2000000010).Long(plimo::decal::keys::StackCount), 3);
}

TEST(SimGame, IdentifyIsAlwaysAnsweredAndItsFlagsNameTheTablesItCarries) {
    Fixture f;
    f.LoginAndSettle();
    auto* hooks = f.Site().Hooks();
    EXPECT_TRUE(hooks->IsValidObject(kSword));
    EXPECT_FALSE(hooks->IsValidObject(123)); // no such object
    const int32_t betasCaster = f.game.World().CarriedBy(*f.game.World().Character("Beta"))[0]->id;
    EXPECT_FALSE(hooks->IsValidObject(betasCaster)); // carried by another character: out of view

    std::map<int32_t, plimo::decal::IMessage2> answers;
    for (const int32_t id : {kSword, 123, betasCaster, kDrudge, kCloak}) {
        hooks->RequestIdentify(id);
        f.game.Run(299);
        EXPECT_TRUE(f.listener.seen.empty()) << id;
        f.game.Run(1);
        ASSERT_EQ(f.listener.Take().size(), 1u) << id;
        answers[id] = f.listener.last;
    }
    namespace flag = msg::identify;
    // Unknown and unseen objects: an empty answer that failed.
    for (const int32_t id : {123, betasCaster}) {
        EXPECT_EQ(answers[id].Long("success"), 0) << id;
        EXPECT_EQ(answers[id].Long("flags"), 0) << id;
        EXPECT_EQ(answers[id].Long("intCount"), 0) << id;
    }
    // The sword: its tables, an untinkered sword has no times-tinkered value.
    const auto& sword = answers[kSword];
    const SimObject& s = f.Sim(kSword);
    EXPECT_EQ(sword.Long("success"), 1);
    int64_t want = flag::Ints | flag::Floats | flag::Strings | flag::Weapon;
    if (!s.identify.spells.empty()) want |= flag::SpellBook;
    EXPECT_EQ(sword.Long("flags"), want);
    EXPECT_GT(sword["weapon"].Long("weapSkill"), 0);
    EXPECT_FALSE(sword.Has("protection"));
    for (size_t i = 0; i < sword["ints"].Count(); ++i)
        EXPECT_NE(sword["ints"].At(i).Long("key"), 171);
    EXPECT_TRUE(f.Site().World()->Object(kSword)->HasIdData());
    // The drudge fails its assessment: no profiles, the rest as it is.
    EXPECT_EQ(answers[kDrudge].Long("success"), 0);
    EXPECT_EQ(answers[kDrudge].Long("flags"), flag::Ints);
    EXPECT_EQ(answers[kDrudge]["ints"].At(0).Long("value"), 12);
    // Clothing has an armour profile; an enchantment on an item is marked in its spell book.
    const auto& cloak = answers[kCloak];
    EXPECT_NE(cloak.Long("flags") & flag::Armour, 0);
    EXPECT_GT(cloak["protection"].Double("protSlashing"), 0);
    ASSERT_EQ(cloak.Long("spellCount"), 2);
    EXPECT_EQ(cloak["spells"].At(0).Long("spell"), 2104);
    EXPECT_EQ(cloak["spells"].At(0).Long("flags"), 0);
    EXPECT_EQ(cloak["spells"].At(1).Long("spell"), 2096);
    EXPECT_EQ(cloak["spells"].At(1).Long("flags"), 0x8000);
}

// A script moves into and out of an open chest by the container's name; a hand-over to the chest is refused
// as the game refuses it, and nothing changes hands.
TEST(SimGame, ScriptStepsMoveIntoAndOutOfAnOpenChestAndAChestTakesNoGifts) {
    Fixture f;
    f.LoginAndSettle();
    const auto step = [&](const std::string& action, const std::string& item, const std::string& to, int64_t count = 0) {
        ScriptStep s;
        s.action = action;
        s.target = item;
        s.other = to;
        s.number = count;
        RunStep(s, f.game);
        f.game.Run(300);
    };
    step("use", "Storage", "");
    f.listener.Take();
    const int32_t key = f.game.World().Contents(kStorage).front()->id;
    step("move", "Iron Sword", "Storage");
    EXPECT_EQ(f.Sim(kSword).container, kStorage);
    step("move", f.Sim(key).name, "Pack");
    EXPECT_EQ(f.Sim(key).container, kPack);
    step("split", "Mana Potion", "Storage", 2);
    const SimObject* part = f.game.World().Contents(kStorage).front();
    EXPECT_EQ(part->name, "Mana Potion");
    EXPECT_EQ(part->Long(0xD000006), 2);
    f.listener.Take();

    step("handover", "Red Cloak", "Storage");
    EXPECT_EQ(Messages(f.listener.Take()),
              (Lines{"event A0 Red Cloak", "chat Storage is not accepting gifts right now."}));
    EXPECT_TRUE(f.game.World().IsCarriedBy(f.Sim(kCloak), *f.game.Current()));
    // A container the world does not have fails the step, saying so.
    EXPECT_THROW(step("move", "Iron Sword", "Nowhere"), std::runtime_error);
}

// The selection screen lists an account's characters by name in ordinal byte order, whatever order the
// scenario gives them in: capitals before small letters, letters beyond ASCII last.
TEST(SimGame, SelectionScreenListsTheAccountByNameInOrdinalOrder) {
    SimGame game;
    LoadScenario(R"({"accounts": [{"name": "acct", "characters": [
      {"name": "Mira", "id": 1342177291}, {"name": "alys", "id": 1342177292}, {"name": "\u00c9mile", "id": 1342177293},
      {"name": "Bram", "id": 1342177294}]}]})",
                 game);
    EXPECT_EQ(game.World().Accounts().at(0).characters,
              (std::vector<std::string>{"Bram", "Mira", "alys", "\xC3\x89mile"}));
}

TEST(SimGame, SelectionScreenIsRecognisedAndAClickedSlotLogsThatCharacterIn) {
    Fixture f;
    f.game.Login("Alpha");
    f.game.Run(5000);
    auto& sys = f.Site().System();
    EXPECT_NE(Crc32NoFinal(sys.CaptureRect(70, 10, 150, 60)), 0x4AE8A4ADu); // in game
    f.Site().Hooks()->Logout();
    EXPECT_TRUE(f.game.Rec().HasText("gamechat", "Logging off..."));
    f.game.Run(1000);
    EXPECT_FALSE(f.game.PluginRunning());
    EXPECT_EQ(f.game.CurrentScreen(), SimGame::Screen::Selection);
    const std::string logo = sys.CaptureRect(70, 10, 150, 60);
    EXPECT_EQ(Crc32NoFinal(logo), 0x4AE8A4ADu);
    EXPECT_EQ(logo.substr(0, 2), "BM");
    EXPECT_NE(Crc32NoFinal(sys.CaptureRect(280, 150, 360, 200)), 0x4AE8A4ADu);

    // Slot 2 (Beta), then the enter-game button, as the plugin's clicks reach the client.
    auto click = [&](int x, int y) {
        plimo::decal::Point p{x, y};
        ASSERT_TRUE(sys.ClientToScreen(sys.GameWindow(), p));
        const auto screen = sys.ScreenSize();
        sys.MouseMoveAbsolute(static_cast<int>(std::lround(65535.0 / screen.x * p.x)),
                              static_cast<int>(std::lround(65535.0 / screen.y * p.y)));
        sys.MouseLeftClick();
    };
    click(120, 230 + 28);
    EXPECT_EQ(f.game.SelectedSlot(), 2);
    click(340, 390);
    f.game.Run(1100);
    EXPECT_TRUE(f.game.PluginRunning());
    ASSERT_NE(f.game.Current(), nullptr);
    EXPECT_EQ(f.game.Current()->name, "Beta");
}

TEST(SimGame, VirtualTimeRunsTimersInOrderAndWaitsDeliverEvents) {
    SimGame game;
    auto& sys = game.Host().Sys();
    std::vector<std::string> log;
    const int fast = sys.SetTimer(100, [&] { log.push_back("fast"); });
    sys.SetTimer(250, [&] {
        log.push_back("slow");
        sys.WaitWithMessages(100); // lets the fast timer run inside
        log.push_back("slow done");
    });
    game.Run(300);
    EXPECT_EQ(log, (std::vector<std::string>{"fast", "fast", "slow", "fast", "slow done"}));
    EXPECT_EQ(game.Clock().ElapsedMs(), 350u); // the wait moved time on
    sys.KillTimer(fast);
    log.clear();
    const uint64_t before = game.Clock().TickCount();
    game.Run(3600 * 1000); // an hour of game time
    EXPECT_EQ(game.Clock().TickCount() - before, 3600u * 1000);
    EXPECT_EQ(std::count(log.begin(), log.end(), "slow"), 14400);
    EXPECT_EQ(std::count(log.begin(), log.end(), "fast"), 0);
}

TEST(SimView, ParsesEveryControlKindAndOnlyThePlayerRaisesEvents) {
    SimView view(testplugin::TestPlugin::ViewXml());
    EXPECT_EQ(view.Title(), "Test Plugin");
    using K = plimo::decal::ControlKind;
    const std::pair<const char*, K> expected[] = {{"ButtonPing", K::PushButton}, {"CheckOn", K::Checkbox},
                                                  {"ChoiceWhat", K::Choice},     {"EditText", K::Edit},
                                                  {"ListItems", K::List},        {"LabelCount", K::StaticText},
                                                  {"Meter", K::Progress},        {"Book", K::Notebook}};
    for (const auto& [name, kind] : expected) {
        ASSERT_NE(view.Control(name), nullptr) << name;
        EXPECT_EQ(view.Control(name)->Kind(), kind) << name;
    }
    EXPECT_EQ(view.Find("ListItems")->page, "Two");
    EXPECT_EQ(view.List("ListItems")->ColumnCount(), 2);
    EXPECT_EQ(view.Edit("EditText")->Name(), "EditText");
    EXPECT_EQ(view.Checkbox("ButtonPing"), nullptr); // wrong kind
    EXPECT_EQ(view.Control("Nothing"), nullptr);
    EXPECT_EQ(view.Static("LabelCount")->Text(), "Count");

    struct Counter : plimo::decal::IControlEvents {
        int changes = 0, accepted = 0;
        void OnChange(plimo::decal::IControl&) override { ++changes; }
        void OnAccepted(plimo::decal::IControl&) override { ++accepted; }
    } counter;
    auto* check = dynamic_cast<SimCheckbox*>(view.Find("CheckOn"));
    check->Advise(&counter);
    check->SetChecked(true);
    EXPECT_EQ(counter.changes, 0);
    check->Toggle();
    EXPECT_EQ(counter.changes, 1);
    EXPECT_FALSE(check->Checked());
    EXPECT_THROW(SimView("<view><control name='x'></view>"), XmlError);
}

TEST(SimGame, TestPluginLibraryRunsTheContractEndToEnd) {
    testsupport::TempDir dir;
    SimGame game;
    LoadScenario(kSmallWorld, game);
    game.UsePlugin(PLM_TEST_PLUGIN, dir.File("plugin"));
    ASSERT_EQ(game.RegisteredPlugins().size(), 1u); // the plugin registered itself in the host's file
    game.Login("Alpha");
    game.Run(6000);
    const auto chat = game.Rec().Texts("chat");
    ASSERT_GE(chat.size(), 2u);
    EXPECT_EQ(chat[0], "[Test] started");
    EXPECT_EQ(game.Rec().Count("chat", "[Test] logged in as Alpha on Frostfell, 10 items known"), 1u);
    EXPECT_GE(game.Rec().OfKind("action").size(), 10u); // the identify requests
    size_t identified = 0;
    for (const auto& line : chat) identified += line.rfind("[Test] identified ", 0) == 0;
    EXPECT_EQ(identified, 10u);

    game.Say("/ping");
    EXPECT_TRUE(game.Rec().HasText("chat", "[Test] pong"));
    EXPECT_FALSE(game.Rec().HasText("command", "/ping")); // eaten: the game never saw it
    game.Say("hello there");
    EXPECT_TRUE(game.Rec().HasText("gamechat", "You say, \"hello there\""));
    game.ClickButton("ButtonPing");
    EXPECT_TRUE(game.Rec().HasText("chat", "[Test] accepted ButtonPing"));
    game.PressKey(plimo::decal::wm::VkF2, true);
    EXPECT_TRUE(game.Rec().HasText("chat", "[Test] paused"));

    game.Logout();
    game.Run(1000);
    EXPECT_TRUE(game.Rec().HasText("chat", "[Test] saw log off"));
    EXPECT_TRUE(game.Rec().HasText("chat", "[Test] terminating"));
    EXPECT_FALSE(game.Rec().HasText("window", "sinks left after Terminate: 1"));
    EXPECT_EQ(game.Host().SinkCount(), 0u);
}

TEST(Scenario, DemoAccountHasThreeCharactersPacksAChestAndHundredsOfItems) {
    SimGame game;
    const Scenario s = LoadScenarioFile(std::string(PLM_SCENARIO_DIR) + "/demo.json", game);
    auto& world = game.World();
    ASSERT_EQ(world.Accounts().size(), 1u);
    EXPECT_EQ(world.Accounts()[0].characters.size(), 3u);
    size_t carried = 0;
    for (const auto& c : world.Characters()) {
        EXPECT_GE(c->packs.size(), 1u) << c->name;
        carried += world.CarriedBy(*c).size();
    }
    EXPECT_GE(carried, 200u);
    bool chest = false;
    for (auto* o : world.AllObjects()) chest |= o->name == "Storage" && !world.Contents(o->id).empty();
    EXPECT_TRUE(chest);
    EXPECT_FALSE(s.script.empty());
    EXPECT_THROW(LoadScenario("{not json", game), std::runtime_error);
    EXPECT_THROW(LoadScenario(R"({"accounts":[{"name":"a","characters":[{"id":"0x12"}]}]})", game), std::runtime_error);
}

TEST(Bitmap, ForcedChecksumHitsItsTargetAndKeepsTheFileValid) {
    for (uint32_t target : {0x4AE8A4ADu, 0u, 0xFFFFFFFFu}) {
        const std::string bmp = MakeBitmapWithCrc(80, 50, 7, target);
        EXPECT_EQ(Crc32NoFinal(bmp), target);
        EXPECT_EQ(bmp.size(), MakeBitmap(80, 50, 7).size());
    }
}
