#include "plugin/display/DyeColours.h"

#include <cmath>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "plugin/display/DyeReference.h"
#include "shared/TextHelpers.h"
#include "tests/support/TestSupport.h"

using namespace plimo;

TEST(DyeColourValues, PaletteValuesSplitIntoPaletteAndOffset) {
    const struct {
        int64_t value, palette, offset;
    } cases[] = {{4 * 65536 + 12, 4, 12}, {0, 0, 0}, {65535, 0, 65535}, {0x0BEF0000, 0x0BEF, 0}, {0x7FFF0001, 0x7FFF, 1}};
    for (const auto& c : cases) {
        const auto s = SplitColorValue(c.value);
        EXPECT_EQ(s.palette, c.palette) << c.value;
        EXPECT_EQ(s.offset, c.offset) << c.value;
    }
}

TEST(DyeColourValues, ColourOrdersAndTexts) {
    EXPECT_EQ(SwapRedBlue(0x123456), 0x563412u);
    EXPECT_EQ(SwapRedBlue(SwapRedBlue(0xABCDEF)), 0xABCDEFu);
    EXPECT_EQ(ReversePairs("123456"), "563412");
    EXPECT_EQ(ReversePairs("12345"), "12345");
    EXPECT_EQ(Hex6(0xAB), "0000AB");
    EXPECT_EQ(Hex6(0x1234567), "1234567");
    EXPECT_EQ(ParseHexText(" $00ff10 "), 0xFF10u);
    EXPECT_EQ(ParseHexText("#A0"), 0xA0u);
    EXPECT_FALSE(ParseHexText("12G4"));
    EXPECT_FALSE(ParseHexText(""));
    // RGB text, the platform value of the same colour, and the reversed text agree.
    const uint32_t rgb = static_cast<uint32_t>(*ParseHexText("C81E32"));
    EXPECT_EQ(Hex6(SwapRedBlue(rgb)), ReversePairs("C81E32"));
}

// Known values of the platform's 0-240 conversion (the system colour dialog shows the same).
TEST(DyeColourValues, HueLuminanceSaturationOfKnownColours) {
    const struct {
        uint32_t rgb;
        THls hls;
    } cases[] = {
        {0xFF0000, {0, 120, 240}},   {0x00FF00, {80, 120, 240}},  {0x0000FF, {160, 120, 240}},
        {0xFFFFFF, {160, 240, 0}},   {0x000000, {160, 0, 0}},     {0x808080, {160, 120, 0}},
        {0xFFFF00, {40, 120, 240}},  {0x00FFFF, {120, 120, 240}}, {0xFF00FF, {200, 120, 240}},
        {0x800000, {0, 60, 240}},    {0xFF8080, {0, 180, 240}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RgbToHls(c.rgb), c.hls) << Hex6(c.rgb);
        EXPECT_EQ(PlatformToHls(SwapRedBlue(c.rgb)), c.hls) << Hex6(c.rgb);
        // Back again: these colours sit exactly on the 0-240 grid (128 of 255 does not: 120 gives 127).
        if (c.rgb != 0x808080) {
            EXPECT_EQ(SwapRedBlue(HlsToPlatform(c.hls)), c.rgb) << Hex6(c.rgb);
        }
    }
    EXPECT_EQ(PackHls(0xFF0000), 0u * 65536 + 240 * 256 + 120);
    EXPECT_EQ(UnpackHls(PackHls(0x00FF00)), 0x00FF00u);
    EXPECT_EQ(SwapRedBlue(HlsToPlatform(RgbToHls(0x808080))), 0x7F7F7Fu);
    EXPECT_FALSE(UnpackHls(241u * 65536));
}

