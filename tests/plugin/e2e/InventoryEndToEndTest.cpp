// The whole inventory road with real processes: the headless companion on its embedded database, the
// simulated client playing two characters with the plugin library loaded, a full scan of each from the
// panel, a chest visit and the inventory's changes between them, then what the companion stored beside
// where the game has every item.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "companion/core/db/FbConnection.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "platform/SocketTransport.h"
#include "shared/LodemereMsgClass.h"
#include "tests/companion/support/WorkSupport.h"
#include "tests/support/ChildProcess.h"

namespace {

using Child = testsupport::ChildProcess;

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Alpha carries a sword never tinkered, potions in the main pack and in her pack, boots and a helm; a
// storage chest stands in the house. After her scan she visits the chest and takes its key, moves the sword,
// merges and splits the potions, drops the boots, gives the helm to Beta and is handed a gem; then she sorts
// her main pack and cycles what she wears, and Beta is scanned.
const char* kScenario = R"({
  "name": "e2e", "server": "Frostfell", "seed": 17,
  "spells": [{"id": 2096, "name": "Infected Caress"}],
  "accounts": [{"name": "acct", "characters": [
    {"name": "Alpha", "id": 1342177281,
     "packs": [{"name": "Pack", "id": 2000000050,
                "items": [{"kind": "salvage", "count": 3}, {"kind": "varied", "count": 12},
                          {"name": "Mana Potion", "kind": "food", "id": 2000000055, "longs": {"0xD000006": 6}}]}],
     "items": [{"name": "Steel Sword", "kind": "melee", "id": 2000000001, "tinkers": 0, "spellIds": [],
                "identify": {"spells": [], "ints": {"353": 2, "105": 6}, "weapon": {"weapDamage": 97}}},
               {"kind": "varied", "count": 20},
               {"name": "Arrows", "class": 9, "id": 2000000004, "longs": {"0xD00001A": 3, "0xD000006": 50}},
               {"name": "Mana Potion", "kind": "food", "id": 2000000005, "longs": {"0xD000006": 4}},
               {"name": "Old Boots", "kind": "armour", "id": 2000000006},
               {"name": "Iron Helm", "kind": "armour", "id": 2000000007}],
     "equipped": [{"name": "Worn Helm", "kind": "armour", "id": 2000000070, "slot": 1}]},
    {"name": "Beta", "id": 1342177282,
     "items": [{"name": "Ruby Orb", "kind": "caster", "id": 2000000002}, {"kind": "varied", "count": 8}]}]}],
  "objects": [{"type": "storage", "name": "Storage", "id": 2100000001, "landcell": "0xA9B40101", "x": 84, "y": 84,
               "items": [{"name": "Chest Key", "kind": "key", "id": 2100000002}, {"kind": "salvage", "count": 2}]}],
  "script": [
    {"at": 0, "do": "show", "target": "acct"},
    {"at": 1, "do": "login", "character": "Alpha"},
    {"at": 10, "do": "click", "control": "buttonInvUpdateFull"},
    {"at": 25, "do": "use", "item": "Storage"},
    {"at": 28, "do": "move", "item": "Chest Key"},
    {"at": 30, "do": "move", "item": "Steel Sword", "index": 1},
    {"at": 32, "do": "merge", "item": "2000000005", "index": 1},
    {"at": 34, "do": "split", "item": "2000000055", "number": 3},
    {"at": 36, "do": "drop", "item": "Old Boots"},
    {"at": 38, "do": "handover", "item": "Iron Helm", "to": "Beta"},
    {"at": 40, "do": "give", "kind": "gem", "text": "Gift Gem", "from": "Beta"},
    {"at": 42, "do": "click", "control": "ButtonChiefSortSalvage"},
    {"at": 55, "do": "say", "text": "/Cycle"},
    {"at": 65, "do": "logout"},
    {"at": 70, "do": "login", "character": "Beta"},
    {"at": 80, "do": "click", "control": "buttonInvUpdateFull"},
    {"at": 115, "do": "logout"}
  ]
})";

// What acsim wrote of the world's places: owner key (server-owner) and id to "container slot pack".
std::map<std::pair<std::string, std::string>, std::string> ReadPlaces(const std::string& file) {
    std::map<std::pair<std::string, std::string>, std::string> out;
    std::istringstream in(testsupport::ReadAll(file));
    std::string owner, id, container, slot, pack;
    while (std::getline(in, owner, '\t') && std::getline(in, id, '\t') && std::getline(in, container, '\t') &&
           std::getline(in, slot, '\t') && std::getline(in, pack))
        out[{"Frostfell-" + owner, id}] = container + " " + slot + " " + pack;
    return out;
}

} // namespace

