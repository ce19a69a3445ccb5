// A whole account worked through unattended beside the real companion: the queue is filled from "Auto Toon
// Switching" with a full scan and muling for each of the three characters; each one logs in, scans, mules
// (gives an item to a player standing by, puts an item into a chest, picks one up), asks which character is
// next, logs out, and the next one is clicked on the selection screen. At the end the queue is empty, every
// item lies where the plan said, and the companion's rows say the same.
#include <gtest/gtest.h>

#include "companion/core/PageContext.h"
#include "companion/core/ToonQueuePage.h"
#include "plugin/host/Coordinates.h"
#include "tests/plugin/companion/PluginAndCompanion.h"

using namespace plugintest;

namespace {

constexpr int32_t kAnn = 1342177301, kBea = 1342177302, kCid = 1342177303, kZed = 1342177399;
constexpr int32_t kChestA = 2100000101, kChestB = 2100000102;
constexpr int32_t kGem = 2000000301, kKey = 2000000302, kScroll = 2000000303, kKeep = 2000000304;
constexpr int32_t kCell = static_cast<int32_t>(0xA9B4001Fu);

// Ann, Bea and Cid share an account; Zed, of another account, stands beside them. Two storage chests stand
// a few steps apart; the first holds a scroll.
const char* kWorld = R"json({
  "name": "account run", "server": "Frostfell", "seed": 5,
  "accounts": [
    {"name": "acct", "characters": [
      {"name": "Ann", "id": 1342177301,
       "items": [{"name": "Ruby", "kind": "gem", "id": 2000000301}, {"name": "Dungeon Key", "kind": "key", "id": 2000000302},
                 {"name": "Apple", "kind": "food", "id": 2000000304}]},
      {"name": "Bea", "id": 1342177302, "items": [{"kind": "caster"}]},
      {"name": "Cid", "id": 1342177303, "items": [{"kind": "melee"}]}]},
    {"name": "other", "characters": [{"name": "Zed", "id": 1342177399}]}],
  "objects": [
    {"type": "storage", "name": "Storage", "id": 2100000101, "landcell": 2847146015, "x": 80, "y": 84,
     "items": [{"name": "Scroll of Warding", "kind": "gem", "id": 2000000303}]},
    {"type": "storage", "name": "Storage", "id": 2100000102, "landcell": 2847146015, "x": 90, "y": 84},
    {"name": "Zed", "class": 24, "id": 1342177399, "landcell": 2847146015, "x": 86, "y": 86}]
})json";

struct AccountRun : PluginAndCompanion {
    AccountRun() : PluginAndCompanion(kWorld) {}
};

} // namespace

