// Colour data in the database: the rows the work thread's step makes for an item's colour sets, the
// palettes, and the colour picker's actions on a row.
#include <gtest/gtest.h>

#include <filesystem>

#include "companion/core/ColourTools.h"
#include "companion/core/DMFBThread.h"
#include "companion/core/PaletteBitmap.h"
#include "plugin/display/DyeReference.h"
#include "shared/TextHelpers.h"
#include "tests/companion/support/DbTestSupport.h"
#include "tests/companion/support/PageFixture.h"
#include "tests/companion/support/WorkSupport.h"

using namespace lodemere;

namespace {

constexpr int64_t kRedValue = 2 * 65536 + 12;   // palette 2 is stored, entry 12 is C81E1E
constexpr int64_t kBlueValue = 7 * 65536 + 3;   // palette 7 is not stored; the dye table knows 7
constexpr int64_t kUnknownValue = 9 * 65536;    // neither knows palette 9

std::string PaletteBmp() {
    std::vector<uint32_t> pixels(64, 0x101010);
    pixels[12] = 0xC81E1E;
    pixels[13] = 0x1EC81E;
    return TPaletteBitmap(16, 4, pixels).ToBmp();
}

// The work thread's module on a fresh database, with a dye table in its home.
struct ColourDb {
    testsupport::TempDir dir;
    std::string db = dir.File("AsheronCall.FDB");
    plimo::TVerbageClass verbage;
    std::vector<std::string> log;
    std::unique_ptr<TDMFBThread> dm;
    db::FbConnection check;

    ColourDb() {
        worktest::MakeCompanionDatabase(db);
        std::filesystem::create_directories(dir.Path() / "Dat");
        shared::WriteTextToFile(dir.File("Dat/DCS.XML"),
                                "<ac_color id=\"7\" rgb=\"87CEEB\" name=\"Sky Blue\" hue=\"0\" />\r\n");
        dm = std::make_unique<TDMFBThread>(db, dbtest::EmbeddedCredentials(), verbage,
                                           [this](const std::string& l) { log.push_back(l); });
        std::string error;
        EXPECT_TRUE(dm->ConnectThreadDatabase(error)) << error;
        dm->ClassDMSupportDCS().UseFolder(dir.Path().string() + "/");
        check.Open(db, dbtest::EmbeddedCredentials());
    }
    // Runs work in one burst, committed.
    template <class F> void Burst(F f) {
        dm->BeginBurst();
        f(dm->ClassDMSupportDCS());
        dm->CommitBurst();
    }
    std::string Row(int64_t colour) {
        return worktest::Value(check, "SELECT RGB || '|' || Status || '|' || RGBDefault || '|' || RGBPicked || '|' || "
                                      "TextureOld || '|' || ColorRange || '|' || Hue || '|' || Luminance || '|' || "
                                      "Saturation FROM DCS WHERE color = " + std::to_string(colour));
    }
};

TDcsInfo Set(int64_t colour, int64_t textureOld = 100) {
    TDcsInfo r;
    r.Color = colour;
    r.Model = 0x1234;
    r.Mtrl = 73;
    r.Texture = 1;
    r.TextureOld = textureOld;
    r.TextureNew = 200;
    r.ColorRange = 8;
    return r;
}

} // namespace

TEST(ColourRows, NewSetsTakeThePaletteThenTheDyeTableThenTheGreyPlaceholder) {
    ColourDb c;
    c.Burst([](TDMSupportDCS& d) { EXPECT_TRUE(d.StorePalette(PaletteId(2), PaletteBmp())); });
    c.Burst([](TDMSupportDCS& d) {
        EXPECT_EQ(d.PaletteColor(2, 12), "C81E1E");
        EXPECT_EQ(d.PaletteColor(2, 64), "AAAAAA"); // beyond the bitmap
        EXPECT_EQ(d.PaletteColor(7, 0), "AAAAAA");  // not stored
        const auto list = d.PaletteColors(2, 10, 9);
        EXPECT_EQ(list, (std::vector<std::string>{"101010", "101010", "C81E1E"}));
        d.StoreDcsRecord(Set(kRedValue));
        d.StoreDcsRecord(Set(kBlueValue));
        d.StoreDcsRecord(Set(kUnknownValue));
        d.StoreDcsRecord(Set(0));
    });
    // Status 0 from the palette (C81E1E = 13114910): hue 0, luminance 108, saturation 177.
    EXPECT_EQ(c.Row(kRedValue), "13114910|0|13114910|0|100|8|0|108|177");
    // Status 3 from the dye table (87CEEB), and the grey placeholder when neither knows the palette.
    EXPECT_EQ(c.Row(kBlueValue).substr(0, 19), "8900331|3|8900331|0");
    EXPECT_EQ(c.Row(kUnknownValue).substr(0, 21), "11184810|3|11184810|0");
    EXPECT_EQ(worktest::Count(c.check, "SELECT COUNT(*) FROM DCS"), 3);
}