TEST(InventoryEndToEnd, BothCharactersAreScannedAndStoredByTheCompanion) {
    testsupport::TempDir dir;
    const auto lock = dir.Path() / "fblock";
    std::filesystem::create_directories(lock);
    setenv("FIREBIRD_LOCK", lock.c_str(), 1);
    const auto home = dir.Path() / "home";
    Child companion({LODEMERE_PROGRAM, "--headless", "--home", home.string()}, dir.File("companion.txt"));
    platform::SocketTransport transport;
    ASSERT_TRUE(testsupport::WaitFor([&] { return transport.WindowExists(shared::kCompanionWindowTitle); },
                                     std::chrono::seconds(120)))
        << companion.Tail();

    const std::string scenario = dir.File("e2e.json");
    std::ofstream(scenario) << kScenario;
    // Game time runs twenty times as fast as the wall clock, so the companion's answers come within it.
    Child client({ACSIM_PROGRAM, "--scenario", scenario, "--plugin", PLIMO_LIBRARY, "--plugin-folder",
                  dir.File("plugin"), "--speed", "20", "--places", dir.File("places.tsv")},
                 dir.File("acsim.txt"));
    ASSERT_EQ(client.Wait(std::chrono::seconds(300)), 0) << client.Tail();
    const std::string chat = client.Output();
    // Alpha: the pack with its 16 items, 25 loose items and the worn helm; Beta: nine loose items and the
    // helm Alpha gave.
    EXPECT_NE(chat.find("[Plimo] Full Scan 43\n"), std::string::npos) << chat;
    EXPECT_NE(chat.find("[Plimo] Full Scan 10\n"), std::string::npos) << chat;
    EXPECT_NE(chat.find("(gamechat) You give Beta Iron Helm."), std::string::npos) << chat;
    EXPECT_GE(Occurrences(chat, "[Plimo] Inventory Scan done.\n"), 2u) << chat;
    EXPECT_EQ(Occurrences(chat, "[Plimo] Done Sorting\n"), 1u) << chat;
    EXPECT_EQ(Occurrences(chat, "[Plimo] Cycled Worn Helm\n"), 1u) << chat;
    EXPECT_EQ(Occurrences(chat, "[Plimo] Cycle Done\n"), 1u) << chat;
    EXPECT_EQ(chat.find("Exception"), std::string::npos) << chat;

    // The companion stores what is queued before it stops (slow on a busy machine).
    ASSERT_EQ(companion.Signal(SIGTERM, std::chrono::seconds(240)), 0) << companion.Tail();

    lodemere::db::FbConnection db;
    db.Open((home / "AsheronCall.FDB").string(), {"SYSDBA", "", ""});
    using worktest::Count;
    using worktest::Value;
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM TOONS WHERE Server='Frostfell'"), 2);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM INVENTORY WHERE GUID=:g", {{"g", "2000000001"}}), 1);
    EXPECT_EQ(Value(db, "SELECT ItemName FROM INVENTORY WHERE GUID=:g", {{"g", "2000000001"}}),
              "Steel Sword");
    EXPECT_EQ(Value(db, "SELECT Toon FROM INVENTORY WHERE GUID=:g", {{"g", "2000000001"}}), "Alpha");
    EXPECT_EQ(Value(db, "SELECT CHAR_LENGTH(UberGrade) FROM INVENTORY WHERE GUID=:g", {{"g", "2000000001"}}),
              "6");
    EXPECT_NE(Value(db, "SELECT IDTime FROM INVENTORY WHERE GUID=:g", {{"g", "2000000001"}}), "");
    // The arrows were never identified but are stored with what the world knows of them.
    EXPECT_EQ(Value(db, "SELECT Stack FROM INVENTORY WHERE GUID=:g", {{"g", "2000000004"}}), "50");
    EXPECT_EQ(Value(db, "SELECT ItemName FROM INVENTORY WHERE GUID=:g", {{"g", "2000000002"}}), "Ruby Orb");
    // The potions: merged into the pack's, then three split off.
    EXPECT_EQ(Value(db, "SELECT Stack FROM INVENTORY WHERE GUID=:g", {{"g", "2000000055"}}), "7");
    // The sword was never tinkered: it set the best values of its kind, its maximum damage among them.
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM MAXSTATS WHERE Mastery='Sword' AND MaxMaxDamage=97"), 1);

    // Every row stands where the game has the item at the end: container, slot and pack position.
    const auto places = ReadPlaces(dir.File("places.tsv"));
    std::map<std::pair<std::string, std::string>, std::string> stored;
    {
        lodemere::db::FbTransaction tx(db, lodemere::db::TxMode::ReadOnly);
        lodemere::db::FbStatement st(
            tx, "SELECT InvToonName, GUID, Container, ContainerSlot, Pack FROM INVENTORY "
                "WHERE GUID <> '2100000001'");
        auto cur = st.Open();
        while (cur.Next())
            stored[{cur.Text("InvToonName"), cur.Text("GUID")}] =
                cur.Text("Container") + " " + cur.Text("ContainerSlot") + " " + cur.Text("Pack");
    }
    for (const auto& [key, place] : places) {
        if (key.first == "Frostfell-Chest" && stored.count(key) == 0) continue; // a chest never opened
        EXPECT_EQ(stored.count(key) ? stored.at(key) : "none", place) << key.first << " " << key.second;
    }
    for (const auto& [key, place] : stored)
        EXPECT_EQ(places.count(key), 1u) << key.first << " " << key.second;
    db.Close();
}
