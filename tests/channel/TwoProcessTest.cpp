// The channel between two processes over the socket transport.
#include "platform/SocketTransport.h"
#include "shared/DailyLog.h"
#include "shared/LodemereMsgClass.h"
#include "shared/MessageCatalogue.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared here so that Spawn can pass this process's own environment on to the peer through
// posix_spawn.
extern char** environ;

using namespace shared;
using testsupport::TempDir;
using testsupport::WaitFor;

namespace {

// Starts the channel_peer program found at PLM_CHANNEL_PEER with the given arguments after the
// program name, and returns the child's pid, or -1 when posix_spawn fails.
pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string program = PLM_CHANNEL_PEER;
    argv.push_back(program.data());
    // posix_spawn wants non-const char pointers, so the arguments are copied into a local vector
    // whose buffers stay alive until the call returns; the trailing nullptr ends the list as exec
    // expects.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// The child's exit code; -1 when it has not ended within the deadline (it is then killed).
int WaitExit(pid_t pid, std::chrono::seconds deadline = std::chrono::seconds(60)) {
    int status = 0;
    // Polls with WNOHANG so a hung peer cannot block the test; WaitFor stops polling at the
    // deadline.
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, deadline);
    if (!ended) {
        // A child past its deadline is killed and then reaped, so no zombie is left and its socket
        // title is released for the tests that follow.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    // -2 separates a child that ended by a signal from one that exited with a code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// Reads four bytes as a little-endian value, lowest byte first, the same order the peer's PutU32
// writes; bytes 01 02 00 00 give 0x0201 = 513. The unsigned char cast stops bytes above 0x7F from
// sign-extending.
uint32_t GetU32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return v;
}

// Parses the receive peer's dump. Each record is a 4-byte sender, a 1-byte code, a 4-byte length
// and then that many text bytes, so a record with empty text still takes 9 bytes.
std::vector<TMsgInfo> ReadDump(const std::string& file) {
    const std::string bytes = testsupport::ReadAll(file);
    std::vector<TMsgInfo> out;
    // The loop stops once fewer than 9 bytes remain, so a trailing partial header is ignored.
    for (size_t at = 0; at + 9 <= bytes.size();) {
        TMsgInfo m;
        m.Sender = GetU32(bytes, at);
        m.Code = static_cast<uint8_t>(bytes[at + 4]);
        const uint32_t n = GetU32(bytes, at + 5);
        m.Text = bytes.substr(at + 9, n);
        at += 9 + n;
        out.push_back(m);
    }
    return out;
}

// Empties the channel's queue in arrival order without waiting for more messages.
std::vector<TMsgInfo> PopAll(TLodemereMsgClass& channel) {
    std::vector<TMsgInfo> out;
    TMsgInfo m;
    while (channel.Pop(m)) out.push_back(m);
    return out;
}

// One test's own runtime folder and a companion-side channel in this process.
struct Fixture {
    TempDir dir;
    platform::SocketTransport transport;
    TLodemereMsgClass channel{transport, platform::RealClock::Instance()};
    // The peer's send and plugin modes also enable their channels before sending; its receive mode
    // works without it.
    Fixture() { channel.SetEnabled(true); }
    // True once the title exists on the transport, so a test sends only after the spawned receiver
    // has bound it.
    bool PeerListening(const std::string& title) {
        return WaitFor([&] { return transport.WindowExists(title); });
    }
};

} // namespace

