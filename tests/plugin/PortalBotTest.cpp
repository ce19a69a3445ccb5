// The portal bot of the real plugin in the simulated client, on virtual time: players nearby and by tell ask
// for portals; the bot answers each, turns to the portal's heading, casts, retries a fizzle, reports a
// component that ran out and hands a request for another character's portal to that character, while it
// keeps its mana and buffs up. An hour without requests does not log it out.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "plugin/automation/PortalBotModule.h"
#include "plugin/display/TiesModule.h"
#include "sim/SimView.h"
#include "tests/plugin/PluginFixture.h"

using namespace plugintest;

namespace {

constexpr int32_t kBob = 1342177281;

// Bob summons his two portals with Item Enchantment that fails now and then; the secondary portal takes a
// lead scarab, of which he has one. Life Magic keeps his vitals up, Strength Self VI is his buff. The
// client logs a character out after 20 idle minutes.
const char* kBotWorld = R"json({
  "name": "portal bot", "server": "Frostfell", "seed": 3, "idleTimeout": 1200,
  "spells": [{"id": 157, "name": "Summon Primary Portal I", "school": "Item Enchantment", "difficulty": 290,
              "mana": 60, "duration": 0, "portal": 1, "components": ["Prismatic Taper"]},
             {"id": 2648, "name": "Summon Secondary Portal I", "school": "Item Enchantment", "difficulty": 290,
              "mana": 60, "duration": 0, "portal": 2, "components": ["Prismatic Taper", "Lead Scarab"]},
             {"id": 1101, "name": "Heal Self V", "school": "Life Magic", "difficulty": 150, "mana": 30,
              "vital": "health", "boost": 90},
             {"id": 1102, "name": "Revitalize Self V", "school": "Life Magic", "difficulty": 150, "mana": 30,
              "vital": "stamina", "boost": 90},
             {"id": 1103, "name": "Stamina to Mana Self V", "school": "Life Magic", "difficulty": 150, "mana": 0,
              "vital": "mana", "boost": 80, "drain": "stamina"},
             {"id": 2001, "name": "Strength Self VI", "school": "Creature Enchantment", "difficulty": 200,
              "family": 1, "mana": 40, "duration": 600, "components": ["Prismatic Taper"]}],
  "accounts": [{"name": "acct", "characters": [
    {"name": "Bob", "id": 1342177281, "vitals": [300, 400, 400], "regen": [1, 1, 1],
     "primaryTie": "Colo", "secondaryTie": "Aerlinthe",
     "knownSpells": [157, 2648, 1101, 1102, 1103, 2001],
     "skills": [{"id": 31, "name": "Creature Enchantment", "buffed": 300},
                {"id": 32, "name": "Item Enchantment", "buffed": 300},
                {"id": 33, "name": "Life Magic", "buffed": 250}],
     "items": [{"name": "Prismatic Taper", "kind": "gem", "longs": {"0xD000006": 100, "0xD000007": 1000}},
               {"name": "Lead Scarab", "kind": "gem", "longs": {"0xD000006": 1, "0xD000007": 100}},
               {"name": "Platinum Scarab", "kind": "gem", "longs": {"0xD000006": 5, "0xD000007": 100}},
               {"name": "Silver Scarab", "kind": "gem", "longs": {"0xD000006": 10, "0xD000007": 100}},
               {"name": "Pyreal Scarab", "kind": "gem", "longs": {"0xD000006": 10, "0xD000007": 100}},
               {"name": "Copper Scarab", "kind": "gem", "longs": {"0xD000006": 5, "0xD000007": 100}}]},
    {"name": "Cara", "id": 1342177282, "vitals": [300, 400, 400], "primaryTie": "Sanamar",
     "knownSpells": [157, 1101, 1102, 1103, 2001],
     "skills": [{"id": 31, "name": "Creature Enchantment", "buffed": 300},
                {"id": 32, "name": "Item Enchantment", "buffed": 320},
                {"id": 33, "name": "Life Magic", "buffed": 250}],
     "items": [{"name": "Prismatic Taper", "kind": "gem", "longs": {"0xD000006": 50, "0xD000007": 1000}},
               {"name": "Platinum Scarab", "kind": "gem", "longs": {"0xD000006": 5, "0xD000007": 100}},
               {"name": "Silver Scarab", "kind": "gem", "longs": {"0xD000006": 10, "0xD000007": 100}},
               {"name": "Pyreal Scarab", "kind": "gem", "longs": {"0xD000006": 10, "0xD000007": 100}},
               {"name": "Copper Scarab", "kind": "gem", "longs": {"0xD000006": 5, "0xD000007": 100}}]}]}]
})json";

