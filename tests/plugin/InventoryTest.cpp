// The inventory road through the hub, with the simulated client and a stand-in companion: full scans,
// identify answers and their records, moves, gives, drops and stack changes, what the companion asks for,
// grading on identify answers, and the companion's answers to the plugin.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "plugin/automation/ToonSwitchModule.h"

#include "plugin/display/ColoursModule.h"
#include "plugin/display/HudModule.h"
#include "plugin/host/decal/GameMessages.h"
#include "plugin/items/IDRequestor.h"
#include "plugin/items/Inventory.h"
#include "plugin/items/ItemMapper.h"
#include "plugin/items/MaxStatsClass.h"
#include "plugin/items/VerbageClass.h"
#include "shared/NumberFormat.h"
#include "sim/SimView.h"
#include "tests/plugin/PluginFixture.h"

using namespace plugintest;
using shared::InventoryInfo;
namespace C = shared::ToCompanion;
namespace P = shared::ToPlugin;

namespace {

constexpr int32_t kAlpha = 1342177281, kBeta = 1342177282;
constexpr int32_t kPack = 2000000050, kSack = 2000000060;
constexpr int32_t kSword = 2000000001, kOrb = 2000000002, kHelm = 2000000003, kArrows = 2000000004,
                  kSalvage = 2000000051, kKey = 2000000061, kWorn = 2000000070;
constexpr int32_t kStorage = 2100000001, kChestKey = 2100000002, kHook = 2100000003, kHookedAxe = 2100000004,
                  kDrudge = 2100000005;

// Alpha carries a weapon, a caster, an armour piece, arrows, a salvage bag in a side pack and a key in
// another, and wears a helm; a storage chest and a wall hook stand in the house.
const char* kInventoryWorld = R"({
  "name": "inventory", "server": "Frostfell", "seed": 11,
  "spells": [{"id": 2096, "name": "Infected Caress"}, {"id": 2105, "name": "Heart of Oak"},
             {"id": 2104, "name": "Executor's Blessing"}],
  "accounts": [{"name": "acct", "characters": [
    {"name": "Alpha", "id": 1342177281,
     "packs": [{"name": "Pack", "id": 2000000050, "items": [{"name": "Salvaged Steel", "kind": "salvage", "id": 2000000051}]},
               {"name": "Sack", "id": 2000000060, "items": [{"name": "Mana Forge Key", "kind": "key", "id": 2000000061}]}],
     "items": [{"name": "Steel Sword", "kind": "melee", "id": 2000000001},
               {"name": "Ruby Orb", "kind": "caster", "id": 2000000002},
               {"name": "Iron Helm", "kind": "armour", "id": 2000000003},
               {"name": "Arrows", "class": 9, "id": 2000000004, "longs": {"0xD00001A": 3, "0xD000006": 50}}],
     "equipped": [{"name": "Worn Helm", "kind": "armour", "id": 2000000070, "slot": 1}]},
    {"name": "Beta", "id": 1342177282}]}],
  "objects": [{"type": "storage", "name": "Storage", "id": 2100000001, "landcell": "0xA9B40101", "x": 84, "y": 84,
               "items": [{"name": "Chest Key", "kind": "key", "id": 2100000002}]},
              {"type": "hook", "name": "Wall Hook", "id": 2100000003, "landcell": "0xA9B40101", "x": 96, "y": 120,
               "items": [{"name": "Hooked Axe", "kind": "melee", "id": 2100000004}]},
              {"name": "Drudge", "class": 5, "id": 2100000005, "identify": {"ints": {"25": 12}}}]
})";

// Everything the game answered to identify requests, by object id.
struct AnswerLog : plimo::decal::IEchoEvents {
    std::map<int32_t, plimo::decal::IMessage2> answers;
    void OnEchoServer(const plimo::decal::IMessage2& m) override {
        if (m.Type() == plimo::decal::msg::GameEvent &&
            m.Long("event") == plimo::decal::msg::event::IdentifyAnswer)
            answers[static_cast<int32_t>(m.Long("object"))] = m;
    }
};

struct InventoryFixture : PluginFixture {
    AnswerLog log;
    plimo::TVerbageClass verbage;

    InventoryFixture() : PluginFixture(kInventoryWorld) {
        game.Host().Site2().Echo()->Advise(&log);
        StartCompanion();
        LoginAndWait();
        game.Run(3000);
    }
    ~InventoryFixture() { game.Host().Site2().Echo()->Unadvise(&log); }

