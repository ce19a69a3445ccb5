// The allegiance tracker, the friends list and the hand-in counters of the real plugin in the simulated
// client on virtual time: a thirty-member allegiance walked from its monarch, changed and walked again, a scan
// resumed after the client was restarted, the friends list learned from the game's output while a stranger's
// tell comes in and loaded into another character's list, and trophies handed in to the three NPCs.
#include <algorithm>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "plugin/display/AllegianceInfo.h"
#include "shared/DailyLog.h"
#include "tests/plugin/PluginFixture.h"

using namespace plugintest;

namespace {

constexpr uint64_t kStep = plimo::TAllegianceInfo::kStepMs;
constexpr uint64_t kHour = 60 * 60 * 1000;

const char* SocialWorld() {
    static const std::string text = testsupport::ReadAll(std::string(PLM_SCENARIO_DIR) + "/social.json");
    return text.c_str();
}

// The social scenario's world with the plugin folder as installed: the rank titles it is supplied with.
struct Social : PluginFixture {
    std::string dat = folder + "Dat/";
    Social() : PluginFixture(SocialWorld()) {
        std::filesystem::create_directories(dat);
        std::filesystem::copy_file(PLM_RANK_TITLES, dat + "RankTitles.xml");
    }
    std::vector<std::string> Lines(const std::string& file) {
        return shared::SplitLines(shared::ReadFileToText(file));
    }
    std::string Log(const std::string& name) {
        return shared::ReadFileToText(shared::DailyLogFileName(dat + name, game.Clock().Now()));
    }
    size_t LogCount(const std::string& name, const std::string& part) {
        const std::string log = Log(name);
        size_t n = 0;
        for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++n;
        return n;
    }
    std::vector<std::string> Records() { return Lines(dat + "Old HarlAllegiance.dat"); }
    // Every member's record as the game's replies give it: name, patron, vassals.
    std::set<std::string> ExpectedRecords() {
        const acsim::SimAllegiances& tree = game.World().allegiances;
        std::set<std::string> out;
        for (const auto& m : tree.Members()) {
            if (tree.MonarchOf(m.name) != "Old Harl") continue;
            std::string record = m.name;
            if (!m.patron.empty()) record += "," + m.patron;
            for (const auto* vassal : tree.VassalsOf(m.name)) record += "," + vassal->name;
            out.insert(record);
        }
        return out;
    }
    void Script(const char* action, const char* target, const char* text = "") {
        acsim::ScriptStep step;
        step.action = action;
        step.target = target;
        step.text = text;
        acsim::RunStep(step, game);
    }
    int32_t Carried(const std::string& name) {
        for (auto* o : game.World().CarriedBy(*game.Current()))
            if (o->name == name) return o->id;
        return 0;
    }
};

} // namespace

