/*
 * Tests the message catalogue, which turns typed values into a code and text payload (Build*) and
 * back (Parse*). It pins the exact payload bytes for each message kind, checks that parsing a
 * built payload returns the original value, and checks that short or malformed payloads are
 * refused. The expected strings show that fields are separated by byte 0xFF and lines end with CR
 * LF; some kinds end their last field with a separator and some don't. The file also tests the
 * caption and caller-name helpers and TSenderCaptions, which remembers the caption each sender id
 * announced.
 */
#include "shared/MessageCatalogue.h"

#include <gtest/gtest.h>

using namespace shared;

TEST(MessageCatalogue, KeysCaptionsAndCallerNames) {
    // PluginCaption adds the "Plimo SQL:" prefix and joins server and toon with a hyphen.
    // CallerName removes the prefix, and SplitServerToon splits at the first hyphen, so
    // "Frostfell-Al-Bo" gives server "Frostfell" with the rest as toon.
    EXPECT_EQ(PluginCaption("Frostfell", "Al Bo"), "Plimo SQL:Frostfell-Al Bo");
    EXPECT_EQ(CallerName(PluginCaption("Frostfell", "Al-Bo")), "Frostfell-Al-Bo");
    EXPECT_EQ(SplitServerToon(CallerName(PluginCaption("Frostfell", "Al-Bo"))), (TServerToon{"Frostfell", "Al-Bo"}));
    EXPECT_EQ(SplitServerToon(CallerName(kUnknownCaption)), (TServerToon{"", "INVALID"})) << "empty server";
}

TEST(MessageCatalogue, FieldPayloadsHaveTheirExactLayout) {
    struct Case {
        TMessage built;
        uint8_t code;
        std::string text;
    };
    // String literals are split after each "\xFF" because a hex escape would otherwise swallow
    // following hex digits such as "1" or "4".
    const Case cases[] = {
        {BuildHeartbeat("Plimo SQL:S-T"), 0, "Plimo SQL:S-T"},
        {BuildItemGone({"S-T", "123"}), 19, "S-T\xFF" "123"},
        {BuildStackChange({"S-T", "1", "50", "250"}), 21, "S-T\xFF" "1\xFF" "50\xFF" "250"},
        {BuildPositionChange({"S-T", "1", "2", "3", "-10"}), 22, "S-T\xFF" "1\xFF" "2\xFF" "3\xFF-10"},
        {BuildSearchRequest({"S", "T", "ViewHot Best"}), 24, "S\xFFT\xFFViewHot Best\xFF"},
        {BuildItemInfoRequest({"S", "T", "99"}), 25, "S\xFFT\xFF" "99"},
        {BuildLogout({"A9B1", "12.300N", "45.600E"}), 30, "A9B1\xFF" "12.300N\xFF" "45.600E\xFF"},
        {BuildLocation({"A9B1", "012.300", "-045.600"}), 44, "A9B1\xFF" "012.300\xFF-045.600\xFF"},
        {BuildAutoScanQuery(), 31, ""},
        {BuildAutoMule({true, "Mule Bo"}), 38, "Y\xFFMule Bo\xFF"},
        {BuildPaperDollGiver({false, ""}), 46, "N\xFF\xFF"},
        {BuildSpellCount(4821), 42, "4821"},
        {BuildNextToonAnswer({TNextToon::Kind::Toon, 3, "MULE", "S-Bo"}), 33, "TOON3\xFFMULE\xFFS-Bo"},
        {BuildNextToonAnswer({TNextToon::Kind::ExitAccount, 0, "", ""}), 33, "EXITACCOUNT\xFF\xFF"},
        {BuildNextToonAnswer({}), 33, "NEXT"},
        {BuildMaxStatsEntry({"Caster||180|", "0|0|0|0|0|0|"}), 47, "Caster||180|0|0|0|0|0|0|"},
        {BuildSearchRequest({"S", "T", "a\xFF" "b\r\nc"}), 24, "S\xFFT\xFF" "a?b  c\xFF"}, // repaired
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.built.Code, c.code) << c.text;
        EXPECT_EQ(c.built.Text, c.text);
    }
}

