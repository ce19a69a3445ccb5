/*
 * Tests the on-disk receive journal through its public calls. Messages are numbered from one, and
 * what is not marked stored comes back on reopening in order, with its caption. A torn or damaged
 * tail stops recovery at the last good record and leaves a note. Appends past the byte bound are
 * refused and counted. Segment files whose records are all stored are removed on sync. Each test
 * works on a folder in a temporary directory, closes the journal by destroying the object and
 * reopens the same folder to see what a restart would recover.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "companion/core/ReceiveJournal.h"
#include "tests/support/TestSupport.h"

using namespace lodemere;

namespace {

// Builds a journal over the folder. maxBytes is the bound that the refusal test runs into, and
// segmentBytes is the file size past which appends roll to a new segment. With the defaults, the
// few short messages of the first two tests stay in one segment, far from the bound.
std::unique_ptr<TReceiveJournal> Open(const std::filesystem::path& folder, std::uint64_t maxBytes = 1u << 20,
                                      std::uint64_t segmentBytes = 8u << 20) {
    TReceiveJournal::Options o;
    o.folder = folder;
    o.maxBytes = maxBytes;
    o.segmentBytes = segmentBytes;
    return std::make_unique<TReceiveJournal>(o);
}

// Appends one message and returns the sequence number that Append wrote back into it. A failed
// append is recorded by EXPECT_TRUE without stopping the test.
std::uint64_t Add(TReceiveJournal& j, uint32_t sender, uint8_t code, const std::string& text,
                  const std::string& caption = "Plimo SQL:Srv-Alice") {
    shared::TMsgInfo m{sender, code, text};
    EXPECT_TRUE(j.Append(m, caption));
    return m.Seq;
}

// Keeps only the .jrn files, in the directory iterator's unspecified order, so callers either
// count them or rely on there being a single one.
std::vector<std::filesystem::path> Segments(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ".jrn") out.push_back(e.path());
    return out;
}

TEST(ReceiveJournal, WhatIsNotMarkedStoredComesBackInOrderWithItsCaptionAndTheIdStays) {
    testsupport::TempDir dir;
    const auto folder = dir.Path() / "journal";
    std::string id;
    {
        auto j = Open(folder);
        id = j->Id();
        EXPECT_EQ(Add(*j, 7, 17, "first"), 1u);
        // The explicit length keeps all ten bytes, the embedded NUL and the high byte included, so
        // the round trip proves that binary text is kept unaltered.
        EXPECT_EQ(Add(*j, 8, 26, std::string("with\0zero\xFF", 10), "Plimo SQL:Srv-Bob"), 2u);
        EXPECT_EQ(Add(*j, 7, 17, ""), 3u);
        // Only message 1 is stored; 2 and 3 stay pending across the close.
        j->MarkStored(1);
        EXPECT_EQ(j->UnstoredCount(), 2u);
    } // as after a crash: nothing more is marked
    // Reopening reads the segment back, and the journal's id is the one read before the close.
    auto j = Open(folder);
    EXPECT_EQ(j->Id(), id);
    // The unstored messages come back in sequence order with their own captions; message 1 is gone
    // because it was marked stored.
    const auto left = j->TakeUnfinished();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].message, (shared::TMsgInfo{8, 26, std::string("with\0zero\xFF", 10), 2}));
    EXPECT_EQ(left[0].caption, "Plimo SQL:Srv-Bob");
    EXPECT_EQ(left[1].message, (shared::TMsgInfo{7, 17, "", 3}));
    // New messages number on from the old ones.
    EXPECT_EQ(Add(*j, 7, 17, "next"), 4u);
    j->MarkStored(4);
    j.reset();
    // A reopen now recovers nothing, so neither the messages taken after the first reopen nor the
    // one just marked come back.
    EXPECT_TRUE(Open(folder)->TakeUnfinished().empty());
}

TEST(ReceiveJournal, ATornOrDamagedEndKeepsEverythingBeforeIt) {
    testsupport::TempDir dir;
    const auto folder = dir.Path() / "journal";
    {
        auto j = Open(folder);
        Add(*j, 1, 17, "kept one");
        Add(*j, 1, 17, "kept two");
    }
    // The single segment written above; it is read and rewritten whole.
    const auto segment = Segments(folder).at(0);
    std::string bytes = testsupport::ReadAll(segment.string());
    testsupport::WriteAll(segment.string(), bytes + std::string("\x40\x00\x00\x00\x01\x02", 6)); // a record cut short
    auto j = Open(folder);
    const auto left = j->TakeUnfinished();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[1].message.Text, "kept two");
    // The cut-short tail is reported once, as a note that mentions a damaged record, while both
    // whole records before it are still recovered.
    const auto notes = j->TakeOpenNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("damaged record"), std::string::npos);

    // A flipped byte inside a record ends the segment there.
    j.reset();
    bytes = testsupport::ReadAll(segment.string());
    bytes[bytes.size() - 8] ^= 0x20; // inside "kept two"'s text
    testsupport::WriteAll(segment.string(), bytes);
    // Only the record before the flipped byte survives: recovery does not skip a bad record to
    // reach later ones.
    const auto again = Open(folder)->TakeUnfinished();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].message.Text, "kept one");
}

TEST(ReceiveJournal, PastTheBoundAnAppendIsRefusedUntilStoringMakesRoom) {
    testsupport::TempDir dir;
    // Bound of 1000 bytes: two 400-byte texts with their record overhead fit, and a third would
    // pass the bound.
    auto j = Open(dir.Path() / "journal", 1000);
    const std::string text(400, 'x');
    Add(*j, 1, 17, text);
    Add(*j, 1, 17, text);
    shared::TMsgInfo third{1, 17, text};
    EXPECT_FALSE(j->Append(third, "c"));
    // A refused append leaves Seq at 0, so no number is used up and the later accepted append
    // still gets 3.
    EXPECT_EQ(third.Seq, 0u);
    // TakeRefusals reports the count and reason gathered since the last take and then resets, as
    // the second call returning zero shows.
    const auto refused = j->TakeRefusals();
    EXPECT_EQ(refused.count, 1u);
    EXPECT_NE(refused.reason.find("bound"), std::string::npos);
    EXPECT_EQ(j->TakeRefusals().count, 0u);
    // Storing message 1 frees enough of the bound for the third text.
    j->MarkStored(1);
    EXPECT_TRUE(j->Append(third, "c"));
    EXPECT_EQ(third.Seq, 3u);
}

TEST(ReceiveJournal, SegmentsGoOnceEverythingInThemIsStored) {
    testsupport::TempDir dir;
    const auto folder = dir.Path() / "journal";
    // Segments of 2000 bytes with 200-byte texts roll every few records, so 40 appends spread over
    // at least four files.
    auto j = Open(folder, 1u << 20, 2000);
    for (int i = 0; i < 40; ++i) Add(*j, 1, 17, std::string(200, 'a' + i % 26));
    EXPECT_GE(Segments(folder).size(), 4u);
    j->MarkStored(20);
    j->Sync(); // the sync thread's compaction, at once
    const size_t half = Segments(folder).size();
    // Storing the first twenty lets Sync remove whole segments, so fewer than five files remain.
    EXPECT_LT(half, 5u);
    j->MarkStored(40);
    j->Sync();
    // With all forty stored, every segment goes but one file, and no unstored bytes are counted.
    EXPECT_EQ(Segments(folder).size(), 1u);
    EXPECT_EQ(j->UnstoredBytes(), 0u);
    j.reset();
    EXPECT_TRUE(Open(folder)->TakeUnfinished().empty());
}

} // namespace
