/*
 * Checks the item record's field table, its text form and its derived values. ItemFields lists the
 * 116 fields in record order, and ItemField finds one by name. ItemToText writes each field
 * followed by 0xFF, and TextToItem reads them back, leaving out HasIdData. Further tests cover
 * item level from XP, imbue and damage-type names, the material prefix of shown names, and the
 * SpecialProps2 word.
 */
#include "shared/InventoryInfo.h"
#include "shared/PWStringList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace shared;

namespace {

// Every field holds its own name and number, so a shifted or swapped field shows at once.
InventoryInfo NumberedItem() {
    InventoryInfo item;
    int n = 1;
    // Values look like "ArmourLevel=1 |x"; the blank and bar must come back unchanged.
    for (const auto& f : ItemFields()) item.*f.Member = std::string(f.Name) + "=" + std::to_string(n++) + " |x";
    return item;
}

size_t CountByte(const std::string& text, char byte) { return static_cast<size_t>(std::count(text.begin(), text.end(), byte)); }

} // namespace

TEST(InventoryInfo, FieldTableFollowsTheRecordOrder) {
    const auto& fields = ItemFields();
    EXPECT_STREQ(fields[0].Name, "ArmourLevel");
    EXPECT_STREQ(fields[79].Name, "SetNumber"); // last field before the flag
    EXPECT_STREQ(fields[80].Name, "OwnerID");   // first after it
    EXPECT_STREQ(fields[90].Name, "ColorRange1");
    EXPECT_STREQ(fields[105].Name, "TextureNew4");
    EXPECT_STREQ(fields[115].Name, "SpecialProps2");
    InventoryInfo item;
    // The name lookup ignores case, and HasIdData has no entry in the table.
    ASSERT_NE(ItemField(item, "workmanshipDIVISOR"), nullptr);
    EXPECT_EQ(ItemField(item, "workmanshipDIVISOR"), &item.WorkmanshipDivisor);
    EXPECT_EQ(ItemField(item, "HasIdData"), nullptr);
}

TEST(InventoryInfo, TextRoundTripKeepsEveryFieldInPlace) {
    InventoryInfo item = NumberedItem();
    item.HasIdData = true;
    const std::string text = ItemToText(item);
    // One separator per field; the first 17 bytes are the 16-byte first value plus its 0xFF.
    EXPECT_EQ(CountByte(text, '\xFF'), kItemFieldCount);
    EXPECT_EQ(text.substr(0, 17), "ArmourLevel=1 |x\xFF");
    const auto back = TextToItem(text);
    ASSERT_TRUE(back);
    item.HasIdData = false; // the text form has no place for it
    EXPECT_EQ(*back, item);

    TPWStringList names, values;
    ItemToLists(item, names, values);
    ASSERT_EQ(names.Count(), 116);
    ASSERT_EQ(values.Count(), 116);
    // Index 80 is the 81st field, hence "=81".
    EXPECT_EQ(names[80], "OwnerID");
    EXPECT_EQ(values[80], "OwnerID=81 |x");
    std::string joined;
    // Joining the values, each followed by 0xFF, reproduces the text exactly.
    for (int i = 0; i < values.Count(); ++i) joined += values[i] + '\xFF';
    EXPECT_EQ(joined, text) << "the value list is the text form";
}

TEST(InventoryInfo, EmptyRecordIs116SeparatorsAndReadsBack) {
    const std::string text = ItemToText(InventoryInfo{});
    // An empty item is nothing but the 116 separators.
    EXPECT_EQ(text, std::string(116, '\xFF'));
    const auto back = TextToItem(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, InventoryInfo{});
}

TEST(InventoryInfo, LineBreaksInFreeTextBecomeBlanksWithoutANote) {
    InventoryInfo item;
    item.Description = "Made by\r\nhand";
    item.Inscription = "to\nyou\r";
    std::vector<std::string> notes;
    // In these free-text fields line breaks become blanks without any note. CR and LF each become
    // one blank, so "\r\n" gives two.
    const std::string text = ItemToText(item, [&](const std::string& l) { notes.push_back(l); });
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(CountByte(text, '\xFF'), kItemFieldCount);
    const auto back = TextToItem(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Description, "Made by  hand");
    EXPECT_EQ(back->Inscription, "to you ");
}