// Parsers return an empty result rather than partial data when fields are missing.
TEST(MessageCatalogue, FieldPayloadsParseBackAndShortOnesAreRefused) {
    EXPECT_EQ(ParseItemGone(BuildItemGone({"S-T", "123"}).Text), (TItemGone{"S-T", "123"}));
    EXPECT_FALSE(ParseItemGone("S-T"));
    EXPECT_EQ(ParseStackChange(BuildStackChange({"S-T", "1", "50", "250"}).Text), (TStackChange{"S-T", "1", "50", "250"}));
    EXPECT_FALSE(ParseStackChange("S-T\xFF" "1\xFF" "50"));
    EXPECT_EQ(ParsePositionChange(BuildPositionChange({"S-T", "1", "2", "3", "-10"}).Text),
              (TPositionChange{"S-T", "1", "2", "3", "-10"}));
    EXPECT_EQ(ParseSearchRequest(BuildSearchRequest({"S", "T", ""}).Text), (TSearchRequest{"S", "T", ""}));
    EXPECT_EQ(ParseItemInfoRequest(BuildItemInfoRequest({"S", "T", "9"}).Text), (TItemInfoRequest{"S", "T", "9"}));
    EXPECT_EQ(ParsePosition(BuildLogout({"A9B1", "n", "e"}).Text), (TPosition{"A9B1", "n", "e"}));
    // Two fields and four fields are both refused; only exactly three is accepted.
    EXPECT_FALSE(ParsePosition("A9B1\xFFn\xFF")) << "exactly three fields or the caller logs question marks";
    EXPECT_FALSE(ParsePosition("a\xFF" "b\xFF" "c\xFF" "d\xFF"));
    EXPECT_EQ(ParseSwitchWithName(BuildPaperDollGiver({true, "Bo"}).Text), (TSwitchWithName{true, "Bo"}));
    // "Y" or "N" becomes the switch and an empty name field stays empty.
    EXPECT_EQ(ParseSwitchWithName("N\xFF\xFF"), (TSwitchWithName{false, ""}));
    EXPECT_EQ(ParseSpellCount("4821"), 4821);
    EXPECT_FALSE(ParseSpellCount("many"));
    EXPECT_TRUE(ParseYesNo(BuildAutoScan(true).Text));
    EXPECT_FALSE(ParseYesNo(BuildAutoSwitch(false).Text));

    // The first three "|"-terminated fields form the first half and the remaining six the second;
    // "Weapon|x|1|2|" has too few fields to fill both.
    const auto max = ParseMaxStatsEntry("WarMagic|Fire|300|1|2.5|3|4|5|6|");
    ASSERT_TRUE(max);
    EXPECT_EQ(*max, (TMaxStatsEntry{"WarMagic|Fire|300|", "1|2.5|3|4|5|6|"}));
    EXPECT_FALSE(ParseMaxStatsEntry("Weapon|x|1|2|"));
}

// An accepted TOON answer needs a positive decimal number right after "TOON". An empty text, an
// unknown word, a missing, non-digit or zero number, a space, and an overlong number are all
// refused. NextToonTarget gives the kind word, with the number for a toon.
TEST(MessageCatalogue, NextToonAnswers) {
    EXPECT_EQ(ParseNextToonAnswer("NEXT"), TNextToon{});
    const auto toon = ParseNextToonAnswer("TOON3\xFFMULE\xFFS-Bo");
    ASSERT_TRUE(toon);
    EXPECT_EQ(*toon, (TNextToon{TNextToon::Kind::Toon, 3, "MULE", "S-Bo"}));
    EXPECT_EQ(NextToonTarget(*toon), "TOON3");
    const auto exitEmpty = ParseNextToonAnswer("EXITACCOUNT\xFF\xFF");
    ASSERT_TRUE(exitEmpty);
    EXPECT_EQ(exitEmpty->What, TNextToon::Kind::ExitAccount);
    EXPECT_EQ(NextToonTarget(*exitEmpty), "EXITACCOUNT");
    for (const char* other : {"", "HELLO", "TOON", "TOONx\xFF\xFF", "TOON0\xFF\xFF", "TOON 3", "TOON77777777777"})
        EXPECT_FALSE(ParseNextToonAnswer(other)) << other;
}

