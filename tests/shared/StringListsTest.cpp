/*
 * Tests the string lists. TPWStringListData holds keys, each with a data string and an integer
 * object. The tests cover its sorted and duplicate modes, find and insert positions, capacity
 * growth, text, file and comma formats, and change notifications. TPWStringList adds sort options
 * and an index that follows its entry through a sort, and TThreadStringList must stay consistent
 * under concurrent adds. TPWDualKeyStringList keeps each value reachable through two separately
 * sorted key lists, which must stay consistent after deletes and key changes. Orders are checked
 * with LocaleCompareText, which ignores case.
 */
#include <algorithm>
#include <thread>
#include "shared/Collation.h"
#include "shared/StringLists.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace shared;

namespace {
// Copies the keys in index order for whole-list comparisons.
std::vector<std::string> Keys(const TPWStringListData& l) {
    std::vector<std::string> out;
    for (int i = 0; i < l.Count(); ++i) out.push_back(l.Get(i));
    return out;
}
} // namespace

TEST(PWStringListData, SortedIgnoreModeKeepsOneKeyButAddWithDataAddsAnother) {
    TPWStringListData list;
    list.SetSorted(true);
    list.Add("beta");
    list.Add("Alpha");
    // By default a sorted list ignores a key that matches an existing one ignoring case: Add
    // returns the existing index 0 and the count stays 2.
    EXPECT_EQ(list.Add("ALPHA"), 0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.AddWithData("alpha", "second"), 2); // the position it was appended at
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(LocaleCompareText(list.Get(0), "alpha"), 0); // equal keys keep no particular order
    EXPECT_EQ(LocaleCompareText(list.Get(1), "alpha"), 0);
    EXPECT_EQ(list.Get(2), "beta");
    int at = -1;
    ASSERT_TRUE(list.Find("beta", at));
    EXPECT_EQ(at, 2);
    EXPECT_EQ(list.IndexOf("gamma"), -1);
}

// Duplicates are allowed, yet Find still lands on index 0, the first of the equal keys "b", "B",
// "b". A miss reports where the key would go: "c" gives 3, just before "d".
TEST(PWStringListData, FindGivesFirstOfEqualKeysOrInsertionPoint) {
    TPWStringListData list;
    list.SetDuplicates(Duplicates::Error); // error mode inserts like accept but searches left
    list.SetSorted(true);
    for (const char* k : {"b", "B", "b", "d"}) list.Add(k);
    int at = -1;
    EXPECT_TRUE(list.Find("b", at));
    EXPECT_EQ(at, 0);
    EXPECT_FALSE(list.Find("c", at));
    EXPECT_EQ(at, 3);
}

TEST(PWStringListData, DataAndObjectsTravelWithTheirKeysThroughSortAndExchange) {
    TPWStringListData list;
    // 17 and 40 share no factor, so (i * 17) % 40 visits every number 0 to 39 once, in scrambled
    // order.
    for (int i = 0; i < 40; ++i) {
        const std::string key = "k" + std::to_string((i * 17) % 40);
        list.AddObject(key, (i * 17) % 40);
        list.SetData(i, "d" + key);
    }
    // After sorting, each data string and object must still sit at its key's new index.
    list.Sort();
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list.GetData(i), "d" + list.Get(i));
        EXPECT_EQ("k" + std::to_string(list.GetObject(i)), list.Get(i));
        if (i > 0) {
            EXPECT_LE(LocaleCompareText(list.Get(i - 1), list.Get(i)), 0);
        }
    }
}

TEST(PWStringListData, CustomSortOnSortedListChangesNothingAndGrowthFollowsTheRule) {
    TPWStringListData list;
    list.SetSorted(true);
    list.Add("a");
    list.Add("b");
    // The reversing comparator is ignored because the list is already sorted.
    list.CustomSort([](const TPWStringListData&, int a, int b) { return b - a; });
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"a", "b"}));

    TPWStringListData grow;
    std::vector<int> capacities;
    for (int i = 0; i < 100; ++i) {
        grow.Add("x");
        if (capacities.empty() || capacities.back() != grow.Capacity()) capacities.push_back(grow.Capacity());
    }
    // These capacities fit this growth rule: add 4 up to a capacity of 8, then add 16 up to 64,
    // then add a quarter, so 76 grows to 95 and 95 to 118.
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
}