TEST(InventoryInfo, BytesThatWouldBreakTheRecordAreReplacedAndReported) {
    struct Case {
        std::string InventoryInfo::*member;
        std::string value, sent;
        size_t notes;
    };
    // 0xFF becomes "?" and CR and LF become blanks, while 0xFE and other high bytes stay. One note
    // is made per field, even when several bytes in it are replaced.
    const Case cases[] = {
        {&InventoryInfo::ItemName, "Sword\xFFof Doom", "Sword?of Doom", 1},
        {&InventoryInfo::Creator, "Al\r\nBo", "Al  Bo", 1},
        {&InventoryInfo::Description, "a\xFF\r\xFE" "b", "a? \xFE" "b", 1},
        {&InventoryInfo::ItemName, "\xDEorn \xFE", "\xDEorn \xFE", 0}, // a thorn is only a letter here
    };
    for (const auto& c : cases) {
        InventoryInfo item = NumberedItem();
        item.*c.member = c.value;
        std::vector<std::string> notes;
        const std::string text = ItemToText(item, [&](const std::string& l) { notes.push_back(l); });
        EXPECT_EQ(CountByte(text, '\xFF'), kItemFieldCount) << c.value;
        ASSERT_EQ(notes.size(), c.notes) << c.value;
        if (c.notes) {
            EXPECT_NE(notes[0].find("Item field"), std::string::npos) << notes[0];
        }
        const auto back = TextToItem(text);
        ASSERT_TRUE(back);
        InventoryInfo expected = NumberedItem();
        expected.*c.member = c.sent;
        // Only the altered member may differ after the round trip.
        EXPECT_EQ(*back, expected) << "no other field moved for " << c.value;
    }
}

TEST(InventoryInfo, ShortTextIsRefusedAndExtraFieldsIgnored) {
    // Fewer than 116 fields is refused, and 0xFE ends no field. Trailing text after 115 separators
    // counts as the last field, and anything past 116 fields is dropped.
    EXPECT_FALSE(TextToItem(""));
    EXPECT_FALSE(TextToItem(std::string(115, '\xFF')));
    EXPECT_FALSE(TextToItem(std::string(114, '\xFF') + "\xFE\xFE")) << "0xFE ends no field";
    EXPECT_TRUE(TextToItem(std::string(115, '\xFF') + "last")) << "a last field without its end counts";
    const auto longer = TextToItem(std::string(116, '\xFF') + "extra\xFF");
    ASSERT_TRUE(longer);
    EXPECT_EQ(*longer, InventoryInfo{});
    // A foreign sender's line break inside a field shifts the fields, as it always did for the receiver.
    const auto shifted = TextToItem("1\r\n2\xFF" + std::string(114, '\xFF'));
    ASSERT_TRUE(shifted);
    // The reader splits at the line break too, so "2" lands in Burden.
    EXPECT_EQ(shifted->Burden, "2");
}

// XP that is below the first threshold (1000000000), not a number, empty or negative leaves the
// old level untouched. Blanks around the number are accepted; for example, 2999999999 is level 1
// and 3000000000 reaches 2. The level stops at 8, even for the largest 64-bit value.
TEST(ItemLevel, HighestLevelWhoseThresholdIsReached) {
    struct Case {
        const char* xp;
        const char* level; // with "old" in the field beforehand
    };
    const Case cases[] = {
        {"3000000000", "2"},    {"999999999", "old"},  {"1000000000", "1"},    {"2999999999", "1"},
        {" 7000000000 ", "3"},  {"254999999999", "7"}, {"255000000000", "8"},  {"9223372036854775807", "8"},
        {"NM", "old"},          {"", "old"},           {"-5", "old"},
    };
    for (const auto& c : cases) {
        InventoryInfo item;
        item.ItemXP = c.xp;
        item.ItemLevel = "old";
        UpdateItemLevel(item);
        EXPECT_EQ(item.ItemLevel, c.level) << c.xp;
    }
}

