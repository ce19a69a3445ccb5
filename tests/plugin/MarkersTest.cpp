// The 3D markers: the run-to target from chat, the panel and a chat click, with its arrow and the distance
// as the character runs; names, health bars and vulnerability icons over creatures and people; the rare
// countdown; "/Test". The plugin runs in the simulated client, whose scene is read back and drawn.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "platform/BitmapFile.h"
#include "plugin/display/D3DClass.h"
#include "plugin/display/MarkersModule.h"
#include "sim/Snapshot.h"
#include "tests/plugin/PluginFixture.h"

namespace {

using plugintest::PluginFixture;

constexpr int32_t kAlpha = 1342177281, kDrudge = 2100000005, kMosswart = 2100000006, kIselde = 1342177400,
                  kAgent = 2100000007, kTailor = 2100000008, kFarDrudge = 2100000009,
                  kBanderling = 2100000010;

// Alpha stands at 12.0N 45.3E among two creatures, a player, an NPC and a vendor; a third creature is 0.6
// coordinates east (known, beyond health reading), a fourth far away (not known to the client).
const char* kMarkerWorld = R"({
  "name": "markers", "server": "Frostfell", "seed": 7,
  "spells": [{"id": 1001, "name": "Futility", "icon": 4001}, {"id": 1002, "name": "Decrepitude's Grasp", "icon": 4002},
             {"id": 1003, "name": "Inferno's Gift", "icon": 4003}, {"id": 1004, "name": "Archer's Gift", "icon": 4004},
             {"id": 3204, "name": "Brilliance"}, {"id": 3205, "name": "Prodigal Strength"},
             {"id": 1500, "name": "Prodigal Ancient"}],
  "accounts": [{"name": "acct", "characters": [
    {"name": "Alpha", "id": 1342177281, "at": "12.0N, 45.3E", "items": [{"name": "Steel Sword", "kind": "melee"}]}]}],
  "objects": [
    {"name": "Drudge Skulker", "class": 5, "id": 2100000005, "at": "12.03N, 45.34E", "health": [71, 200]},
    {"name": "Mosswart Worshipper", "class": 5, "id": 2100000006, "at": "11.95N, 45.26E", "health": [90, 90]},
    {"name": "Lady Iselde", "class": 24, "id": 1342177400, "at": "12.06N, 45.24E"},
    {"name": "Agent of the Arcanum", "class": 37, "id": 2100000007, "at": "11.96N, 45.36E"},
    {"name": "Tailor", "class": 25, "id": 2100000008, "at": "12.07N, 45.32E"},
    {"name": "Distant Drudge", "class": 5, "id": 2100000009, "at": "12.0N, 45.9E"},
    {"name": "Banderling Guard", "class": 5, "id": 2100000010, "at": "30.0N, 45.3E"}]
})";

std::string Shot(const std::string& name) {
    return std::string(PLM_SCREENSHOT_DIR) + "/" + name + ".png";
}

struct MarkerFixture : PluginFixture {
    MarkerFixture() : PluginFixture(kMarkerWorld) {
        StartCompanion();
        LoginAndWait();
        game.Run(2000);
    }
    acsim::SimGame::Services::D3DImpl& Scene() { return game.Host().Scene(); }
    const acsim::Sim3DObject* Arrow() {
        for (const auto& o : Scene().Objects())
            if (o->arrow) return o.get();
        return nullptr;
    }
    // The texts over an object, lowest first.
    std::vector<std::string> TextsOver(int32_t id) {
        std::vector<std::string> out;
        for (const auto* o : Scene().Over(id))
            if (!o->text.empty()) out.push_back(o->text);
        return out;
    }
    std::vector<int32_t> IconsOver(int32_t id) {
        std::vector<int32_t> out;
        for (const auto* o : Scene().Over(id))
            if (o->icon != 0) out.push_back(o->icon);
        return out;
    }
    const acsim::Sim3DObject* BarOver(int32_t id) {
        for (const auto* o : Scene().Over(id))
            if (!o->bitmap.empty()) return o;
        return nullptr;
    }
    // The run-to text over the character; empty when there is none.
    std::string RunToText() {
        for (const auto& t : TextsOver(kAlpha))
            if (t.rfind("RunTo: ", 0) == 0) return t;
        return {};
    }
    double ShownDistance() {
        const std::string t = RunToText();
        const size_t open = t.find("( ");
        return open == std::string::npos ? -1 : std::stod(t.substr(open + 2));
    }
    std::string EditRunTo() {
        return game.View() ? dynamic_cast<acsim::SimEdit&>(*game.View()->Find("EditRunTo")).Text() : "";
    }
    plimo::TD3DClass& Markers() { return Hub()->Subsystems().Get<plimo::TMarkersModule>()->Markers(); }
};

