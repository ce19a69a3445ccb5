/*
 * Checks the generated vocabulary tables and the TVerbageClass lookups built on them. Table sizes
 * and numbering order are pinned first; a table-driven test then calls each text lookup through a
 * member-function pointer with known numbers, gaps, bad input and unknowns, and each lookup has
 * its own marker for a miss. Separate tests cover IsAugmentation, the three-argument WieldReqText,
 * and the fixed-width augmentation and title lines.
 */
#include "plugin/items/VerbageClass.h"
#include "plugin/items/VerbageTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plimo::TVerbageClass;

// The generated tables hold every entry of the data file, in ascending order.
TEST(VerbageTables, SizesAndOrder) {
    using namespace plimo::vocabulary;
    // TitleTable has 759 entries yet ends at number 780, so its numbers have gaps, 161 among them.
    EXPECT_EQ(SlayerTable().size(), 14u);
    EXPECT_EQ(RaceTable().size(), 9u);
    EXPECT_EQ(MasteryTable().size(), 12u);
    EXPECT_EQ(ObjectClassTable().size(), 44u);
    EXPECT_EQ(MaterialTable().size(), 72u);
    EXPECT_EQ(SkillTable().size(), 47u);
    EXPECT_EQ(LootSetTable().size(), 71u);
    EXPECT_EQ(TitleTable().size(), 759u);
    EXPECT_EQ(AugmentationTable().size(), 45u);
    // Order is checked for seven of the nine tables; the object class and augmentation tables are
    // only counted.
    for (auto table : {SlayerTable(), RaceTable(), MasteryTable(), MaterialTable(), SkillTable(),
                       LootSetTable(), TitleTable()})
        for (std::size_t i = 1; i < table.size(); ++i)
            EXPECT_LT(table[i - 1].number, table[i].number);
    EXPECT_EQ(TitleTable().back().number, 780);
    EXPECT_EQ(TitleTable().back().text, "Hive Queenslayer");
}

struct LookupCase {
    const char* what;
    // Every lookup takes the raw text and returns text, so one pointer type fits all the rows.
    std::string (TVerbageClass::*lookup)(std::string_view) const;
    const char* input;
    const char* expected;
};

// Misses differ per lookup: some keep the input as typed, so " 4" stays with its space, while
// slayer 0, a non-numeric slayer and a negative race give an empty string.
TEST(VerbageClass, LookupsAndTheirMarkers) {
    // Titles are read as hex: 011C is 284, 00A1 is 161, which has no entry, and 030D is 781, one
    // past the last number 780. An unknown augmentation name shows its id in hex, 239 being 0xEF.
    const LookupCase cases[] = {
        {"slayer 0 is empty", &TVerbageClass::SlayerText, "0", ""},
        {"slayer unknown", &TVerbageClass::SlayerText, "3", "New Slayer:3"},
        {"slayer trimmed", &TVerbageClass::SlayerText, " 14 ", "Undead"},
        {"slayer apostrophe", &TVerbageClass::SlayerText, "30", "A'nekshay"},
        {"slayer not a number", &TVerbageClass::SlayerText, "x7", ""},
        {"race", &TVerbageClass::RaceText, "5", "Umbraen Shadow"},
        {"race unknown", &TVerbageClass::RaceText, "10", "New Race:10"},
        {"race negative", &TVerbageClass::RaceText, "-2", ""},
        {"mastery", &TVerbageClass::MasteryText, "12", "Magical Spells"},
        {"mastery unknown", &TVerbageClass::MasteryText, "13", "New:13"},
        {"material", &TVerbageClass::MaterialText, "53", "Armoredillo Hide"},
        {"material gap", &TVerbageClass::MaterialText, "56", "New:56"},
        {"skill", &TVerbageClass::SkillText, "34", "WarMagic"},
        {"skill gap", &TVerbageClass::SkillText, "42", "New:42"},
        {"attribute", &TVerbageClass::AttributeText, "3", "Stamina"},
        {"attribute unknown keeps input", &TVerbageClass::AttributeText, " 4", "ATV[ 4]?"},
        {"attribute zero", &TVerbageClass::AttributeText, "0", "ATV[0]?"},
        {"loot set with commas", &TVerbageClass::LootSetText, "10", "Arm, Mind, Heart"},
        {"loot set unknown", &TVerbageClass::LootSetText, "-1", "LS[-1]"},
        {"augmentation name", &TVerbageClass::AugmentationName, "300", "AugMasterSteelCircle"},
        {"augmentation name unknown", &TVerbageClass::AugmentationName, "239", "New:$0EF"},
        {"augmentation name negative", &TVerbageClass::AugmentationName, " -1 ", "NEW [-1]"},
        {"augmentation text", &TVerbageClass::AugmentationText, "241", "+10% innate resistance to Piercing "},
        {"augmentation text unknown", &TVerbageClass::AugmentationText, "239", "NEW [239]"},
        {"augmentation text of id without one", &TVerbageClass::AugmentationText, "354", "NEW [354]"},
        {"title", &TVerbageClass::TitleText, "0001", "Adventurer"},
        {"title hex", &TVerbageClass::TitleText, "011C", "Lore Champion   Quiz Night"},
        {"title missing number", &TVerbageClass::TitleText, "00A1", "Title[00A1]"},
        {"title above the table", &TVerbageClass::TitleText, "030D", "Title[030D]"},
        {"title not hex counts as 0", &TVerbageClass::TitleText, "zz", "Invalid"},
        {"coverage outer wear", &TVerbageClass::CoverageText, "1536", "OW: lower legs,chest"},
        {"coverage under wear hides outer", &TVerbageClass::CoverageText, "1032", "UW: chest"},
        {"coverage head only", &TVerbageClass::CoverageText, "16384", "head"},
        {"coverage everything", &TVerbageClass::CoverageText, "114814",
         "UW: upper legs,lower legs,chest,abdomen,upper arms,lower arms,head,hands,feet"},
        {"coverage none", &TVerbageClass::CoverageText, "0", ""},
        {"damage unknown bit", &TVerbageClass::DamageTypeText, "256", " ?0100? "},
        {"damage fire acid", &TVerbageClass::DamageTypeText, "48", "DMFire DMAcid "},
        {"damage nether", &TVerbageClass::DamageTypeText, "1025", "DMSlash Nether"},
        {"object class any case", &TVerbageClass::ObjectClassNumber, "corpse", "27"},
        {"object class first", &TVerbageClass::ObjectClassNumber, "Unknown", "0"},
        {"object class unknown", &TVerbageClass::ObjectClassNumber, "All", ""},
    };
    // Coverage bits: 1536 is 1024 + 512, giving two outer-wear parts; 1032 is 1024 + 8 and names
    // only the under-wear chest. Damage 256 has no name and shows as hex 0100; 1025 is 1024 + 1,
    // named DMSlash and Nether.
    TVerbageClass v;
    // Each row's label goes into the failure message, so the row that failed is named even though
    // all rows share one assertion.
    for (const auto& c : cases)
        EXPECT_EQ((v.*c.lookup)(c.input), c.expected) << c.what;
}