// A container slot list holds "server:id", the container line, one line per item, then a "*" line
// followed by the wielded ids. The "*" line is written even when Wielded is empty, and parsing
// splits items from wielded at it.
TEST(MessageCatalogue, SlotListsKeepTheWieldLine) {
    TSlotList own{"Frostfell", "5001", "5001", {"11", "12"}, true, {}};
    const TMessage m = BuildContainerSlots(own);
    EXPECT_EQ(m.Code, 20);
    EXPECT_EQ(m.Text, "Frostfell:5001\r\n5001\r\n11\r\n12\r\n*\r\n") << "the \"*\" line even with nothing equipped";
    EXPECT_EQ(ParseSlotList(m.Text), own);

    // Spaces around the container line are trimmed on parsing.
    const auto parsed = ParseSlotList("Frostfell:5001\r\n 5001 \r\n11\r\n*\r\n13\r\n14\r\n");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Container, "5001");
    EXPECT_EQ(parsed->Items, (std::vector<std::string>{"11"}));
    EXPECT_EQ(parsed->Wielded, (std::vector<std::string>{"13", "14"}));

    TSlotList chest{"Frostfell", "5001", "7001", {"21"}, true, {"x"}};
    // Storage slots drop the "*" line and the wielded part even when Wielded holds entries, and
    // use code 39 rather than 20.
    EXPECT_EQ(BuildStorageSlots(chest).Text, "Frostfell:5001\r\n7001\r\n21\r\n") << "a chest has no wield part";
    EXPECT_EQ(BuildStorageSlots(chest).Code, 39);
    // A first line with no colon gives an empty Server rather than a refusal; a list with only its
    // first line is refused.
    EXPECT_EQ(ParseSlotList("no colon\r\n7001\r\n")->Server, "");
    EXPECT_FALSE(ParseSlotList("Frostfell:5001\r\n"));
}

TEST(MessageCatalogue, LinePayloadsRoundTrip) {
    // The payload holds the server, the caller, the container ids joined by commas, then one line
    // per item with four 0xFF-terminated fields; a line with only two fields is refused.
    const TMassPositions mass{"Frostfell", "Frostfell-Al", {"5001", "6001"}, {{"11", "0", "5001", "0"}, {"12", "3", "6001", "1"}}};
    EXPECT_EQ(BuildMassPositions(mass).Text,
              "Frostfell\r\nFrostfell-Al\r\n5001,6001\r\n11\xFF" "0\xFF" "5001\xFF" "0\xFF\r\n12\xFF" "3\xFF" "6001\xFF" "1\xFF\r\n");
    EXPECT_EQ(ParseMassPositions(BuildMassPositions(mass).Text), mass);
    EXPECT_FALSE(ParseMassPositions("S\r\nS-T\r\n1\r\n11\xFF" "0\xFF\r\n")) << "a broken item line";

    const std::vector<std::vector<std::string>> spells = {
        {"1", "Strength Self I", "d", "4", "5", "6", "7", "8", "9", "10", "11", "12"},
        {"2", "Name", "", "", "", "", "", "", "", "", "", "z"}};
    EXPECT_EQ(ParseSpellTable(BuildSpellTable(spells).Text), spells);
    const std::vector<TKnownSpell> known = {{"S-T", "1"}, {"S-T", "2"}};
    EXPECT_EQ(BuildKnownSpells(known).Text, "S-T\xFF" "1\xFF\r\nS-T\xFF" "2\xFF\r\n");
    EXPECT_EQ(ParseKnownSpells(BuildKnownSpells(known).Text), known);

    const std::vector<TFoundItem> found = {{"4660", "Gold Sword", "Al", "11", "5001", "5001"}};
    EXPECT_EQ(ParseSearchResult(BuildSearchResult(found).Text), found);
    // A search-result line with too few fields is refused.
    EXPECT_FALSE(ParseSearchResult("1\xFF" "2\xFF\r\n"));
    const std::vector<TMuleItem> mule = {{"11", "", "5001", "5001", "Salvage Iron", "Al", "Bo", ""}};
    // Mule and mule-chest lists share one payload layout and differ only in code, so
    // ParseMuleItems reads either.
    EXPECT_EQ(BuildMuleList(mule).Code, 36);
    EXPECT_EQ(BuildMuleChestList(mule).Code, 37);
    EXPECT_EQ(ParseMuleItems(BuildMuleList(mule).Text), mule);

    const std::vector<TMaxStatsEntry> table = {{"Caster||180|", "0|0|0|0|0|0|"}, {"Weapon|Sword|400|", "1|2|3|4|5|6|"}};
    EXPECT_EQ(ParseMaxStatsTable(BuildMaxStatsTable(table).Text), table);
    EXPECT_EQ(ParseMaxStatsTable(BuildMaxStatsTable({}).Text), std::vector<TMaxStatsEntry>{});
    // Three lines of entries, with the last one starting with the separator byte; the table is
    // refused as a whole.
    EXPECT_FALSE(ParseMaxStatsTable("a|\r\nb|\r\n\xFF" "1|\r\n"));

    // Three lines of character ids are three ids here; what the plugin keeps of them is its handler's rule.
    EXPECT_EQ(ParseLines(BuildServerToonsAnswer({"1", "2", "3"}).Text).size(), 3u);
    EXPECT_EQ(BuildNeedIds({"1", "2"}).Text, "1\r\n2\r\n");
    // CR LF inside the answer becomes two spaces so the answer stays a single line.
    EXPECT_EQ(BuildItemInfoAnswer({"a\r\nb"}).Text, "a  b\r\n") << "one line stays one line";
}