TEST(ItemNames, ImbueAndDamageTypeTables) {
    // Mapped names are written in table order, each followed by a blank, and an unmapped bit gives
    // "Imbue <hex> ". The id text is hex, padded to four digits and wider when needed.
    EXPECT_EQ(ImbueNames(0x80000001u), "Critical Strike Phantasmal ");
    EXPECT_EQ(ImbueIdText(0x80000001u), "80000001");
    EXPECT_EQ(ImbueNames((1u << 13) | (1u << 10) | (1u << 29)), "Trinket +1MeleeDef Magic Absorbing ")
        << "table order, not bit order";
    EXPECT_EQ(ImbueNames(1u << 11), "+1 Missle Defense");
    EXPECT_TRUE(ImbueMapped(1u << 9));
    EXPECT_FALSE(ImbueMapped(1u << 14));
    EXPECT_EQ(ImbueNames(1u << 14), "Imbue 4000 ");
    EXPECT_EQ(ImbueIdText(0x20), "0020");
    // Damage-type names follow the same pattern, and zero gives empty text.
    EXPECT_EQ(DamageTypeNames(1 | 4 | 64), "Slashing Bludgeoning Electric ");
    EXPECT_EQ(DamageTypeNames(2 | 8 | 16 | 32), "Piercing Cold Fire Acid ");
    EXPECT_EQ(DamageTypeNames(0), "");
}

// The material goes in front of the name once: never twice, and not before a name that begins with it.
TEST(ItemNames, TheMaterialStandsOnceBeforeTheName) {
    // The material is trimmed and not added when the name already begins with it as a whole word,
    // ignoring case. "Ironwood" and "White Sapphire" still get it, and an empty material gives the
    // name alone.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"Mahogany", "Atlatl", "Mahogany Atlatl"}, {" Steel ", "Long Sword", "Steel Long Sword"},
        {"Emerald", "Emerald", "Emerald"},         {"Iron", "Iron Sword", "Iron Sword"},
        {"iron", "Iron Sword", "Iron Sword"},      {"Iron", "Ironwood Staff", "Iron Ironwood Staff"},
        {"", "Pyreal", "Pyreal"},                  {"Sapphire", "White Sapphire", "Sapphire White Sapphire"},
    };
    for (const auto& [material, name, shown] : cases) EXPECT_EQ(ShownItemName(material, name), shown) << name;
}

TEST(SpecialProps2, PropertiesOrTheirBitsIntoTheDecimalWord) {
    InventoryInfo item;
    // The word is kept as decimal text. Property 55 adds the value's low 16 bits, so 0x12345 gives
    // 0x2345, and 47, 136 and 155 together set the four high bits.
    EXPECT_TRUE(AddIntegerToSpecialProps2(item, 55, 0x12345));
    EXPECT_EQ(item.SpecialProps2, std::to_string(0x2345));
    EXPECT_TRUE(AddIntegerToSpecialProps2(item, 47, 0x44));
    EXPECT_TRUE(AddFloatingToSpecialProps2(item, 136));
    EXPECT_TRUE(AddFloatingToSpecialProps2(item, 155));
    EXPECT_EQ(SpecialProps2Value(item), 0x2345u | 0x10000 | 0x20000 | 0x40000 | 0x200000);
    // Properties outside the handled set are refused and leave the word unchanged.
    EXPECT_FALSE(AddIntegerToSpecialProps2(item, 56, 0xFFFF));
    EXPECT_FALSE(AddFloatingToSpecialProps2(item, 150));
    EXPECT_EQ(SpecialProps2Value(item), 0x2345u | 0x10000 | 0x20000 | 0x40000 | 0x200000);
    InventoryInfo other;
    EXPECT_TRUE(AddIntegerToSpecialProps2(other, 47, 0x01));
    EXPECT_EQ(other.SpecialProps2, "0") << "written after every change, also when no bit came in";
}