TEST(ColourRows, ALaterItemUpdatesOnlyTexturesAndRangeSoAPickedColourStays) {
    ColourDb c;
    c.Burst([](TDMSupportDCS& d) { d.StoreDcsRecord(Set(kBlueValue)); });
    // The player picks a colour meanwhile.
    c.check.ExecuteImmediate("UPDATE DCS SET RGB = 255, RGBPicked = 255, Status = 4");
    auto later = Set(kBlueValue, 555);
    later.ColorRange = 12;
    c.Burst([&](TDMSupportDCS& d) { d.StoreDcsRecord(later); });
    const std::string row = c.Row(kBlueValue);
    EXPECT_EQ(row.rfind("255|4|8900331|255|555|12|", 0), 0u) << row;
    EXPECT_EQ(worktest::Count(c.check, "SELECT COUNT(*) FROM DCS"), 1);
}

TEST(ColourRows, AFailingColourRowCostsThatRowOnlyNeverTheItem) {
    ColourDb c;
    auto item = worktest::Item("Frostfell", "Alpha", "5001");
    item.Model = "4660";
    item.MaterialID = "73";
    item.Color1 = std::to_string(kBlueValue);
    item.Color2 = std::to_string(kUnknownValue); // the database refuses this row
    c.check.ExecuteImmediate("ALTER TABLE DCS ADD CONSTRAINT NO_NINE CHECK (color <> " +
                             std::to_string(kUnknownValue) + ")");
    item.Color3 = std::to_string(kRedValue);
    item.Color4 = "0";
    c.dm->BeginBurst();
    c.dm->MarkMessage();
    c.dm->StoreItem(item, true);
    c.dm->CommitBurst();
    EXPECT_EQ(worktest::Count(c.check, "SELECT COUNT(*) FROM INVENTORY WHERE GUID = '5001'"), 1);
    EXPECT_EQ(worktest::Count(c.check, "SELECT COUNT(*) FROM DCS"), 2);
    ASSERT_FALSE(c.log.empty());
    EXPECT_NE(c.log.back().find("Colour row " + std::to_string(kUnknownValue) + " of item 5001 not stored"), std::string::npos) << c.log.back();
}

// The picker's logic on the main connection: each action writes the row once and the picker closes.
TEST(ColourPickerLogic, EachActionWritesItsStatusAndColour) {
    ColourDb c;
    c.Burst([](TDMSupportDCS& d) {
        d.StorePalette(PaletteId(2), PaletteBmp());
        d.StoreDcsRecord(Set(kRedValue));
    });
    db::FbConnection main;
    main.Open(c.db, dbtest::EmbeddedCredentials());
    TMainDcs dcs(main, c.dir.Path().string() + "/");
    const TColourSetKey key{kRedValue, 73, 0x1234, 200};
    const auto stored = [&] {
        return worktest::Value(c.check, "SELECT Status || '|' || RGB || '|' || RGBPicked || '|' || ColorRange FROM "
                                        "DCS");
    };
    struct Case {
        const char* what;
        std::function<bool(TColourPicker&)> act;
        std::string row; // status | RGB | RGBPicked | ColorRange
    };
    const Case cases[] = {
        // Default A stores v (C81E1E), Default B v with its bytes exchanged (1E1EC8).
        {"Default A", [](TColourPicker& p) { return p.ChooseDefaultA(); }, "6|13114910|13114910|8"},
        {"Default B", [](TColourPicker& p) { return p.ChooseDefaultB(); }, "5|1973960|1973960|8"},
        // A green close to entry 13 (1EC81E): that entry, its index as the range.
        {"nearest entry",
         [](TColourPicker& p) {
             p.SetColour(0x20C020);
             EXPECT_EQ(p.Current().nearestIndexText, "$00D");
             return p.ChooseNearestEntry();
         },
         "1|2017310|2017310|13"},
        // The nearest named dye colour: the chosen colour itself is stored.
        {"closest dye colour",
         [](TColourPicker& p) {
             p.SetColour(0x80C8E0);
             EXPECT_EQ(p.Current().dcsName, "Sky Blue");
             return p.ChooseClosestDcs();
         },
         "4|8440032|8440032|13"},
        {"reset", [](TColourPicker& p) { return p.Reset(); }, "0|13114910|0|13"},
    };
    for (const auto& k : cases) {
        TColourPicker picker(dcs, key);
        ASSERT_TRUE(picker.RowExists());
        EXPECT_TRUE(k.act(picker)) << k.what;
        EXPECT_EQ(stored(), k.row) << k.what;
    }
    // Pure black can be picked: its nearest entry is the darkest one; a set without a row changes nothing.
    TColourPicker picker(dcs, key);
    picker.SetColour(0);
    EXPECT_EQ(picker.Current().hex, "000000");
    EXPECT_TRUE(picker.Current().nearestFound);
    EXPECT_EQ(picker.Current().nearestValue, "101010");
    TColourPicker missing(dcs, TColourSetKey{kBlueValue, 73, 0x1234, 200});
    EXPECT_FALSE(missing.RowExists());
    missing.SetColour(0x123456);
    EXPECT_FALSE(missing.ChooseClosestDcs());
    EXPECT_FALSE(missing.Reset());
    EXPECT_EQ(worktest::Count(c.check, "SELECT COUNT(*) FROM DCS"), 1);
}