TEST(DyeColourValues, DistanceStaysFiniteAcrossTheWholeRange) {
    const double d = HlsDistance({0, 0, 0}, {240, 240, 240});
    EXPECT_TRUE(std::isfinite(d));
    EXPECT_DOUBLE_EQ(d, 3 * std::ldexp(1.0, 240));
    EXPECT_DOUBLE_EQ(HlsDistance({5, 5, 5}, {5, 5, 5}), 3.0);
    EXPECT_LT(HlsDistance({0, 0, 0}, {239, 0, 0}), HlsDistance({0, 0, 0}, {240, 0, 0}));
}

TEST(DyeColourValues, ClosestPaletteEntry) {
    const std::vector<std::string> entries = {"AAAAAA", "FF0000", "00FF00", "FF0000", "0000FF"};
    // Exact text: that entry, even the grey placeholder.
    auto m = ClosestPaletteEntry(entries, "00ff00");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->index, 2);
    EXPECT_EQ(m->indexText, "$002");
    EXPECT_EQ(m->value, "00FF00");
    EXPECT_EQ(m->reversed, "00FF00");
    // Nearest by hue, luminance and saturation; two equal entries: the first.
    m = ClosestPaletteEntry(entries, "F00000");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->index, 1);
    EXPECT_EQ(m->reversed, "0000FF");
    // Black against white and a dark grey: a luminance difference of 240 compares without overflow.
    m = ClosestPaletteEntry({"FFFFFF", "101010"}, "000000");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->index, 1);
    // Only placeholders: nothing.
    EXPECT_FALSE(ClosestPaletteEntry({"AAAAAA"}, "123456"));
    EXPECT_FALSE(ClosestPaletteEntry(entries, "zz"));
}

namespace {
struct DyeTable {
    testsupport::TempDir dir;
    std::string folder = dir.Path().string() + "/";
    DyeTable() { std::filesystem::create_directories(dir.Path() / "Dat"); }
    void Write(const std::string& name, const std::string& text) {
        shared::WriteTextToFile(folder + "Dat/" + name, text);
    }
    std::string Read() { return shared::ReadFileToText(folder + "Dat/DCS.XML"); }
};

// A leather coat of one model with the textures and palettes given.
TAppearance Coat(std::vector<TAppearance::Texture> textures, std::vector<TAppearance::Palette> palettes) {
    TAppearance coat;
    coat.objectId = 5001;
    coat.name = "Leather Coat";
    coat.category = 4;
    coat.models = {{0, 0x1234}};
    coat.textures = std::move(textures);
    coat.palettes = std::move(palettes);
    return coat;
}
} // namespace

