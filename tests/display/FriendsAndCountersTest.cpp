// The friends list and the hand-in counters on their own: what they take from the game's lines and what they
// keep in their files.
#include <gtest/gtest.h>

#include "plugin/display/ClassTheDeepCounter.h"
#include "plugin/display/FriendsClass.h"
#include "shared/TextHelpers.h"
#include "tests/support/TestSupport.h"

using namespace plimo;

TEST(FriendsClass, CollectsTheGamesListWhileItsLinesKeepComingAndKeepsOneSortedEntryPerName) {
    testsupport::TempDir dir;
    platform::ManualClock clock;
    const std::string file = dir.File("folder/FriendsMasterList.txt"); // the folder is made on the first save
    TFriendsClass friends(file, clock);
    friends.StartCollecting();
    const struct {
        uint64_t after;
        const char* line;
    } lines[] = {{1500, "mira sund (Online)\n"}, {1500, "Bram Cole\n"}, {1500, "Mira Sund"},
                 {400, "[General] Tobin Marsh says, \"hi\""}};
    for (const auto& l : lines) {
        clock.Advance(l.after);
        ASSERT_TRUE(friends.IsCollecting()) << l.line;
        friends.CollectLine(l.line);
    }
    // The channel line did not hold the list open: two seconds after the last name it has ended.
    clock.Advance(1601);
    EXPECT_FALSE(friends.IsCollecting());
    friends.CollectLine("Late Line");
    EXPECT_EQ(friends.Master().Keys(), (std::vector<std::string>{"Bram Cole", "mira sund"}));
    EXPECT_EQ(shared::ReadFileToText(file), "Bram Cole\r\nmira sund\r\n");

    friends.ImportOldList("\nJun Tao\nBRAM COLE\n\n");
    // A fresh start reads the file before it adds, and the player's edit of it counts.
    shared::WriteTextToFile(file, shared::ReadFileToText(file) + "Nessa Grey\r\n");
    TFriendsClass later(file, clock);
    later.LoadAll();
    std::vector<std::string> sent;
    while (later.HasPending()) sent.push_back(later.NextPending());
    EXPECT_EQ(sent, (std::vector<std::string>{"Bram Cole", "Jun Tao", "mira sund", "Nessa Grey"}));
    EXPECT_EQ(later.NextPending(), "");
}

namespace {
struct Counters {
    testsupport::TempDir dir;
    std::string folder = dir.Path().string() + "/";
    std::vector<std::string> chat;
    TClassTheDeepCounter Client() {
        TClassTheDeepCounter c(folder);
        c.OnChat = [this](const std::string& text, int) { chat.push_back(text); };
        return c;
    }
    std::string Count(const char* file) { return shared::ReadFileToText(folder + file); }
};
} // namespace

TEST(HandInCounters, CountToOneHundredThenStartAgainAndTheDeepIsPoisoned) {
    Counters f;
    auto counters = f.Client();
    EXPECT_EQ(counters.Trophies(), TClassTheDeepCounter::DefaultTrophies());
    EXPECT_EQ(shared::SplitLines(f.Count("TheTrophies.dat")).size(), 12u);
    // A missing count file counts from 0 and is made by the first hand-in.
    counters.StatusStep("You give Tyrina of Arwic Sodden Ruschk Arm.");
    EXPECT_EQ(f.Count("Tyrina.dat"), "1");
    shared::WriteTextToFile(f.folder + "Francois.dat", "98");
    counters.StatusStep("You give Francois di Terli Glissnal Sleech Shell.");
    counters.StatusStep("You give Francois di Terli Glissnal Sleech Shell.");
    EXPECT_EQ(f.Count("Francois.dat"), "0");
    // Not a trophy of the list, or another recipient: nothing changes.
    counters.StatusStep("You give Francois di Terli Iron Sword.");
    counters.StatusStep("You give Mira Sund Mukkir Biaka Eye.");
    EXPECT_EQ(f.Count("Francois.dat"), "0");
    // A count edited by hand is continued; a text that is no number starts again.
    shared::WriteTextToFile(f.folder + "TheDeep.dat", "not a number");
    counters.StatusStep("You give The Deep Mukkir Biaka Eye.");
    EXPECT_EQ(f.Count("TheDeep.dat"), "1");
    counters.StatusStep("You give The Deep Altered Dark Remoran Fin.");
    EXPECT_EQ(f.Count("TheDeep.dat"), "0");
    const std::string edit = "If needed can use notepad to edit " + f.folder;
    EXPECT_EQ(f.chat, (std::vector<std::string>{"Tyrina count is now 1", edit + "Tyrina.dat", "Francois count is now 99",
                                                edit + "Francois.dat", "Francois reached 100. Setting count to zero.",
                                                edit + "Francois.dat", "The Deep count is now 1", edit + "TheDeep.dat",
                                                "Poisoned The Deep. Setting count to zero."}));
}

TEST(HandInCounters, TwoClientsCountOnFromEachOther) {
    Counters f;
    auto first = f.Client();
    auto second = f.Client();
    for (int i = 0; i < 3; ++i) {
        first.StatusStep("You give The Deep Dark Remoran Fin.");
        second.StatusStep("You give The Deep Fouled Remoran Fin.");
    }
    EXPECT_EQ(f.Count("TheDeep.dat"), "6");
    EXPECT_EQ(f.chat.back(), "If needed can use notepad to edit " + f.folder + "TheDeep.dat");
    EXPECT_EQ(f.chat[f.chat.size() - 2], "The Deep count is now 6");
}

// Two clients share the master list and the player edits it by hand: every change reads the file first, so
// a name another client added stays and one the player took out does not come back.
TEST(FriendsClass, TwoClientsAndAHandEditKeepEachOthersChanges) {
    testsupport::TempDir dir;
    platform::ManualClock clock;
    const std::string file = dir.File("FriendsMasterList.txt");
    shared::WriteTextToFile(file, "Bram Cole\r\nJun Tao\r\n");
    TFriendsClass first(file, clock), second(file, clock);
    first.ImportOldList("Mira Sund");
    second.ImportOldList("Nessa Grey");
    shared::WriteTextToFile(file, "Bram Cole\r\nMira Sund\r\nNessa Grey\r\n"); // Jun Tao taken out by hand
    first.StartCollecting();
    first.CollectLine("Tobin Marsh (Online)");
    EXPECT_EQ(shared::ReadFileToText(file), "Bram Cole\r\nMira Sund\r\nNessa Grey\r\nTobin Marsh\r\n");
}
