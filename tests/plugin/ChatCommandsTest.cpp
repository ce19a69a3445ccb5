// Chat commands typed into the simulated client: what each text does, what the plugin answers in chat and
// whether the game still sees the text; the spell export against the companion's count; the atlas fields.
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "plugin/host/ChatCommands.h"
#include "plugin/host/Coordinates.h"
#include "plugin/items/Inventory.h"
#include "tests/plugin/PluginFixture.h"

using namespace plugintest;

namespace {

// What typing one text gave: the plugin's chat lines and whether the game's parser got the text.
struct Typed {
    std::vector<std::string> chat;
    bool reachedGame = false;
};

Typed Type(PluginFixture& f, const std::string& text) {
    const size_t before = f.game.Rec().All().size();
    f.game.Say(text);
    Typed t;
    const auto& all = f.game.Rec().All();
    for (size_t i = before; i < all.size(); ++i) {
        if (all[i].kind == "chat") t.chat.push_back(all[i].text);
        if (all[i].kind == "command" && all[i].text == text) t.reachedGame = true;
    }
    return t;
}

std::vector<std::string> Plimo(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        out.push_back("[Plimo] " + shared::Trim(l));
    return out;
}

std::string Landblock(PluginFixture& f) {
    return plimo::LandblockText(static_cast<uint32_t>(f.Hub()->Context().ACHook->Landcell()));
}

} // namespace

