/*
 * Tests TLodemereMsgClass as both sender and receiver. The tests cover the enable switch,
 * byte-exact texts, how the code byte is widened on the wire and narrowed on receipt, failure
 * logging, dropping heartbeats from a full queue, first-in-first-out order with notification,
 * waiting, refusing a second endpoint for a title, DrainPluginTick's batching, and buffer reuse
 * over a socket transport. Most tests use Pair, where the plugin's sends land in the companion's
 * queue through their shared in-process transport. Received messages are read back with Pop until
 * it returns false.
 */
#include "shared/LodemereMsgClass.h"

#include "platform/InProcessTransport.h"
#include "platform/SocketTransport.h"
#include "shared/DailyLog.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace shared;
using platform::InProcessTransport;
using platform::ManualClock;

namespace {

// A plugin and a companion channel over one in-process transport; the companion listens.
struct Pair {
    // The transport and clock are declared before both channels because members are built in
    // declaration order and the channels are constructed from them.
    InProcessTransport transport;
    ManualClock clock;
    // 1111 and 2222 are the sender ids: SendsNothingUntilEnabled expects {1111, 17, "x"}, so a
    // message from the plugin carries 1111 as its first field.
    TLodemereMsgClass plugin{transport, clock, 1111};
    TLodemereMsgClass companion{transport, clock, 2222};
    // Declared after companion so the channel exists when its endpoint is opened; the endpoint is
    // kept for the Pair's lifetime.
    std::unique_ptr<platform::ReceiveEndpoint> pipe = companion.OpenEndpoint(kCompanionWindowTitle);
    // The plugin starts enabled so most tests can send at once; SendsNothingUntilEnabled switches
    // it off first.
    Pair() { plugin.SetEnabled(true); }
};

// Empties the queue in arrival order, reusing one TMsgInfo and pushing a copy of each.
std::vector<TMsgInfo> PopAll(TLodemereMsgClass& channel) {
    std::vector<TMsgInfo> out;
    TMsgInfo m;
    while (channel.Pop(m)) out.push_back(m);
    return out;
}

} // namespace

TEST(LodemereMsgClass, SendsNothingUntilEnabled) {
    Pair p;
    p.plugin.SetEnabled(false);
    p.plugin.Send(17, "x");
    // A count of zero shows the disabled send never reached the companion's queue.
    EXPECT_EQ(p.companion.Count(), 0u);
    p.plugin.SetEnabled(true);
    p.plugin.Send(17, "x");
    EXPECT_EQ(PopAll(p.companion), (std::vector<TMsgInfo>{{1111, 17, "x"}}));
}

// Embedded NULs and high bytes survive unchanged when a text also holds other characters; a text
// made only of spaces, tabs, line ends or NULs arrives as an empty string.
TEST(LodemereMsgClass, TextsArriveByteExactBlankOnesEmpty) {
    Pair p;
    const std::string zeros("\0a\0\0b\0", 6);
    const std::string high("\x80\xFE\xFF", 3);
    p.plugin.Send(17, zeros);
    p.plugin.Send(17, high);
    p.plugin.Send(0, "");
    p.plugin.Send(0, " \t\r\n ");
    p.plugin.Send(0, std::string("\0\0", 2)); // control characters only: blank
    const auto got = PopAll(p.companion);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].Text, zeros);
    EXPECT_EQ(got[1].Text, high);
    EXPECT_EQ(got[2].Text, "");
    EXPECT_EQ(got[3].Text, "");
    EXPECT_EQ(got[4].Text, "");
}

// A code is sent as a signed byte widened to 32 bits, so 0x80 travels as 0xFFFFFF80 while 47 stays
// 47. On receipt only the low byte is kept, so 0x1234512 becomes 0x12.
TEST(LodemereMsgClass, CodeTravelsSignExtendedAndArrivesAsItsLowByte) {
    InProcessTransport transport;
    uint32_t word = 0;
    // A bare endpoint whose callback records the raw code word exactly as it crossed the
    // transport.
    auto raw = transport.Open("raw", [&](uint32_t, uint32_t w, std::string) {
        word = w;
        return true;
    });
    TLodemereMsgClass sender(transport, platform::RealClock::Instance());
    sender.SetEnabled(true);
    EXPECT_TRUE(sender.SendToTitle("raw", 0x80, "x"));
    EXPECT_EQ(word, 0xFFFFFF80u);
    EXPECT_TRUE(sender.SendToTitle("raw", 47, "x"));
    EXPECT_EQ(word, 47u);

    TLodemereMsgClass receiver(transport, platform::RealClock::Instance());
    // Receive is called directly to inject arriving messages without going through a transport.
    receiver.Receive(9, 0xFFFFFF80u, "");
    receiver.Receive(9, 0x1234512u, "");
    const auto got = PopAll(receiver);
    EXPECT_EQ(got[0].Code, 0x80);
    EXPECT_EQ(got[1].Code, 0x12);
}

