// "Plan moves" of the Armor Assist page carried out by the plugins. The best suit for Cid lies with others:
// a helm on Ann and gloves on Bea (Cid's own account), a ring in a storage chest, an amulet on Dan of another
// account; Cid already has the boots. Dan, logged in beside Cid, hands the amulet over; then the account runs
// through itself unattended: Ann and Bea put their pieces into the chest, Cid picks them up with the ring. At
// the end every piece is in Cid's inventory in the game, and the companion's rows say the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "companion/core/ArmorPage.h"
#include "companion/core/PageContext.h"
#include "companion/core/ToonQueuePage.h"
#include "plugin/host/Coordinates.h"
#include "tests/plugin/companion/PluginAndCompanion.h"

using namespace plugintest;

namespace {

constexpr int32_t kAnn = 1342177301, kBea = 1342177302, kCid = 1342177303, kDan = 1342177401;
constexpr int32_t kChest = 2100000101;
constexpr int32_t kHelm = 2000000401, kGloves = 2000000402, kRing = 2000000403, kAmulet = 2000000404,
                  kBoots = 2000000405, kPlainHelm = 2000000406;
constexpr int32_t kCell = static_cast<int32_t>(0xA9B4001Fu);

// Cid stands beside Dan at first (logged in on a second client); the chest stands a few steps away.
const char* kWorld = R"json({
  "name": "armor assist", "server": "Frostfell", "seed": 7,
  "accounts": [
    {"name": "acct", "characters": [
      {"name": "Ann", "id": 1342177301, "items": [{"name": "Gold Helm", "kind": "armour", "id": 2000000401}]},
      {"name": "Bea", "id": 1342177302,
       "items": [{"name": "Silver Gauntlets", "kind": "armour", "id": 2000000402},
                 {"name": "Iron Helm", "kind": "armour", "id": 2000000406}]},
      {"name": "Cid", "id": 1342177303, "items": [{"name": "Steel Sollerets", "kind": "armour", "id": 2000000405}]}]},
    {"name": "other", "characters": [
      {"name": "Dan", "id": 1342177401, "items": [{"name": "Jade Amulet", "kind": "jewelry", "id": 2000000404}]}]}],
  "objects": [
    {"type": "storage", "name": "Storage", "id": 2100000101, "landcell": 2847146015, "x": 80, "y": 84,
     "items": [{"name": "Ruby Ring", "kind": "jewelry", "id": 2000000403}]},
    {"name": "Cid", "class": 24, "id": 1342177303, "landcell": 2847146015, "x": 86, "y": 86}]
})json";

struct ArmorRun : PluginAndCompanion {
    ArmorRun() : PluginAndCompanion(kWorld) {}
    // Chat lines of the plugin that start with the text and name the item (0: any); the game puts the
    // material before an item's name.
    size_t Said(const std::string& start, int32_t item = 0) {
        size_t n = 0;
        for (const auto& line : f.game.Rec().Texts("chat"))
            n += line.rfind("[Plimo] " + start, 0) == 0 &&
                 (item == 0 || line.find("[" + std::to_string(item) + "]") != std::string::npos);
        return n;
    }
};

} // namespace

