// Dyed armour in the simulated game beside a real companion: the look the game's create-object message
// carries becomes the item's colour sets, the companion stores them with their screen colours and names,
// and the "Quick" page's colour search finds the item.
#include <gtest/gtest.h>

#include <filesystem>

#include "companion/core/ColourTools.h"
#include "companion/core/PaletteBitmap.h"
#include "companion/core/PromptService.h"
#include "plugin/display/ColoursModule.h"
#include "shared/TextHelpers.h"
#include "tests/plugin/companion/PluginAndCompanion.h"

using namespace plugintest;

namespace {

// Alpha carries a dyed coat (palettes 2 and 7, a repeated palette entry folded into one set) and an undyed
// sword, and wears dyed boots whose palette neither the companion's palettes nor its dye table know.
const char* kWorld = R"json({
  "name": "dyes", "server": "Frostfell", "seed": 5,
  "accounts": [{"name": "acct", "characters": [
    {"name": "Alpha", "id": 1342177281,
     "items": [{"name": "Dyed Leather Coat", "kind": "armour", "id": 2000000101,
                "appearance": {"basePalette": 126,
                               "models": [[0, 4660], [1, 153]],
                               "textures": [[1, 256, 512], [2, 768, 1024], [3, 1280, 1536]],
                               "palettes": [[2, 12, 8], [2, 12, 8], [7, 3, 4]]}},
               {"name": "Plain Sword", "kind": "melee", "id": 2000000102}],
     "equipped": [{"name": "Dyed Boots", "kind": "armour", "id": 2000000103, "slot": 256,
                   "appearance": {"models": [[0, 4661]], "textures": [[1, 16, 32]], "palettes": [[9, 0, 2]]}}]}]}]
})json";

const char* kDyeTable = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<dcs>\r\n   <colortable>\r\n"
                        "      <ac_color id=\"2\" rgb=\"FF0000\" name=\"Blood Red\" hue=\"0\" />\r\n"
                        "      <ac_color id=\"7\" rgb=\"87CEEB\" name=\"Sky Blue\" hue=\"0\" />\r\n"
                        "   </colortable>\r\n</dcs>\r\n";

void WriteDyeTable(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "Dat");
    ASSERT_TRUE(shared::WriteTextToFile((folder / "Dat" / "DCS.XML").string(), kDyeTable));
}

} // namespace

TEST(ColoursWithCompanion, DyedArmourLandsWithItsColoursAndTheColourSearchFindsIt) {
    PluginAndCompanion t(kWorld);
    WriteDyeTable(t.f.folder);
    WriteDyeTable(t.f.dir.Path() / "home");
    // Palette 2 is stored: entry 12 is the coat's red as the game draws it.
    {
        std::vector<uint32_t> pixels(32, 0x202020);
        pixels[12] = 0xC81E1E;
        lodemere::TMainDcs dcs(t.check, "");
        ASSERT_TRUE(dcs.Run([&](lodemere::TDMSupportDCS& d) {
            ASSERT_TRUE(d.StorePalette(lodemere::PaletteId(2), lodemere::TPaletteBitmap(16, 2, pixels).ToBmp()));
        }));
    }
    t.StartAndLogin();
    const std::string coat = " FROM INVENTORY WHERE GUID = '2000000101'";
    ASSERT_TRUE(t.RunUntil([&] { return t.Value("SELECT Color1" + coat) == "131084"; }));

    // The item's colour sets, as the plugin recorded them from the create-object message.
    EXPECT_EQ(t.Value("SELECT Color2" + coat), std::to_string(7 * 65536 + 3));
    EXPECT_EQ(t.Value("SELECT Color3" + coat), "0");
    EXPECT_EQ(t.Value("SELECT Model" + coat), "4660");
    EXPECT_EQ(t.Value("SELECT ColorRange1 || ',' || TextureIndex1 || ',' || TextureOld1 || ',' || TextureNew1" + coat),
              "8,1,256,512");
    // The third palette entry took the third texture: the repeated entry made no set of its own.
    EXPECT_EQ(t.Value("SELECT ColorRange2 || ',' || TextureIndex2 || ',' || TextureOld2 || ',' || TextureNew2" + coat),
              "4,3,1280,1536");
    // The undyed sword has no colours.
    ASSERT_TRUE(t.RunUntil([&] { return t.Count("SELECT COUNT(*) FROM INVENTORY WHERE GUID = '2000000102'") == 1; }));
    EXPECT_EQ(t.Value("SELECT COALESCE(Color1, '') FROM INVENTORY WHERE GUID = '2000000102'"), "");

    // The colour rows: red from the palette, sky blue from the dye table, the boots' unknown palette grey.
    ASSERT_TRUE(t.RunUntil([&] { return t.Count("SELECT COUNT(*) FROM DCS") == 3; }));
    const std::string material = t.Value("SELECT MaterialID" + coat);
    EXPECT_EQ(t.Value("SELECT RGB || '|' || Status || '|' || Mtrl || '|' || Model || '|' || TextureNew FROM DCS "
                      "WHERE color = 131084"),
              std::to_string(0xC81E1E) + "|0|" + material + "|4660|512");
    EXPECT_EQ(t.Value("SELECT RGB || '|' || Status FROM DCS WHERE color = " + std::to_string(7 * 65536 + 3)),
              std::to_string(0x87CEEB) + "|3");
    EXPECT_EQ(t.Value("SELECT RGB || '|' || Status FROM DCS WHERE color = " + std::to_string(9 * 65536)),
              std::to_string(0xAAAAAA) + "|3");

    // The colour names: the plugin's colour text of the coat.
    auto* colours = t.f.Hub()->Subsystems().Get<plimo::TColoursModule>();
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(colours->ColourNote(2000000101), " Colors: 2[Blood Red], 7[Sky Blue], 0[], 0[]");
    EXPECT_EQ(colours->ColourNote(2000000102), "");

    // The "Quick" page's colour search: armour of exactly that red, then of a colour close to it.
    lodemere::TScriptedPrompts prompts;
    lodemere::TPageContext context(*t.core, prompts);
    context.SetServerSelected("Frostfell");
    lodemere::TQuickChoice armour;
    armour.kind = "Armour";
    const auto found = [&] {
        auto& grid = context.Grid();
        grid.FetchAll();
        std::vector<std::string> guids;
        const int c = grid.ColumnIndex("GUID");
        for (int r = 0; r < grid.rowCount(); ++r) guids.push_back(grid.Text(r, c));
        return guids;
    };
    context.Colours().FindItemsByColour("C81E1E", false, armour, "All");
    EXPECT_EQ(found(), std::vector<std::string>{"2000000101"});
    context.Colours().FindItemsByColour("C02020", true, armour, "All");
    EXPECT_EQ(found(), std::vector<std::string>{"2000000101"});
    context.Colours().FindItemsByColour("20C020", true, armour, "All");
    EXPECT_TRUE(found().empty());
    // "Off", then the colour value of the boots' set over those rows.
    context.Colours().FindItemsByColour("", false, armour, "All");
    EXPECT_EQ(found().size(), 2u);
    context.Colours().FilterByColorValue(9 * 65536, armour);
    EXPECT_EQ(found(), std::vector<std::string>{"2000000103"});
    EXPECT_TRUE(prompts.messages.empty());
}