    // The record the game's own answer gives for the object, built from the simulated world alone.
    InventoryInfo Expected(int32_t id) {
        auto& site = game.Host().Site2();
        plimo::ItemContext ctx;
        ctx.server = "Frostfell";
        ctx.toon = "Alpha";
        ctx.characterId = kAlpha;
        ctx.packs = {kAlpha, kPack, kSack};
        ctx.slotKey = site.System().ContainerSlotKey();
        ctx.world = site.World();
        ctx.spells = site.Spells();
        ctx.verbage = &verbage;
        ctx.clock = &site.System().Clock();
        EXPECT_TRUE(log.answers.count(id)) << id;
        InventoryInfo record = plimo::BuildFromIdentify(*ctx.world->Object(id), log.answers[id], ctx);
        // The colour sets come from the look the plugin recorded when the game created the object.
        plimo::FillItemColours(Hub()->Subsystems().Get<plimo::TColoursModule>()->Colours(), id, record);
        return record;
    }

    // The item records the companion received with a code, by id (the last one wins).
    std::map<int32_t, InventoryInfo> Records(int code, size_t from = 0) {
        std::map<int32_t, InventoryInfo> out;
        const auto& got = companion->Received();
        for (size_t i = from; i < got.size(); ++i)
            if (got[i].Code == code)
                if (auto item = shared::ParseItem(got[i].Text))
                    out[static_cast<int32_t>(std::stoll(item->GUID))] = *item;
        return out;
    }
    // Index of the first message with that code at or after `from`; SIZE_MAX when none.
    size_t IndexOf(int code, size_t from = 0) {
        const auto& got = companion->Received();
        for (size_t i = from; i < got.size(); ++i)
            if (got[i].Code == code) return i;
        return SIZE_MAX;
    }
    void ToPlugin(const shared::TMessage& m) {
        companion->channel.SendToPlugin(shared::PluginCaption("Frostfell", "Alpha"), m);
    }
    plimo::TInventory& Tracker() { return *Hub()->InventoryClass(); }
    acsim::SimObject& Sim(int32_t id) { return *game.World().Object(id); }
};

// Every field but the identify time (the moment of the answer) and the grade (the hub's addition).
void ExpectSameRecord(const InventoryInfo& got, const InventoryInfo& want) {
    for (const auto& f : shared::ItemFields()) {
        if (std::string(f.Name) == "IDTime" || std::string(f.Name) == "UberGrade") continue;
        EXPECT_EQ(got.*(f.Member), want.*(f.Member)) << want.ItemName << " field " << f.Name;
    }
    EXPECT_FALSE(got.IDTime.empty()) << want.ItemName;
}

} // namespace