TEST(ChatCommands, TypedTextsTheirRepliesEffectsAndWhetherTheGameSeesThem) {
    PluginFixture f;
    f.StartCompanion();
    f.LoginAndWait();
    auto& hub = *f.Hub();
    const std::string lb = Landblock(f);
    const std::string song = f.dir.File("music/town.mp3");
    const std::string other = f.dir.File("music/dungeon.ogg");
    std::filesystem::create_directories(f.dir.File("music"));
    testsupport::WriteAll(song, "tune");
    testsupport::WriteAll(other, "tune");
    const std::string playList = f.folder + "Dat/PlayList.dat";
    const auto help = plimo::HelpLines();
    const size_t carried = hub.Context().WorldFilter->Inventory().size();
    const std::vector<std::string> playHelp = {"/Play ON/OFF", "/Play ADD MusicFileName", "/Play DEL"};

    struct Case {
        std::string typed;
        std::vector<std::string> replies;
        bool eaten;
        std::function<void()> effect;
    };
    const std::vector<Case> cases = {
        // Help once although both "/Plimo Help" and "/Plimo" match; letter case does not matter.
        {"/Plimo Help", help, true, {}},
        {"/plimo help", help, true, {}},
        {"//?", help, true, {}},
        // A command word that begins a longer word still matches.
        {"/Players", playHelp, true, {}},
        // "/lifestone" needs a name after it; alone it is left to the game.
        {"/lifestone", {}, false, {}},
        {"/lifestone Town",
         {},
         true,
         [&] {
             EXPECT_NE(testsupport::ReadAll(f.folder + "PlimoInfo.xml").find("<LifeStone>Town</LifeStone>"),
                       std::string::npos);
         }},
        {"/ListTies",
         {hub.Context().ToonName + " of " + hub.Context().ToonServer, "- Primary", "- Secondary",
          "- lifestone Town", "- lstie"},
         true,
         {}},
        // The identify switches, both on at first; "/cram" toggles cramming like "/Cram".
        {"/IDCHEST", {"Will not ID Chest and Corpses."}, true, {}},
        {"/idchest", {"Will ID Chest and Corpses."}, true, {}},
        {"/IDSTORAGE", {"Will not ID Storage."}, true, {}},
        {"/cram", {"Cramming stuff to side packs."}, true, {}},
        {"/Cram", {"Cramming off."}, true, {}},
        {"//WTCTest", {"WTCTest is True"}, true, [&] { EXPECT_TRUE(hub.Context().WTCTestActive); }},
        {"//wtctest", {"WTCTest is False"}, true, [&] { EXPECT_FALSE(hub.Context().WTCTestActive); }},
        {"/RunTo 12.3N, 45.6E",
         {},
         true,
         [&] { EXPECT_EQ(f.game.View()->Edit("EditRunTo")->Text(), "12.3N, 45.6E"); }},
        {"/PaperDoll",
         {"/PaperDoll GameX GameY width height filename", "/PaperDoll SET GameX GameY width height",
          "/PaperDoll Receiver  Toon should be naked and no caster/shield. Use SET above to adjust images "
          "taken.",
          "/PaperDoll Giver     Toon should not be wield shield."},
         true,
         {}},
        {"/Start Lodemere", {"Lodemere is already running."}, true, {}},
        {"/Inventory",
         {"Full Scan " + std::to_string(carried)},
         true,
         [&] { EXPECT_EQ(f.companion->CountOf(shared::ToCompanion::ScanStart), 1u); }},
        {"/CheckInventory",
         {"Quick Check Inventory."},
         true,
         [&] {
             EXPECT_EQ(f.companion->CountOf(shared::ToCompanion::MassPositions), 1u);
             EXPECT_EQ(f.companion->CountOf(shared::ToCompanion::ItemCount), 1u);
         }},
        {"//Debug", {"Debug is True"}, true, [&] { EXPECT_TRUE(hub.InventoryClass()->Debug); }},
        {"//debug", {"Debug is False"}, true, [&] { EXPECT_FALSE(hub.InventoryClass()->Debug); }},
        {"/Play OFF", {"Play is off now."}, true, [&] { EXPECT_FALSE(hub.PlaySound()); }},
        {"/Play ON", {"Play is on now."}, true, [&] { EXPECT_TRUE(hub.PlaySound()); }},
        // "/Play ADD" takes the file name from the 10th character; a missing file changes nothing.
        {"/Play ADD " + f.dir.File("music/none.mp3"),
         {"ck play list. " + lb + "|" + f.dir.File("music/none.mp3")},
         true,
         [&] { EXPECT_TRUE(hub.PlayList().empty()); }},
        {"/Play ADD " + song,
         {"ck play list. " + lb + "|" + song, "Added to play list. " + lb + "|town.mp3"},
         true,
         [&] {
             EXPECT_EQ(testsupport::ReadAll(playList), lb + "|" + song + "\r\n");
             EXPECT_TRUE(hub.PlaySound()); // the music was on: it goes on again after the list changed
             f.game.Run(1100);
             EXPECT_TRUE(f.game.Rec().HasText("sound", "play " + song));
         }},
        {"/Play ADD " + other,
         {"ck play list. " + lb + "|" + other, "Replaced music to play. " + lb + "|dungeon.ogg"},
         true,
         [&] { EXPECT_EQ(testsupport::ReadAll(playList), lb + "|" + other + "\r\n"); }},
        {"/Play DEL",
         {"Play deleted"},
         true,
         [&] {
             EXPECT_TRUE(hub.PlayList().empty());
             EXPECT_EQ(testsupport::ReadAll(playList), "");
         }},
        // A word the plugin does not know with two blanks: no "/Play" form, so nothing happens.
        {"/Play  ON", {}, true, [&] { EXPECT_TRUE(hub.PlaySound()); }},
        // Commands of the game itself, and plain talk, reach the game unchanged.
        {"/emote waves", {}, false, {}},
        {"Hello there",
         {},
         false,
         [&] { EXPECT_TRUE(f.game.Rec().HasText("gamechat", "You say, \"Hello there\"")); }},
        {"//ReloadView", {}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const Typed got = Type(f, c.typed);
        EXPECT_EQ(got.chat, Plimo(c.replies));
        EXPECT_EQ(got.reachedGame, !c.eaten);
        if (c.effect) c.effect();
    }
    // The play list outlives the login: the next one reads the saved file.
    Type(f, "/Play ADD " + song);
    f.game.Logout();
    f.game.Run(2000);
    f.LoginAndWait();
    EXPECT_EQ(f.Hub()->PlayList(), std::vector<std::string>{lb + "|" + song});
}

// Changing the play list leaves the location music as the player set it: off stays off, on stays on.
TEST(ChatCommands, PlayAddAndDelLeaveTheMusicAsThePlayerHadIt) {
    PluginFixture f;
    f.LoginAndWait();
    auto& hub = *f.Hub();
    const std::string song = f.dir.File("music/town.mp3");
    std::filesystem::create_directories(f.dir.File("music"));
    testsupport::WriteAll(song, "tune");
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "music on" : "music off");
        Type(f, on ? "/Play ON" : "/Play OFF");
        Type(f, "/Play ADD " + song);
        EXPECT_EQ(hub.PlaySound(), on);
        Type(f, "/Play DEL");
        EXPECT_EQ(hub.PlaySound(), on);
    }
    f.game.Run(2000);
    EXPECT_FALSE(f.game.Rec().HasText("sound", "play " + song)) << "nothing to play after the delete";
}