TEST(TwoProcesses, TextsArriveByteExactWithTheSendersProcessId) {
    Fixture f;
    const std::string out = f.dir.File("received.bin");
    // Builds a 1 MiB picture of varying bytes, so a dropped, repeated or reordered chunk would
    // change the comparison.
    std::string picture(1 << 20, '\0');
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>((i * 7919) >> 3);
    const auto doll = BuildPaperDoll({"80001234", picture});
    ASSERT_TRUE(doll);
    // The texts are an empty one, a whitespace-only one, one with embedded NULs (built with an
    // explicit length of 5 so it is not cut at the first NUL), the large paper doll and a plugin
    // caption.
    const std::vector<TMessage> sent = {
        {17, ""}, {17, "   \t "}, {17, std::string("\0a\0b\0", 5)}, *doll, {1, PluginCaption("S", "T")}};

    // The receiver waits for exactly sent.size(), that is 5, messages, writes its dump and exits
    // with 0.
    const pid_t peer = Spawn({"receive", kCompanionWindowTitle, std::to_string(sent.size()), out});
    ASSERT_TRUE(f.PeerListening(kCompanionWindowTitle));
    for (const auto& m : sent) EXPECT_TRUE(f.channel.SendToTitle(kCompanionWindowTitle, m.Code, m.Text));
    ASSERT_EQ(WaitExit(peer), 0);

    const auto got = ReadDump(out);
    ASSERT_EQ(got.size(), sent.size());
    // Every message reaches the receiver carrying this test process's id as its Sender.
    for (const auto& m : got) EXPECT_EQ(m.Sender, static_cast<uint32_t>(getpid()));
    EXPECT_EQ(got[0].Text, "");
    EXPECT_EQ(got[1].Text, "") << "a blank text travels as no bytes";
    EXPECT_EQ(got[2].Text, std::string("\0a\0b\0", 5));
    EXPECT_EQ(got[3].Code, ToCompanion::PaperDoll);
    EXPECT_EQ(ParsePaperDoll(got[3].Text), (TPaperDoll{"80001234", picture}));
    EXPECT_EQ(got[4].Text, "Plimo SQL:S-T");
}

TEST(TwoProcesses, SixteenConcurrentSendersLoseNothingAndKeepTheirOrder) {
    Fixture f;
    auto pipe = f.channel.OpenEndpoint(kCompanionWindowTitle);
    ASSERT_NE(pipe, nullptr);
    // Sixteen processes each send 300 numbered texts, so this process must hold all 4800, and each
    // sender's texts must arrive in order from #0 to #299.
    constexpr int kSenders = 16, kEach = 300;
    std::vector<pid_t> peers;
    for (int s = 0; s < kSenders; ++s)
        peers.push_back(Spawn({"send", kCompanionWindowTitle, "17:" + std::to_string(kEach) + ":sender" + std::to_string(s)}));
    // The send peer's exit code counts its failed sends, so 0 means every send was accepted.
    for (pid_t p : peers) EXPECT_EQ(WaitExit(p), 0) << "every send answered";

    const auto got = PopAll(f.channel);
    ASSERT_EQ(got.size(), static_cast<size_t>(kSenders * kEach));
    std::map<uint32_t, std::vector<std::string>> bySender;
    for (const auto& m : got) bySender[m.Sender].push_back(m.Text);
    ASSERT_EQ(bySender.size(), static_cast<size_t>(kSenders));
    for (auto& [pid, texts] : bySender) {
        // The sender's tag is taken from its first text, so the mapping of pid to sender number
        // need not be known; text i must then end in "#i".
        const std::string tag = texts[0].substr(0, texts[0].find('#'));
        for (int i = 0; i < kEach; ++i) ASSERT_EQ(texts[i], tag + "#" + std::to_string(i)) << "sender " << pid;
    }
}

TEST(TwoProcesses, UnderBacklogOnlyTheHeartbeatIsDropped) {
    Fixture f;
    auto pipe = f.channel.OpenEndpoint(kCompanionWindowTitle);
    ASSERT_NE(pipe, nullptr);
    // 101 items, then one heartbeat with code 0, then one more item, all while nothing is popped
    // here, so a backlog builds. The 102 messages received are items #0 to #100 plus "kept", so
    // the heartbeat alone is missing.
    const pid_t peer = Spawn({"send", kCompanionWindowTitle, "17:101:item", "0:1:beat", "17:1:kept"});
    ASSERT_EQ(WaitExit(peer), 0) << "the dropped heartbeat is still answered";
    const auto got = PopAll(f.channel);
    ASSERT_EQ(got.size(), 102u);
    EXPECT_EQ(got[100].Text, "item#100");
    EXPECT_EQ(got[101].Code, 17);
    EXPECT_EQ(got[101].Text, "kept");
}