// The manual clock fixes the timestamp prefix, so the expected log can be spelled out exactly.
TEST(LodemereMsgClass, FailedSendsWriteOneLineEachWhenALogIsSet) {
    testsupport::TempDir dir;
    InProcessTransport transport;
    ManualClock clock({2024, 5, 6, 7, 8, 9, 10});
    TLodemereMsgClass channel(transport, clock);
    channel.SetEnabled(true);
    // This fails like the later sends, but with no log base name set it leaves no file behind.
    channel.Send(17, "lost"); // no log base name: nothing written anywhere
    const std::string base = dir.File("logs/Plimo");
    channel.SetLogBaseName(base);
    channel.Send(17, "lost");
    channel.Send(0, "lost");
    // Four failing calls follow, but only three lines are expected: both Send calls name Lodemere,
    // SendToPlugin names Plimo, and SendToTitle reports its failure only through its false return.
    channel.SendToPlugin("Plimo SQL:S-T", 23, "5");
    EXPECT_FALSE(channel.SendToTitle("nowhere", 11, "x"));
    // DailyLogFileName derives the file from the base name and the time, so the unchanged manual
    // clock always points at the same file.
    const std::string log = testsupport::ReadAll(DailyLogFileName(base, clock.Now()));
    EXPECT_EQ(log,
              "[ 240506  07:08:09:010]  Failed to communicate with Lodemere\r\n"
              "[ 240506  07:08:09:010]  Failed to communicate with Lodemere\r\n"
              "[ 240506  07:08:09:010]  Failed to communicate with Plimo\r\n");
    channel.SetEnabled(false);
    channel.Send(17, "off");
    EXPECT_EQ(testsupport::ReadAll(DailyLogFileName(base, clock.Now())), log) << "sending off: no attempt";
}

// With 100 messages queued a heartbeat is still accepted, raising the count to 101. From 101
// queued, any code whose low byte is 0 (0 or 0x100 here) is discarded, while codes 17 and 1 still
// go from 101 to 103.
TEST(LodemereMsgClass, HeartbeatsAloneAreDroppedAboveOneHundredQueued) {
    InProcessTransport transport;
    TLodemereMsgClass channel(transport, platform::RealClock::Instance());
    for (int i = 0; i < 100; ++i) channel.Receive(1, 17, "item");
    channel.Receive(1, 0, "beat"); // 100 queued: still taken
    EXPECT_EQ(channel.Count(), 101u);
    channel.Receive(1, 0, "beat");
    EXPECT_EQ(channel.Count(), 101u) << "101 queued: a heartbeat is dropped";
    channel.Receive(1, 0x100, "beat"); // low byte 0 is a heartbeat too
    EXPECT_EQ(channel.Count(), 101u);
    channel.Receive(1, 17, "item");
    channel.Receive(1, 1, "hello");
    EXPECT_EQ(channel.Count(), 103u) << "no other code is ever dropped";
}

// The notify callback runs during Send itself: both entries are in seen before anything is popped.
// The sender is rendered as its decimal id and the code as a number.
TEST(LodemereMsgClass, QueueIsFirstInFirstOutAndNotifiesEachMessage) {
    Pair p;
    std::vector<std::string> seen;
    p.companion.SetNotify([&](const std::string& s, uint8_t c, const std::string& t) {
        seen.push_back(s + "/" + std::to_string(c) + "/" + t);
    });
    p.plugin.Send(1, "Plimo SQL:S-T");
    p.plugin.Send(17, "a");
    EXPECT_EQ(seen, (std::vector<std::string>{"1111/1/Plimo SQL:S-T", "1111/17/a"}));
    TMsgInfo m;
    ASSERT_TRUE(p.companion.Pop(m));
    EXPECT_EQ(m.Code, 1);
    ASSERT_TRUE(p.companion.Pop(m));
    EXPECT_EQ(m.Text, "a");
    EXPECT_FALSE(p.companion.Pop(m));
}

