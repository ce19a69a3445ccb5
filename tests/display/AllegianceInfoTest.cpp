// The allegiance tracker on a manual clock: the game's replies fed line by line, its requests taken from the
// commands it types, its files and logs read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "plugin/display/AllegianceInfo.h"
#include "shared/DailyLog.h"
#include "shared/TextHelpers.h"
#include "tests/support/TestSupport.h"

using namespace plimo;

namespace {

const char* kTitlesXml = "<?xml version=\"1.0\"?>\n<RankTitles>\n  <Rank level=\"1\">\n    <Male>Yeoman</Male>\n"
                         "    <Female>Yeoman</Female>\n  </Rank>\n  <Rank level=\"2\">\n    <Male>Baronet</Male>\n"
                         "  </Rank>\n  <Rank level=\"3\">\n    <Male>Baron</Male>\n    <Female>Baroness</Female>\n"
                         "    <Female>Sayyida</Female>\n  </Rank>\n</RankTitles>\n";

struct Tracker {
    testsupport::TempDir dir;
    platform::ManualClock clock;
    std::string dat = dir.File("Dat") + "/";
    std::vector<std::string> chat, commands;
    std::vector<std::string> vassals{"Fenna Roe", "Garrick Stone"};
    int size = 0;
    std::unique_ptr<TAllegianceInfo> tracker;

    Tracker() {
        std::filesystem::create_directories(dat);
        testsupport::WriteAll(dat + "RankTitles.xml", kTitlesXml);
    }
    TAllegianceInfo& T() {
        if (!tracker) {
            TAllegianceHost host;
            host.OwnName = [] { return std::string("Alpha"); };
            host.MonarchName = [] { return std::string("Old Harl"); };
            host.PatronName = [] { return std::string("Mira Sund"); };
            host.VassalNames = [this] { return vassals; };
            host.AllegianceSize = [this] { return size; };
            host.Command = [this](const std::string& text) { commands.push_back(text); };
            host.OnChat = [this](const std::string& text, int) { chat.push_back(text); };
            tracker = std::make_unique<TAllegianceInfo>(std::move(host), clock, dat);
            tracker->SetActive(true);
        }
        return *tracker;
    }
    // The next 33-second step.
    void Step() {
        T(); // made now: its steps count from here
        clock.Advance(TAllegianceInfo::kStepMs);
        T().CheckHeartBeat();
    }
    // A reply of the game, each line as the chat window gets it; the heartbeat closes it once its time is up.
    void Reply(const std::vector<std::string>& lines) {
        for (const auto& line : lines) T().ChatStep(line + "\n", 0);
        clock.Advance(TAllegianceInfo::kReplyMs + 1);
        T().CheckHeartBeat();
    }
    std::string File(const std::string& name) { return shared::ReadFileToText(dat + name); }
    std::string Log(const std::string& name) { return File(shared::DailyLogFileName(name, clock.Now())); }
    bool Said(const std::string& line) { return std::find(chat.begin(), chat.end(), line) != chat.end(); }
    std::string LastCommand() { return commands.empty() ? std::string() : commands.back(); }
};

} // namespace

TEST(AllegianceText, TitlesAreCutOnceLongestFirstAndReadFromTheirSource) {
    const std::vector<std::string> titles{"Duke", "Grand Duke", "King", "Yeoman", "Mu'allim"};
    const struct {
        const char* line;
        const char* name; // nullptr: no title
    } cases[] = {
        {"Grand Duke Olaf Sten", "Olaf Sten"},
        {"duke olaf", "olaf"},
        {"Yeoman King Kong", "King Kong"}, // a name that begins with a title's word keeps it
        {"Mu'allim Idris", "Idris"},
        {"Dukes Olaf", nullptr},
        {"King", nullptr},
        {"Archduke Olaf", nullptr},
    };
    for (const auto& c : cases) {
        const auto name = CutRankTitle(c.line, titles);
        if (c.name == nullptr)
            EXPECT_FALSE(name.has_value()) << c.line;
        else
            EXPECT_EQ(name.value_or("-"), c.name) << c.line;
    }
    EXPECT_EQ(RankTitlesFromXml(kTitlesXml),
              (std::vector<std::string>{"Yeoman", "Yeoman", "Baronet", "Baron", "Baroness", "Sayyida"}));
    EXPECT_EQ(CleanReplyLine("      *Baronet Kell Vane*\r\n"), "Baronet Kell Vane");
    EXPECT_EQ(NameForFile("Mu'allim Jo-Ann/../x"), "Mu'allim Jo-Ann____x");
}