TEST(MessageCatalogue, RecordsAndPicturesTravelWhole) {
    InventoryInfo item;
    item.GUID = "11";
    item.ItemName = "Sword";
    // Four message kinds carry the same item record and differ only in code; each parses back to
    // the item it was built from.
    for (const auto& m : {BuildItemSeen(item), BuildScanItem(item), BuildItemMoved(item), BuildAtlasItem(item)}) {
        EXPECT_EQ(ParseItem(m.Text), item) << int(m.Code);
    }
    EXPECT_EQ(BuildItemSeen(item).Code, 17);
    EXPECT_EQ(BuildScanItem(item).Code, 26);
    EXPECT_EQ(BuildItemMoved(item).Code, 35);
    EXPECT_EQ(BuildAtlasItem(item).Code, 41);
    CharacterInfo toon;
    toon.Toon = "Al";
    EXPECT_EQ(ParseCharacterStats(BuildCharacterStats(toon).Text), toon);

    // The picture holds NULs, high bytes and CR LF, so any text cleanup applied to it would show
    // up as a mismatch.
    const std::string picture = std::string("BM\0\0\xFF\xFE\r\n", 8) + std::string(100, '\0');
    const auto doll = BuildPaperDoll({"12345", picture});
    ASSERT_TRUE(doll);
    EXPECT_EQ(doll->Code, 45);
    // A paper doll is a 30-character id header padded with spaces, followed by the raw picture
    // bytes.
    EXPECT_EQ(doll->Text.size(), 30 + picture.size());
    EXPECT_EQ(doll->Text.substr(0, 30), "12345" + std::string(25, ' '));
    EXPECT_EQ(ParsePaperDoll(doll->Text), (TPaperDoll{"12345", picture}));
    // An id longer than 30 characters cannot fit the header, so the build is refused.
    EXPECT_FALSE(BuildPaperDoll({std::string(31, '1'), "x"}));
    // A text shorter than the header still parses, giving the id it has and an empty picture.
    EXPECT_EQ(ParsePaperDoll("12"), (TPaperDoll{"12", ""}));
}

// Codes 0 and 1 set the caption for their sender id, replacing any earlier one. Code 30 removes
// the sender, and Apply returns false when there is nothing to change (code 17, or a second code
// 30). An unknown id gets "INVALID".
TEST(SenderCaptions, HeartbeatAndHelloSetLogoutForgets) {
    TSenderCaptions captions;
    EXPECT_EQ(captions.Caption(42), "INVALID") << "a plugin that never announced itself gets no answers";
    EXPECT_TRUE(captions.Apply({42, 0, "Plimo SQL:S-Al"}));
    EXPECT_EQ(captions.Caption(42), "Plimo SQL:S-Al");
    EXPECT_TRUE(captions.Apply({42, 1, "Plimo SQL:S-Bo"}));
    EXPECT_EQ(captions.Caption(42), "Plimo SQL:S-Bo");
    EXPECT_TRUE(captions.Apply({43, 1, "Plimo SQL:S-Cy"}));
    EXPECT_FALSE(captions.Apply({42, 17, "item"}));
    EXPECT_TRUE(captions.Apply({42, 30, "A9B1\xFFn\xFF" "e\xFF"}));
    EXPECT_EQ(captions.Caption(42), "INVALID");
    EXPECT_EQ(captions.Caption(43), "Plimo SQL:S-Cy");
    EXPECT_FALSE(captions.Apply({42, 30, ""})) << "already gone";
    EXPECT_EQ(captions.Count(), 1u);
}