TEST(InventoryScan, EveryCarriedItemReachesTheCompanionAtTheRequestorsPace) {
    InventoryFixture f;
    // The containers listed before the login portal were held back and reached the companion after it; their
    // contents are known to the tracker without being identified yet.
    EXPECT_TRUE(f.Tracker().Knows(kSalvage));
    EXPECT_TRUE(f.Tracker().Knows(kKey));
    EXPECT_TRUE(f.Tracker().Knows(kWorn));
    EXPECT_EQ(f.game.Rec().OfKind("action").size(), 0u);

    const size_t start = f.companion->Received().size();
    const uint64_t clickedAt = f.game.Clock().ElapsedMs();
    f.game.ClickButton("buttonInvUpdateFull");
    ASSERT_TRUE(f.game.RunUntil([&] { return f.ChatCount("Inventory Scan done.") == 1; }, 120000));

    std::set<int32_t> carried;
    for (auto* o : f.game.World().CarriedBy(*f.game.World().Character("Alpha")))
        carried.insert(o->id);
    EXPECT_EQ(f.ChatCount("Full Scan " + std::to_string(carried.size())), 1u);
    for (const auto& r : f.game.Rec().OfKind("chat"))
        if (r.text == "[Plimo] Inventory Scan done.") {
            EXPECT_EQ(r.colour, 10);
        }

    // 18 first, then a 26 for every carried item: the arrows, which are never identified, with their world
    // record.
    const size_t scanStart = f.IndexOf(C::ScanStart, start);
    ASSERT_NE(scanStart, SIZE_MAX);
    EXPECT_EQ(f.companion->Received()[scanStart].Text, "Frostfell-Alpha");
    EXPECT_EQ(f.IndexOf(C::ScanItem, start) > scanStart, true);
    const auto scanned = f.Records(C::ScanItem, start);
    std::set<int32_t> scannedIds;
    for (const auto& [id, item] : scanned)
        scannedIds.insert(id);
    EXPECT_EQ(scannedIds, carried);
    EXPECT_EQ(f.Records(C::ItemSeen, start).size(), 0u);

    // At most ten identify requests a tick, the arrows never among them.
    std::map<uint64_t, int> perTick;
    std::set<int32_t> asked;
    for (const auto& r : f.game.Rec().OfKind("action"))
        if (r.text == "identify" && r.timeMs >= clickedAt) {
            ++perTick[r.timeMs];
            asked.insert(r.a);
        }
    ASSERT_FALSE(perTick.empty());
    for (const auto& [at, n] : perTick) {
        EXPECT_LE(n, 10) << "at " << at;
    }
    EXPECT_EQ(asked.count(kArrows), 0u);
    EXPECT_EQ(asked.size(), carried.size() - 1);

    // Field by field what the world and the game's answer hold.
    for (const int32_t id : {kSword, kOrb, kHelm, kSalvage}) {
        ASSERT_TRUE(scanned.count(id)) << id;
        ExpectSameRecord(scanned.at(id), f.Expected(id));
    }
    const InventoryInfo& sword = scanned.at(kSword);
    EXPECT_EQ(sword.Container, std::to_string(kAlpha));
    EXPECT_EQ(sword.Pack, "0");
    EXPECT_EQ(sword.ContainerSlot, std::to_string(f.Sim(kSword).slot));
    EXPECT_EQ(sword.WeaponDamage,
              std::to_string(static_cast<int>(f.Sim(kSword).identify.weapon.at("weapDamage"))));
    const InventoryInfo& bag = scanned.at(kSalvage);
    EXPECT_EQ(bag.Pack, "1");
    EXPECT_EQ(bag.WorkmanshipDivisor, std::to_string(f.Sim(kSalvage).identify.ints.at(170)));
    EXPECT_EQ(bag.UberGrade, ""); // salvage is not graded
    EXPECT_EQ(scanned.at(kKey).Pack, "2");
    EXPECT_EQ(scanned.at(kWorn).EquippedSlots, "1");
    // Grading is on: graded kinds carry their grade.
    for (const int32_t id : {kSword, kOrb, kHelm})
        EXPECT_EQ(scanned.at(id).UberGrade.size(), 6u) << id;
    const InventoryInfo& arrows = scanned.at(kArrows);
    EXPECT_EQ(arrows.ItemName, "Arrows");
    EXPECT_EQ(arrows.Stack, "50");
    EXPECT_EQ(arrows.InvToonName, "Frostfell-Alpha");
    EXPECT_EQ(arrows.IDTime, ""); // the world pass only
    EXPECT_EQ(arrows.Pack, "0");  // in the main pack, as an answer would have said

    // A later answer of an item outside a scan goes as 17.
    const size_t later = f.companion->Received().size();
    f.game.Host().Site2().Hooks()->RequestIdentify(kOrb);
    f.game.Run(2000);
    EXPECT_EQ(f.Records(C::ItemSeen, later).count(kOrb), 1u);
    EXPECT_EQ(f.Records(C::ScanItem, later).size(), 0u);
}

TEST(InventoryScan, CompanionRequestsAreIdentifiedAndFiledUnderTheirHolder) {
    InventoryFixture f;
    // Opening the chest after the portal sends its contents as storage (39).
    const size_t before = f.companion->Received().size();
    f.game.Use(kStorage);
    f.game.Run(1000);
    const size_t storage = f.IndexOf(C::StorageSlots, before);
    ASSERT_NE(storage, SIZE_MAX);
    const auto slots = shared::ParseSlotList(f.companion->Received()[storage].Text);
    ASSERT_TRUE(slots.has_value());
    EXPECT_EQ(slots->Container, std::to_string(kStorage));
    EXPECT_EQ(slots->Items, std::vector<std::string>{std::to_string(kChestKey)});

    // The companion does not know the chest, the hook's axe, nor one carried item.
    const size_t asked = f.companion->Received().size();
    f.ToPlugin(shared::BuildNeedIds({std::to_string(kStorage), std::to_string(kChestKey),
                                     std::to_string(kHookedAxe), std::to_string(kSword)}));
    ASSERT_TRUE(f.game.RunUntil([&] { return f.ChatCount("Inventory Scan done.") == 1; }, 60000));
    EXPECT_EQ(f.ChatCount("StandBy need to ID 4 items."), 1u);

    // What the character does not carry comes as 17 under the server's chest owner; the carried item is
    // answered as part of the requested scan (26). No other carried item is sent again.
    const auto seen = f.Records(C::ItemSeen, asked);
    const auto scanned = f.Records(C::ScanItem, asked);
    ASSERT_EQ(seen.size(), 3u);
    ASSERT_EQ(scanned.size(), 1u);
    ASSERT_TRUE(scanned.count(kSword));
    ExpectSameRecord(scanned.at(kSword), f.Expected(kSword));
    for (const int32_t id : {kStorage, kChestKey, kHookedAxe}) {
        ASSERT_TRUE(seen.count(id)) << id;
        ExpectSameRecord(seen.at(id), f.Expected(id));
        EXPECT_EQ(seen.at(id).InvToonName, "Frostfell-Chest");
        EXPECT_EQ(seen.at(id).Toon, "Chest");
        EXPECT_EQ(seen.at(id).OwnerID, std::to_string(kAlpha));
    }
    EXPECT_EQ(seen.at(kChestKey).Pack, "-10");
    EXPECT_EQ(seen.at(kChestKey).Chest, "42.400N 33.600E");
    EXPECT_EQ(seen.at(kHookedAxe).Pack, "-40");
    EXPECT_FALSE(seen.at(kHookedAxe).Hook.empty());
    EXPECT_FALSE(f.Tracker().Knows(kChestKey)); // not carried
}