const char* kPortalData = "0|1|Bob|1|Colo|in the south|90\n0|1|Bob|2|Aerlinthe|the isle|\n0|2|Cara|1|Sanamar||\n";

const char* kBuffFile = "<RiruveRav>\r\n<CritterSelf>\r\n<Spell>\r\n<CastLevel>6</CastLevel>\r\n"
                        "<lvl6Name>Strength Self</lvl6Name>\r\n<lvl7Name>Might of the Lugians</lvl7Name>\r\n"
                        "</Spell>\r\n</RiruveRav>\r\n";

struct BotWorld : PluginFixture {
    explicit BotWorld(const char* world = kBotWorld) : PluginFixture(world) {
        std::filesystem::create_directories(folder + "RiruveRav");
        testsupport::WriteAll(folder + "RiruveRav/PortalData.txt", kPortalData);
        testsupport::WriteAll(folder + "RiruveRav/RiruveRavSpells.XML", kBuffFile);
        LoginAndWait("Bob");
    }
    plimo::TRiruveRavClass& Bot() { return Hub()->Subsystems().Get<plimo::TPortalBotModule>()->Bot(); }
    // What the plugin typed into the game's chat, in order.
    std::string Record() {
        std::string out;
        for (const auto& kind : {"chat", "command", "action", "gamechat"})
            for (const auto& r : game.Rec().OfKind(kind))
                out += std::to_string(r.timeMs) + " " + kind + " " + r.text + " " + std::to_string(r.a) + "\n";
        return out;
    }
    std::vector<std::string> Typed() {
        std::vector<std::string> out;
        for (const auto& r : game.Rec().OfKind("command")) out.push_back(r.text);
        return out;
    }
    size_t Casts(int32_t spell) {
        size_t n = 0;
        for (const auto& r : game.Rec().OfKind("action")) n += r.text == "cast" && r.a == spell;
        return n;
    }
    bool Typed(const std::string& text) { return game.Rec().HasText("command", text); }
};

size_t IndexOf(const std::vector<std::string>& lines, const std::string& text) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == text) return i;
    return lines.size();
}

} // namespace