// The /PaperDoll capture answers with what it took, the words joined by "|"; SET takes exactly six words.
TEST(ChatCommands, PaperDollCaptureAnswersItsWordsAndSetTakesExactlySix) {
    PluginFixture f;
    f.LoginAndWait();
    const Typed capture = Type(f, "/PaperDoll 10 20 30 40 doll");
    ASSERT_FALSE(capture.chat.empty());
    EXPECT_EQ(capture.chat.back(), "[Plimo] PaperDoll 10|20|30|40|doll");
    EXPECT_TRUE(std::filesystem::exists(f.folder + "PaperDoll/doll.bmp"));
    // Seven words are no SET: nothing changes and the usage line says what SET takes.
    const Typed seven = Type(f, "/PaperDoll SET 1 2 3 4 5");
    EXPECT_EQ(seven.chat, Plimo({"/PaperDoll SET GameX GameY width height"}));
}

TEST(ChatCommands, StartLodemereTurnsTheLinkOnOnlyWhenTheCompanionStarted) {
    PluginFixture f;
    f.LoginAndWait();
    auto& hub = *f.Hub();
    ASSERT_FALSE(hub.CompanionLinked());
    auto* box = f.game.View()->Checkbox("checkboxInventoryEnable");

    hub.CompanionProgram = f.dir.File("no-such-folder/lodemere");
    auto got = Type(f, "/Start Lodemere");
    EXPECT_EQ(got.chat, Plimo({"Error in starting Lodemere. " + hub.CompanionProgram}));
    EXPECT_FALSE(got.reachedGame);
    EXPECT_FALSE(hub.CompanionLinked());
    EXPECT_FALSE(box->Checked());

    hub.CompanionProgram = "/bin/true";
    got = Type(f, "/start lodemere");
    EXPECT_EQ(got.chat, Plimo({"Starting Lodemere."}));
    EXPECT_TRUE(hub.CompanionLinked());
    EXPECT_TRUE(box->Checked());
}

namespace {
const char* kSpellWorld = R"({
  "name": "spells", "server": "Frostfell", "seed": 3,
  "spells": [{"id": 1, "name": "Strength Other I", "school": "Creature Enchantment"},
             {"id": 2, "name": "Flame Bolt I", "school": "War Magic", "description": "A bolt of fire."},
             {"id": 3, "name": "Broken Spell", "unreadable": true}],
  "accounts": [{"name": "acct", "characters": [
    {"name": "Alpha", "id": 1342177281, "knownSpells": [2, 3]}]}]
})";

std::vector<shared::TMsgInfo> Since(StandInCompanion& c, size_t from, int code) {
    std::vector<shared::TMsgInfo> out;
    const auto& all = c.Received();
    for (size_t i = from; i < all.size(); ++i)
        if (all[i].Code == code) out.push_back(all[i]);
    return out;
}
} // namespace