TEST(InventoryChanges, MovesGivesDropsAndStacksReachTheCompanion) {
    InventoryFixture f;
    const std::string me = "Frostfell-Alpha";

    // A move into a side pack: the item's new place (35), then that pack in slot order (20).
    size_t from = f.companion->Received().size();
    f.game.Move(kSword, kSack, 0);
    f.game.Run(500);
    const size_t moved = f.IndexOf(C::ItemMoved, from);
    ASSERT_NE(moved, SIZE_MAX);
    const auto item = shared::ParseItem(f.companion->Received()[moved].Text);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->GUID, std::to_string(kSword));
    EXPECT_EQ(item->Container, std::to_string(kSack));
    EXPECT_EQ(item->ContainerSlot, "0");
    EXPECT_EQ(item->InvToonName, me);
    EXPECT_EQ(item->Server, "Frostfell");
    EXPECT_EQ(item->Toon, "Alpha");
    const size_t list = f.IndexOf(C::ContainerSlots, moved);
    ASSERT_NE(list, SIZE_MAX);
    const auto sack = shared::ParseSlotList(f.companion->Received()[list].Text);
    ASSERT_TRUE(sack.has_value());
    EXPECT_EQ(sack->Container, std::to_string(kSack));
    EXPECT_EQ(sack->Items, (std::vector<std::string>{std::to_string(kSword), std::to_string(kKey)}));
    EXPECT_TRUE(f.Tracker().Knows(kSword));

    // Back into the main pack: the character's own list also names what it wears.
    from = f.companion->Received().size();
    f.game.Move(kSword, kAlpha, 0);
    f.game.Run(500);
    const size_t own = f.IndexOf(C::ContainerSlots, f.IndexOf(C::ItemMoved, from));
    ASSERT_NE(own, SIZE_MAX);
    const auto main = shared::ParseSlotList(f.companion->Received()[own].Text);
    ASSERT_TRUE(main.has_value());
    EXPECT_EQ(main->Items.front(), std::to_string(kSword));
    EXPECT_EQ(main->Wielded, std::vector<std::string>{std::to_string(kWorn)});

    // A stack change (21).
    from = f.companion->Received().size();
    f.game.SetStack(kArrows, 20);
    f.game.Run(100);
    const size_t stack = f.IndexOf(C::StackChange, from);
    ASSERT_NE(stack, SIZE_MAX);
    EXPECT_EQ(
        shared::ParseStackChange(f.companion->Received()[stack].Text),
        (shared::TStackChange{me, std::to_string(kArrows), "20", std::to_string(f.Sim(kArrows).Long(19))}));

    // Given to another character (the game places it in the recipient: the move off the character), dropped
    // to the ground (it leaves the character's containers): both gone (19), and no longer carried.
    f.Tracker().Debug = true;
    for (const auto& [id, to] : {std::pair{kOrb, kBeta}, std::pair{kHelm, 0}}) {
        from = f.companion->Received().size();
        if (to != 0)
            f.game.Give(id, to);
        else
            f.game.Drop(id);
        f.game.Run(500);
        const size_t gone = f.IndexOf(C::ItemGone, from);
        ASSERT_NE(gone, SIZE_MAX) << id;
        EXPECT_EQ(shared::ParseItemGone(f.companion->Received()[gone].Text),
                  (shared::TItemGone{me, std::to_string(id)}));
        EXPECT_EQ(f.IndexOf(C::ItemGone, gone + 1), SIZE_MAX)
            << id; // once, though the world reports it twice
        EXPECT_FALSE(f.Tracker().Knows(id)) << id;
    }
    EXPECT_EQ(f.ChatCount("$0022 move off toon"), 1u);
    f.Tracker().Debug = false;
    // The dropped helm lies on the ground: its changes are no longer the character's.
    from = f.companion->Received().size();
    f.game.SetStack(kHelm, 2);
    f.game.Run(500);
    EXPECT_EQ(f.IndexOf(C::StackChange, from), SIZE_MAX);

    // An item the plugin has not seen placed into a pack: a partial 17 with the owner key at once, the full
    // record once the game has identified it.
    from = f.companion->Received().size();
    f.game.Use(kStorage);
    f.game.Run(500);
    from = f.companion->Received().size();
    f.game.Move(kChestKey, kPack, 0);
    f.game.Run(300);
    const auto partial = f.Records(C::ItemSeen, from);
    ASSERT_EQ(partial.count(kChestKey), 1u);
    EXPECT_EQ(partial.at(kChestKey).InvToonName, me);
    EXPECT_EQ(partial.at(kChestKey).Server, "Frostfell");
    EXPECT_EQ(partial.at(kChestKey).Toon, "Alpha");
    EXPECT_EQ(partial.at(kChestKey).Container, std::to_string(kPack));
    EXPECT_EQ(partial.at(kChestKey).ItemName, "");
    f.game.Run(3000);
    const auto full = f.Records(C::ItemSeen, from);
    ASSERT_EQ(full.count(kChestKey), 1u);
    EXPECT_EQ(full.at(kChestKey).ItemName, "Chest Key");
    EXPECT_EQ(full.at(kChestKey).Pack, "1");
    EXPECT_EQ(full.at(kChestKey).InvToonName, me);
}