TEST(AllegianceInfo, FirstRequestGoesToTheMonarchAndItsReplyBecomesOneRecord) {
    Tracker t;
    t.Step();
    EXPECT_EQ(t.commands, (std::vector<std::string>{"/allegiance Info Old Harl"}));
    EXPECT_TRUE(t.Said("Building"));
    // Online marks, a member's coming online and a vassal line without its indent are no names.
    t.Reply({"Allegiance information for *Baron Old Harl:", "Vassals:", "      Baroness Mira Sund",
             "      *Baronet Kell Vane", "Baron Stray Line", "Kell Vane has come online.", "      Yeoman Oswin Rook"});
    EXPECT_EQ(t.T().Records(), (std::vector<std::string>{"Old Harl,Mira Sund,Kell Vane,Oswin Rook"}));
    EXPECT_EQ(t.File("Old HarlAllegiance.dat"), "Old Harl,Mira Sund,Kell Vane,Oswin Rook\r\n");
    EXPECT_TRUE(t.Said("Allegiance information Added Old Harl,Mira Sund,Kell Vane,Oswin Rook"));
    EXPECT_NE(t.Log("AllegianceHistory").find("Add Old Harl,Mira Sund,Kell Vane,Oswin Rook"), std::string::npos);

    // The next round asks the monarch again, then each vassal; the character itself is read from the game.
    t.size = 6;
    t.Step();
    EXPECT_EQ(t.LastCommand(), "/allegiance Info Old Harl");
    EXPECT_EQ(t.T().Queue(), (std::vector<std::string>{"Mira Sund", "Kell Vane", "Oswin Rook"}));
    t.T().LoadToonToCheckList(); // the saved queue is resumed, not rebuilt
    EXPECT_TRUE(t.Said("Resume Allegiance checking on Mira Sund"));
}

TEST(AllegianceInfo, AChangeIsLoggedOnceAndSavedAtOnce) {
    Tracker t;
    testsupport::WriteAll(t.dat + "Old HarlAllegiance.dat", "Old Harl,Mira Sund,Kell Vane\r\n");
    t.Step();
    EXPECT_TRUE(t.Said("Load Allegiance. Count 1"));
    EXPECT_EQ(t.LastCommand(), "/allegiance Info Old Harl");
    const std::vector<std::string> reply{"Allegiance information for Baron Old Harl:", "Vassals:",
                                         "      Baroness Mira Sund"};
    t.Reply(reply);
    EXPECT_TRUE(t.Said("Allegiance information change. Was Old Harl,Mira Sund,Kell Vane Now Old Harl,Mira Sund"));
    // On disk before the round ends: a run that stops now has nothing to log again.
    EXPECT_EQ(t.File("Old HarlAllegiance.dat"), "Old Harl,Mira Sund\r\n");
    t.Step();
    t.Reply(reply);
    const std::string history = t.Log("AllegianceHistory");
    const std::string change = "Toon Info change. Was Old Harl,Mira Sund,Kell Vane Now Old Harl,Mira Sund";
    EXPECT_NE(history.find(change), std::string::npos);
    EXPECT_EQ(history.find(change), history.rfind(change));
}

TEST(AllegianceInfo, AReplyWithAnUnknownTitleIsNeverStoredUnderAnotherOfItsNames) {
    Tracker t;
    testsupport::WriteAll(t.dat + "Old HarlAllegiance.dat", "Old Harl,Kell Vane\r\nKell Vane,Old Harl,Idris Qal\r\n");
    t.Step();
    t.Step();
    ASSERT_EQ(t.LastCommand(), "/allegiance Info Idris Qal");
    // Asked about Idris, whose title the tracker does not know: the patron would be the first name it can cut.
    const std::vector<std::string> reply{"Allegiance information for Grand Vizier Idris Qal:",
                                         "Patron: Baronet Kell Vane", "Vassals:", "      Sayyida Layla Dune"};
    for (int round = 0; round < 2; ++round) {
        t.Reply(reply);
        EXPECT_TRUE(t.Said("Invalid info. Will retest Kell Vane,Layla Dune")) << round;
    }
    EXPECT_EQ(t.T().Records(), (std::vector<std::string>{"Old Harl,Kell Vane", "Kell Vane,Old Harl,Idris Qal"}));
    // Asked again by the name the game knows, not with the title in front of it.
    EXPECT_EQ(t.T().Queue(), (std::vector<std::string>{"Idris Qal"}));
    EXPECT_EQ(t.T().Breaks(), (std::vector<std::string>{"Grand Vizier Idris Qal"}));
    EXPECT_NE(t.Log("AllegianceBreak").find("Grand Vizier Idris Qal:Allegiance information for Grand Vizier Idris Qal:"),
              std::string::npos);
    EXPECT_TRUE(t.Said("Unknown Rank encountered. Let me know about it. Information stored in " + t.dat +
                       "AllegianceBreak and AllegianceNewRankTitles."));
}

