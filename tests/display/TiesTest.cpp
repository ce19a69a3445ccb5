// The ties file: its exact form, the old server-first keys of this server turned round, texts that hold
// the file's own markup, and which characters count as this server's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plugin/display/ClassTies.h"
#include "tests/support/TestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// Each Ties owns its own temporary folder, so two in one test (t and again) never share a file.
// dir is declared before ties because members are built in declaration order and ties needs dir's
// path.
struct Ties {
    testsupport::TempDir dir;
    Lines chat;
    plimo::TClassTies ties{dir.Path().string() + "/"};
    explicit Ties(const std::string& name = "Bob", const std::string& server = "Frost") {
        ties.SetOwnCharacter(name, server);
        // Chat is recorded as the colour number, a space and the text, so expectations such as "13
        // GetTies: ..." check the colour as well.
        ties.OnChat = [this](const std::string& text, int colour) {
            chat.push_back(std::to_string(colour) + " " + text);
        };
    }
    std::string File() { return testsupport::ReadAll(ties.FileName()); }
};

// The exact expected file. Rows come in insertion order, and the columns are always Primary,
// Secondary, LSTie, LifeStone. Empty columns are written as empty elements, and & < > are escaped
// so a value holding "</Secondary>" cannot end its element early.
const char* kGolden =
    "<PlimoToonInfo>\n<Ties>\n"
    "   <Toon Server>\n      <ToonServer>Bob of Frost</ToonServer>\n      <Primary>Colo &amp; beyond</Primary>\n"
    "      <Secondary>&lt;/Secondary&gt; trick</Secondary>\n      <LSTie></LSTie>\n"
    "      <LifeStone>Yaraq</LifeStone>\n   </Toon Server>\n"
    "   <Toon Server>\n      <ToonServer>Cara of Frostfell</ToonServer>\n      <Primary>Aerlinthe</Primary>\n"
    "      <Secondary></Secondary>\n      <LSTie></LSTie>\n      <LifeStone></LifeStone>\n   </Toon Server>\n"
    "</Ties>\n</PlimoToonInfo>\n";

} // namespace

TEST(Ties, CommandsWriteTheFileWhichReadsBackWhole) {
    Ties t;
    // No row: nothing is written.
    EXPECT_FALSE(t.ties.Save());
    EXPECT_FALSE(std::filesystem::exists(t.ties.FileName()));

    t.ties.SetOwnTie(plimo::TTieColumn::Primary, "Colo & beyond");
    t.ties.SetOwnTie(plimo::TTieColumn::Secondary, "</Secondary> trick");
    t.ties.SetOwnTie(plimo::TTieColumn::LifeStone, "Yaraq");
    t.ties.SetTie("Cara of Frostfell", plimo::TTieColumn::Primary, "Aerlinthe");
    // No Save call comes between the commands and this read, so each command writes the file
    // itself.
    EXPECT_EQ(t.File(), kGolden);

    Ties again;
    testsupport::WriteAll(again.ties.FileName(), kGolden);
    again.ties.LoadTies();
    ASSERT_EQ(again.ties.Rows().size(), 2u);
    // GetTies gives the columns in file order, unescaped, with an empty column as a single space.
    EXPECT_EQ(again.ties.GetTies("Bob of Frost"), (Lines{"Colo & beyond", "</Secondary> trick", " ", "Yaraq"}));
    EXPECT_EQ(again.ties.FileText(), kGolden);
    // An unknown key still gives four single spaces and adds one colour-13 chat line.
    EXPECT_EQ(again.ties.GetTies("Nobody of Frost"), (Lines{" ", " ", " ", " "}));
    EXPECT_EQ(again.chat, Lines{"13 GetTies: did not find toon name. Nobody of Frost"});
}

TEST(Ties, OldServerFirstKeysOfThisServerAreTurnedRoundAndOnlyThisServerIsListed) {
    Ties t("Bob", "Frost");
    auto block = [](const std::string& key, const std::string& primary) {
        return "   <Toon Server>\n      <ToonServer>" + key + "</ToonServer>\n      <Primary>" + primary +
               "</Primary>\n   </Toon Server>\n";
    };
    // Only "Frost of Bob" is turned round. "Leafcull of Dana" and "Eli of Frostfell" end with
    // other servers, and "Frost of Winter of Frost" already ends with " of Frost".
    testsupport::WriteAll(t.ties.FileName(),
                          "<PlimoToonInfo>\n<Ties>\n" + block("Frost of Bob", "Colo") +
                              block("Leafcull of Dana", "Hebian-to") + block("Eli of Frostfell", "Sanamar") +
                              // A character whose name begins with the server's is already name-first.
                              block("Frost of Winter of Frost", "Qalaba'r") + "</Ties>\n</PlimoToonInfo>\n");
    t.ties.LoadTies();
    Lines keys;
    for (const auto& row : t.ties.Rows()) keys.push_back(row.Key);
    EXPECT_EQ(keys, (Lines{"Bob of Frost", "Leafcull of Dana", "Eli of Frostfell", "Frost of Winter of Frost"}));
    // The conversion is saved at once.
    EXPECT_NE(t.File().find("<ToonServer>Bob of Frost</ToonServer>"), std::string::npos);

    // ListTies lists just the keys ending in " of Frost", so Eli of Frostfell is left out. The own
    // character's key comes in colour 5 and the other in 2. The column lines follow in the order
    // Primary, Secondary, lifestone, lstie, which differs from the file's order.
    t.ties.ListTies();
    EXPECT_EQ(t.chat, (Lines{"5 Bob of Frost", "13 - Primary Colo", "13 - Secondary ", "13 - lifestone ",
                             "13 - lstie ", "2 Frost of Winter of Frost", "13 - Primary Qalaba'r",
                             "13 - Secondary ", "13 - lifestone ", "13 - lstie "}));
}

// Two clients (or the player with a text editor) share the file: each write reads it first, so neither
// loses what the other wrote since.
TEST(Ties, TwoClientsAndAHandEditKeepEachOthersChanges) {
    Ties bob("Bob", "Frost");
    // Built on bob's folder, so both clients read and write the same file.
    plimo::TClassTies cara(bob.dir.Path().string() + "/");
    cara.SetOwnCharacter("Cara", "Frost");
    bob.ties.LoadTies();
    cara.LoadTies();
    bob.ties.SetOwnTie(plimo::TTieColumn::Primary, "Colo");
    cara.SetOwnTie(plimo::TTieColumn::Primary, "Aerlinthe");
    // The player edits Bob's lifestone by hand while both clients run.
    std::string text = bob.File();
    // 23 is the length of "<LifeStone></LifeStone>". find hits Bob's row first because his row was
    // written first.
    text.replace(text.find("<LifeStone></LifeStone>"), 23, "<LifeStone>Yaraq</LifeStone>");
    testsupport::WriteAll(bob.ties.FileName(), text);
    // This write rereads the file, so the hand-set lifestone and Cara's row both survive it.
    bob.ties.SetOwnTie(plimo::TTieColumn::Secondary, "Sanamar");

    // A third client that loaded nothing earlier shows what the file itself now holds.
    plimo::TClassTies fresh(bob.dir.Path().string() + "/");
    fresh.SetOwnCharacter("Dan", "Frost");
    fresh.LoadTies();
    EXPECT_EQ(fresh.GetTies("Bob of Frost"), (Lines{"Colo", "Sanamar", " ", "Yaraq"}));
    EXPECT_EQ(fresh.GetTies("Cara of Frost"), (Lines{"Aerlinthe", " ", " ", " "}));
}