TEST(SocialAllegiance, ThirtyMembersAreWalkedFromTheMonarchAndTheirChangesLoggedOnce) {
    Social f;
    f.LoginAndWait("Alpha");
    f.game.Say("/ScanAllegiance");
    EXPECT_EQ(f.ChatCount("Allegince scanning started."), 1u);
    EXPECT_EQ(f.ChatCount("Allegiance Information is stored in " + f.dat + "Old HarlAllegiance.dat"), 1u);

    ASSERT_TRUE(f.game.RunUntil([&] { return f.ChatCount("Have a record for all in allegiance") > 0; }, kHour));
    const auto commands = f.game.Rec().Texts("command");
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "/allegiance Info Old Harl");
    const auto records = f.Records();
    EXPECT_EQ(records.size(), 30u);
    EXPECT_EQ(std::set<std::string>(records.begin(), records.end()), f.ExpectedRecords());
    // The character's own record comes from the game's statistics, never from a request.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "/allegiance Info Alpha"), 0);
    EXPECT_EQ(f.LogCount("AllegianceHistory", "  Add "), 30u);

    // A vassal breaks away with his two vassals, and a member takes a title the plugin was not supplied with.
    f.Script("break", "Corin Ash");
    f.Script("title", "Idris Qal", "Grand Vizier");
    ASSERT_TRUE(f.game.RunUntil([&] { return f.LogCount("AllegianceNewRankTitles", "New Rank Title=") > 0; },
                                kHour));
    // Two more rounds: every member asked again, with the title known.
    f.game.Run(2 * 31 * kStep);

    const std::string change = "Was Tamsin Hale,Mira Sund,Corin Ash,Dara Wynn Now Tamsin Hale,Mira Sund,Dara Wynn";
    EXPECT_EQ(f.ChatCount("Allegiance information change. " + change), 1u);
    EXPECT_EQ(f.LogCount("AllegianceHistory", "Toon Info change. "), 1u);
    EXPECT_EQ(f.LogCount("AllegianceHistory", "Toon Info change. " + change), 1u);
    EXPECT_EQ(f.LogCount("AllegianceNewRankTitles", "New Rank Title=Grand Vizier Toon=Idris Qal Race=? Rank-?"), 1u);
    EXPECT_NE(f.Log("AllegianceBreak").find("Grand Vizier Idris Qal"), std::string::npos);
    EXPECT_GE(f.ChatCount("Unknown Rank encountered. Let me know about it. Information stored in " + f.dat +
                          "AllegianceBreak and AllegianceNewRankTitles."),
              1u);
    EXPECT_EQ(f.Lines(f.dat + "RankTitles.dat").back(), "Grand Vizier");
    // The three who left are no members any more; their last records stay.
    EXPECT_GE(f.ChatCount("Not In Allegiance."), 3u);
    auto expected = f.ExpectedRecords();
    for (const char* left : {"Corin Ash,Tamsin Hale,Pell Brandt,Quinn Lark", "Pell Brandt,Corin Ash",
                             "Quinn Lark,Corin Ash"})
        expected.insert(left);
    const auto after = f.Records();
    EXPECT_EQ(std::set<std::string>(after.begin(), after.end()), expected);
    // The one who was asked about again after the unknown title: answered, and nothing changed.
    EXPECT_EQ(f.ChatCount("Invalid info. Will retest Kell Vane,Old Harl,Rasa Noor,Yusra Feyd"), 1u);
}

TEST(SocialAllegiance, AScanStoppedByAQuitResumesWhereItStoppedAndLogsNothingTwice) {
    Social f;
    f.LoginAndWait("Alpha");
    f.game.Say("/ScanAllegiance");
    ASSERT_TRUE(f.game.RunUntil([&] { return f.Records().size() >= 15; }, kHour));
    const auto queued = f.Lines(f.dat + "Old HarlAllegianceCheck.dat");
    ASSERT_FALSE(queued.empty());

    f.game.Logout();
    f.game.Run(5000);
    ASSERT_FALSE(f.game.PluginRunning());
    f.LoginAndWait("Alpha");
    f.game.Say("/ScanAllegiance");
    ASSERT_TRUE(f.game.RunUntil([&] { return f.ChatCount("Resume Allegiance checking on " + queued.front()) > 0; },
                                2 * kStep));
    ASSERT_TRUE(f.game.RunUntil([&] { return f.ChatCount("Have a record for all in allegiance") > 0; },
                                kHour));
    const auto records = f.Records();
    EXPECT_EQ(std::set<std::string>(records.begin(), records.end()), f.ExpectedRecords());
    EXPECT_EQ(records.size(), 30u);
    EXPECT_EQ(f.LogCount("AllegianceHistory", "  Add "), 30u);
    EXPECT_EQ(f.LogCount("AllegianceHistory", "Toon Info change."), 0u);
}