TEST(PortalBotInGame, ServesPlayersInOrderKeepingItsManaAndBuffsUp) {
    BotWorld f;
    f.game.Say("/PB on");
    f.game.Run(1000);
    ASSERT_EQ(f.ChatCount("Portal bot is now on."), 1u);
    EXPECT_EQ(f.ChatCount("Auto set magic recovery setting. See under Chef->options tab."), 1u);
    // The buff goes up first.
    ASSERT_TRUE(f.game.RunUntil([&] { return f.Casts(2001) > 0; }, 60000)) << f.Record();

    f.game.Speak("Dana", "Colo");
    f.game.Run(500);
    f.game.Tell("Eli", "!WhereTo");
    f.game.Tell("Eli", "Aerlinthe");
    f.game.Run(500);
    f.game.Speak("Gus", "aerlinthe");
    f.game.Speak("Fay", "Sanamar");
    f.game.Speak("Dana", "Aerlinthe"); // one request a player at a time
    f.game.Run(200);
    EXPECT_TRUE(f.Typed("Already have a request for Aerlinthe portal. -b-"));
    EXPECT_EQ(f.Bot().WorkQueue().size(), 4u);

    // Mana runs low between the casts: the bot recovers before it goes on.
    ASSERT_TRUE(f.game.RunUntil([&] { return f.ChatCount("Portal cast.") > 0; }, 60000)) << f.Record();
    f.game.Drain(3, 350);
    ASSERT_TRUE(f.game.RunUntil([&] { return !f.Bot().On(); }, 300000)) << f.Record();

    const auto typed = f.Typed();
    const auto at = [&](const std::string& text) { return IndexOf(typed, text); };
    const size_t none = typed.size();
    // Every player is answered, in the order they asked.
    ASSERT_LT(at("Request for Colo portal acknowledged. -b-"), none);
    ASSERT_LT(at("@tell Eli, List of portals: Colo in the south, Aerlinthe the isle, Sanamar"), none);
    // Colo: turned to 90 degrees, then cast (a fizzle is cast again).
    EXPECT_TRUE(f.game.Rec().HasText("action", "face 90"));
    EXPECT_LT(at("Casting portal to Colo at 90 degrees. -b-"), at("Casting portal to Aerlinthe -b-"));
    EXPECT_TRUE(f.game.Rec().HasText("gamechat", "You cast Summon Primary Portal I on yourself"));
    // Eli's portal took the last lead scarab; Gus hears that the components ran out.
    EXPECT_TRUE(f.game.Rec().HasText("gamechat", "You cast Summon Secondary Portal I on yourself"));
    EXPECT_LT(at("doh...out of comps. -b-"), none);
    const auto stock = std::find_if(typed.begin() + static_cast<std::ptrdiff_t>(at("doh...out of comps. -b-")),
                                    typed.end(), [](const std::string& t) { return t.rfind("I currently have ", 0) == 0; });
    EXPECT_NE(stock, typed.end()) << "the stock follows in local speech";
    // Fay's portal is Cara's: the bot says so and hands over to character 2.
    EXPECT_LT(at("brb. Requested portal is on Cara. -b-"), none);
    EXPECT_EQ(testsupport::ReadAll(f.folder + "RiruveRav/PortalToonSwitch.tmp"), "0|TOON2");
    EXPECT_EQ(testsupport::ReadAll(f.folder + "RiruveRav/RiruveRavStatus.dat"), "Y");
    // The drained mana came back by magic, and the buff stayed up throughout.
    EXPECT_GT(f.Casts(1103), 0u);
    EXPECT_GE(f.ChatCount("Recast from failure. Your spell fizzled. Recast"), 1u) << f.Record();

    // Bob logs out, Cara is clicked in on the selection screen, her bot comes on and serves Fay.
    ASSERT_TRUE(f.game.RunUntil(
        [&] { return f.game.Current() != nullptr && f.game.Current()->name == "Cara" && f.Hub() != nullptr &&
                     f.Hub()->LoggedIn(); },
        120000))
        << f.Record();
    ASSERT_TRUE(f.game.RunUntil([&] { return f.game.Rec().HasText("gamechat", "You cast Summon Primary Portal I on yourself") &&
                                             f.Bot().WorkQueue().empty() && f.ChatCount("Removed 0:Fay|Sanamar") == 1; },
                                120000))
        << f.Record();
    EXPECT_TRUE(f.Bot().On());
    EXPECT_TRUE(f.Typed("Casting portal to Sanamar -b-"));
    EXPECT_FALSE(std::filesystem::exists(f.folder + "RiruveRav/PortalToonSwitch.tmp"));
}