TEST(InventoryChanges, AGiftIsIdentifiedAndAReleasedObjectForgotten) {
    InventoryFixture f;
    const size_t from = f.companion->Received().size();
    auto gift = std::make_unique<acsim::SimObject>();
    gift->id = 2000000099;
    gift->name = "Gift Gem";
    gift->objectClass = 11;
    gift->longs[19] = 500;
    gift->identify.ints[19] = 500;
    f.game.GiveToCharacter(std::move(gift));
    f.game.Run(3000);
    EXPECT_TRUE(f.Tracker().Knows(2000000099));
    const auto seen = f.Records(C::ItemSeen, from);
    ASSERT_EQ(seen.count(2000000099), 1u);
    EXPECT_EQ(seen.at(2000000099).ItemName, "Gift Gem");
    EXPECT_FALSE(seen.at(2000000099).IDTime.empty());

    // The world lets go of an object in one of the packs: gone.
    const size_t release = f.companion->Received().size();
    f.game.Host().World().sinks.Each([&](plimo::decal::IWorldEvents& s) { s.OnReleaseObject(f.Sim(kKey)); });
    EXPECT_FALSE(f.Tracker().Knows(kKey));
    EXPECT_NE(f.IndexOf(C::ItemGone, release), SIZE_MAX);
}

TEST(InventoryChanges, OnlyAnItemsSuccessfulAnswerReachesTheCompanion) {
    InventoryFixture f;
    auto* hooks = f.game.Host().Site2().Hooks();
    // The drudge assessed, with success and without: a creature is nobody's item, so nothing goes (the
    // markers assess creatures for their health); neither does the empty answer for an object out of sight.
    size_t from = f.companion->Received().size();
    hooks->RequestIdentify(kDrudge);
    f.game.Run(1000);
    EXPECT_EQ(f.log.answers[kDrudge].Long("success"), 1);
    f.Sim(kDrudge).identifiable = false;
    hooks->RequestIdentify(kDrudge);
    hooks->RequestIdentify(123);
    f.game.Run(1000);
    EXPECT_TRUE(f.Records(C::ItemSeen, from).empty());
    EXPECT_EQ(f.log.answers[kDrudge].Long("success"), 0);
    // The sword identified: its record goes.
    hooks->RequestIdentify(kSword);
    f.game.Run(1000);
    EXPECT_EQ(f.Records(C::ItemSeen, from).count(kSword), 1u);
}

TEST(InventoryChanges, AnOpenChestsStackChangesReachTheCompanionUntilItCloses) {
    InventoryFixture f;
    f.game.Use(kStorage);
    f.game.Run(500);
    size_t from = f.companion->Received().size();
    f.game.SetStack(kChestKey, 2);
    EXPECT_NE(f.IndexOf(C::StackChange, from), SIZE_MAX);
    // Used again, the chest closes (the game says so) and its objects are no longer the character's concern.
    f.game.Use(kStorage);
    f.game.Run(500);
    EXPECT_EQ(f.game.Host().Site2().Hooks()->OpenedContainer(), 0);
    from = f.companion->Received().size();
    f.game.SetStack(kChestKey, 3);
    EXPECT_EQ(f.IndexOf(C::StackChange, from), SIZE_MAX);
}