TEST(SocialFriends, TheListIsLearnedFromTheGamesLinesOnlyAndLoadedOneNamePerTick) {
    Social f;
    f.LoginAndWait("Alpha");
    // A stranger's tell arrives while the game's list is being read.
    f.game.Sched().After(300, [&] { f.game.Tell("Evil Bob", "Tobin Marsh"); });
    f.game.Say("/friends");
    f.game.Run(1000);
    f.game.Tell("Evil Bob", "Your friends:");
    f.game.Run(500);
    f.game.Tell("Evil Bob", "Evil Bob");
    f.game.Run(3000);
    f.game.Say("/friends old");
    f.game.Run(3000);
    const std::string file = f.folder + "FriendsMasterList.txt";
    const std::vector<std::string> all{"Bram Cole", "Jun Tao", "Mira Sund", "Nessa Grey"};
    EXPECT_EQ(f.Lines(file), all);

    // Another character of the account takes the whole list into its own, one name a tick.
    f.game.Logout();
    f.game.Run(5000);
    f.LoginAndWait("Beta");
    f.game.Rec().Clear();
    f.game.Say("/Friends Load");
    f.game.Run(8000);
    std::vector<acsim::Record> adds;
    for (const auto& r : f.game.Rec().OfKind("command"))
        if (r.text.rfind("/Friends Add ", 0) == 0) adds.push_back(r);
    ASSERT_EQ(adds.size(), all.size());
    for (size_t i = 0; i < adds.size(); ++i) {
        EXPECT_EQ(adds[i].text, "/Friends Add " + all[i]);
        if (i > 0) {
            EXPECT_EQ(adds[i].timeMs - adds[i - 1].timeMs, 1000u);
        }
    }
    EXPECT_EQ(f.game.World().Character("Beta")->friends, all);
    EXPECT_EQ(f.game.Rec().Count("gamechat", "Nessa Grey has been added to your friends list.\n"), 1u);
}

TEST(SocialHandIns, TheThreeCountersGoThroughOneHundredToZeroAndPoisonResetsTheDeep) {
    Social f;
    for (const char* file : {"TheDeep.dat", "Francois.dat", "Tyrina.dat"})
        shared::WriteTextToFile(f.folder + file, "98");
    f.LoginAndWait("Alpha");
    const int32_t deep = 2100000101, francois = 2100000102, tyrina = 2100000103;
    const std::pair<const char*, int32_t> handIns[] = {
        {"Mukkir Biaka Eye", deep},           {"Mukkir Biaka Eye", deep},          {"Glissnal Sleech Shell", francois},
        {"Glissnal Sleech Shell", francois}, {"Sodden Ruschk Arm", tyrina},       {"Sodden Ruschk Arm", tyrina},
        {"Iron Sword", deep},                {"Depraved Shadow Essence", deep},   {"Altered Dark Remoran Fin", deep}};
    f.game.Rec().Clear();
    for (const auto& [item, npc] : handIns) {
        const int32_t id = f.Carried(item);
        ASSERT_NE(id, 0) << item;
        f.game.Give(id, npc);
        f.game.Run(1000);
    }
    std::vector<std::string> said;
    for (const auto& text : f.game.Rec().Texts("chat"))
        if (text.find("If needed") == std::string::npos) said.push_back(text);
    EXPECT_EQ(said, (std::vector<std::string>{
                        "[Plimo] The Deep count is now 99", "[Plimo] The Deep reached 100. Setting count to zero.",
                        "[Plimo] Francois count is now 99", "[Plimo] Francois reached 100. Setting count to zero.",
                        "[Plimo] Tyrina count is now 99", "[Plimo] Tyrina reached 100. Setting count to zero.",
                        "[Plimo] The Deep count is now 1", "[Plimo] Poisoned The Deep. Setting count to zero."}));
    EXPECT_EQ(f.ChatCount("If needed can use notepad to edit " + f.folder + "TheDeep.dat"), 3u);
    for (const char* file : {"TheDeep.dat", "Francois.dat", "Tyrina.dat"})
        EXPECT_EQ(shared::ReadFileToText(f.folder + file), "0") << file;
    // The sword came back: the NPC wants none.
    EXPECT_EQ(f.game.Rec().Count("status", "The Deep is not interested in your Iron Sword."), 1u);
}