TEST(DyeColourTable, ReadsWholeNamesAndRewritesDuplicatesOnce) {
    DyeTable t;
    t.Write("DCSStart.XML", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<dcs>\r\n   <colortable>\r\n"
                            "      <ac_color id=\"2\" rgb=\"FF0000\" name=\"Blood Red\" hue=\"0\" />\r\n"
                            "      <ac_color id=\"10\" rgb=\"0000FF\" name=\"Deep Blue\" hue=\"160\" />\r\n"
                            "      <ac_color id=\"2\" rgb=\"C80000\" name=\"Dark Blood Red\" hue=\"0\" />\r\n"
                            "      <ac_color id=\"3\" rgb=\"\" name=\"none\" hue=\"0\" />\r\n"
                            "   </colortable>\r\n</dcs>\r\n");
    TColorSystemClass c(t.folder);
    ASSERT_TRUE(c.LoadDyeTable());
    ASSERT_EQ(c.Count(), 2u);
    EXPECT_EQ(c.ColorName(2 * 65536 + 7), "Dark Blood Red");
    // The duplicate went: the file holds the written form, in key order, the second line's values.
    EXPECT_EQ(t.Read(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<dcs>\r\n   <colortable>\r\n"
                        "      <ac_color id=\"10\" rgb=\"0000FF\" name=\"Deep Blue\" hue=\"160\" />\r\n"
                        "      <ac_color id=\"2\" rgb=\"C80000\" name=\"Dark Blood Red\" hue=\"0\" />\r\n"
                        "   </colortable>\r\n</dcs>\r\n");
    // Read again, the names survive whole and nothing is rewritten.
    TColorSystemClass again(t.folder);
    ASSERT_TRUE(again.LoadDyeTable());
    EXPECT_EQ(again.ColorName(10 * 65536), "Deep Blue");
    const auto of = again.ColorOf(10 * 65536 + 3);
    EXPECT_TRUE(of.known);
    EXPECT_EQ(of.rgb, "0000FF");
    EXPECT_EQ(of.bgr, "FF0000");
    EXPECT_EQ(of.hue, 160);
    EXPECT_EQ(of.paletteText, "10-3");
    // Blue's hue sorts after red's.
    EXPECT_EQ(again.ColoursByHue().front().name, "Dark Blood Red");
    EXPECT_EQ(again.ClosestColor("1010F0")->name, "Deep Blue");
}

TEST(DyeColourTable, MissingFilesAndUnknownPalettesGiveTheGreyDefault) {
    DyeTable t;
    TColorSystemClass c(t.folder);
    std::vector<std::string> log;
    c.OnDebugLog = [&](const std::string& l) { log.push_back(l); };
    EXPECT_FALSE(c.LoadDyeTable());
    const auto of = c.ColorOf(99 * 65536);
    EXPECT_FALSE(of.known);
    EXPECT_EQ(of.rgb, "AAAAAA");
    EXPECT_EQ(of.name, "");
    EXPECT_EQ(c.ColorName(99 * 65536), "");
    EXPECT_EQ(c.ColorName(99 * 65536 + 1), "");
    EXPECT_EQ(log.size(), 1u) << "an unknown colour is logged once, never shown in a dialog";
    EXPECT_FALSE(c.ClosestColor("FF0000"));
}

TEST(DyeColourAppearance, RecordsArmourAndClothingColourSets) {
    DyeTable t;
    t.Write("DCS.XML", "<ac_color id=\"2\" rgb=\"FF0000\" name=\"Red\" hue=\"0\" />\r\n");
    TColorSystemClass c(t.folder);
    c.LoadDyeTable();
    TAppearance a;
    a.objectId = 5001;
    a.name = "Leather Coat";
    a.category = 2;
    a.models = {{0, 0x1234}, {1, 0x99}};
    a.textures = {{1, 0x100, 0x200}, {2, 0x300, 0x400}};
    // Palettes with the same value in a row make one set.
    a.palettes = {{2, 12, 8}, {2, 12, 8}, {7, 0, 4}};
    c.LogAppearance(a);
    int64_t model = 0;
    const auto sets = c.ColourSets(5001, &model);
    ASSERT_TRUE(sets);
    EXPECT_EQ(model, 0x1234);
    ASSERT_EQ(sets->size(), 2u);
    EXPECT_EQ((*sets)[0].value, 2 * 65536 + 12);
    EXPECT_EQ((*sets)[0].name, "Red");
    EXPECT_EQ((*sets)[0].length, 8);
    EXPECT_EQ((*sets)[0].textureNew, 0x200);
    // The third palette takes the third texture entry, which is missing: zeros.
    EXPECT_EQ((*sets)[1].value, 7 * 65536);
    EXPECT_EQ((*sets)[1].textureIndex, 0);
    EXPECT_EQ(c.DescribeItemColors(5001), "2[Red], 7[], 0[], 0[]");
    EXPECT_EQ(c.DescribeColours({2 * 65536, 0, 7 * 65536}), "2[Red], 0[], 7[], 0[]");
    EXPECT_EQ(c.DescribeColours({0, 2 * 65536}), "");
    EXPECT_EQ(c.ColourIds().size(), 2u);
    EXPECT_EQ(c.ColourIds().count("1234,0002,000C,0008"), 1u);

    // Kind 1 (a weapon) is not recorded; an unknown object has no text.
    a.objectId = 5002;
    a.category = 1;
    c.LogAppearance(a);
    EXPECT_FALSE(c.ColourSets(5002));
    EXPECT_EQ(c.DescribeItemColors(5002), "");
}

TEST(DyeColourAppearance, TablesSurviveAFileRoundTripAndDamagedLinesAreSkipped) {
    DyeTable t;
    t.Write("DCS.XML", "<ac_color id=\"2\" rgb=\"FF0000\" name=\"Blood Red\" hue=\"0\" />\r\n");
    const std::string logs = t.folder + "Dat/";
    TAppearance coat = Coat({{1, 0x100, 0x200}, {2, 0x300, 0x400}}, {{2, 12, 8}, {7, 3, 4}});
    coat.name = "Leather\r\nCoat";
    TAppearance boots = coat;
    boots.objectId = -5;
    boots.name = "Boots";
    boots.palettes = {{2, 0, 2}};
    {
        TColorSystemClass c(t.folder);
        c.LoadDyeTable();
        c.SetLogFolder(logs);
        c.LogAppearance(coat);
        c.LogAppearance(boots);
        c.LogAppearance(coat); // seen again (a new login): logged once
        // A new colour id is saved at once.
        EXPECT_EQ(shared::SplitLines(shared::ReadFileToText(logs + "ColorIDData.dat")).size(), 3u);
        ASSERT_TRUE(c.SaveLogs());
    }
    TColorSystemClass c(t.folder);
    c.LoadDyeTable();
    c.SetLogFolder(logs);
    EXPECT_EQ(c.LoadLogs(), 0);
    EXPECT_EQ(c.DescribeItemColors(5001), "2[Blood Red], 7[], 0[], 0[]");
    EXPECT_EQ(c.DescribeItemColors(-5), "2[Blood Red], 0[], 0[], 0[]");
    const auto sets = c.ColourSets(5001);
    ASSERT_TRUE(sets);
    EXPECT_EQ((*sets)[1].textureNew, 0x400);
    EXPECT_EQ(c.ColourIds().size(), 3u);
    EXPECT_EQ(c.ColourLog().size(), 3u);
    const std::string ff(1, '\xFF');
    const std::string& coatLog = c.ColourLog().at("000002" + ff + "000C" + ff + "0008");
    EXPECT_EQ(coatLog.find("Leather  Coat[5001] "), 0u);
    EXPECT_EQ(coatLog.find("Leather  Coat[5001] ", 1), std::string::npos);
    EXPECT_EQ(c.Dcs2(), (std::vector<std::string>{"0002,FF0000,Blood Red", "0007,AAAAAA,"}));

    // Damaged files: a cut-off record, a line of noise and a bad colour id are skipped and logged; the rest
    // loads. An object recorded in this session keeps its record.
    std::string data = shared::ReadFileToText(logs + "ColorData.dat");
    data += "6001" + ff + "Cut" + ff + "0" + ff + "131072" + ff + "Blood Red" + ff + "0002\r\nnoise\r\n";
    shared::WriteTextToFile(logs + "ColorData.dat", data);
    shared::WriteTextToFile(logs + "ColorIDData.dat", "1234,0002,000C,0008\r\n1234,XYZ,0,0\r\n");
    shared::WriteTextToFile(logs + "ColorLogData.dat", "000002" + ff + "000C\r\n");
    TColorSystemClass d(t.folder);
    d.LoadDyeTable();
    TAppearance newer = coat;
    newer.palettes = {{7, 3, 4}};
    d.LogAppearance(newer);
    d.SetLogFolder(logs);
    std::vector<std::string> log;
    d.OnDebugLog = [&](const std::string& l) { log.push_back(l); };
    EXPECT_EQ(d.LoadLogs(), 4);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_NE(log[0].find("Skipped damaged line 3 of "), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("ColorData.dat"), std::string::npos);
    EXPECT_EQ(d.DescribeItemColors(5001), "7[], 0[], 0[], 0[]");
    EXPECT_EQ(d.DescribeItemColors(-5), "2[Blood Red], 0[], 0[], 0[]");
    EXPECT_FALSE(d.ColourSets(6001));
    EXPECT_EQ(d.ColourIds().count("1234,0002,000C,0008"), 1u);

    // Without a log folder nothing is written or read.
    TColorSystemClass none(t.folder);
    EXPECT_FALSE(none.SaveLogs());
    EXPECT_EQ(none.LoadLogs(), 0);
}

TEST(DyeColourReference, TheShippedStartTableIsTheGeneratedOne) {
    const std::string shipped = shared::ReadFileToText(PLM_DYE_START_TABLE);
    ASSERT_FALSE(shipped.empty()) << "plugin/display/data/DCSStart.XML: write it with generate_dye_data";
    EXPECT_EQ(shipped, ReferenceDyeTableXml()) << "regenerate plugin/display/data/DCSStart.XML with generate_dye_data";
    DyeTable t;
    t.Write("DCSStart.XML", shipped);
    TColorSystemClass c(t.folder);
    ASSERT_TRUE(c.LoadDyeTable());
    EXPECT_EQ(c.Count(), ReferenceDyes().size());
    std::set<std::string> names;
    for (const auto& d : ReferenceDyes()) {
        EXPECT_EQ(c.ColorName(d.palette * 65536 + kReferenceDyeEntry), d.name);
        EXPECT_LE(d.name.size(), 30u) << d.name;
        EXPECT_TRUE(names.insert(d.name).second) << d.name;
        // The palette holds the dye's own colour at its entry, darker before and paler after it.
        const auto e = ReferencePaletteEntries(d.rgb);
        ASSERT_EQ(e.size(), static_cast<size_t>(kReferencePaletteEntries));
        EXPECT_EQ(e[kReferenceDyeEntry], d.rgb) << d.name;
        EXPECT_LE(RgbToHls(e[0]).luminance, RgbToHls(d.rgb).luminance) << d.name;
        EXPECT_GE(RgbToHls(e.back()).luminance, RgbToHls(d.rgb).luminance) << d.name;
    }
    // The table's own colour of a dye is its name's nearest.
    EXPECT_EQ(c.ClosestColor("C81E1E")->name, "Red");
}

// Session after session the game creates the character's own coat again and things that come and go (a
// creature's boots, loot), each with an id of its own. The files keep one line per object seen in the last
// session and, per palette entry, one entry per look: they stop growing once the looks are known.
TEST(DyeColourAppearance, TheFilesKeepOneLinePerObjectAndLookAcrossSessions) {
    DyeTable t;
    t.Write("DCS.XML", "<ac_color id=\"2\" rgb=\"FF0000\" name=\"Blood Red\" hue=\"0\" />\r\n");
    const std::string logs = t.folder + "Dat/";
    const TAppearance coat = Coat({{1, 0x100, 0x200}}, {{2, 12, 8}});
    std::vector<size_t> sizes;
    for (int session = 0; session < 6; ++session) {
        TColorSystemClass c(t.folder);
        c.LoadDyeTable();
        c.SetLogFolder(logs);
        c.LoadLogs();
        c.LogAppearance(coat);
        TAppearance boots = coat;
        boots.objectId = 7000 + session;
        boots.name = "Drudge Boots";
        c.LogAppearance(boots);
        // Looked at again within the session: the same.
        c.LogAppearance(coat);
        EXPECT_EQ(c.DescribeItemColors(5001), "2[Blood Red], 0[], 0[], 0[]");
        ASSERT_TRUE(c.SaveLogs());
        sizes.push_back(shared::ReadFileToText(logs + "ColorData.dat").size() +
                        shared::ReadFileToText(logs + "ColorLogData.dat").size());
        EXPECT_EQ(shared::SplitLines(shared::ReadFileToText(logs + "ColorData.dat")).size(), 2u) << session;
    }
    EXPECT_EQ(sizes.front(), sizes.back());
}