TEST(RunTo, FromChatTheArrowPointsThereAndTheDistanceShrinksAsTheCharacterRuns) {
    MarkerFixture f;
    f.game.Say("/RunTo 12.3N, 45.6E");
    EXPECT_EQ(f.game.Rec().Texts("command").size(), 0u); // the game never saw the line
    EXPECT_EQ(f.EditRunTo(), "12.3N, 45.6E");
    const auto* arrow = f.Arrow();
    ASSERT_NE(arrow, nullptr);
    EXPECT_DOUBLE_EQ(arrow->northSouth, 12.3);
    EXPECT_DOUBLE_EQ(arrow->eastWest, 45.6);
    EXPECT_EQ(arrow->colour, 0xFF7FC87Fu);
    f.game.Run(1500);
    EXPECT_EQ(f.RunToText(), "RunTo: 12.3N,45.6E( 0.42 )");

    // The character runs most of the way; every refresh shows less to go.
    f.game.RunToPoint(12.25, 45.55, 8);
    std::vector<double> shown;
    for (int i = 0; i < 5; ++i) {
        f.game.Run(2000);
        shown.push_back(f.ShownDistance());
    }
    EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend())) << shown.front() << " .. " << shown.back();
    EXPECT_LT(shown.front(), 0.42);
    EXPECT_EQ(f.RunToText(), "RunTo: 12.3N,45.6E( 0.07 )");
    EXPECT_TRUE(acsim::WriteSnapshot(f.game, Shot("markers-run-to")));

    // RunTo off: the arrow and the text go and stay away; on again, both come back for the same target.
    f.game.ToggleCheckbox("CheckboxRunTo");
    EXPECT_EQ(f.Arrow(), nullptr);
    f.game.Run(3000);
    EXPECT_EQ(f.RunToText(), "");
    f.game.ToggleCheckbox("CheckboxRunTo");
    f.game.Run(1500);
    EXPECT_NE(f.Arrow(), nullptr);
    EXPECT_EQ(f.RunToText(), "RunTo: 12.3N,45.6E( 0.07 )");

    // "/RunTo" alone clears it.
    f.game.Say("/RunTo");
    f.game.Run(1500);
    EXPECT_EQ(f.Arrow(), nullptr);
    EXPECT_EQ(f.RunToText(), "");
}

TEST(RunTo, ThePanelAndAGreenCoordinateInChatSetItToo) {
    MarkerFixture f;
    f.game.TypeInto("EditRunTo", "12.1 n 45.2 e");
    f.game.ClickButton("ButtonRunTo");
    EXPECT_EQ(f.EditRunTo(), "12.1N,45.2E");
    ASSERT_NE(f.Arrow(), nullptr);
    EXPECT_DOUBLE_EQ(f.Arrow()->eastWest, 45.2);
    // A blank box and "Show" clear the target.
    f.game.TypeInto("EditRunTo", "  ");
    f.game.ClickButton("ButtonRunTo");
    EXPECT_EQ(f.Arrow(), nullptr);
    // A coordinate clicked in chat (Accept Green Text is on by default).
    f.game.ClickChat("11.5S, 2.5W");
    EXPECT_EQ(f.EditRunTo(), "11.5S, 2.5W");
    ASSERT_NE(f.Arrow(), nullptr);
    EXPECT_DOUBLE_EQ(f.Arrow()->northSouth, -11.5);
    EXPECT_DOUBLE_EQ(f.Arrow()->eastWest, -2.5);
    // Not while Accept Green Text is off.
    f.game.ToggleCheckbox("CheckboxAcceptGreenTextRunTo");
    f.game.ClickChat("12.0N, 45.0E");
    EXPECT_DOUBLE_EQ(f.Arrow()->northSouth, -11.5);
}

