/*
 * Checks the character record's text form. CharacterFields lists 43 named members in record order,
 * and CharacterToText writes each one followed by a 0xFF byte. TextToCharacter reads the text back
 * and refuses it when fewer than 43 fields end in 0xFF. List-valued fields are built by
 * ListFieldText, which ends every line with 0xFE, and are split again by ListFieldLines.
 * SampleToon gives each field a distinct value, so a shifted or swapped field shows at once.
 */
#include "shared/CharacterInfo.h"
#include "shared/PWStringList.h"
#include "shared/TextHelpers.h"

#include <gtest/gtest.h>

using namespace shared;

namespace {

CharacterInfo SampleToon() {
    CharacterInfo t;
    int n = 1;
    // Each field gets its name plus its 1-based position; the 36th field, LandBlock, becomes
    // "LandBlock36", which index 35 checks below.
    for (const auto& f : CharacterFields()) t.*f.Member = std::string(f.Name) + std::to_string(n++);
    t.Skills = ListFieldText({"Melee Defense|1|2|3|4|5|Trained|7|", "Run|1|2|3|4|5|Specialized|7|"});
    t.Attributes = ListFieldText({"Strength|100|10|110", "Health|50|5|55"});
    // An empty list field, so the text has two separators side by side.
    t.Augs = "";
    t.FollowerInfo = ListFieldText({"Bo|12345678901|1|2|3|4|5|"});
    t.Titles = ListFieldText({"0001 Title one"});
    return t;
}

} // namespace

TEST(CharacterInfo, TextOrderMovesPositionBeforeTitles) {
    std::vector<std::string> names;
    for (const auto& f : CharacterFields()) names.push_back(f.Name);
    // FollowerInfo sits at index 34, and the position fields LandBlock, LatNS and LngEW come
    // before Titles.
    ASSERT_EQ(names.size(), 43u);
    EXPECT_EQ(names[34], "FollowerInfo");
    EXPECT_EQ((std::vector<std::string>(names.begin() + 35, names.end())),
              (std::vector<std::string>{"LandBlock", "LatNS", "LngEW", "Titles", "TitleCurrent", "ToonAccountRef",
                                        "MasteryMelee", "MasteryRange"}));
    TPWStringList n, v;
    CharacterToLists(SampleToon(), n, v);
    // The name list follows the field table exactly.
    EXPECT_EQ(n.Keys(), names);
    EXPECT_EQ(v[35], "LandBlock36");
}

TEST(CharacterInfo, TextRoundTripWithListsAndAnEmptyList) {
    const CharacterInfo toon = SampleToon();
    const std::string text = CharacterToText(toon);
    const auto fields = SplitText(text, "\xFF");
    ASSERT_EQ(fields.size(), 43u);
    EXPECT_EQ(fields[35], "LandBlock36");
    EXPECT_EQ(fields[38], toon.Titles);
    const auto back = TextToCharacter(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, toon);
    EXPECT_NE(text.find(toon.Attributes + "\xFF\xFF" + toon.FollowerInfo), std::string::npos)
        << "an empty Augs list leaves two 0xFF side by side";
    EXPECT_EQ(ListFieldLines(back->Skills).size(), 2u);
    EXPECT_EQ(ListFieldLines(back->Skills)[1], "Run|1|2|3|4|5|Specialized|7|");
}

TEST(CharacterInfo, NoAllegianceAndEmptyLastFieldStill43Fields) {
    CharacterInfo toon = SampleToon();
    toon.MonarchName = toon.MonarchGUID = toon.MonarchRANK = toon.Patron = "";
    toon.MasteryRange = "";
    const std::string text = CharacterToText(toon);
    // Every field, empty or not, ends with its own 0xFF, so there are exactly 43. An empty last
    // field therefore leaves the text ending in two 0xFF.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\xFF'), 43);
    EXPECT_EQ(text.substr(text.size() - 2), "\xFF\xFF");
    const auto back = TextToCharacter(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, toon);
    // Cutting the final byte leaves only 42 terminated fields.
    EXPECT_FALSE(TextToCharacter(text.substr(0, text.size() - 1))) << "42 fields are not a character";
}

TEST(CharacterInfo, ListLinesAndFieldsNeverBreakTheRecord) {
    std::vector<std::string> notes;
    auto note = [&](const std::string& l) { notes.push_back(l); };
    // An empty list gives empty text. In a line, 0xFE becomes "?" and CR and LF each become a
    // blank; each bad line is reported once.
    EXPECT_EQ(ListFieldText(std::vector<std::string>{}), "");
    EXPECT_EQ(ListFieldText({"a\xFE" "b", "c\r\nd"}, note), "a?b\xFE" "c  d\xFE");
    EXPECT_EQ(notes.size(), 2u);
    // Two 0xFE in a row keep an empty line between them.
    EXPECT_EQ(ListFieldLines("a\xFE" "\xFE" "b"), (std::vector<std::string>{"a", "", "b"}));

    notes.clear();
    CharacterInfo toon = SampleToon();
    // The 0xFF inside Titles becomes "?" and the newline in Toon becomes a blank, one note each,
    // and the last field stays in place.
    toon.Titles = "0001 A\xFF" "B\xFE"; // a field separator inside a list that was joined by hand
    toon.Toon = "Al\nBo";
    const std::string text = CharacterToText(toon, note);
    EXPECT_EQ(notes.size(), 2u);
    const auto back = TextToCharacter(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Titles, "0001 A?B\xFE");
    EXPECT_EQ(back->Toon, "Al Bo");
    EXPECT_EQ(back->MasteryRange, toon.MasteryRange);
}
