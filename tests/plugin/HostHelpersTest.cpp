// The plugin's small helpers: its registry entry and folder, the slot position file, chat pieces and
// coordinates.
#include <filesystem>

#include <gtest/gtest.h>

#include "plugin/PluginEntry.h"
#include "plugin/host/ChatText.h"
#include "plugin/host/Coordinates.h"
#include "plugin/host/PluginFiles.h"
#include "plugin/host/ShippedData.h"
#include "plugin/host/VordaPlimo3.h"
#include "shared/TextHelpers.h"
#include "tests/support/TestSupport.h"

TEST(PluginFiles, RegistrationReplacesOnlyItsOwnLineAndNamesThePluginFolder) {
    testsupport::TempDir dir;
    const std::string ini = dir.File("host/DecalPlugins.ini");
    // Before the ini file exists, the lookup finds no entry and gives an empty folder rather than
    // failing.
    EXPECT_EQ(plimo::PluginFolderFromRegistry(ini, plimo::kPluginClassId), "");
    testsupport::WriteAll(dir.File("host.ini"), "");
    std::filesystem::create_directories(dir.File("host"));
    testsupport::WriteAll(ini, "[Plugins]\r\n{OTHER}=/opt/other.so\r\n");
    // Registering the same class id twice leaves one line for it: the second call replaces the
    // first path, while the other plugin's line stays in its place and the new line is appended
    // with CRLF.
    ASSERT_TRUE(plimo::RegisterPluginFile(ini, plimo::kPluginClassId, "/opt/plimo/old.so"));
    ASSERT_TRUE(plimo::RegisterPluginFile(ini, plimo::kPluginClassId, "/opt/plimo/libplimo.so"));
    EXPECT_EQ(testsupport::ReadAll(ini), std::string("[Plugins]\r\n{OTHER}=/opt/other.so\r\n") +
                                             plimo::kPluginClassId + "=/opt/plimo/libplimo.so\r\n");
    // The folder is the registered file's path up to and including its last slash.
    EXPECT_EQ(plimo::PluginFolderFromRegistry(ini, plimo::kPluginClassId), "/opt/plimo/");
    // Unregistering removes only this plugin's line, so the file returns to exactly what it held
    // before.
    ASSERT_TRUE(plimo::UnregisterPluginFile(ini, plimo::kPluginClassId));
    EXPECT_EQ(testsupport::ReadAll(ini), "[Plugins]\r\n{OTHER}=/opt/other.so\r\n");
    EXPECT_EQ(plimo::PluginFolderFromRegistry(ini, plimo::kPluginClassId), "");
}

TEST(PluginFiles, SlotPositionsAreCreatedWithDefaultsAndReadLineByLine) {
    testsupport::TempDir dir;
    const std::string folder = dir.Path().string() + "/";
    // With no position file, the defaults are returned and the file is written with them, one per
    // CRLF line.
    EXPECT_EQ(plimo::ReadSlotPositions(folder), (plimo::TSlotPositions{120, 230, 28}));
    EXPECT_EQ(testsupport::ReadAll(folder + "RiruveRav/ToonSwitchPositionInfo.txt"), "120\r\n230\r\n28\r\n");
    // A file with LF endings, an unparsable second line and no third line still yields its first
    // value; each bad or missing line keeps its default.
    testsupport::WriteAll(folder + "RiruveRav/ToonSwitchPositionInfo.txt", "100\nabc\n");
    EXPECT_EQ(plimo::ReadSlotPositions(folder), (plimo::TSlotPositions{100, 230, 28}));
}

// The shipped files reach a new plugin folder in their places; a file the player already has (edited
// recipes, say) is never replaced, and nothing half-copied is left behind.
TEST(PluginFiles, ShippedFilesFillOnlyWhatTheFolderLacks) {
    testsupport::TempDir dir;
    const std::string shipped = dir.File("share/plimo") + "/";
    const std::string folder = dir.File("plugin") + "/";
    std::filesystem::create_directories(shipped + "Dat");
    std::filesystem::create_directories(folder);
    testsupport::WriteAll(shipped + "Dat/RankTitles.xml", "titles");
    testsupport::WriteAll(shipped + "PlimoChefInstall.xml", "book");
    testsupport::WriteAll(folder + "PlimoChefInstall.xml", "my own book");

    std::vector<std::string> failures;
    // The result lists only the relative paths actually copied; the player's existing book is
    // skipped and reported neither as copied nor as failed.
    EXPECT_EQ(plimo::CopyMissingShippedFiles(shipped, folder, &failures), std::vector<std::string>{"Dat/RankTitles.xml"});
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(testsupport::ReadAll(folder + "Dat/RankTitles.xml"), "titles");
    EXPECT_EQ(testsupport::ReadAll(folder + "PlimoChefInstall.xml"), "my own book");
    // No file with a .tmp suffix may remain beside a copied file.
    EXPECT_FALSE(std::filesystem::exists(folder + "Dat/RankTitles.xml.tmp"));
    // A second run finds nothing missing, and a shipped folder that does not exist gives an empty
    // list rather than an error.
    EXPECT_TRUE(plimo::CopyMissingShippedFiles(shipped, folder).empty());
    EXPECT_TRUE(plimo::CopyMissingShippedFiles(dir.File("nowhere"), folder).empty());
}