namespace {
// A heavy sword whose every value the test chooses; two of them are identical but for their id.
std::unique_ptr<acsim::SimObject> Blade(int32_t id) {
    auto o = std::make_unique<acsim::SimObject>();
    o->id = id;
    o->name = "Blade";
    o->objectClass = 1;
    o->hasIdData = false;
    o->longs[105] = 5;
    o->longs[0xD000020] = 44;
    o->longs[19] = 9000;
    // Never tinkered: the game sends no times-tinkered value then.
    o->identify.ints = {{105, 5}, {19, 9000}, {353, 1}, {160, 300}, {158, 2}};
    o->identify.floats = {{29, 1.2}, {150, 1.15}, {149, 1.1}};
    o->identify.weapon = {{"weapType", 1},       {"weapSpeed", 30}, {"weapSkill", 44},  {"weapDamage", 60},
                          {"weapModifier", 1.3}, {"weapPower", 0},  {"weapAttack", 1.1}};
    return o;
}

size_t ChatLinesWith(acsim::SimGame& game, const std::string& a, const std::string& b, int colour = -1) {
    size_t n = 0;
    for (const auto& r : game.Rec().OfKind("chat"))
        if (r.text.find(a) != std::string::npos && r.text.find(b) != std::string::npos &&
            (colour < 0 || r.colour == colour))
            ++n;
    return n;
}
} // namespace

TEST(Grading, ANewBestIsAnnouncedOnceAndTheGradeTravelsWithTheItem) {
    InventoryFixture f;
    const size_t from = f.companion->Received().size();
    f.game.GiveToCharacter(Blade(2000000201));
    f.game.GiveToCharacter(Blade(2000000202));
    f.game.Run(3000);

    // The first blade sets the kind's bests: announced in chat and sent to the companion once; the second
    // only reaches them.
    EXPECT_EQ(ChatLinesWith(f.game, "Blade", "NEW MAX!!!", 15), 1u);
    EXPECT_EQ(ChatLinesWith(f.game, "Blade", " Max: ", 15), 1u);
    ASSERT_EQ(f.companion->CountOf(C::MaxStatsEntry), 1u);
    const auto entry =
        shared::ParseMaxStatsEntry(f.companion->Received()[f.IndexOf(C::MaxStatsEntry, from)].Text);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->Key.rfind("Weapon|", 0), 0u);
    EXPECT_EQ(f.Hub()->ClassMaxStats()->Table().Count(), 1);

    const auto seen = f.Records(C::ItemSeen, from);
    ASSERT_EQ(seen.size(), 2u);
    const std::string grade = seen.at(2000000201).UberGrade;
    EXPECT_EQ(grade.size(), 6u);
    EXPECT_NE(grade, "000.00");
    EXPECT_EQ(seen.at(2000000202).UberGrade, grade);

    // The same blade identified again within the repeat window shows nothing, but its record keeps the
    // grade; after the window it is shown again.
    const size_t again = f.companion->Received().size();
    const size_t lines = f.game.Rec().OfKind("chat").size();
    f.game.Host().Site2().Hooks()->RequestIdentify(2000000201);
    f.game.Run(1000);
    EXPECT_EQ(f.game.Rec().OfKind("chat").size(), lines);
    const auto repeat = f.Records(C::ItemSeen, again);
    ASSERT_EQ(repeat.count(2000000201), 1u);
    EXPECT_EQ(repeat.at(2000000201).UberGrade, grade);
    f.game.Run(45000);
    f.game.Host().Site2().Hooks()->RequestIdentify(2000000201);
    f.game.Run(1000);
    EXPECT_EQ(ChatLinesWith(f.game, "Blade", " Max: ", 15), 2u);
    EXPECT_EQ(f.companion->CountOf(C::MaxStatsEntry), 1u);
}

TEST(Grading, WithGradingOffNothingIsShownAndNoGradeIsWritten) {
    InventoryFixture f;
    f.game.ToggleCheckbox("checkboxUbersEnable");
    const size_t from = f.companion->Received().size();
    f.game.GiveToCharacter(Blade(2000000201));
    f.game.Run(3000);
    EXPECT_EQ(ChatLinesWith(f.game, "Blade", "Max"), 0u);
    EXPECT_EQ(f.companion->CountOf(C::MaxStatsEntry), 0u);
    const auto seen = f.Records(C::ItemSeen, from);
    ASSERT_EQ(seen.count(2000000201), 1u);
    EXPECT_EQ(seen.at(2000000201).UberGrade, "");
}