// The run-to text as typed, answered and kept, by a character at 10S 20E.
TEST(RunTo, TheAnswerGivesThePartsOrSaysThereIsNoTarget) {
    acsim::SimGame game;
    acsim::LoadScenario(
        R"({"accounts": [{"name": "a", "characters": [{"name": "Gamma", "id": 5, "at": "10.0S, 20.0E"}]}]})",
        game);
    game.Login("Gamma");
    auto& site = game.Host().Site2();
    plimo::TMarkerHost host{site.D3D(),    site.World(),          site.Hooks(),
                            site.Spells(), site.CharacterStats(), &site.System()};
    plimo::TD3DClass markers(host, game.Clock(), [] { return 5; });
    markers.SetRunToShown(true);
    struct Case {
        const char* typed;
        const char* answer;
        const char* northSouth;
        const char* eastWest;
    };
    const Case cases[] = {
        {"23.N, 45E", "23.N, 45E", "23.N", "45E"},
        {"12 34", "12,34", "12S", "34E"}, // hemispheres of where the character stands
        {"12.3 n, 45.6 e", "12.3N, 45.6E", "12.3N", "45.6E"},
        {"12.3N 45.6E", "12.3N,45.6E", "12.3N", "45.6E"},
        {"\"12.3N\", 45.6E", "12.3N, 45.6E", "12.3N", "45.6E"}, // quotes go
        {"north", "? north", "", ""},
        {"1 2 3", "? 1 2 3", "", ""},
        {"12E, 34E", "? 12E, 34E", "", ""}, // no north or south: no target, and the answer says so
        {"", "? ", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(markers.SetRunTo(c.typed), c.answer) << c.typed;
        EXPECT_EQ(markers.TargetNorthSouth(), c.northSouth) << c.typed;
        EXPECT_EQ(markers.TargetEastWest(), c.eastWest) << c.typed;
    }
    // With every display switch off nothing would be drawn: no target, and the answer says so.
    markers.SetRunToShown(false);
    markers.SetCritterNames(false);
    EXPECT_EQ(markers.SetRunTo("12N, 34E"), "? 12N, 34E");
    EXPECT_FALSE(markers.HasTarget());
    EXPECT_TRUE(game.Host().Scene().Objects().empty());
    // Any one switch is enough, and setting the target turns run-to on.
    markers.SetRareTimer(true);
    EXPECT_EQ(markers.SetRunTo("12N, 34E"), "12N, 34E");
    EXPECT_TRUE(markers.Switches().RunTo);
}

TEST(CreatureMarkers, NamesHealthAndVulnerabilitiesAndTheIconsGoAfterFourMinutes) {
    MarkerFixture f;
    f.game.ToggleCheckbox("CheckboxCrittersShowHealth");
    f.game.ToggleCheckbox("CheckboxCrittersShowVulns");
    f.game.Select(kIselde); // the player's own selection
    const size_t actionsBefore = f.game.Rec().OfKind("action").size();
    // Inferno's Gift and Futility: "F" and "f" are two spells.
    f.game.PlayEffect(kDrudge, 44);
    f.game.PlayEffect(kDrudge, 23);
    f.game.PlayEffect(kDrudge, 44);
    f.game.PlayEffect(kFarDrudge, 38);
    f.game.PlayEffect(kMosswart, 99); // no vulnerability
    f.game.Run(8000);

    EXPECT_EQ(f.Markers().CodesOf(kDrudge), "Ff");
    EXPECT_EQ(f.Markers().HealthOf(kDrudge), "35.5");
    EXPECT_EQ(f.IconsOver(kDrudge), (std::vector<int32_t>{4003, 4001}));
    EXPECT_EQ(f.TextsOver(kDrudge), (std::vector<std::string>{"Drudge Skulker"}));
    // Health 35.5 shows the fourth bar: 40 red columns.
    const auto* bar = f.BarOver(kDrudge);
    ASSERT_NE(bar, nullptr);
    platform::Picture picture;
    ASSERT_TRUE(platform::DecodeBitmap(bar->bitmap, picture));
    EXPECT_EQ(picture.width, 104);
    int red = 0;
    for (int x = 0; x < picture.width; ++x)
        red += picture.At(x, 6) == 0xFFFF0000u;
    EXPECT_EQ(red, 40);
    // Beyond reach of a health reading: its icon, no bar (its health is not known).
    EXPECT_EQ(f.IconsOver(kFarDrudge), (std::vector<int32_t>{4002}));
    EXPECT_EQ(f.BarOver(kFarDrudge), nullptr);
    EXPECT_EQ(f.Markers().HealthOf(kMosswart), "100");
    // People names label the player, the NPC and the vendor, each in its colour; the far creature is unknown.
    ASSERT_EQ(f.TextsOver(kIselde), (std::vector<std::string>{"Lady Iselde"}));
    EXPECT_EQ(f.Scene().Over(kIselde).front()->colour, 0xFFF0F0F0u);
    EXPECT_EQ(f.Scene().Over(kAgent).front()->colour, 0xFFC8C800u);
    EXPECT_EQ(f.Scene().Over(kTailor).front()->colour, 0xFF28C80Au);
    EXPECT_TRUE(f.Scene().Over(kBanderling).empty());

    // Health was read by assessing through the identify queue: the player's selection stayed, and no
    // creature reached the companion as an item.
    EXPECT_EQ(f.game.Selection(), kIselde);
    const auto actions = f.game.Rec().OfKind("action");
    EXPECT_TRUE(std::none_of(actions.begin() + static_cast<std::ptrdiff_t>(actionsBefore), actions.end(),
                             [](const acsim::Record& r) { return r.text == "select"; }));
    EXPECT_TRUE(std::any_of(actions.begin(), actions.end(),
                            [](const acsim::Record& r) { return r.text == "identify" && r.a == kDrudge; }));
    for (const auto& m : f.companion->Received())
        EXPECT_EQ(m.Text.find(std::to_string(kDrudge)), std::string::npos) << int(m.Code);
    EXPECT_TRUE(acsim::WriteSnapshot(f.game, Shot("markers-creatures")));

    // Four minutes on, the icons are gone; the name and the bar stay.
    f.game.Run(4 * 60 * 1000);
    EXPECT_TRUE(f.IconsOver(kDrudge).empty());
    EXPECT_EQ(f.Markers().CodesOf(kDrudge), "");
    EXPECT_NE(f.BarOver(kDrudge), nullptr);
    EXPECT_EQ(f.TextsOver(kDrudge), (std::vector<std::string>{"Drudge Skulker"}));
    // Creature names off: their labels go at once.
    f.game.ToggleCheckbox("CheckboxCritters");
    EXPECT_TRUE(f.TextsOver(kDrudge).empty());
}

TEST(CreatureMarkers, AVulnerabilityRenewedBeforeItRunsOutStaysFourMinutesFromThen) {
    MarkerFixture f;
    f.game.ToggleCheckbox("CheckboxCrittersShowVulns");
    f.game.PlayEffect(kDrudge, 44);
    f.game.Run(3 * 60 * 1000);
    f.game.PlayEffect(kDrudge, 44);
    f.game.Run(2 * 60 * 1000);
    EXPECT_EQ(f.IconsOver(kDrudge), (std::vector<int32_t>{4003}));
    f.game.Run(2 * 60 * 1000 + 4000);
    EXPECT_TRUE(f.IconsOver(kDrudge).empty());
    // Vulnerabilities are not taken while no vulnerability switch is on.
    f.game.ToggleCheckbox("CheckboxCrittersShowVulns");
    f.game.PlayEffect(kDrudge, 44);
    EXPECT_EQ(f.Markers().CodesOf(kDrudge), "");
}

// Unticking a switch takes away what it drew, at once, even when it was the last one on.
TEST(CreatureMarkers, UntickingASwitchRemovesWhatItDrew) {
    MarkerFixture f;
    f.game.ToggleCheckbox("CheckboxCrittersShowHealth");
    f.game.ToggleCheckbox("CheckboxCrittersShowVulns");
    f.game.PlayEffect(kDrudge, 44);
    f.game.Run(8000);
    ASSERT_NE(f.BarOver(kDrudge), nullptr);
    ASSERT_EQ(f.IconsOver(kDrudge).size(), 1u);
    if (f.Markers().Switches().CritterNames) f.game.ToggleCheckbox("CheckboxCritters");
    if (f.Markers().Switches().PeopleNames) f.game.ToggleCheckbox("CheckboxPPL");
    f.game.Run(4000); // a redraw with the names off
    EXPECT_TRUE(f.TextsOver(kDrudge).empty());
    ASSERT_NE(f.BarOver(kDrudge), nullptr);

    f.game.ToggleCheckbox("CheckboxCrittersShowHealth");
    EXPECT_EQ(f.BarOver(kDrudge), nullptr);
    EXPECT_EQ(f.IconsOver(kDrudge).size(), 1u);
    f.game.ToggleCheckbox("CheckboxCrittersShowVulns"); // the last switch on
    f.game.Run(10000);
    EXPECT_TRUE(f.Scene().Over(kDrudge).empty());
    EXPECT_TRUE(f.Scene().Over(kMosswart).empty());
}

// Health is read by assessing creatures through the identify queue; the panel's identify meter counts the
// character's items only.
TEST(CreatureMarkers, ReadingHealthLeavesTheIdentifyMeterAlone) {
    MarkerFixture f;
    f.game.Run(10000); // the login's identifies are done
    auto* meter = f.Hub()->Controls().Progress("InventoryMeter");
    ASSERT_NE(meter, nullptr);
    ASSERT_EQ(meter->Value(), 0);
    f.game.ToggleCheckbox("CheckboxCrittersShowHealth");
    for (int i = 0; i < 10; ++i) {
        f.game.Run(1000);
        EXPECT_EQ(meter->Value(), 0) << "after " << i + 1 << " s";
    }
    ASSERT_EQ(f.Markers().HealthOf(kDrudge), "35.5"); // it was read
}

TEST(RareTimer, TheCountdownTurnsRedAndBeepsInItsLastSeconds) {
    MarkerFixture f;
    f.game.Enchant(3204, 7.5);
    f.game.Enchant(3205, 65.5);
    f.game.Run(1000);
    auto countdown = [&f]() -> const acsim::Sim3DObject* {
        for (const auto* o : f.Scene().Over(kAlpha))
            if (o->height == 0.8) return o;
        return nullptr;
    };
    ASSERT_NE(countdown(), nullptr);
    EXPECT_EQ(countdown()->text, "Rare= Strength(1:4) Brill(0:6)");
    EXPECT_EQ(countdown()->colour, 0xFFFFFF00u);
    const size_t beeps = f.game.Rec().Count("sound", "beep");
    f.game.Run(2000);
    EXPECT_EQ(countdown()->text, "Rare= Strength(1:2) Brill(0:4)");
    EXPECT_EQ(countdown()->colour, 0xFFFF0000u);
    f.game.Run(3000);
    EXPECT_EQ(f.game.Rec().Count("sound", "beep") - beeps, 4u); // 4, 3, 2 and 1 seconds left
    f.game.Run(2000);
    EXPECT_EQ(f.game.Rec().Count("sound", "beep") - beeps, 4u);
    EXPECT_EQ(countdown()->text, "Rare= Strength(0:57)");
    EXPECT_EQ(countdown()->colour, 0xFFFFFF00u);
    // Off: the countdown goes.
    f.game.ToggleCheckbox("CheckboxRareBrillTimerEnable");
    EXPECT_EQ(countdown(), nullptr);
}

TEST(RareTimer, CountdownText) {
    struct Case {
        int brilliance;
        std::vector<std::pair<std::string, int>> prodigals;
        const char* text;
        bool warn;
    };
    const Case cases[] = {
        {0, {}, "", false},
        {180, {}, "Brill(0:180)", false},
        {4, {}, "Brill(0:4)", true},
        {0, {{"Prodigal Strength", 125}}, "Rare= Strength(2:5)", false},
        {0, {{"prodigal Ancient", 4}}, "Rare= Ancient(0:4)", true},
        {9, {{"Prodigal Strength", 0}, {"Prodigal Ancient", 61}}, "Rare= Ancient(1:1) Brill(0:9)", false},
    };
    for (const auto& c : cases) {
        bool warn = false;
        EXPECT_EQ(plimo::RareCountdownText(c.brilliance, c.prodigals, warn), c.text);
        EXPECT_EQ(warn, c.warn) << c.text;
    }
}

TEST(Markers, TestDrawsInFourFontsAndLeavesNothingBehind) {
    MarkerFixture f;
    const size_t before = f.Scene().Objects().size();
    f.game.Say("/Test");
    EXPECT_EQ(f.ChatCount("Test done"), 1u);
    EXPECT_EQ(f.Scene().Objects().size(), before);
    EXPECT_NE(f.DebugLog().find("Test done. "), std::string::npos);
}

} // namespace