TEST(AccountRunWithCompanion, ThreeCharactersScanMuleAndSwitchUnattended) {
    AccountRun t;
    ASSERT_TRUE(t.core->Start());
    t.core->Tick();
    const std::string chestA = plimo::LocationText(static_cast<uint32_t>(kCell), 80, 84);

    // What an earlier session stored: the account's characters and the scroll in the first chest; the plan
    // of "Mark All": the ruby to Zed, the key to Cid, the scroll to Bea.
    for (const auto& [name, id] : std::vector<std::pair<std::string, int32_t>>{{"Ann", kAnn}, {"Bea", kBea}, {"Cid", kCid}})
        t.Exec("INSERT INTO TOONS (Server, Toon, GUID, ToonAccountRef) VALUES ('Frostfell', :Toon, :Guid, 'Frostfell-Ann')",
               {{"Toon", name}, {"Guid", std::to_string(id)}});
    t.Exec("INSERT INTO INVENTORY (GUID, Server, InvToonName, Toon, ItemName, Chest, Container, Pack) "
           "VALUES (:Guid, 'Frostfell', 'Frostfell-Chest', 'Chest', 'Scroll of Warding', :Chest, :Container, '-10')",
           {{"Guid", std::to_string(kScroll)}, {"Chest", chestA}, {"Container", std::to_string(kChestA)}});
    for (const auto& [item, to] : std::vector<std::pair<int32_t, std::string>>{{kGem, "Zed"}, {kKey, "Cid"}, {kScroll, "Bea"}})
        t.Exec("INSERT INTO MULETO (GUID, Server, MuleTo, MuleRule) VALUES (:Guid, 'Frostfell', :MuleTo, 'plan')",
               {{"Guid", std::to_string(item)}, {"MuleTo", to}});

    // The main window: full scan, muling and switching checked, and the queue filled.
    lodemere::TWorkOptions options;
    options.AutoFullScan = options.AutoMule = options.AutoToonSwitching = true;
    t.core->SetWorkOptions(options);
    lodemere::TScriptedPrompts prompts;
    lodemere::TPageContext context(*t.core, prompts);
    context.SetServerSelected("Frostfell");
    lodemere::TToonQueuePage queue(context);
    prompts.confirms = {true};
    ASSERT_TRUE(queue.AutoToonSwitchingClicked(true, {true, true, false}));
    ASSERT_EQ(queue.QueuedEntries().size(), 6u);

    // The player logs Ann in; the rest happens by itself.
    t.f.LoginAndWait("Ann");
    const bool finished = t.RunUntil(
        [&] {
            return t.f.ChatCount("Exiting. Done with this account.") == 1 &&
                   t.f.game.CurrentScreen() == acsim::SimGame::Screen::Selection;
        },
        900);
    ASSERT_TRUE(finished) << t.f.DebugLog();

    // Each character in turn, clicked by its slot.
    for (const char* name : {"Ann", "Bea", "Cid"}) EXPECT_EQ(t.f.ChatCount(std::string("*Logging In ") + name), 1u) << name;
    EXPECT_EQ(t.f.ChatCount("Requesting Next toon from companion."), 3u);
    EXPECT_EQ(t.f.ChatCount("Muling Done."), 3u);
    const auto said = [&](const std::string& start) {
        size_t n = 0;
        for (const auto& line : t.f.game.Rec().Texts("chat")) n += line.rfind("[Plimo] " + start, 0) == 0;
        return n;
    };
    EXPECT_EQ(said("Give to toon. Zed Ruby[" + std::to_string(kGem) + "]"), 1u);
    EXPECT_EQ(said("Put into chest. Dungeon Key[" + std::to_string(kKey) + "]"), 1u);
    EXPECT_EQ(said("Pickup from chest. "), 2u); // the scroll by Bea, the key by Cid
    EXPECT_EQ(t.f.ChatCount("Switching Next. TOON2"), 1u);
    EXPECT_EQ(t.f.ChatCount("Switching Next. TOON3"), 1u);
    EXPECT_TRUE(queue.QueuedEntries().empty());

    // Every item where the plan said, in the game and in the companion.
    EXPECT_EQ(t.Holder(kGem), "Zed");
    EXPECT_EQ(t.Holder(kKey), "Cid");
    EXPECT_EQ(t.Holder(kScroll), "Bea");
    EXPECT_EQ(t.Holder(kKeep), "Ann");
    t.RunUntil([&] { return t.Row(kKey) == "Cid" && t.Row(kScroll) == "Bea" && t.Row(kGem) == "none"; }, 30);
    EXPECT_EQ(t.Row(kKey), "Cid");
    EXPECT_EQ(t.Row(kScroll), "Bea");
    EXPECT_EQ(t.Row(kGem), "none"); // Zed's plugin never ran: the companion no longer has the ruby
    EXPECT_EQ(t.Row(kKeep), "Ann");
    EXPECT_EQ(t.Count("SELECT COUNT(*) FROM INVENTORY WHERE Toon='Chest' AND GUID<>'" + std::to_string(kChestA) +
                      "' AND GUID<>'" + std::to_string(kChestB) + "'"),
              0);
}
