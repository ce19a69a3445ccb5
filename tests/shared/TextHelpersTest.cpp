/*
 * Exercises the shared text, number, time, file, colour and daily-log helpers with GoogleTest,
 * mostly as tables of input and expected output. Each table row streams its input into the failure
 * message, so a failing row names itself. File tests work inside a fresh testsupport::TempDir. The
 * log test drives a platform::ManualClock, so the midnight rollover happens at a fixed moment.
 */
#include <algorithm>
#include <filesystem>
#include "shared/DailyLog.h"
#include "shared/NumberFormat.h"
#include "shared/ReplacingFile.h"
#include "shared/TextHelpers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace shared;
using Parts = std::vector<std::string>;

// An empty text yields no parts at all, while empty fields between separators are kept; the
// separator may be several characters long and is matched byte for byte.
TEST(SplitText, Cases) {
    struct Case {
        std::string text, sep;
        Parts expected;
    } cases[] = {
        {"a,b,,c,", ",", {"a", "b", "", "c"}}, // a trailing separator adds nothing
        {",a", ",", {"", "a"}},
        {"a", ",", {"a"}},
        {"", ",", {}},
        {"one<>two<>", "<>", {"one", "two"}},
        {"aXbxc", "x", {"aXb", "c"}}, // case-sensitive
        {std::string("a\xFF" "b\xFF", 4), "\xFF", {"a", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitText(c.text, c.sep), c.expected) << c.text;
}

// A separator inside double quotes does not split, and the quotes are dropped; unlike SplitText,
// an empty text still yields one empty part.
TEST(SplitQuotedText, Cases) {
    struct Case {
        std::string text;
        Parts expected;
    } cases[] = {
        {"a,\"b,c\",d", {"a", "b,c", "d"}},
        {"a,\"b,c\",d,", {"a", "b,c", "d", ""}}, // a trailing separator gives an empty last entry
        {"", {""}},
        {"\"\"", {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitQuotedText(c.text, ','), c.expected) << c.text;
}

TEST(TextTests, PrefixSuffixAndTrim) {
    // The prefix is the first argument; an empty prefix matches any text, and ASCII letters match
    // regardless of case.
    EXPECT_TRUE(StartsWithText("", "anything"));
    EXPECT_TRUE(StartsWithText("/PLIMO", "/plimo help"));
    EXPECT_FALSE(StartsWithText("\xC9", "\xE9t\xE9")); // only ASCII letters ignore case
    // A prefix longer than the text never matches.
    EXPECT_FALSE(StartsWithText("abcd", "abc"));
    EXPECT_TRUE(EndsWithText(".TXT", "log.txt"));

    std::string t = "View Mules";
    // CutPrefix edits the text in place, ignoring case: "view " comes off "View Mules" and leaves
    // "Mules".
    EXPECT_TRUE(CutPrefix("view ", t));
    EXPECT_EQ(t, "Mules");
    EXPECT_FALSE(CutPrefix("x", t));
    // On a miss the copy's text is empty rather than the untouched input.
    EXPECT_EQ(CutPrefixCopy("ab", "abc"), std::make_pair(true, std::string("c")));
    EXPECT_EQ(CutPrefixCopy("x", "abc"), std::make_pair(false, std::string()));
    t = "name.txt";
    EXPECT_TRUE(CutSuffix(".TXT", t));
    EXPECT_EQ(t, "name");
    // RightText keeps the last n characters, or the whole text when it is shorter than n.
    EXPECT_EQ(RightText("abcdef", 2), "ef");
    EXPECT_EQ(RightText("ab", 5), "ab");

    EXPECT_TRUE(IsBlank(" \t\r\n"));
    EXPECT_TRUE(IsBlank(""));
    EXPECT_FALSE(IsBlank(" x "));
    // Spaces, tabs and line breaks go from both ends, but the inner space stays.
    EXPECT_EQ(Trim("\t x y \r\n"), "x y");
}

TEST(Padding, CutsWhenTooLong) {
    // An overlong text is cut from the right in both directions, so PadLeft("abc", 2) keeps "ab",
    // not "bc".
    EXPECT_EQ(PadLeft("abc", 2, '0'), "ab");
    EXPECT_EQ(PadLeft("7", 3, '0'), "007");
    EXPECT_EQ(PadRight("12", 5, ' '), "12   ");
    EXPECT_EQ(PadRight("abcdef", 3, ' '), "abc");
}

TEST(LineBreaks, CleanAndWrap) {
    EXPECT_EQ(RemoveLineBreaks("a\r\nb\nc"), "abc");
    // Each break character becomes its own blank, so "\r\n" turns into two spaces.
    EXPECT_EQ(LineBreaksToBlanks("a\r\nb"), "a  b");
    // With width 10, "the quick" fills 9 characters and adding " brown" would pass 10, so the
    // break falls there, written as "\r\n".
    EXPECT_EQ(WrapLines("the quick brown fox", 10, false), "the quick\r\nbrown fox");
    // Breaks already in the text are kept and start a new count.
    EXPECT_EQ(WrapLines("short\r\nlines", 10, false), "short\r\nlines");
    // An apostrophe would open a quoted passage that is never broken; protected, it wraps like any text.
    EXPECT_EQ(WrapLines("it's a long line here", 10, true), "it's a\r\nlong line\r\nhere");
    // A word longer than the width is left whole rather than split.
    EXPECT_EQ(WrapLines("unbreakableword", 5, false), "unbreakableword");
}

TEST(Numbers, StrictAndLooseParsing) {
    // Surrounding blanks are ignored, but any other stray character or an empty text gives no
    // value.
    EXPECT_EQ(ParseInt(" 42 "), 42);
    EXPECT_EQ(ParseInt("-7"), -7);
    EXPECT_FALSE(ParseInt("NM"));
    EXPECT_FALSE(ParseInt("12a"));
    EXPECT_FALSE(ParseInt(""));
    // 3000000000 exceeds 32 bits, so the parsed value must be 64-bit.
    EXPECT_EQ(ParseInt("3000000000"), 3000000000LL);
    struct Case {
        const char* text;
        std::optional<double> expected;
    } loose[] = {{".5", 0.5}, {"-.25", -0.25}, {"3.", 3.0}, {"1.5", 1.5}, {"x", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : loose) EXPECT_EQ(ParseLooseFloat(c.text), c.expected) << c.text;
}

TEST(Time, DateTimeToUnixAndDbDates) {
    // One day after the epoch is 86400 seconds.
    EXPECT_EQ(DateTimeToUnix(platform::LocalDateTime{1970, 1, 2, 0, 0, 0, 0}), 86400);
    // 600 milliseconds round up to a whole second.
    EXPECT_EQ(DateTimeToUnix(platform::LocalDateTime{1970, 1, 1, 0, 0, 0, 600}), 1); // rounded
    EXPECT_THROW(DateTimeToUnix(platform::LocalDateTime{2040, 1, 1, 0, 0, 0, 0}), std::out_of_range);
    // The result counts days with the time as a fraction, so noon adds 0.5.
    EXPECT_DOUBLE_EQ(ParseDbDateTime("1970-01-02 12:00:00"), 25570.5);
    // Zero dates, blanks, month 13, 29 February of a non-leap year and unparsable text all give 0.
    for (const char* zero : {"0000-00-00 00:00:00", "", "  ", "2020-13-01 00:00:00", "2021-02-29", "garbage"})
        EXPECT_EQ(ParseDbDateTime(zero), 0) << zero;
    // Quoted text in the picture is copied literally, and zzz writes milliseconds in three digits,
    // so 10 becomes "010".
    EXPECT_EQ(FormatDateTime({2024, 3, 5, 7, 8, 9, 10}, "yyyymmdd \"at\" hh:nn:ss:zzz"), "20240305 at 07:08:09:010");
}

TEST(Files, AtomicWriteReadAndMask) {
    testsupport::TempDir dir;
    const std::string file = dir.File("a.txt");
    // The bytes include a NUL and 0xFF, so writing and reading must go by length and must not
    // treat the data as a C string.
    const std::string bytes("x\0y\xFF", 4);
    ASSERT_TRUE(WriteTextToFile(file, bytes));
    EXPECT_EQ(ReadFileToText(file), bytes);
    ASSERT_TRUE(WriteTextToFile(file, "new"));
    EXPECT_EQ(ReadFileToText(file), "new");
    // A missing file reads as an empty text.
    EXPECT_EQ(ReadFileToText(dir.File("missing")), "");
    std::string out = "unchanged";
    // On failure the output argument keeps its previous contents.
    EXPECT_FALSE(TryReadFileToText(dir.Path().string(), out)); // a folder is no file
    EXPECT_EQ(out, "unchanged");
    // A missing folder is not created; the write fails.
    EXPECT_FALSE(WriteTextToFile(dir.File("no/such/folder/f"), "x"));
    // A file that holds a secret is readable by its owner alone from the start.
    const std::string secret = dir.File("secret.ini");
    // The third argument is the permission mode; only the permission bits are compared below.
    ASSERT_TRUE(WriteTextToFile(secret, "Password=x", 0600));
    struct stat st {};
    ASSERT_EQ(::stat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A write that cannot replace its target (a folder of that name) fails and leaves no temporary file.
    std::filesystem::create_directories(dir.File("taken/inside"));
    EXPECT_FALSE(WriteTextToFile(dir.File("taken"), "new"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("taken")));
    EXPECT_EQ(ListFilesByMask(dir.Path().string(), "*.tmp*"), Parts{});
    WriteTextToFile(dir.File("b.TXT"), "");
    std::filesystem::create_directory(dir.Path() / "c.txt");
    // Matching ignores case, so b.TXT is listed, while the folder c.txt is skipped; entries come
    // back as full paths.
    EXPECT_EQ(ListFilesByMask(dir.Path().string(), "*.txt"), (Parts{file, dir.File("b.TXT")}));
    // An empty file name still yields four dot-separated parts.
    const std::string version = FileVersionText("");
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3);
}

TEST(Files, AFileWrittenInPiecesReplacesItsTargetOnlyOnCommit) {
    testsupport::TempDir dir;
    const std::string file = dir.File("export.csv");
    ASSERT_TRUE(WriteTextToFile(file, "old"));
    std::string whole;
    {
        TReplacingFile out(file);
        // 5000 rows of about 15 bytes each force the writer to flush its buffer more than once
        // before Commit.
        for (int i = 0; i < 5000; ++i) { // more than one flush of its buffer
            const std::string line = "row " + std::to_string(i) + ",\"text\"\r\n";
            ASSERT_TRUE(out.Write(line));
            whole += line;
        }
        EXPECT_EQ(ReadFileToText(file), "old"); // not yet
    } // dropped without Commit
    EXPECT_EQ(ReadFileToText(file), "old");
    // Dropping an uncommitted writer also removes its temporary file.
    EXPECT_EQ(ListFilesByMask(dir.Path().string(), "*.tmp*"), Parts{});
    TReplacingFile out(file);
    ASSERT_TRUE(out.Write(whole));
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(ReadFileToText(file), whole);
    // With no folder for its temporary file, Commit reports failure.
    EXPECT_FALSE(TReplacingFile(dir.File("no/such/folder/f")).Commit());
}

TEST(Colours, MakeColorOrder) {
    // The first argument lands in the top byte and the next three fill the bytes from lowest
    // upward: 0x11, 0x22, 0x33 become 0x332211.
    EXPECT_EQ(MakeColor(0xFF, 0x11, 0x22, 0x33), 0xFF332211u);
    // Only the top byte is replaced; the low three bytes pass through.
    EXPECT_EQ(SetColorAlpha(0x80, 0x00123456), 0x80123456u);
}

TEST(FormatFloat, Pictures) {
    struct Case {
        double value;
        const char* picture;
        const char* expected;
    } cases[] = {
        {3.14159, "000.00", "003.14"},
        {1234.5, "000.00", "1234.50"},
        {0, "000.00", "000.00"},
        {-2.5, "000.00", "-002.50"},
        {2.675, "000.00", "002.68"}, // half away from zero on the decimal digits
        {-2.675, "000.00", "-002.68"},
        {0.123456, "000.0000", "000.1235"},
        {1.5, "#.##", "1.5"},
        {1, "#.##", "1"},
        {0.25, "#.##", ".25"},
        {0, "#.##", "0"},
        {0.001, "#.##", "0"},
        {-0.001, "#.##", "0"}, // no "-0"
        {12.34, "##0.#", "12.3"},
        {0.04, "##0.#", "0"},
        {100, "##0.#", "100"},
        {-7.25, "##0.#", "-7.3"},
        {45.6789, "000.000 ", "045.679 "},
        {7.5, "###", "8"},
        {-7.5, "###", "-8"},
        {12345, "###", "12345"},
        {0, "##.0", ".0"},
        {5.06, "##00.#", "05.1"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.value, c.picture), c.expected) << c.value << " " << c.picture;
}

TEST(DailyLog, LineFormatAndOneFilePerDay) {
    testsupport::TempDir dir;
    // The clock starts 2 ms before midnight, so Advance(5) lands at 00:00:00.003 on the next day
    // and year.
    platform::ManualClock clock({2024, 12, 31, 23, 59, 59, 998}, 0);
    const std::string base = dir.File("logs/Plimo");
    WriteDailyLog(base, "before midnight", clock);
    clock.Advance(5);
    WriteDailyLog(base, "after midnight", clock);
    // Each day gets its own file named base plus yyyymmdd. A line holds a yymmdd date and a time
    // with milliseconds in brackets, then the text, and ends with "\r\n".
    EXPECT_EQ(testsupport::ReadAll(dir.File("logs/Plimo20241231.txt")), "[ 241231  23:59:59:998]  before midnight\r\n");
    EXPECT_EQ(testsupport::ReadAll(dir.File("logs/Plimo20250101.txt")), "[ 250101  00:00:00:003]  after midnight\r\n");
    // The log folder cannot be created here; the test only needs the call to return without
    // throwing.
    WriteDailyLog("/proc/no-such/x", "never raises", clock);
}