// A portal cast that winds up longer than the hub's three seconds of grace keeps the caster raised until it
// lands: the bot's own upkeep step must not let it down in the middle.
TEST(PortalBotInGame, TheCasterStaysUpThroughALongPortalCast) {
    std::string world = kBotWorld;
    world.insert(world.find("\"idleTimeout\""), "\"timing\": {\"castMs\": 4500}, ");
    BotWorld f(world.c_str());
    f.game.Say("/PB on");
    ASSERT_TRUE(f.game.RunUntil([&] { return f.Casts(2001) > 0; }, 60000)) << f.Record();
    f.game.Run(10000);
    f.game.Speak("Dana", "Colo");
    ASSERT_TRUE(f.game.RunUntil([&] { return f.ChatCount("Portal cast.") > 0; }, 120000)) << f.Record();
    uint64_t castAt = 0, landAt = 0;
    for (const auto& r : f.game.Rec().OfKind("action"))
        if (r.text == "cast" && r.a == 157 && castAt == 0) castAt = r.timeMs;
    for (const auto& r : f.game.Rec().OfKind("gamechat"))
        if (r.text == "You cast Summon Primary Portal I on yourself" && landAt == 0) landAt = r.timeMs;
    ASSERT_GT(castAt, 0u);
    ASSERT_GT(landAt, castAt);
    for (const auto& r : f.game.Rec().OfKind("action"))
        EXPECT_FALSE(r.text == "combat 1" && r.timeMs > castAt && r.timeMs < landAt)
            << "the caster went down at " << r.timeMs << " between " << castAt << " and " << landAt;
}

TEST(PortalBotInGame, AnHourWithoutRequestsKeepsTheBotLoggedInWhileAnIdleCharacterIsLoggedOut) {
    {
        BotWorld f;
        f.game.Say("/PB on");
        f.game.Run(3600 * 1000);
        EXPECT_EQ(f.game.CurrentScreen(), acsim::SimGame::Screen::InGame);
        EXPECT_TRUE(f.Bot().On());
        // Idle, it chatters now and then.
        EXPECT_GE(f.game.Rec().OfKind("command").size(), 10u);
    }
    BotWorld idle;
    idle.game.Run(1300 * 1000);
    EXPECT_EQ(idle.game.CurrentScreen(), acsim::SimGame::Screen::Selection);
}

TEST(TiesPage, TheChoiceFillsTheEditsAndOnlyWhatThePlayerTypesIsStored) {
    BotWorld f;
    auto* view = f.game.View();
    f.game.Say("/Primary Colo");
    f.game.Say("/lifestone Yaraq");
    auto& ties = f.Hub()->Subsystems().Get<plimo::TTiesModule>()->Ties();
    ties.SetTie("Cara of Frostfell", plimo::TTieColumn::Secondary, "Sanamar");
    ties.SetTie("Eli of Frost", plimo::TTieColumn::Primary, "Hebian-to");

    auto& choice = dynamic_cast<acsim::SimChoice&>(*view->Find("ChoiceToonName"));
    choice.DropDown();
    ASSERT_EQ(choice.Count(), 3);
    EXPECT_EQ(choice.Text(choice.Selected()), "Bob of Frostfell");
    f.game.ChooseChoice("ChoiceToonName", 1); // Cara
    EXPECT_EQ(view->Edit("EditSecondary")->Text(), "Sanamar");
    EXPECT_EQ(view->Edit("EditPrimary")->Text(), "");
    f.game.TypeInto("EditPrimary", "Rithwic");
    f.game.ChooseChoice("ChoiceToonName", 0); // back to Bob: his ties are shown, Cara's kept
    EXPECT_EQ(view->Edit("EditPrimary")->Text(), "Colo");
    EXPECT_EQ(view->Edit("EditLifestone")->Text(), "Yaraq");
    EXPECT_EQ(ties.GetTies("Cara of Frostfell"), (std::vector<std::string>{"Rithwic", "Sanamar", " ", " "}));
    EXPECT_EQ(ties.GetTies("Bob of Frostfell"), (std::vector<std::string>{"Colo", " ", " ", "Yaraq"}));
    // The list shows this server's characters only, Bob's key first and in green.
    auto* list = view->List("DecalListTies");
    ASSERT_EQ(list->Count(), 10);
    EXPECT_EQ(list->Cell(0, 0), "Bob of Frostfell");
    EXPECT_EQ(list->CellColour(0, 0), 0x8000u);
    EXPECT_EQ(list->Cell(1, 0), "- Primary   Colo");
    EXPECT_EQ(list->Cell(5, 0), "Cara of Frostfell");
}
