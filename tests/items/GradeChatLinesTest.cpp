/*
 * Checks which chat lines GradeChatLines returns for each UbersChatOptions setting and item kind,
 * and in what colour. It also checks that the grade is stored on the item passed in. Each case
 * builds a fresh grader from the item fixtures and matches only the start of every line.
 */
#include "plugin/items/GradeChatLines.h"

#include <gtest/gtest.h>

#include "tests/items/ItemFixtures.h"

namespace {

using plimo::GradeChatLine;
using plimo::ItemRecord;
using plimo::UbersChatOptions;

ItemRecord PlainSword() {
    ItemRecord r = itemfixtures::Melee();
    r.SpellNames = "";
    r.Imbue = "NM";
    return r;
}

// The seeded bests hold no Axe row, and the cases expect a "NEW MAX!!!" line for this item.
ItemRecord NewAxe() {
    ItemRecord r = PlainSword();
    r.Mastery = "Axe";
    r.ItemName = "Axe";
    return r;
}

struct ChatCase {
    const char* what;
    ItemRecord (*make)();
    UbersChatOptions options;
    std::vector<std::string> starts; // each line's beginning
    // Parallel to starts. nullopt means the line carries no colour of its own.
    std::vector<std::optional<int>> colours;
};

TEST(GradeChatLines, OptionsChooseLinesAndColours) {
    UbersChatOptions gradeInfo;
    gradeInfo.ShowGradeInfo = true;
    UbersChatOptions epicOnly;
    epicOnly.UbersEpic = true;
    UbersChatOptions idInfo;
    idInfo.ShowIDInfo = true;
    UbersChatOptions idAndMaxAndEpic;
    idAndMaxAndEpic.ShowIDInfo = true;
    idAndMaxAndEpic.ShowMax = true;
    idAndMaxAndEpic.UbersEpic = true;
    UbersChatOptions maxOnly;
    maxOnly.ShowMax = true;

    const ChatCase cases[] = {
        {"epic caster is highlighted", itemfixtures::Caster, gradeInfo, {"(Epic)(Caster)Ebony Wand"}, {15}},
        {"plain grade line", PlainSword, gradeInfo, {"Iron Sword(8) Grade%"}, {10}},
        {"epic box alone passes an epic", itemfixtures::Caster, epicOnly, {"(Epic)"}, {15}},
        {"epic box alone hides a legendary", itemfixtures::Melee, epicOnly, {}, {}},
        {"epic box alone hides a plain item", PlainSword, epicOnly, {}, {}},
        {"identify line in the default colour",
         itemfixtures::Cloak,
         idInfo,
         {"(Cloak) <Tell:"},
         {std::nullopt}},
        {"identify line of a legendary is highlighted",
         itemfixtures::Melee,
         idInfo,
         {"(Legendary) [Crippling"},
         {15}},
        {"a new best shows once, then at its maximum",
         NewAxe,
         idAndMaxAndEpic,
         {"Iron Axe NEW MAX!!!: ", "(Weapon+)Iron Axe(8)", "(Weapon+) <Tell:"},
         {15, 15, 15}},
        {"nothing ticked but the maximum", NewAxe, maxOnly, {"Iron Axe NEW MAX!!!: "}, {15}},
    };
    // A fresh Grading per case keeps a maximum recorded by one case from hiding the "NEW MAX!!!"
    // line that the next case expects.
    for (const auto& c : cases) {
        itemfixtures::Grading g;
        ItemRecord item = c.make();
        const auto lines = plimo::GradeChatLines(g.grade, item, c.options,
                                                 c.make == itemfixtures::Cloak ? " Colors: 1" : "");
        ASSERT_EQ(lines.size(), c.starts.size()) << c.what;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // rfind from position 0 can only match at the start, so this is a starts-with test.
            EXPECT_EQ(lines[i].text.rfind(c.starts[i], 0), 0u) << c.what << ": " << lines[i].text;
            EXPECT_EQ(lines[i].colour, c.colours[i]) << c.what;
        }
    }
}

TEST(GradeChatLines, ColourNoteEndsTheIdentifyLineAndGradeIsWritten) {
    itemfixtures::Grading g;
    UbersChatOptions idInfo;
    idInfo.ShowIDInfo = true;
    ItemRecord sword = PlainSword();
    const auto lines = plimo::GradeChatLines(g.grade, sword, idInfo, " Colors: Red");
    ASSERT_EQ(lines.size(), 1u);
    // The last 12 characters are exactly the note, so the identify line ends with it.
    EXPECT_EQ(lines[0].text.substr(lines[0].text.size() - 12), " Colors: Red");
    EXPECT_EQ(sword.UberGrade, "073.51");
}

} // namespace