TEST(ColourPickerLogic, TheGreyPlaceholderIsNeverChosen) {
    ColourDb c;
    c.Burst([](TDMSupportDCS& d) { d.StoreDcsRecord(Set(kUnknownValue)); });
    db::FbConnection main;
    main.Open(c.db, dbtest::EmbeddedCredentials());
    TMainDcs dcs(main, c.dir.Path().string() + "/");
    TColourPicker picker(dcs, TColourSetKey{kUnknownValue, 73, 0x1234, 200});
    ASSERT_TRUE(picker.RowExists());
    EXPECT_FALSE(picker.HasDefault());
    EXPECT_FALSE(picker.ChooseDefaultA());
    EXPECT_FALSE(picker.ChooseDefaultB());
    EXPECT_EQ(picker.PaletteList(), std::vector<std::string>{"Unable to obtain Palette. 0009"});
    // Reset without a palette: the dye table's colour (none: the placeholder) with status 3.
    EXPECT_TRUE(picker.Reset());
    EXPECT_EQ(worktest::Value(c.check, "SELECT Status || '|' || RGB FROM DCS"), "3|11184810");
}

TEST(ColourSampling, AveragesAreClampedAtTheEdge) {
    // A 4 x 4 picture: red in the top-left pixel, black elsewhere.
    const auto pixel = [](int x, int y) { return (x == 0 && y == 0) ? 0xFF0000u : 0x000000u; };
    EXPECT_EQ(SampleColour(pixel, 4, 4, 0, 0, 0), 0xFF0000u);
    // 3 x 3 at the corner: the corner pixel counts four times (clamped), the others five: 4 × 255 / 9.
    EXPECT_EQ(SampleColour(pixel, 4, 4, 0, 0, 1), static_cast<uint32_t>((4 * 255 / 9) << 16));
    // Nine distinct pixels: the channel-wise integer average.
    const auto ramp = [](int x, int y) { return static_cast<uint32_t>((x + 3 * y) * 10); };
    EXPECT_EQ(SampleColour(ramp, 3, 3, 1, 1, 1), 40u);
    EXPECT_EQ(SampleColour(ramp, 3, 3, 1, 1, 2), 40u);
}

TEST(ColourTools, ImportPalettesByTheirFileNamesAndRecomputeEveryRowsHls) {
    pagetest::Session s;
    const auto folder = s.Home() / "ColorTablePalettes";
    std::filesystem::create_directories(folder);
    shared::WriteTextToFile((folder / "04000002.bmp").string(), PaletteBmp());
    shared::WriteTextToFile((folder / "notes.bmp").string(), PaletteBmp()); // no hexadecimal name: palette 0
    shared::WriteTextToFile((folder / "readme.txt").string(), "not a palette");
    auto& tools = s.Context().Colours();
    // A new database holds the shipped dye palettes of the template.
    const auto shipped = static_cast<int64_t>(plimo::ReferenceDyes().size());
    EXPECT_EQ(worktest::Count(s.Connection(), "SELECT COUNT(*) FROM PALETTES"), shipped);
    EXPECT_EQ(tools.ImportPalettes(folder.string() + "/"), 2);
    const std::string first = std::to_string(PaletteId(plimo::ReferenceDyes().front().palette));
    EXPECT_EQ(pagetest::Rows(s.Connection(), "SELECT Palette FROM PALETTES WHERE Palette < " + first + " ORDER BY Palette"),
              (std::vector<std::string>{"0", std::to_string(0x04000002)}));
    // Stored again: replaced, not doubled.
    EXPECT_EQ(tools.ImportPalettes(folder.string() + "/"), 2);
    EXPECT_EQ(worktest::Count(s.Connection(), "SELECT COUNT(*) FROM PALETTES"), shipped + 2);

    s.Connection().ExecuteImmediate("INSERT INTO DCS (RGB, Status, color, Model, Mtrl, TextureNew, Hue, Luminance, "
                                    "Saturation) VALUES (16711680, 4, 5, 1, 2, 3, 99, 99, 99)");
    EXPECT_EQ(tools.RecomputeAllHls(), 1);
    EXPECT_EQ(pagetest::Rows(s.Connection(), "SELECT Hue, Luminance, Saturation, Status FROM DCS"),
              std::vector<std::string>{"0|120|240|4"});
}