TEST(ChatCommands, SpellTableGoesUpOnlyWhenTheCompanionCountDiffersAndUnreadableSpellsAreLeftOut) {
    PluginFixture f(kSpellWorld);
    f.StartCompanion();
    f.LoginAndWait();
    f.game.Run(500);
    EXPECT_EQ(f.Hub()->SpellsTableCount, -1); // unknown until the companion says
    // The companion's answer 42 to the hello: it holds 5 spells.
    ASSERT_TRUE(
        f.companion->channel.SendToTitle("Plimo SQL:Frostfell-Alpha", shared::ToPlugin::SpellCount, "5"));
    f.game.Run(1000);
    EXPECT_EQ(f.Hub()->SpellsTableCount, 5);

    // The character load 30 s after the login exports the spells.
    size_t mark = f.companion->Received().size();
    f.game.Run(30000);
    auto tables = Since(*f.companion, mark, shared::ToCompanion::SpellTable);
    ASSERT_EQ(tables.size(), 1u);
    const auto rows = shared::ParseSpellTable(tables[0].Text);
    ASSERT_EQ(rows.size(), 2u); // the unreadable spell is not sent as a half row
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "Strength Other I", "", "4", "300", "0", "50", "3600",
                                                 "0", "7", "1", "1"}));
    EXPECT_EQ(rows[1][1], "Flame Bolt I");
    EXPECT_EQ(rows[1][3], "1");
    EXPECT_EQ(f.ChatCount("error SpellFilterExport: 1 spells could not be read and are left out."), 1u);
    EXPECT_EQ(f.ChatCount("Uploading spells info. We had 5 and now have 2"), 1u);
    EXPECT_EQ(f.Hub()->SpellsTableCount, 2);
    EXPECT_EQ(f.Hub()->ChatCommands()->SpellsLeftOut(), 1);
    auto known = Since(*f.companion, mark, shared::ToCompanion::KnownSpells);
    ASSERT_EQ(known.size(), 1u);
    // The character's known spells, the unreadable one too: its id is all the line needs.
    EXPECT_EQ(shared::ParseKnownSpells(known[0].Text),
              (std::vector<shared::TKnownSpell>{{"Frostfell-Alpha", "2"}, {"Frostfell-Alpha", "3"}}));

    // "/SpellFilterExport" forgets the count: the known spells go, the table waits for the companion's count.
    mark = f.companion->Received().size();
    const auto got = Type(f, "/SpellFilterExport");
    EXPECT_FALSE(got.reachedGame);
    EXPECT_EQ(f.Hub()->SpellsTableCount, 0);
    EXPECT_TRUE(Since(*f.companion, mark, shared::ToCompanion::SpellTable).empty());
    EXPECT_EQ(Since(*f.companion, mark, shared::ToCompanion::KnownSpells).size(), 1u);

    // The companion tells its count again, now equal: the last load at logging off sends only the known
    // spells.
    ASSERT_TRUE(
        f.companion->channel.SendToTitle("Plimo SQL:Frostfell-Alpha", shared::ToPlugin::SpellCount, "2"));
    f.game.Run(1000);
    mark = f.companion->Received().size();
    f.game.Logout();
    f.game.Run(2000);
    EXPECT_EQ(Since(*f.companion, mark, shared::ToCompanion::CharacterStats).size(), 1u);
    EXPECT_TRUE(Since(*f.companion, mark, shared::ToCompanion::SpellTable).empty());
    EXPECT_EQ(Since(*f.companion, mark, shared::ToCompanion::KnownSpells).size(), 1u);
}

namespace {
// A portal on the ground beside the character, and a helm it wears.
const char* kAtlasWorld = R"json({
  "name": "atlas", "server": "Frostfell", "seed": 3,
  "accounts": [{"name": "acct", "characters": [
    {"name": "Alpha", "id": 1342177281, "landcell": 2847145995, "x": 100, "y": 60,
     "equipped": [{"name": "Worn Helm", "kind": "armour", "slot": 1, "id": 2000000005}]}]}],
  "objects": [{"name": "Portal to Town", "id": 2100000009, "class": 14, "landcell": 2847145995, "x": 96, "y": 24,
               "strings": {"14": "Use to reach the town.", "38": "Destination: (12.3 N, 45.6 E)"}}]
})json";
} // namespace

TEST(ChatCommands, AtlasReportsTheSelectedObjectsPlaceOnceItsIdentifyAnswerArrives) {
    PluginFixture f(kAtlasWorld);
    f.StartCompanion();
    f.LoginAndWait();
    f.game.Run(1000);

    // Nothing selected: the command is taken but nothing is asked.
    EXPECT_FALSE(Type(f, "/Atlas").reachedGame);
    EXPECT_EQ(f.Hub()->ChatCommands()->AtlasItem(), 0);

    f.game.Select(2100000009);
    EXPECT_EQ(Type(f, "/atlas").chat, std::vector<std::string>{});
    EXPECT_EQ(f.Hub()->ChatCommands()->AtlasItem(), 2100000009);
    ASSERT_TRUE(f.game.RunUntil([&] { return f.ChatCount("Atlas information sent.") == 1; }, 10000));
    EXPECT_EQ(f.Hub()->ChatCommands()->AtlasItem(), 0);
    std::vector<shared::InventoryInfo> places;
    for (const auto& m : f.companion->Received())
        if (m.Code == shared::ToCompanion::AtlasItem) places.push_back(*shared::ParseItem(m.Text));
    ASSERT_EQ(places.size(), 1u);
    const auto& place = places[0];
    EXPECT_EQ(place.ItemName, "Portal to Town");
    EXPECT_EQ(place.GUID, "2100000009");
    EXPECT_EQ(place.ProtAcid, "-042.15000"); // (180 x 192 - 24384 + 24 - 84) / 240, sign inverted
    EXPECT_EQ(place.ProtBludgeon, "033.65000");
    EXPECT_EQ(place.UberGrade, "A9B4");
    EXPECT_EQ(place.ProtCold, "-012.30000");
    EXPECT_EQ(place.ProtElectrical, "045.60000");
    EXPECT_TRUE(
        shared::EndsWithText("|Use to reach the town.|Destination: (12.3N, 45.6E)", place.Description));
    // The portal is a place, not something the character carries.
    for (const auto& m : f.companion->Received())
        if (m.Code == shared::ToCompanion::ItemSeen) {
            EXPECT_NE(shared::ParseItem(m.Text)->GUID, "2100000009");
        }

    // With the link off the place still goes nowhere, and the player is told why.
    f.Hub()->SetCompanionLinked(false);
    f.game.Select(2000000005);
    Type(f, "/Atlas");
    ASSERT_TRUE(f.game.RunUntil(
        [&] { return f.ChatCount("Lodemere is not running or you have Inventory turn off.") == 1; }, 10000));
}