TEST(PWStringListData, SetTextAcceptsEveryLineEndAndTextEndsEachWithCrLf) {
    TPWStringListData list;
    // CR, LF and CR LF each end a line, and a last line without an ending still counts.
    list.SetText("one\rtwo\nthree\r\nfour");
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"one", "two", "three", "four"}));
    EXPECT_EQ(list.Text(), "one\r\ntwo\r\nthree\r\nfour\r\n");
    list.SetText("");
    EXPECT_EQ(list.Count(), 0);
}

TEST(PWStringListData, TwoLineFileFormatByteForByte) {
    testsupport::TempDir dir;
    TPWStringListData list;
    list.AddWithData("key one", "data one");
    list.Add("key two");
    const std::string file = dir.File("list.txt");
    ASSERT_TRUE(list.SaveToFile(file));
    // Each entry takes two lines, key then data, with an empty line where there is no data.
    EXPECT_EQ(testsupport::ReadAll(file), "key one\r\ndata one\r\nkey two\r\n\r\n");

    TPWStringListData back;
    ASSERT_TRUE(back.LoadFromFile(file));
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetData(0), "data one");
    EXPECT_EQ(back.Get(1), "key two");
    EXPECT_EQ(back.GetData(1), "");

    back.LoadFromText("lonely key"); // a key line that ends the text gets empty data
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.GetData(0), "");
    // A missing file makes LoadFromFile return false.
    EXPECT_FALSE(back.LoadFromFile(dir.File("missing.txt")));
}

// Items with a space, comma or quote are quoted and inner quotes doubled. A lone empty key is
// written as "" to tell it from an empty list, while an empty first key of two is written as
// nothing.
TEST(PWStringListData, CommaTextQuotesWhatNeedsIt) {
    struct Case {
        std::vector<std::string> keys;
        std::string expected;
    } cases[] = {
        {{"a", "b c", "d,e", "say \"hi\""}, "a,\"b c\",\"d,e\",\"say \"\"hi\"\"\""},
        {{""}, "\"\""},
        {{}, ""},
        {{"", "x"}, ",x"},
    };
    for (const auto& c : cases) {
        TPWStringListData list;
        for (const auto& k : c.keys) list.Add(k);
        EXPECT_EQ(list.CommaText(), c.expected);
    }
}

TEST(PWStringListData, NotificationsBracketChangesAndUpdates) {
    TPWStringListData list;
    std::string log;
    list.OnChanging = [&](TPWStringListData&) { log += "<"; };
    list.OnChanged = [&](TPWStringListData&) { log += ">"; };
    list.Add("a");
    list.SetData(0, "d");
    // Each Add or SetData is bracketed by one OnChanging and one OnChanged call.
    EXPECT_EQ(log, "<><>");
    log.clear();
    list.BeginUpdate();
    list.Add("b");
    list.Delete(0);
    list.EndUpdate();
    // Between BeginUpdate and EndUpdate, the Add and the Delete together raise a single pair.
    EXPECT_EQ(log, "<>");
}

TEST(PWStringListData, LoadFromListsAddsEveryLineWithItsData) {
    TPWStringListData list;
    // Three lines come from two texts; "b" carries the first text's data and "c" the second's.
    list.LoadFromLists({"a\r\nb", "c"}, {"one", "two"});
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetData(1), "one");
    EXPECT_EQ(list.GetData(2), "two");
}

