// The per-character option file: defaults, reading rules, migration, repair and replacement.
#include <filesystem>

#include <gtest/gtest.h>

#include "plugin/host/AppConfig.h"
#include "shared/TextHelpers.h"
#include "tests/support/TestSupport.h"

using plimo::TAppConfig;
namespace cfg = plimo::cfg;
namespace fs = std::filesystem;

namespace {
struct ConfigFolder {
    testsupport::TempDir dir;
    std::string folder = dir.Path().string() + "/plugin/";
    ConfigFolder() { fs::create_directories(folder + "Config"); }
    std::string File(const std::string& key) { return folder + "Config/" + key + "PlimoConfig.dat"; }
};

bool SameRect(const plimo::decal::Rect& r, int l, int t, int rt, int b) {
    return r.left == l && r.top == t && r.right == rt && r.bottom == b;
}
} // namespace

TEST(AppConfig, ANewFileHoldsTheFortyOneDefaultLines) {
    ConfigFolder f;
    TAppConfig config(f.folder, TAppConfig::CharacterKey("  Ann ", "Frost "));
    EXPECT_EQ(config.Key(), "AnnOfFrost");
    EXPECT_EQ(config.FileName(), f.File("AnnOfFrost"));
    const auto lines = shared::SplitLines(testsupport::ReadAll(f.File("AnnOfFrost")));
    ASSERT_EQ(lines.size(), 41u);
    EXPECT_EQ(lines, TAppConfig::DefaultLines());
    EXPECT_EQ(lines[4], "UbersMajor =TRUE");
    EXPECT_EQ(lines[35], "765,55,115,217");
    EXPECT_TRUE(config.Flag(cfg::UbersMajor));
    EXPECT_FALSE(config.Flag(cfg::CrittersShowHealth));
    EXPECT_TRUE(SameRect(config.ReadPosition(1), 300, 80, 400, 400));
    EXPECT_TRUE(SameRect(config.ReadPaperDollPosition(), 765, 55, 115, 217));
    // No temporary file is left beside it.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(f.folder + "Config"))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
}

TEST(AppConfig, LinesAreReadByTheirExactRules) {
    ConfigFolder f;
    std::vector<std::string> lines = TAppConfig::DefaultLines();
    lines[4] = "UbersMajor=TRUE";  // the key lacks its trailing blank
    lines[3] = "UbersEnable=true"; // letter case matters
    lines[9] = "x";                // not a number: 0
    lines[13] = " abc ";           // not a number: 1 on the "until" and mana lines
    lines[14] = " 77 ";
    lines[25] = "1,2,3";      // three parts: the fallback rectangle
    lines[26] = "10,x,30,40"; // a part that is not a number takes its field's fallback
    lines[35] = "5,6";
    testsupport::WriteAll(f.File("AnnOfFrost"), shared::LinesText(lines));
    TAppConfig config(f.folder, "AnnOfFrost");
    EXPECT_FALSE(config.Flag(cfg::UbersMajor));
    EXPECT_FALSE(config.Flag(cfg::UbersEnable));
    EXPECT_EQ(config.ReadNumber(cfg::BelowHealth), 0);
    EXPECT_EQ(config.ReadNumber(cfg::UntilStamina), 1);
    EXPECT_EQ(config.ReadNumber(cfg::BelowMana), 77);
    EXPECT_TRUE(SameRect(config.ReadPosition(1), 30, 80, 400, 400));
    EXPECT_TRUE(SameRect(config.ReadPosition(2), 10, 80, 30, 40));
    EXPECT_TRUE(SameRect(config.ReadPaperDollPosition(), 30, 80, 400, 400));
    EXPECT_EQ(config.ReadMethod(cfg::HealVia), "0");

    config.SetFlag(cfg::UbersMajor, true);
    config.WritePosition(7, {1, 2, 3, 4});
    config.WriteNumber(cfg::UntilMana, 42);
    const auto saved = shared::SplitLines(testsupport::ReadAll(f.File("AnnOfFrost")));
    EXPECT_EQ(saved[4], "UbersMajor =TRUE");
    EXPECT_EQ(saved[33], "1,2,3,4");
    EXPECT_EQ(saved[15], "42");
}

TEST(AppConfig, ShortFilesAreRepairedLongOnesKeptAndOldOnesMoved) {
    ConfigFolder f;
    {
        TAppConfig config(f.folder, "AnnOfFrost");
        config.WriteNumber(cfg::BelowHealth, 55);
        config.SetFlag(cfg::Spam, false);
    }
    // The last five lines deleted: exactly those come back, the others keep their values.
    auto lines = shared::SplitLines(testsupport::ReadAll(f.File("AnnOfFrost")));
    lines.resize(36);
    testsupport::WriteAll(f.File("AnnOfFrost"), shared::LinesText(lines));
    {
        TAppConfig config(f.folder, "AnnOfFrost");
        EXPECT_EQ(config.Lines().size(), 41u);
        EXPECT_EQ(config.ReadNumber(cfg::BelowHealth), 55);
        EXPECT_FALSE(config.Flag(cfg::Spam));
        EXPECT_TRUE(config.Flag(cfg::UbersLegendary));
    }
    // More than 41 lines are kept as they are.
    lines = shared::SplitLines(testsupport::ReadAll(f.File("AnnOfFrost")));
    lines.push_back("extra");
    testsupport::WriteAll(f.File("AnnOfFrost"), shared::LinesText(lines));
    EXPECT_EQ(TAppConfig(f.folder, "AnnOfFrost").Lines().size(), 42u);

    // A file at the older place moves to Config/; the same name on another server has its own file.
    testsupport::WriteAll(f.folder + "BobOfFrostPlimoConfig.dat", "ChiefEnable=FALSE\r\n");
    TAppConfig moved(f.folder, "BobOfFrost");
    EXPECT_FALSE(fs::exists(f.folder + "BobOfFrostPlimoConfig.dat"));
    EXPECT_FALSE(moved.Flag(cfg::ChiefEnable));
    EXPECT_EQ(moved.Lines().size(), 41u);
    TAppConfig other(f.folder, "BobOfThistle");
    EXPECT_TRUE(other.Flag(cfg::ChiefEnable));
    EXPECT_NE(other.FileName(), moved.FileName());
}

TEST(AppConfig, AFileThatCannotBeWrittenFailsLoudly) {
    ConfigFolder f;
    fs::remove_all(f.folder + "Config");
    testsupport::WriteAll(f.folder + "Config", "not a folder");
    EXPECT_THROW(TAppConfig(f.folder, "AnnOfFrost"), std::runtime_error);
}
