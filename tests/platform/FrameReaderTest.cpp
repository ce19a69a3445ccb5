/*
 * Tests FrameReader, which rebuilds frames from a byte stream cut at any point: a 16-byte header
 * of magic, sender id, data word and body length, all little-endian, followed by the body. Feed
 * reports how many bytes it took and whether a frame is ready, more is needed, or the stream is
 * bad; Take then hands the frame over. A body can also be written straight into the reader's
 * buffer, and the strings that hold bodies can come from a source the caller supplies.
 */
#include "platform/FrameReader.h"

#include <gtest/gtest.h>

#include <cstring>

using platform::EncodeFrameHeader;
using platform::FrameReader;

namespace {

// Feeds `stream` in pieces of `step` bytes and collects every frame; stops at a bad header.
struct Fed {
    std::vector<platform::Frame> frames;
    bool bad = false;
};
Fed FeedAll(const std::string& stream, size_t step, uint32_t limit = platform::kMaxFrameBytes) {
    FrameReader reader(limit);
    Fed out;
    for (size_t pos = 0; pos < stream.size() && !out.bad; pos += step) {
        const size_t n = std::min(step, stream.size() - pos);
        size_t off = 0;
        // Feed may take fewer bytes than it is offered, stopping after a finished frame so that
        // frame can be taken; the rest of the piece is fed again until it is used up.
        while (off < n) {
            size_t used = 0;
            const auto r = reader.Feed(stream.data() + pos + off, n - off, used);
            off += used;
            if (r == FrameReader::Result::Bad) {
                out.bad = true;
                break;
            }
            if (r == FrameReader::Result::FrameReady) out.frames.push_back(reader.Take());
        }
    }
    return out;
}

} // namespace

TEST(FrameReader, HeaderIsLittleEndianMagicPidWordCount) {
    EXPECT_EQ(EncodeFrameHeader(0x04030201, 0xFFFFFFFF, 5),
              std::string("LDM1\x01\x02\x03\x04\xFF\xFF\xFF\xFF\x05\x00\x00\x00", 16));
}

TEST(FrameReader, FramesArriveWholeWhateverThePieces) {
    const std::string body("a\0b\xFF", 4);
    const std::string stream = EncodeFrameHeader(7, 17, 4) + body + EncodeFrameHeader(8, 0, 0) +
                               EncodeFrameHeader(9, 45, 3) + "xyz";
    // The piece sizes cut the 55-byte stream at every byte, inside headers, exactly at a header's
    // end, one byte past it, and not at all.
    for (size_t step : {size_t{1}, size_t{3}, size_t{16}, size_t{17}, stream.size()}) {
        const Fed fed = FeedAll(stream, step);
        ASSERT_FALSE(fed.bad) << step;
        ASSERT_EQ(fed.frames.size(), 3u) << step;
        EXPECT_EQ(fed.frames[0].senderPid, 7u);
        EXPECT_EQ(fed.frames[0].dataWord, 17u);
        EXPECT_EQ(fed.frames[0].bytes, body);
        EXPECT_EQ(fed.frames[1].bytes, "");
        EXPECT_EQ(fed.frames[2].bytes, "xyz");
    }
}

TEST(FrameReader, BadMagicAndOversizedCountBreakTheStream) {
    std::string badMagic = EncodeFrameHeader(1, 1, 0);
    badMagic[3] = '2';
    EXPECT_TRUE(FeedAll(badMagic + "rest", 1).bad);
    // With pieces of 16 the whole header arrives at once, and a count one past the limit is
    // refused as soon as it is read.
    EXPECT_TRUE(FeedAll(EncodeFrameHeader(1, 1, platform::kMaxFrameBytes + 1), 16).bad);
    // Exactly the limit is a valid header; the body simply has not come yet.
    const Fed atLimit = FeedAll(EncodeFrameHeader(1, 1, platform::kMaxFrameBytes) + "abc", 19);
    EXPECT_FALSE(atLimit.bad);
    EXPECT_TRUE(atLimit.frames.empty());
}

TEST(FrameReader, BodyCanBeReceivedInPlace) {
    FrameReader reader;
    const std::string header = EncodeFrameHeader(3, 4, 10);
    size_t used = 0;
    ASSERT_EQ(reader.Feed(header.data(), header.size(), used), FrameReader::Result::NeedMore);
    EXPECT_FALSE(reader.Idle());
    size_t room = 100;
    // room goes in and comes out: asking for 100 yields only the 10 body bytes still missing, and
    // after 7 are committed only 3 remain.
    char* p = reader.BodyBuffer(room);
    ASSERT_EQ(room, 10u);
    std::memcpy(p, "0123456", 7);
    EXPECT_EQ(reader.CommitBody(7), FrameReader::Result::NeedMore);
    room = 3;
    p = reader.BodyBuffer(room);
    std::memcpy(p, "789", 3);
    EXPECT_EQ(reader.CommitBody(3), FrameReader::Result::FrameReady);
    EXPECT_EQ(reader.Take().bytes, "0123456789");
    EXPECT_TRUE(reader.Idle());
}

TEST(FrameReader, AReusedTextIsWrittenOverAndCutToTheFrame) {
    FrameReader reader;
    reader.SetBufferSource([](size_t n) { return std::string(n + 50, '#'); }); // a spent, longer text
    const std::string stream = EncodeFrameHeader(1, 2, 10) + "0123456789" + EncodeFrameHeader(1, 2, 3) + "abc";
    size_t off = 0;
    std::vector<std::string> got;
    while (off < stream.size()) {
        size_t used = 0;
        const auto r = reader.Feed(stream.data() + off, std::min<size_t>(4, stream.size() - off), used);
        off += used;
        if (r == FrameReader::Result::FrameReady) got.push_back(reader.Take().bytes);
    }
    // Each body comes out at its own length, so the reader writes over the source's longer text
    // and cuts off the 50 spare '#' characters.
    EXPECT_EQ(got, (std::vector<std::string>{"0123456789", "abc"}));
}