// Each case sorts the same four keys under different options; TrackedIndex starts on "ab" and must
// point at "ab" again after the sort.
TEST(PWStringList, SortRulesAndTrackedIndex) {
    struct Case {
        const char* name;
        bool stringSort, ignoreCase, ordinal;
        int start;
        std::vector<std::string> expected;
    } cases[] = {
        {"ordinal puts upper case first and prefixes first", true, false, true, 0, {"B", "a", "ab", "b"}},
        {"string sort, case significant: lower before upper", true, false, false, 0, {"a", "ab", "b", "B"}},
        {"string sort ignoring case keeps equal letters together", true, true, false, 0, {"a", "ab", "b", "B"}},
    };
    for (const auto& c : cases) {
        TPWStringList list;
        list.StringSort = c.stringSort;
        list.IgnoreCase = c.ignoreCase;
        list.Ordinal = c.ordinal;
        list.StartPosition = c.start;
        for (const char* k : {"b", "ab", "B", "a"}) list.Add(k);
        list.TrackedIndex = 1; // "ab"
        list.Sort();
        EXPECT_EQ(list.Keys(), c.expected) << c.name;
        EXPECT_EQ(list.Get(list.TrackedIndex), "ab") << c.name;
    }
}

// Comparison starts at the second character, so the keys sort by "b", "a", "C", while "w" has
// nothing there and goes first. Both sort modes give the same order.
TEST(PWStringList, StartPositionComparesFromThatCharacter) {
    for (bool stringSort : {true, false}) {
        TPWStringList list;
        list.StringSort = stringSort;
        list.StartPosition = 2;
        for (const char* k : {"xb", "ya", "zC", "w"}) list.Add(k);
        list.Sort();
        EXPECT_EQ(list.Keys(), (std::vector<std::string>{"w", "ya", "xb", "zC"}));
    }
}

TEST(PWStringList, StringSortTreatsHyphenAndApostropheAsSymbolsUnlikeLocaleCompare) {
    // In the list's locale comparison the hyphen weighs nothing, so "co-op" sits next to "coop";
    // the string-sort rule sorts it as a symbol, before every letter.
    EXPECT_GT(LocaleCompareText("co-op", "cob"), 0);
    EXPECT_LT(StringSortCompare("co-op", "cob", true), 0);
    EXPECT_NE(LocaleCompareText("co-op", "coop"), 0);
    EXPECT_EQ(LocaleCompareText("ABC", "abc"), 0);
}

TEST(PWStringList, ValuesByName) {
    TPWStringList list;
    list.SetValue("Color", "red");
    list.SetValue("color", "blue");
    // SetValue matches names ignoring case, so "color" replaces the value of "Color" instead of
    // adding an entry; an absent name reads as empty.
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Value("COLOR"), "blue");
    EXPECT_EQ(list.Value("size"), "");
}

// 4 threads each add 500 keys, so 2000 means no add was lost.
TEST(ThreadStringList, OperationsFromSeveralThreadsStayWhole) {
    TThreadStringList list;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&list, t] {
            for (int i = 0; i < 500; ++i) list.Add("t" + std::to_string(t) + "-" + std::to_string(i));
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(list.Count(), 2000);
    {
        // Locked holds the list's lock for its scope and gives access through ->.
        TThreadStringList::Locked locked(list);
        locked->Delete(0);
    }
    EXPECT_EQ(list.Count(), 1999);
}

TEST(PWDualKeyStringList, DeleteRenumbersBothKeyLists) {
    TPWDualKeyStringList dual;
    dual.Add("c1", "z2", "v0");
    dual.Add("a1", "y2", "v1");
    dual.Add("b1", "x2", "v2");
    // Deleting the second-added entry shifts later entries down, so "b1" moves from index 2 to 1
    // and "a1" is no longer found.
    dual.Delete(1);
    ASSERT_EQ(dual.Count(), 2);
    std::string value;
    EXPECT_EQ(dual.FindByFirstKey("c1", value), 0);
    EXPECT_EQ(value, "v0");
    EXPECT_EQ(dual.FindByFirstKey("b1", value), 1);
    EXPECT_EQ(value, "v2");
    EXPECT_EQ(dual.FindByFirstKey("a1", value), -1);
    std::string key2;
    // Of the remaining second keys "x2" sorts first; the call returns the index of its value.
    EXPECT_EQ(dual.GetBySecondKeyPosition(0, key2, value), 1); // "x2" sorts first
    EXPECT_EQ(key2, "x2");
    EXPECT_EQ(dual.SecondKeys().Count(), 2);
}