TEST(VerbageClass, IsAugmentation) {
    TVerbageClass v;
    // Zero, negatives and these ids are not augmentations; 354 is also the id whose text lookup
    // falls back to NEW [354].
    for (int id : {239, 281, 322, 353, 354, 355, 0, -1})
        EXPECT_FALSE(v.IsAugmentation(id)) << id;
    for (int id : {218, 300, 326})
        EXPECT_TRUE(v.IsAugmentation(id)) << id;
}

TEST(VerbageClass, WieldReqText) {
    TVerbageClass v;
    EXPECT_FALSE(v.WieldReqText("0", "8", "34").has_value()); // the caller keeps its text
    EXPECT_FALSE(v.WieldReqText("NM", "2", "34").has_value());
    // First arguments 2 and 3 prefix the skill named by the third argument (34 is WarMagic) with
    // Trained or Speced; 4 has no such form and falls back to GLW[first,second,third]?.
    EXPECT_EQ(v.WieldReqText("2", "8", "34"), "Trained WarMagic");
    EXPECT_EQ(v.WieldReqText("3", "8", "34"), "Speced WarMagic");
    EXPECT_EQ(v.WieldReqText("4", "8", "34"), "GLW[4,8,34]?");
    // With 250 and 46 the second argument does not matter; further down, 10 with 3 names attribute
    // 3, Stamina.
    EXPECT_EQ(v.WieldReqText("250", "2", "46"), "Finesse");
    EXPECT_EQ(v.WieldReqText("250", "0", "46"), "Finesse");
    EXPECT_EQ(v.WieldReqText("150", "7", "1"), "Level");
    EXPECT_EQ(v.WieldReqText("10", "6", "3"), "Stamina");
    EXPECT_EQ(v.WieldReqText("1", "9", "0"), "Standing RB");
    EXPECT_EQ(v.WieldReqText("5", "5", "x"), "GLW[5,5,x]?");
}

TEST(VerbageClass, AugmentationAndTitleLines) {
    TVerbageClass v;
    // Ids print as three hex digits (300 is 0x12C, 218 is 0x0DA, 326 is 0x146), then the count,
    // the name in a 20-character column and the augmentation text.
    EXPECT_EQ(v.AugmentationLine(300, 1), "12C|1|AugMasterSteelCircle|+10 Weapon Skills");
    EXPECT_EQ(v.AugmentationLine(218, 2), "0DA|2|AugReinforcemnetLuga|+5 innate Strength"); // name cut to 20
    EXPECT_EQ(v.AugmentationLine(326, 5), "146|5|JackOfAllTrades     |+5 All Skills");      // padded to 20
    EXPECT_EQ(v.TitleLine(1), "0001|Adventurer");
    EXPECT_EQ(v.TitleLine(161), "00A1|Title[00A1]");
}

} // namespace