TEST(CompanionAnswers, EachCodeHasItsEffect) {
    InventoryFixture f;
    const int known = f.Tracker().InventoryIDList().Count();
    const std::vector<shared::TMuleItem> two = {{"1", "", "2", "3", "Sword", "Alpha", "Beta", "r"},
                                                {"4", "", "2", "3", "Orb", "Alpha", "Beta", "r"}};
    f.ToPlugin(shared::BuildAccepted());
    f.ToPlugin(shared::BuildSpecial("hello"));
    f.ToPlugin(shared::BuildItemCountAnswer("42"));
    f.ToPlugin(shared::BuildItemInfoAnswer({"   Frostfell-Alpha", "Steel Sword"}));
    f.ToPlugin(shared::BuildAutoSwitch(true));
    f.ToPlugin(shared::BuildMuleList(two));
    f.ToPlugin(shared::BuildMuleChestList({two[0]}));
    f.ToPlugin(shared::BuildAutoMule({true, "Beta"}));
    f.ToPlugin(shared::BuildServerToonsAnswer({"1342177281", "1342177282", "1342177283"}));
    f.ToPlugin(shared::BuildSpellCount(1234));
    f.ToPlugin(shared::BuildPaperDollGiver({true, "Beta"}));
    f.ToPlugin(shared::BuildMaxStatsTable({{"Weapon|Sword|300|", "10|20|15|0|60|30|"}}));
    f.game.Run(20000);

    const auto chat = f.game.Rec().Texts("chat");
    EXPECT_TRUE(std::any_of(chat.begin(), chat.end(), [](const std::string& t) {
        return t.rfind("[Plimo] TaDaaa ", 0) == 0 && t.size() > 6 && t.substr(t.size() - 6) == ":hello";
    }));
    EXPECT_EQ(f.ChatCount("Item Counts"), 1u);
    EXPECT_EQ(f.ChatCount("    Server 42"), 1u);
    EXPECT_EQ(f.ChatCount("    Actual " + std::to_string(known)), 1u);
    // The item information goes to its HUD, not to chat.
    EXPECT_EQ(f.ChatCount("Steel Sword"), 0u);
    const auto* info = f.Hub()->Subsystems().Get<plimo::THudModule>()->Service().ItemInfoHud();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->Visible());
    EXPECT_EQ(info->Items().ItemsOnLine(1).at(0).text, "Steel Sword");
    EXPECT_EQ(f.ChatCount("Auto Toon switching is on."), 1u);
    EXPECT_EQ(f.ChatCount("Possible Pickup Count=2"), 1u);
    EXPECT_EQ(f.ChatCount("Mule to Chest Count=1"), 1u);
    EXPECT_EQ(f.ChatCount("Auto PD is on."), 1u);
    EXPECT_EQ(f.ChatCount("Loaded MaxStats=1"), 1u);

    const auto& jobs = f.Hub()->Subsystems().Get<plimo::TToonSwitchModule>()->Switch();
    EXPECT_TRUE(jobs.AutoSwitching);
    EXPECT_EQ(jobs.MulePartner, "Beta");
    EXPECT_EQ(jobs.PaperDollPartner, "Beta");
    EXPECT_EQ(f.Hub()->SpellsTableCount, 1234);
    // Every listed character id is kept, the last one too.
    ASSERT_EQ(f.Hub()->ToonIdsOnServer()->Count(), 3);
    EXPECT_EQ(f.Hub()->ToonIdsOnServer()->Get(2), "1342177283");
    EXPECT_EQ(f.Hub()->ClassMaxStats()->Table().Count(), 1);
    EXPECT_EQ(std::count_if(chat.begin(), chat.end(),
                            [](const std::string& t) { return t.find("Exception") != std::string::npos; }),
              0);
}