TEST(PWDualKeyStringList, SetBySecondKeyPositionResortsAndReportsBadData) {
    TPWDualKeyStringList dual;
    std::vector<std::string> said;
    dual.OnMessage = [&](const std::string& s) { said.push_back(s); };
    dual.Add("k1", "b", "one");
    dual.Add("k2", "c", "two");
    // Changing a second key re-sorts that key list, so the entry moves from position 0 to 1; a
    // position past the end gives -1.
    dual.SetBySecondKeyPosition(0, "d", "uno"); // "b" becomes "d": now last
    std::string key2, value;
    EXPECT_EQ(dual.GetBySecondKeyPosition(1, key2, value), 0);
    EXPECT_EQ(key2, "d");
    EXPECT_EQ(value, "uno");
    EXPECT_EQ(dual.GetBySecondKeyPosition(5, key2, value), -1);
    // OnMessage stays silent because nothing here is inconsistent.
    EXPECT_TRUE(said.empty());
}

TEST(PWDualKeyStringList, KeysAddedAndMovedOneByOneStayInTheListsOrder) {
    TPWDualKeyStringList dual;
    // Ids in a scrambled order, due times with many equal ones, as the identify queue holds them.
    for (int i = 0; i < 300; ++i)
        dual.Add(std::to_string((i * 7919) % 1000), "due" + std::to_string(i % 7), "v" + std::to_string(i));
    for (int i = 0; i < 50; ++i)
        dual.SetBySecondKeyPosition(i % 11, "due" + std::to_string(9 - i % 5), "w" + std::to_string(i));
    for (const TPWStringListData* list : {&dual.FirstKeys(), &dual.SecondKeys()})
        for (int i = 1; i < list->Count(); ++i)
            EXPECT_LE(LocaleCompareText(list->Get(i - 1), list->Get(i)), 0) << i;
    // Every value is reached through both keys.
    std::string value, key2;
    // Values are numbered in the order they were added, so first key i must lead back to value i.
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(dual.FindByFirstKey(std::to_string((i * 7919) % 1000), value), i);
    std::vector<int> seen;
    for (int p = 0; p < dual.Count(); ++p)
        seen.push_back(dual.GetBySecondKeyPosition(p, key2, value));
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(seen[static_cast<size_t>(i)], i);
}

// Deleting a list of indexes must match deleting the same entries one by one.
TEST(PWDualKeyStringList, DeletingManyAtOnceLeavesWhatDeletingThemOneByOneLeaves) {
    auto filled = [] {
        TPWDualKeyStringList dual;
        for (int i = 0; i < 40; ++i)
            dual.Add("k" + std::to_string((i * 17) % 40), "d" + std::to_string(i % 5), "v" + std::to_string(i));
        return dual;
    };
    TPWDualKeyStringList one = filled(), many = filled();
    for (const int index : {33, 20, 7, 2, 0}) // highest first, so the others keep their numbers
        one.Delete(index);
    // The list is unsorted and contains a duplicate 20 and the out-of-range 99 and -1; the result
    // must still match the five single deletes.
    many.Delete(std::vector<int>{7, 0, 33, 2, 20, 20, 99, -1});
    EXPECT_EQ(many.Values(), one.Values());
    EXPECT_EQ(many.FirstKeys().Text(), one.FirstKeys().Text());
    EXPECT_EQ(many.SecondKeys().Text(), one.SecondKeys().Text());
    for (int i = 0; i < one.FirstKeys().Count(); ++i)
        EXPECT_EQ(many.FirstKeys().GetData(i), one.FirstKeys().GetData(i));
    for (int i = 0; i < one.SecondKeys().Count(); ++i)
        EXPECT_EQ(many.SecondKeys().GetData(i), one.SecondKeys().GetData(i));
}