TEST(ArmorAssistWithCompanion, PlannedSuitIsMuledToTheWearerAcrossCharactersChestAndAccounts) {
    ArmorRun t;
    ASSERT_TRUE(t.core->Start());
    t.core->Tick();
    const std::string chest = plimo::LocationText(static_cast<uint32_t>(kCell), 80, 84);

    // What earlier scans stored: the characters of both accounts and their wearable items, the ring in the chest.
    for (const auto& [name, id, account] : std::vector<std::tuple<std::string, int32_t, std::string>>{
             {"Ann", kAnn, "Frostfell-Ann"}, {"Bea", kBea, "Frostfell-Ann"}, {"Cid", kCid, "Frostfell-Ann"},
             {"Dan", kDan, "Frostfell-Dan"}})
        t.Exec("INSERT INTO TOONS (Server, Toon, GUID, ToonAccountRef) VALUES ('Frostfell', :Toon, :Guid, :Account)",
               {{"Toon", name}, {"Guid", std::to_string(id)}, {"Account", account}});
    struct Stored {
        int32_t id;
        const char *toon, *name;
        int coverage, equipable, armour;
        const char* spells;
    };
    const Stored stored[] = {{kHelm, "Ann", "Gold Helm", 0x4000, 0x1, 400, "Legendary Strength"},
                             {kGloves, "Bea", "Silver Gauntlets", 0x8000, 0x20, 380, "Legendary Focus"},
                             {kPlainHelm, "Bea", "Iron Helm", 0x4000, 0x1, 300, ""},
                             {kBoots, "Cid", "Steel Sollerets", 0x10000, 0x100, 350, "Major Quickness"},
                             {kAmulet, "Dan", "Jade Amulet", 0, 0x8000, 0, "Legendary Endurance"},
                             {kRing, "Chest", "Ruby Ring", 0, 0xC0000, 0, "Epic Willpower"}};
    for (const auto& s : stored) {
        const bool inChest = std::string(s.toon) == "Chest";
        t.Exec("INSERT INTO INVENTORY (GUID, Server, InvToonName, Toon, ItemName, Chest, Container, Pack, Coverage, "
               "EquipableSlots, ArmourLevel, SpellNames) VALUES (:Guid, 'Frostfell', :Key, :Toon, :Name, :Chest, "
               ":Container, :Pack, :Coverage, :Equipable, :Armour, :Spells)",
               {{"Guid", std::to_string(s.id)}, {"Key", std::string("Frostfell-") + s.toon}, {"Toon", s.toon},
                {"Name", s.name}, {"Chest", inChest ? chest : ""}, {"Container", inChest ? std::to_string(kChest) : "0"},
                {"Pack", inChest ? "-10" : "0"}, {"Coverage", std::to_string(s.coverage)},
                {"Equipable", std::to_string(s.equipable)}, {"Armour", std::to_string(s.armour)}, {"Spells", s.spells}});
    }

    // The page: the best suit for Cid, and "Plan moves".
    lodemere::TSuitRequest request;
    request.items = lodemere::LoadSuitItems(t.check, "Frostfell", "Cid", {}, lodemere::NoWieldLimits());
    request.wanted = {{"Legendary Strength", 5}, {"Legendary Focus", 5}, {"Epic Willpower", 3},
                      {"Legendary Endurance", 4}, {"Major Quickness", 2}};
    const auto result = lodemere::FindBestSuits(request);
    ASSERT_FALSE(result.suits.empty());
    const auto& suit = result.suits[0];
    std::set<std::string> worn;
    for (const auto& p : suit.pieces) worn.insert(request.items[p.item].guid);
    const std::set<std::string> expected = {std::to_string(kHelm), std::to_string(kGloves), std::to_string(kRing),
                                            std::to_string(kAmulet), std::to_string(kBoots)};
    ASSERT_EQ(worn, expected) << lodemere::SuitText(request, suit);
    const auto plan = lodemere::PlanSuitMoves(t.check, "Frostfell", "Cid", request, suit);
    ASSERT_TRUE(plan.ok) << plan.error;
    EXPECT_EQ(plan.planned, 4);
    ASSERT_EQ(plan.handOvers.size(), 1u);
    EXPECT_EQ(plan.handOvers[0].rfind("Dan hands Jade Amulet to Cid", 0), 0u) << plan.handOvers[0];

    // The main window: full scan, muling (Cid as the partner who takes over what storage refuses) and
    // switching, and every character of the server queued.
    lodemere::TWorkOptions options;
    options.AutoFullScan = options.AutoMule = options.AutoToonSwitching = true;
    options.ToonToGiveoverChest = "Cid";
    t.core->SetWorkOptions(options);
    lodemere::TScriptedPrompts prompts;
    lodemere::TPageContext context(*t.core, prompts);
    context.SetServerSelected("Frostfell");
    lodemere::TToonQueuePage queue(context);
    prompts.confirms = {true};
    ASSERT_TRUE(queue.AutoToonSwitchingClicked(true, {true, true, false}));

    // Dan logs in beside Cid: scans, hands the amulet over, and is done with his account.
    t.f.LoginAndWait("Dan");
    ASSERT_TRUE(t.RunUntil(
        [&] {
            return t.f.ChatCount("Exiting. Done with this account.") == 1 &&
                   t.f.game.CurrentScreen() == acsim::SimGame::Screen::Selection;
        },
        300))
        << t.f.DebugLog();
    EXPECT_EQ(t.Said("Give to toon. Cid ", kAmulet), 1u);
    EXPECT_EQ(t.Holder(kAmulet), "Cid");

    // Cid leaves the second client; the player logs Ann in and the account works through itself.
    t.f.game.World().RemoveObject(kCid);
    t.f.LoginAndWait("Ann");
    ASSERT_TRUE(t.RunUntil(
        [&] {
            return t.f.ChatCount("Exiting. Done with this account.") == 2 &&
                   t.f.game.CurrentScreen() == acsim::SimGame::Screen::Selection;
        },
        900))
        << t.f.DebugLog();
    EXPECT_EQ(t.Said("Put into chest. ", kHelm), 1u);
    EXPECT_EQ(t.Said("Put into chest. ", kGloves), 1u);
    EXPECT_EQ(t.Said("Pickup from chest. "), 3u) << "the helm, the gauntlets and the ring, by Cid";
    EXPECT_TRUE(queue.QueuedEntries().empty());

    // Every piece of the suit with Cid, in the game and in the companion; the plain helm stayed with Bea.
    for (const int32_t id : {kHelm, kGloves, kRing, kAmulet, kBoots}) EXPECT_EQ(t.Holder(id), "Cid") << id;
    EXPECT_EQ(t.Holder(kPlainHelm), "Bea");
    t.RunUntil(
        [&] {
            for (const int32_t id : {kHelm, kGloves, kRing, kAmulet, kBoots})
                if (t.Row(id) != "Cid") return false;
            return true;
        },
        30);
    for (const int32_t id : {kHelm, kGloves, kRing, kAmulet, kBoots}) EXPECT_EQ(t.Row(id), "Cid") << id;
    EXPECT_EQ(t.Row(kPlainHelm), "Bea");
}