// With an empty queue the 1 ms wait times out and returns false. The second wait returns true as
// soon as the other thread's message arrives; its ten seconds is only an upper bound.
TEST(LodemereMsgClass, WaitForMessageWakesOnArrival) {
    Pair p;
    EXPECT_FALSE(p.companion.WaitForMessage(std::chrono::milliseconds(1)));
    std::thread sender([&] { p.plugin.Send(17, "late"); });
    EXPECT_TRUE(p.companion.WaitForMessage(std::chrono::seconds(10)));
    sender.join();
    EXPECT_EQ(p.companion.Count(), 1u);
}

// A second OpenEndpoint for a title that is still open returns nullptr and fills error.
// WindowExists is true only for titles with a live endpoint.
TEST(LodemereMsgClass, EndpointForALiveTitleIsRefused) {
    Pair p;
    ASSERT_NE(p.pipe, nullptr);
    TLodemereMsgClass second(p.transport, platform::RealClock::Instance());
    std::string error;
    EXPECT_EQ(second.OpenEndpoint(kCompanionWindowTitle, &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(p.plugin.WindowExists(kCompanionWindowTitle));
    EXPECT_FALSE(p.plugin.WindowExists("Plimo SQL"));
}

// Each case lists codes queued in order and the count DrainPluginTick handles on each call until
// it returns 0. In {0, 28, 0, 47, 0}, 28 ends the first tick after two messages and 47 the second,
// leaving one. In {0 ×10, 17} all eleven go in one tick. The 250 messages with code 2 split 200
// then 50, so one tick takes at most 200.
TEST(DrainPluginTick, SmallControlMessagesTogetherOtherCodesOnePerTick) {
    struct Case {
        std::vector<uint8_t> queued;
        std::vector<int> perTick;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 17}, {11}},
        {{17, 17}, {1, 1}},
        {{9, 2, 1, 3, 0}, {4, 1}},
        {{0, 28, 0, 47, 0}, {2, 2, 1}},
        {std::vector<uint8_t>(250, 2), {200, 50}}, // not heartbeats: those would be dropped past 100
    };
    for (const auto& c : cases) {
        InProcessTransport transport;
        TLodemereMsgClass channel(transport, platform::RealClock::Instance());
        for (uint8_t code : c.queued) channel.Receive(77, code, "t");
        std::vector<int> perTick;
        std::vector<uint8_t> handled;
        int n;
        // The handler sees sender id 77 as the string "77"; collecting codes also shows that
        // drained order matches queued order.
        while ((n = DrainPluginTick(channel, [&](const std::string& sender, uint8_t code, const std::string&) {
                    EXPECT_EQ(sender, "77");
                    handled.push_back(code);
                })) > 0)
            perTick.push_back(n);
        EXPECT_EQ(perTick, c.perTick);
        EXPECT_EQ(handled, c.queued);
    }
}

TEST(LodemereMsgClass, ReusedTextBuffersCarryNothingOver) {
    // Large texts are received into buffers the consumer has finished with; a shorter text must not
    // keep any of the longer one's bytes.
    testsupport::TempDir dir;
    // A real socket transport, so large texts go through the receiver's own buffers rather than
    // being handed over in memory.
    platform::SocketTransport transport;
    TLodemereMsgClass receiver(transport, platform::RealClock::Instance());
    auto endpoint = receiver.OpenEndpoint("Receiver");
    ASSERT_NE(endpoint, nullptr);
    TLodemereMsgClass sender(transport, platform::RealClock::Instance());
    sender.SetEnabled(true);
    TMsgInfo m;
    // Sizes go large, smaller, smaller, larger, tiny, so a buffer grown for a long text is next
    // filled with a shorter one.
    for (const std::string& text : {std::string(300000, 'a'), std::string(40000, 'b'), std::string(20000, 'c'),
                                    std::string(300001, 'd'), std::string("short")}) {
        ASSERT_TRUE(sender.SendToTitle("Receiver", 17, text));
        ASSERT_TRUE(receiver.Pop(m));
        EXPECT_EQ(m.Text.size(), text.size());
        // Only the first character is printed on failure, which names the text without dumping
        // hundreds of kilobytes.
        EXPECT_TRUE(m.Text == text) << text.substr(0, 1);
    }
}