TEST(InventoryPanel, SearchListInformationAndQuickCheck) {
    InventoryFixture f;
    // The search sends the edit's text; the answer fills the list and its label.
    f.game.TypeInto("TheInventorySearchEdit", "Sword");
    size_t from = f.companion->Received().size();
    f.game.ClickButton("buttonInventorySearch");
    const size_t search = f.IndexOf(C::Search, from);
    ASSERT_NE(search, SIZE_MAX);
    EXPECT_EQ(shared::ParseSearchRequest(f.companion->Received()[search].Text),
              (shared::TSearchRequest{"Frostfell", "Alpha", "Sword"}));
    f.ToPlugin(shared::BuildSearchResult(
        {{"4096", "Steel Sword", "Alpha", std::to_string(kSword), std::to_string(kAlpha),
          std::to_string(kAlpha)},
         {"4097", "Hooked Axe", "Chest", std::to_string(kHookedAxe), std::to_string(kHook), "0"}}));
    f.game.Run(2000);
    auto* list = dynamic_cast<acsim::SimList*>(f.game.View()->Find("TheInventoryItems"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Cell(0, 0), std::to_string(4096 + 0x6000000));
    EXPECT_EQ(list->Cell(0, 1), "Steel Sword");
    EXPECT_EQ(list->Cell(1, 2), "Chest");
    EXPECT_EQ(f.game.View()->Static("LabelInventoryItem")->Text(), "Item #Items=2 Click to ");

    // A row clicked: the item is selected (click to find) and its information asked for (click for info).
    from = f.companion->Received().size();
    list->ClickCell(0, 1);
    f.game.Run(500);
    EXPECT_EQ(f.game.Selection(), kSword);
    const size_t info = f.IndexOf(C::ItemInfo, from);
    ASSERT_NE(info, SIZE_MAX);
    EXPECT_EQ(shared::ParseItemInfoRequest(f.companion->Received()[info].Text),
              (shared::TItemInfoRequest{"Frostfell", "Alpha", std::to_string(kSword)}));
    list->ClickCell(7, 1); // beyond the rows: nothing
    f.game.Run(500);
    EXPECT_EQ(f.companion->CountOf(C::ItemInfo), 1u);

    // The information button asks for the selected object.
    f.game.Select(kOrb);
    f.game.ClickButton("buttonInventoryInfoOnSelected");
    EXPECT_EQ(
        f.companion->Received().back(),
        (shared::TMsgInfo{f.companion->Received().back().Sender, C::ItemInfo,
                          shared::BuildItemInfoRequest({"Frostfell", "Alpha", std::to_string(kOrb)}).Text}));

    // Quick check: the character, the slot synchronisation of every carried item, and the count question.
    from = f.companion->Received().size();
    f.game.ClickButton("buttonInvQuickCheck");
    EXPECT_EQ(f.ChatCount("Quick Check Inventory."), 1u);
    const size_t stats = f.IndexOf(C::CharacterStats, from);
    const size_t sync = f.IndexOf(C::MassPositions, from);
    const size_t count = f.IndexOf(C::ItemCount, from);
    ASSERT_NE(stats, SIZE_MAX);
    ASSERT_NE(sync, SIZE_MAX);
    ASSERT_NE(count, SIZE_MAX);
    EXPECT_LT(stats, sync);
    EXPECT_LT(sync, count);
    const auto positions = shared::ParseMassPositions(f.companion->Received()[sync].Text);
    ASSERT_TRUE(positions.has_value());
    EXPECT_EQ(positions->PackIds, (std::vector<std::string>{std::to_string(kAlpha), std::to_string(kPack),
                                                            std::to_string(kSack)}));
    EXPECT_EQ(static_cast<int>(positions->Items.size()), f.Tracker().InventoryIDList().Count());
    EXPECT_EQ(f.companion->Received()[count].Text, "Frostfell-Alpha");
}

TEST(InventoryScan, ACompanionRequestForAnItemJustAnsweredGetsAFreshAnswerNotItsWorldRecord) {
    InventoryFixture f;
    const size_t start = f.companion->Received().size();
    f.game.ClickButton("buttonInvUpdateFull");
    // The first tick asks for ten items; their answers come before the next tick, and so does the
    // companion's request for one of them.
    const uint64_t clicked = f.game.Clock().ElapsedMs();
    ASSERT_TRUE(f.game.RunUntil(
        [&] {
            for (const auto& r : f.game.Rec().OfKind("action"))
                if (r.text == "identify" && r.timeMs >= clicked) return true;
            return false;
        },
        5000));
    int32_t first = 0;
    for (const auto& r : f.game.Rec().OfKind("action"))
        if (r.text == "identify" && r.timeMs >= clicked) first = r.a;
    f.game.Run(500);
    ASSERT_EQ(f.Records(C::ScanItem, start).count(first), 1u);
    f.ToPlugin(shared::BuildNeedIds({std::to_string(first)}));
    ASSERT_TRUE(f.game.RunUntil([&] { return f.ChatCount("Inventory Scan done.") == 1; }, 120000));

    // The last record of that item the companion got is an identified one.
    InventoryInfo last;
    for (const auto& m : f.companion->Received())
        if (m.Code == C::ScanItem || m.Code == C::ItemSeen)
            if (auto item = shared::ParseItem(m.Text); item && item->GUID == std::to_string(first))
                last = *item;
    EXPECT_FALSE(last.IDTime.empty());
    EXPECT_EQ(last.GUID, std::to_string(first));
}