TEST(CoordinatePair, TypedPairsBecomeNumbersWithTheCharactersHemisphereWhereOneIsMissing) {
    struct Case {
        const char* ns;
        const char* ew;
        std::optional<std::pair<double, double>> want;
    } cases[] = {
        {"12.3N", " 45.6E", std::make_pair(12.3, 45.6)},
        {" 12.3 s", "45.6  w,", std::make_pair(-12.3, -45.6)},
        {"12.3", "45.6", std::make_pair(-12.3, 45.6)}, // the character stands south and east
        {"12.3E", "45.6E", std::nullopt},
        {"12.3N", "far", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ns) + "|" + c.ew);
        const auto got = plimo::CoordinatePairValues(c.ns, c.ew, -5.0, 20.0);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(got->first, c.want->first);
            EXPECT_DOUBLE_EQ(got->second, c.want->second);
        }
    }
}

TEST(AtlasLocation, ThePlaceAndAPortalsDestinationAreWrittenOverTheItemRecord) {
    struct Case {
        const char* itemClass;
        const char* destination;
        const char* arrivalNS;
        const char* arrivalEW;
        const char* description;
    } cases[] = {
        {"14", "Destination: (12.3 N, 45.6 E)", "-012.30000", "045.60000",
         "old|Portal to Town|Destination: (12.3N, 45.6E)"},
        {"14", "(12.3S, 45.6W)", "012.30000", "-045.60000", "old|Portal to Town|(12.3S, 45.6W)"},
        {"14", "", "NM", "NM", "old|Portal to Town|"},
        {"14", "Somewhere far away", "NM", "NM", "old|Portal to Town|Somewhere far away"},
        {"14", "(12.3N, 45.6E, 3)", "NM", "NM", "old|Portal to Town|(12.3N, 45.6E, 3)"},
        {"2", "(12.3N, 45.6E)", "NM", "NM", "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.itemClass) + " " + c.destination);
        acsim::SimObject portal;
        portal.landcell = static_cast<int32_t>(0xA9B4001Fu);
        portal.x = 84;
        portal.y = 84;
        portal.strings[14] = "Portal to Town";
        portal.strings[38] = c.destination;
        shared::InventoryInfo record;
        record.ItemClass = c.itemClass;
        record.Description = "old";
        record.ProtCold = record.ProtElectrical = "NM";
        plimo::ApplyAtlasLocation(record, portal, 0x7D640013u, 84, 84);
        EXPECT_EQ(record.ProtAcid, "-042.40000"); // north-south, sign inverted
        EXPECT_EQ(record.ProtBludgeon, "033.60000");
        EXPECT_EQ(record.UberGrade, "7D64"); // the character's landblock
        EXPECT_EQ(record.ProtCold, c.arrivalNS);
        EXPECT_EQ(record.ProtElectrical, c.arrivalEW);
        EXPECT_EQ(record.Description, c.description);
    }
    // An object the world gives no place for stands at 0, without a sign.
    acsim::SimObject carried;
    shared::InventoryInfo record;
    plimo::ApplyAtlasLocation(record, carried, 0x7D640013u, 84, 84);
    EXPECT_EQ(record.ProtAcid, "000.00000");
    EXPECT_EQ(record.ProtBludgeon, "000.00000");
}
