// The text work of stacking and sorting: the name a stack goes by, name patterns with "*", the sort keys of
// salvage, other items and torn cloth, and the torn-cloth count report.
#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include "plugin/host/ObjectRoutines.h"
#include "plugin/host/SortKeys.h"
#include "shared/TextHelpers.h"

using plimo::NameMatches;
using plimo::NormaliseName;

// Each pair is an input and its expected normal form: a leading count and a front "Bottles of ",
// in either case, are dropped and trailing spaces go, a name of digits alone becomes empty, and
// "Bottles of" anywhere but the front, or without its space, stays.
TEST(NormaliseName, LeadingCountsAndBottlesOfGo) {
    const std::pair<const char*, const char*> cases[] = {
        {"Mana Potion", "Mana Potion"},
        {"12 Mana Potion", "Mana Potion"},
        {"3 Bottles of Water", "Water"},
        {"bottles of ale ", "ale"},
        {"Bottles ofAle", "Bottles ofAle"}, // no "Bottles of " to take off
        {"Water Bottles of Ale", "Water Bottles of Ale"},
        {"2020", ""},
        {"Salvage (100)", "Salvage (100)"},
    };
    for (const auto& [name, normal] : cases)
        EXPECT_EQ(NormaliseName(name), normal) << name;
}

TEST(NameMatches, ExactWithoutStarsContainingWithThem) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    // Without a star the pattern must equal the name with case counted, so neither a part nor
    // another case matches; with stars the remainder only has to occur somewhere in the name, and
    // a lone "*" matches any name.
    const Case cases[] = {
        {"Mana Potion", "Mana Potion", true},
        {"Mana Potion", "mana potion", false},
        {"Mana Potion", "Potion", false},
        {"Mana Potion", "*Potion", true},
        {"Mana Potion", "*Mana*", true},
        {"Mana Potion", "*ana Po*", true},
        {"Torn Cloth Scrap", "*Cloth*Scrap", false}, // the stars go, "ClothScrap" is not in the name
        {"Black Coral Keyring", "*Keyring", true},
        {"Keyring", "*", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameMatches(c.name, c.pattern), c.match) << c.name << " / " << c.pattern;
}

TEST(SortKeys, SalvageFullBagsFirstThenMaterialThenQuality) {
    // A full bag of 100 gets "AAA" before the upper-cased name with its count taken off; the name
    // is padded to 60, then the quality follows in two integer digits, three decimals and a space,
    // so 7.5 gives "07.500 " and -1 gives "-01.000 ".
    EXPECT_EQ(plimo::SalvageSortKey("Steel Salvage (100)", 7.5),
              shared::PadRight("AAASTEEL SALVAGE ", 60) + "07.500 ");
    EXPECT_EQ(plimo::SalvageSortKey("Steel Salvage (57)", 10.25),
              shared::PadRight("STEEL SALVAGE ", 60) + "10.250 ");
    EXPECT_EQ(plimo::SalvageSortKey("Oak Salvage", -1), shared::PadRight("OAK SALVAGE", 60) + "-01.000 ");
    // Other items key on the upper-cased name padded to 60 with the object class appended.
    EXPECT_EQ(plimo::OtherSortKey("Iron Sword", 1), shared::PadRight("IRON SWORD", 60) + "1");
    // In key order: full bags (by material), then partial bags by material and quality.
    const std::vector<std::string> ordered = {
        plimo::SalvageSortKey("Oak Salvage (100)", 9),    plimo::SalvageSortKey("Steel Salvage (100)", 2),
        plimo::SalvageSortKey("Emerald Salvage (12)", 8), plimo::SalvageSortKey("Steel Salvage (40)", 3.5),
        plimo::SalvageSortKey("Steel Salvage (90)", 4),
    };
    // Reversing first means the sort has real work to do, so the check shows that plain string
    // order of the keys gives the wanted order.
    auto sorted = ordered;
    std::reverse(sorted.begin(), sorted.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, ordered);
}

TEST(SortKeys, TornPiecesSortByTheirValuesAsNumbers) {
    // Zero-padded: 9 before 10 and 36009 before 36010, whatever the name.
    EXPECT_LT(plimo::TornSortKey(0, 0, 9, "Torn Cloth Scrap"),
              plimo::TornSortKey(0, 0, 10, "Torn Cloth Scrap"));
    // The name comes after the numbers, so "A" cannot jump ahead of a smaller third value.
    EXPECT_LT(plimo::TornSortKey(0, 0, 36009, "Torn Cloth Scrap"), plimo::TornSortKey(0, 0, 36010, "A"));
    // The second value outranks the third: 2 sorts before 10 although 36099 is greater than 36001.
    EXPECT_LT(plimo::TornSortKey(0, 2, 36099, "Torn"), plimo::TornSortKey(0, 10, 36001, "Torn"));
    // Each of the three values is zero-padded to 15 digits and the name follows: 1, 0 and 36001
    // give three 15-digit fields, then "Torn".
    EXPECT_EQ(plimo::TornSortKey(1, 0, 36001, "Torn"), "000000000000001000000000000000000000000036001Torn");
    // Piece numbers do not follow icon order, and an icon outside the torn set gives piece 0.
    const std::pair<int64_t, int> icons[] = {{26183, 1},  {26193, 2},  {26200, 9},
                                             {26184, 10}, {26192, 18}, {12345, 0}};
    for (const auto& [icon, piece] : icons)
        EXPECT_EQ(plimo::TornPieceNumber(icon), piece) << icon;
}

TEST(SortKeys, TornReportCountsExtrasAndWhatIsStillNeeded) {
    // Counts are indexed by piece number; an all-zero array yields only the single "none" line.
    std::array<int64_t, plimo::kTornPieces + 1> counts{};
    EXPECT_EQ(plimo::TornReport(counts),
              std::vector<std::string>{"Did you know its easy to sort when you have none. Doh!"});
    // Index 0 is no piece, so it is cleared; pieces 5 and 18 are made missing, and pieces 3 and 12
    // get more than one.
    counts.fill(1);
    counts[0] = 0;
    counts[3] = 3; // a stack of three: two extra
    counts[12] = 2;
    counts[18] = 0;
    counts[5] = 0;
    const auto lines = plimo::TornReport(counts);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Torn Cloth Scraps. Piece#[Qty]");
    // Each entry is the piece number right-aligned in three characters followed by "[qty]", so
    // four entries fill 24 characters before the next space.
    EXPECT_EQ(lines[1].substr(0, 25), "  1[1]  2[1]  3[3]  4[1] ");
    EXPECT_NE(lines[1].find(" 12[2] "), std::string::npos);
    EXPECT_EQ(lines[2], "Pcs Extra ( ie qty>1).");
    // Extras are the quantity less one: 3 has 3, giving [2]; 12 has 2, giving [1].
    EXPECT_EQ(lines[3], "  3[2] 12[1]");
    // Missing pieces are listed in ascending order, separated by commas; index 0 is never reported
    // as needed.
    EXPECT_EQ(lines[4], "Pcs Needed: 5, 18");
}