TEST(TwoProcesses, MissingWindowWritesOneFailureLineAndReturnsAtOnce) {
    Fixture f;
    platform::CheckRuntimeFolder(f.transport.Folder(), true);
    const std::string base = f.dir.File("logs/Plimo");
    f.channel.SetLogBaseName(base);
    // With no window bound under the heartbeat's title, the send must give up in under 2 s rather
    // than wait, and it must write exactly one line to the day's log file.
    const auto start = std::chrono::steady_clock::now();
    f.channel.Send(BuildHeartbeat("Plimo SQL:S-T"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    const std::string log = testsupport::ReadAll(DailyLogFileName(base, platform::RealClock::Instance().Now()));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    EXPECT_NE(log.find("Failed to communicate with Lodemere"), std::string::npos);
}

TEST(TwoProcesses, StaleSocketOfAKilledReceiverIsReplacedALiveOneIsNot) {
    Fixture f;
    const std::string out = f.dir.File("never.bin");
    const pid_t first = Spawn({"receive", kCompanionWindowTitle, "1000", out});
    ASSERT_TRUE(f.PeerListening(kCompanionWindowTitle));

    // While the first receiver lives, a second receiver for the same title exits with 3, and this
    // process's own OpenEndpoint returns nullptr.
    const pid_t second = Spawn({"receive", kCompanionWindowTitle, "1", out});
    EXPECT_EQ(WaitExit(second), 3) << "a second receiver of a live title is refused";
    EXPECT_EQ(f.channel.OpenEndpoint(kCompanionWindowTitle), nullptr);

    // SIGKILL gives the receiver no chance to remove its socket file, so the file stays while
    // nothing listens. This is the case OpenEndpoint has to recover from.
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    const auto file = std::filesystem::path(f.transport.Folder()) / platform::SocketFileName(kCompanionWindowTitle);
    EXPECT_TRUE(std::filesystem::exists(file)) << "a killed receiver leaves its socket file";
    EXPECT_FALSE(f.transport.WindowExists(kCompanionWindowTitle));
    auto pipe = f.channel.OpenEndpoint(kCompanionWindowTitle);
    ASSERT_NE(pipe, nullptr) << "the stale file is replaced";
    EXPECT_TRUE(f.channel.SendToTitle(kCompanionWindowTitle, 17, "x"));
    EXPECT_EQ(f.channel.Count(), 1u);
}

TEST(TwoProcesses, PluginHandshakeAndAnswersToItsRenamedWindow) {
    Fixture f;
    auto pipe = f.channel.OpenEndpoint(kCompanionWindowTitle);
    ASSERT_NE(pipe, nullptr);
    TSenderCaptions captions;
    const std::string caption = PluginCaption("Frostfell", "Al");
    // The plugin peer binds the plugin caption, renames itself to this caption and sends hello;
    // the test waits up to 10 s for that hello.
    const pid_t plugin = Spawn({"plugin", caption});

    ASSERT_TRUE(f.channel.WaitForMessage(std::chrono::seconds(10)));
    TMsgInfo hello;
    ASSERT_TRUE(f.channel.Pop(hello));
    EXPECT_EQ(hello.Code, ToCompanion::Hello);
    EXPECT_EQ(hello.Sender, static_cast<uint32_t>(plugin));
    // Records the caption for the hello's sender pid; SendToPlugin then addresses that peer by
    // this caption.
    captions.Apply(hello);
    EXPECT_FALSE(f.transport.WindowExists(kPluginWindowCaption)) << "renamed, not duplicated";

    // The peer answers each message with its code and text and stops at Logout, which gets no
    // answer. That gives two answers: 31:Y for the auto-scan and 42:12 for the spell count.
    f.channel.SendToPlugin(captions.Caption(hello.Sender), BuildAutoScan(true));
    f.channel.SendToPlugin(captions.Caption(hello.Sender), BuildSpellCount(12));
    f.channel.SendToPlugin(captions.Caption(hello.Sender), ToCompanion::Logout, "");
    EXPECT_EQ(WaitExit(plugin), 0);
    const auto answers = PopAll(f.channel);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].Text, "31:Y");
    EXPECT_EQ(answers[1].Text, "42:12");
    EXPECT_EQ(answers[1].Code, ToPlugin::Special);
}