TEST(AllegianceInfo, TitlesAreGuessedOneWordAtATime) {
    // A break line A B C D is tried as title A with name B C D, then as title A B with name C D, and so on.
    for (const bool confirmed : {true, false}) {
        Tracker t;
        t.Step();
        t.Reply({"Allegiance information for Baron Old Harl:", "Vassals:", "      Grand Vizier Idris Qal"});
        t.commands.clear();
        t.Step();
        t.Step();
        EXPECT_EQ(t.commands, (std::vector<std::string>{"/allegiance Info Vizier Idris Qal", "/allegiance Info Idris Qal"}));
        if (confirmed) {
            t.Reply({"Allegiance information for Grand Vizier Idris Qal:", "Patron: Baron Old Harl"});
            EXPECT_TRUE(t.T().Breaks().empty());
            EXPECT_EQ(t.T().RankTitles().back(), "Grand Vizier");
            EXPECT_NE(t.File("RankTitles.dat").find("Grand Vizier\r\n"), std::string::npos);
            EXPECT_NE(t.Log("AllegianceNewRankTitles").find("New Rank Title=Grand Vizier Toon=Idris Qal Race=? Rank-?"),
                      std::string::npos);
            // The confirming reply is read with the title it taught.
            EXPECT_TRUE(t.Said("Allegiance information Added Idris Qal,Old Harl"));
        } else {
            t.Step();
            EXPECT_EQ(t.LastCommand(), "/allegiance Info Qal");
            t.Step(); // "Qal" holds no blank: the line is given up
            EXPECT_TRUE(t.T().Breaks().empty());
            EXPECT_EQ(t.commands.size(), 3u);
            EXPECT_EQ(std::count(t.T().RankTitles().begin(), t.T().RankTitles().end(), "Grand Vizier"), 0);
        }
    }
}

TEST(AllegianceInfo, ATitleBeforeTheCharactersOwnNameIsLearnedWithoutAsking) {
    Tracker t;
    t.Step();
    t.Reply({"Allegiance information for Baroness Mira Sund:", "Vassals:", "      High Warden Alpha"});
    t.commands.clear();
    t.Step();
    t.Step();
    EXPECT_EQ(t.commands, (std::vector<std::string>{"/allegiance Info Warden Alpha"}));
    EXPECT_EQ(t.T().RankTitles().back(), "High Warden");
    EXPECT_TRUE(t.T().Breaks().empty());
}

TEST(AllegianceInfo, ARefusedRequestIsAskedAgainAtTheNextStepAndTheCharacterIsReadFromTheGame) {
    Tracker t;
    testsupport::WriteAll(t.dat + "Old HarlAllegianceCheck.dat", "Alpha\r\nKell Vane\r\n");
    t.Step();
    EXPECT_TRUE(t.Said("Resume Allegiance checking on Alpha"));
    EXPECT_TRUE(t.commands.empty());
    EXPECT_EQ(t.T().Records(), (std::vector<std::string>{"Alpha,Mira Sund,Fenna Roe,Garrick Stone"}));
    EXPECT_EQ(t.File("Old HarlAllegianceCheck.dat"), "Kell Vane\r\n");
    t.Step();
    EXPECT_EQ(t.LastCommand(), "/allegiance Info Kell Vane");
    t.T().ChatStep("You must wait 12 seconds before using this command again.\n", 7);
    t.Step();
    EXPECT_EQ(t.commands, (std::vector<std::string>{"/allegiance Info Kell Vane", "/allegiance Info Kell Vane"}));
    EXPECT_TRUE(t.T().Queue().empty());
}