TEST(PluginFiles, DebugLogLinesGoToTheDaysFile) {
    testsupport::TempDir dir;
    const std::string folder = dir.Path().string() + "/";
    platform::ManualClock clock({2026, 3, 4, 10, 0, 0, 0});
    // The log file's name is built from the clock's year, month and day as digits, and lines are
    // only appended once the logs folder exists.
    plimo::AppendDebugLog(folder, "lost", clock); // no logs folder: nothing is written
    std::filesystem::create_directories(folder + "logs");
    plimo::AppendDebugLog(folder, "one", clock);
    plimo::AppendDebugLog(folder, "two", clock);
    EXPECT_EQ(testsupport::ReadAll(folder + "logs/DebugPlimo20260304.txt"), "one\r\ntwo\r\n");
}

TEST(ChatText, PiecesNeverExceedTheLimitAndCommandsKeepTheirHead) {
    struct Case {
        std::string text;
        size_t limit;
        std::vector<std::string> pieces;
    };
    // Spaces collapse and parentheses become brackets; empty text gives no pieces; text splits at
    // spaces, so with limit 9 "one two" (7) cannot take " three" (13); a word longer than the
    // limit is cut hard; a command head is repeated in every piece and counts toward the limit, so
    // "/x " leaves 3 characters each: abc, def, gh.
    const Case cases[] = {
        {"  hello   (big)  world ", 250, {"hello [big] world"}},
        {"/logout", 250, {"/logout"}},
        {"", 250, {}},
        {"one two three four", 9, {"one two", "three", "four"}},
        {"/say one two three", 13, {"/say one two", "/say three"}},
        {"@tell Bob Smith, aa bb cc",
         20,
         {"@tell Bob Smith, aa", "@tell Bob Smith, bb", "@tell Bob Smith, cc"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"/x abcdefgh", 6, {"/x abc", "/x def", "/x gh"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plimo::ChatPieces(c.text, c.limit), c.pieces) << c.text;

    // An @tell or /tell head runs to the comma, so the name and the comma are repeated on every
    // piece.
    std::string longTell = "/tell Ann,";
    for (int i = 0; i < 120; ++i)
        longTell += " word" + std::to_string(i);
    const auto pieces = plimo::ChatPieces(longTell);
    ASSERT_GT(pieces.size(), 1u);
    std::string rejoined;
    for (const auto& p : pieces) {
        EXPECT_LE(p.size(), plimo::kMaxChatLine);
        EXPECT_EQ(p.rfind("/tell Ann, ", 0), 0u);
        // Each piece starts with "/tell Ann, " and dropping its first ten characters keeps the
        // leading space, so joining the rests rebuilds the original text exactly.
        rejoined += p.substr(10);
    }
    EXPECT_EQ("/tell Ann," + rejoined, longTell);
}

TEST(Coordinates, LandcellAndOffsetsGiveTheMapTexts) {
    const uint32_t landcell = 0xA9B40021; // x-byte A9 (169), y-byte B4 (180)
    EXPECT_EQ(plimo::LandblockText(landcell), "A9B4");
    EXPECT_EQ(plimo::LandblockText(0x00070001), "0007");
    EXPECT_DOUBLE_EQ(plimo::NorthSouth(landcell, 84), (180.0 * 192 - 24384) / 240);
    EXPECT_DOUBLE_EQ(plimo::EastWest(landcell, 84), (169.0 * 192 - 24384) / 240);
    // The number keeps its sign in front and is padded to three digits before the point with three
    // after.
    EXPECT_EQ(plimo::CoordinateNumber(42.5), "042.500");
    EXPECT_EQ(plimo::CoordinateNumber(-3.25), "-003.250");
    // The map text drops the sign and adds N or S (E or W when false); zero gets no letter.
    EXPECT_EQ(plimo::CoordinateText(42.5, true), "42.500N");
    EXPECT_EQ(plimo::CoordinateText(-3.25, true), "3.250S");
    EXPECT_EQ(plimo::CoordinateText(-0.5, false), "0.500W");
    EXPECT_EQ(plimo::CoordinateText(0, false), "0.000");
}

TEST(CharacterScreen, ChecksumIsTheReflectedCrcWithoutFinalInversion) {
    // Empty input leaves the register at its all-ones start value, since no byte is processed and
    // nothing is inverted at the end.
    EXPECT_EQ(plimo::TVordaPlimo3::Crc32NoFinal(""), 0xFFFFFFFFu);
    EXPECT_EQ(plimo::TVordaPlimo3::Crc32NoFinal("123456789"),
              ~0xCBF43926u); // the standard check value, not inverted
}
