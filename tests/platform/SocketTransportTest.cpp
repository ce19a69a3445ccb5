/*
 * Tests the socket transport, in which a receiver opens an endpoint under a title and senders
 * deliver frames to it through a Unix socket file in a private runtime folder; the in-process
 * transport is held to the same contract. Small helpers collect received frames and open raw
 * sockets, so tests can write broken frames or leave connections hanging. The tests cover socket
 * file naming, choosing and checking the runtime folder, delivery and sender identity, title
 * conflicts and rebinding, timeouts, and the receiver's limits on connections, partial data and
 * file handles.
 */
#include "platform/FrameReader.h"
#include "platform/InProcessTransport.h"
#include "platform/SocketTransport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;
using platform::SocketTransport;
using testsupport::TempDir;
using testsupport::WaitFor;

namespace {

// Collects what an endpoint receives.
struct Inbox {
    // Guards frames because the handler and Size may run on different threads.
    std::mutex mutex;
    std::vector<platform::Frame> frames;
    platform::FrameHandler Handler() {
        // The handler stores each frame under the lock and captures this, so the Inbox must
        // outlive every endpoint that holds its handler; each test therefore declares the Inbox
        // before the endpoint.
        return [this](uint32_t pid, uint32_t word, std::string bytes) {
            std::lock_guard lock(mutex);
            frames.push_back({pid, word, std::move(bytes)});
            return true;
        };
    }
    size_t Size() {
        std::lock_guard lock(mutex);
        return frames.size();
    }
};

// A raw client socket on a title's file, for writing frames the real sender never writes.
int RawConnect(const std::string& folder, const std::string& title) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = folder + "/" + platform::SocketFileName(title);
    // strncpy stops one byte short of sun_path, so the zeroed address keeps its terminating NUL; a
    // longer path is cut.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    // A 5-second receive timeout stops a test that waits for an answer from blocking forever when
    // the receiver neither answers nor closes.
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// A listening socket at a title's file that never accepts: a receiver that hangs.
int RawListen(const std::string& folder, const std::string& title) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = folder + "/" + platform::SocketFileName(title);
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Nothing ever accepts on this socket, so connections wait in its backlog of 4 and senders get
    // no answer.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    // Closing the returned socket leaves its file behind, which is how the stale-file test makes a
    // file that refuses connections.
    return fd;
}

} // namespace

TEST(SocketFileName, KeepsSafeBytesOfTheFirst40AndAddsTheHash) {
    // The empty string hashes to the 64-bit FNV-1a offset basis.
    EXPECT_EQ(platform::Fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(platform::Fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(platform::SocketFileName("LodemerePipe"), "LodemerePipe-31c6e48df052efb8.sock")
        << "hash of the whole title in 16 lower-case hex digits";
    const std::string caption = "Plimo SQL:Frostfell-Al \xE9/x";
    // The space and ':' become '_' in the first 23 bytes; after them the byte 0xE9 and the '/'
    // each become '_', 'x' stays, and '-' begins the hash.
    EXPECT_EQ(platform::SocketFileName(caption).substr(0, 23), "Plimo_SQL_Frostfell-Al_");
    EXPECT_EQ(platform::SocketFileName(caption).substr(23, 4), "__x-");
    // Both titles share their first 40 bytes, so only the hash of the whole title tells their file
    // names apart.
    const std::string a(45, 'a'), b = std::string(40, 'a') + "bbbbb";
    EXPECT_EQ(platform::SocketFileName(a).substr(0, 41), std::string(40, 'a') + "-");
    EXPECT_NE(platform::SocketFileName(a), platform::SocketFileName(b));
}

TEST(RuntimeFolder, EnvironmentOrder) {
    TempDir dir;
    // The test expects LODEMERE_RUNTIME_DIR to be set when it starts, because a std::string cannot
    // be built from a null pointer; while that variable is set, its value is used as is.
    const std::string saved = std::getenv("LODEMERE_RUNTIME_DIR");
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedXdg = xdg ? xdg : "";
    EXPECT_EQ(platform::RuntimeFolderPath(), saved);
    unsetenv("LODEMERE_RUNTIME_DIR");
    setenv("XDG_RUNTIME_DIR", "/run/user/7", 1);
    // Without the first variable, XDG_RUNTIME_DIR is used with /lodemere appended; without either,
    // TMPDIR loses its trailing slash and gets /lodemere- and the effective user id.
    EXPECT_EQ(platform::RuntimeFolderPath(), "/run/user/7/lodemere");
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", "/var/tmp/", 1);
    EXPECT_EQ(platform::RuntimeFolderPath(), "/var/tmp/lodemere-" + std::to_string(geteuid()));
    unsetenv("TMPDIR");
    if (xdg) setenv("XDG_RUNTIME_DIR", savedXdg.c_str(), 1);
    setenv("LODEMERE_RUNTIME_DIR", saved.c_str(), 1);
}

TEST(RuntimeFolder, CreatedPrivateAndRefusedWhenOthersCouldWriteOrOwnIt) {
    TempDir dir;
    const std::string folder = dir.RuntimeDir().string();
    std::string error;
    EXPECT_FALSE(platform::CheckRuntimeFolder(folder, false, &error)) << "not created without asking";
    ASSERT_TRUE(platform::CheckRuntimeFolder(folder, true, &error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // Created with mode 0700, so only the owner may read, write or enter it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    SocketTransport transport;
    Inbox inbox;
    // Each of these modes lets the group, others or both write; CheckRuntimeFolder refuses every
    // one, and Open refuses to listen there.
    for (mode_t mode : {0777, 0770, 0722}) {
        ::chmod(folder.c_str(), mode);
        EXPECT_FALSE(platform::CheckRuntimeFolder(folder, true, &error)) << std::oct << mode;
        EXPECT_NE(error.find("writable by others"), std::string::npos) << error;
        EXPECT_EQ(transport.Open("LodemerePipe", inbox.Handler()), nullptr);
    }
    ::chmod(folder.c_str(), 0700);
    auto endpoint = transport.Open("LodemerePipe", inbox.Handler());
    ASSERT_NE(endpoint, nullptr);
    ::chmod(folder.c_str(), 0777);
    EXPECT_FALSE(transport.WindowExists("LodemerePipe")) << "a sender does not trust the folder either";
    EXPECT_FALSE(transport.Send("LodemerePipe", 1, 17, "x"));
    ::chmod(folder.c_str(), 0700);

    const std::string link = dir.File("link");
    std::filesystem::create_directory_symlink(folder, link);
    // A symbolic link is refused even though it points at a folder that passes the check.
    EXPECT_FALSE(platform::CheckRuntimeFolder(link, true));

    // Giving a folder to another owner needs root; the test hands it to user and group 65534.
    if (geteuid() == 0) {
        const std::string foreign = dir.File("foreign");
        ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(platform::CheckRuntimeFolder(foreign, true, &error));
        EXPECT_NE(error.find("another user"), std::string::npos) << error;
    }
}

TEST(SocketTransport, DeliversWithTheKernelsSenderIdAndReusesTheConnection) {
    TempDir dir;
    SocketTransport transport;
    Inbox inbox;
    auto endpoint = transport.Open("LodemerePipe", inbox.Handler());
    ASSERT_NE(endpoint, nullptr);
    EXPECT_TRUE(transport.WindowExists("LodemerePipe"));
    EXPECT_FALSE(transport.WindowExists("Plimo SQL"));
    const std::string zeros("\0\0a\0", 4);
    // The claimed id 424242 is ignored and the frame carries the real process id, while the data
    // word and the bytes, NULs included, pass unchanged.
    EXPECT_TRUE(transport.Send("LodemerePipe", 424242, 0xFFFFFFF0u, zeros));
    EXPECT_TRUE(transport.Send("LodemerePipe", 1, 0, ""));
    ASSERT_EQ(inbox.Size(), 2u) << "a send returns once the frame is handed over";
    EXPECT_EQ(inbox.frames[0].senderPid, static_cast<uint32_t>(getpid())) << "not the frame's claim";
    EXPECT_EQ(inbox.frames[0].dataWord, 0xFFFFFFF0u);
    EXPECT_EQ(inbox.frames[0].bytes, zeros);
    EXPECT_EQ(inbox.frames[1].bytes, "");
}

TEST(SocketTransport, MissingWindowFailsAtOnce) {
    TempDir dir;
    SocketTransport transport;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(transport.Send("LodemerePipe", 1, 17, "x")) << "no runtime folder yet";
    platform::CheckRuntimeFolder(transport.Folder(), true);
    EXPECT_FALSE(transport.Send("LodemerePipe", 1, 17, "x"));
    // Both failures come well within 2 seconds, so Send does not wait out a timeout when there is
    // nothing to connect to.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(SocketTransport, StaleFileIsReplacedAndALiveTitleRefused) {
    TempDir dir;
    SocketTransport transport;
    ASSERT_TRUE(platform::CheckRuntimeFolder(transport.Folder(), true));
    // A receiver that died without cleaning up leaves a file that refuses connections.
    int stale = RawListen(transport.Folder(), "LodemerePipe");
    ASSERT_GE(stale, 0);
    ::close(stale);
    // The file exists but refuses connections, so the title counts as absent and the Open below
    // may take the file over.
    EXPECT_FALSE(transport.WindowExists("LodemerePipe"));

    Inbox first, second;
    auto endpoint = transport.Open("LodemerePipe", first.Handler());
    ASSERT_NE(endpoint, nullptr);
    std::string error;
    // While the first endpoint lives, a second Open of the same title fails with an already
    // running error and leaves delivery to the first.
    EXPECT_EQ(transport.Open("LodemerePipe", second.Handler(), &error), nullptr);
    EXPECT_NE(error.find("already running"), std::string::npos) << error;
    EXPECT_TRUE(transport.Send("LodemerePipe", 1, 2, "still mine"));
    EXPECT_EQ(first.Size(), 1u);
    EXPECT_EQ(second.Size(), 0u);

    endpoint.reset();
    EXPECT_FALSE(std::filesystem::exists(transport.Folder() + "/" + platform::SocketFileName("LodemerePipe")))
        << "a closed endpoint removes its file";
    EXPECT_FALSE(transport.Send("LodemerePipe", 1, 2, "gone")) << "the kept connection ended with it";
    // Once the first endpoint is gone, the title can be opened again.
    EXPECT_NE(transport.Open("LodemerePipe", second.Handler()), nullptr);
}

TEST(SocketTransport, RebindMovesTheEndpointToTheNewTitle) {
    TempDir dir;
    SocketTransport plugin, companion;
    Inbox inbox;
    auto endpoint = plugin.Open("Plimo SQL", inbox.Handler());
    ASSERT_NE(endpoint, nullptr);
    // This send leaves the companion holding a connection to the old title, which Rebind has to
    // end as well.
    ASSERT_TRUE(companion.Send("Plimo SQL", 1, 11, "before")) << "keeps a connection to the old title";
    ASSERT_TRUE(endpoint->Rebind("Plimo SQL:Frostfell-Al"));
    EXPECT_EQ(endpoint->Title(), "Plimo SQL:Frostfell-Al");
    EXPECT_FALSE(companion.WindowExists("Plimo SQL"));
    EXPECT_FALSE(companion.Send("Plimo SQL", 1, 11, "to the old title")) << "not through the kept connection";
    EXPECT_TRUE(companion.Send("Plimo SQL:Frostfell-Al", 1, 11, "after"));
    ASSERT_EQ(inbox.Size(), 2u);
    EXPECT_EQ(inbox.frames[1].bytes, "after");

    Inbox other;
    auto taken = plugin.Open("Plimo SQL:Other-Bo", other.Handler());
    ASSERT_NE(taken, nullptr);
    EXPECT_FALSE(endpoint->Rebind("Plimo SQL:Other-Bo")) << "a live title is not taken over";
    EXPECT_EQ(endpoint->Title(), "Plimo SQL:Frostfell-Al");
    // The refused Rebind leaves the endpoint listening under its current title.
    EXPECT_TRUE(companion.Send("Plimo SQL:Frostfell-Al", 1, 11, "kept"));
}

TEST(SocketTransport, HungReceiverMakesTheSendFailWithinTheTimeout) {
    TempDir dir;
    // The options here are the folder, left at its default, and a send timeout of 300 ms.
    SocketTransport transport({{}, 300ms});
    ASSERT_TRUE(platform::CheckRuntimeFolder(transport.Folder(), true));
    const int hung = RawListen(transport.Folder(), "LodemerePipe");
    ASSERT_GE(hung, 0);
    const auto start = std::chrono::steady_clock::now();
    // The connection waits in the backlog of a socket that never accepts and gets no answer, so
    // Send fails once its 300 ms run out; the 5-second check is a loose bound.
    EXPECT_FALSE(transport.Send("LodemerePipe", 1, 17, "nobody answers"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    ::close(hung);
}

TEST(SocketTransport, BrokenFramesCloseTheConnectionUnansweredAndTheReceiverGoesOn) {
    TempDir dir;
    SocketTransport transport;
    Inbox inbox;
    auto endpoint = transport.Open("LodemerePipe", inbox.Handler());
    ASSERT_NE(endpoint, nullptr);
    std::string badMagic = platform::EncodeFrameHeader(1, 17, 3) + "abc";
    badMagic[0] = 'X';
    const std::string oversized = platform::EncodeFrameHeader(1, 17, platform::kMaxFrameBytes + 1);
    // Announces 100 body bytes but sends only 11 and then shuts its writing side, so the receiver
    // reaches the end of the stream in the middle of a frame.
    const std::string shortFrame = platform::EncodeFrameHeader(1, 17, 100) + "only a part";
    const std::string* cases[] = {&badMagic, &oversized, &shortFrame};
    for (const std::string* c : cases) {
        const std::string& bytes = *c;
        const int fd = RawConnect(transport.Folder(), "LodemerePipe");
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
        if (c == &shortFrame) ::shutdown(fd, SHUT_WR);
        char answer = 1;
        const ssize_t got = ::recv(fd, &answer, 1, 0);
        const int err = errno;
        // An orderly close reads as 0 and a reset shows as ECONNRESET; in either case no answer
        // byte arrives.
        EXPECT_TRUE(got == 0 || (got < 0 && err == ECONNRESET)) << "closed without an answer: " << got << " "
                                                                 << std::strerror(err) << " " << bytes.size();
        ::close(fd);
    }
    EXPECT_EQ(inbox.Size(), 0u);
    // The receiver keeps serving after the three broken connections.
    EXPECT_TRUE(transport.Send("LodemerePipe", 1, 17, "fine"));
    EXPECT_EQ(inbox.Size(), 1u);
    EXPECT_FALSE(transport.Send("LodemerePipe", 1, 17, std::string(platform::kMaxFrameBytes + 1, 'x')))
        << "the sender never writes an oversized frame";
}

TEST(SocketTransport, ConnectionsPastTheCapAreRefusedUntilOneEnds) {
    TempDir dir;
    SocketTransport::Options o;
    o.maxConnections = 3;
    SocketTransport receiving(o);
    Inbox inbox;
    auto endpoint = receiving.Open("LodemerePipe", inbox.Handler());
    ASSERT_NE(endpoint, nullptr);
    int held[3];
    // These three raw connections fill the cap of 3 while sending nothing.
    for (int& fd : held) ASSERT_GE(fd = RawConnect(receiving.Folder(), "LodemerePipe"), 0);
    // Each held connection is taken once the listener gets to it; then a fourth is refused, so its sender
    // fails at once instead of waiting out its time.
    SocketTransport sender({{}, 2000ms});
    // WaitFor retries because the listener takes the held connections in its own time; only after
    // all three are taken is the fourth refused.
    EXPECT_TRUE(WaitFor([&] { return !sender.Send("LodemerePipe", 1, 17, "refused"); }));
    EXPECT_EQ(inbox.Size(), 0u);
    ::close(held[0]);
    // Closing one held connection frees a place, so a later attempt gets through.
    EXPECT_TRUE(WaitFor([&] { return sender.Send("LodemerePipe", 1, 17, "taken"); }));
    EXPECT_EQ(inbox.Size(), 1u);
    ::close(held[1]);
    ::close(held[2]);
}

// Two senders each stop in the middle of a large frame: together they would hold more than the bound, so
// the one that goes past it is closed unanswered, and the other's frame still arrives whole.
TEST(SocketTransport, PartialFramesAreBoundedInTotal) {
    TempDir dir;
    SocketTransport::Options o;
    o.maxPartialBytes = 1u << 20;
    SocketTransport receiving(o);
    Inbox inbox;
    auto endpoint = receiving.Open("LodemerePipe", inbox.Handler());
    ASSERT_NE(endpoint, nullptr);
    // With a bound of 1 MiB, 600 KiB from each sender adds up to 1200 KiB, more than 1024 KiB,
    // while the first sender's whole 900 KiB body fits on its own.
    const size_t body = 900 * 1024;
    const std::string payload(body, 'p');
    const std::string header = platform::EncodeFrameHeader(1, 17, static_cast<uint32_t>(body));
    const int first = RawConnect(receiving.Folder(), "LodemerePipe");
    const int second = RawConnect(receiving.Folder(), "LodemerePipe");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    const auto sendAll = [](int fd, const char* p, size_t n) {
        while (n > 0) {
            const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
            if (w <= 0) return false;
            p += w;
            n -= static_cast<size_t>(w);
        }
        return true;
    };
    ASSERT_TRUE(sendAll(first, header.data(), header.size()));
    ASSERT_TRUE(sendAll(first, payload.data(), 600 * 1024));
    ASSERT_TRUE(sendAll(second, header.data(), header.size()));
    sendAll(second, payload.data(), 600 * 1024); // may fail once the receiver has closed it
    char answer = 1;
    const ssize_t got = ::recv(second, &answer, 1, 0);
    EXPECT_TRUE(got == 0 || (got < 0 && errno == ECONNRESET)) << "closed without an answer";
    ASSERT_TRUE(sendAll(first, payload.data() + 600 * 1024, body - 600 * 1024));
    // After a whole frame the receiver answers with one byte, here 0.
    ASSERT_EQ(::recv(first, &answer, 1, 0), 1);
    EXPECT_EQ(answer, 0);
    ASSERT_EQ(inbox.Size(), 1u);
    EXPECT_EQ(inbox.frames[0].bytes.size(), body);
    ::close(first);
    ::close(second);
}

// Out of file handles, connections wait in the listening socket's backlog. The listener pauses instead
// of trying again at once (which would keep a core busy), and takes them once handles are free again.
TEST(SocketTransport, OutOfFileHandlesTheListenerPausesAndLaterAccepts) {
    TempDir dir;
    SocketTransport receiving;
    Inbox inbox;
    auto endpoint = receiving.Open("LodemerePipe", inbox.Handler());
    ASSERT_NE(endpoint, nullptr);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    // Every handle up to the new limit is taken, then one is given to a client socket: its connection
    // waits in the backlog, and the listener finds no handle to accept it with.
    int highest = ::dup(0);
    ::close(highest);
    // dup returns the lowest free handle number; the limit is set 16 above it, and the loop below
    // takes every free handle up to the limit.
    rlimit low = old;
    low.rlim_cur = static_cast<rlim_t>(highest + 16);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::dup(0)) >= 0;) fillers.push_back(fd);
    ::close(fillers.back());
    // One handle is freed so the client socket can be made, which leaves none for the listener to
    // accept with.
    fillers.pop_back();
    const int client = RawConnect(receiving.Folder(), "LodemerePipe");
    ASSERT_GE(client, 0);
    const auto cpu = [] {
        rusage u{};
        ::getrusage(RUSAGE_SELF, &u);
        // Processor time is the process's user time plus its system time, in seconds.
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
    };
    const double before = cpu();
    std::this_thread::sleep_for(1s); // the process idles while connections wait
    const double used = cpu() - before;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
    for (int fd : fillers) ::close(fd);
    ::close(client);
    // Less than 0.3 s of processor time in 1 s of waiting means the listener did not retry the
    // failing accept without pause.
    EXPECT_LT(used, 0.3) << "seconds of processor time in one second of waiting";
    SocketTransport sender;
    // With handles free again the listener resumes accepting, which WaitFor polls for.
    EXPECT_TRUE(WaitFor([&] { return sender.Send("LodemerePipe", 1, 17, "after"); }));
}

TEST(SocketTransport, AnotherUsersProcessGetsNoFrameIn) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    TempDir dir;
    SocketTransport transport;
    Inbox inbox;
    auto endpoint = transport.Open("LodemerePipe", inbox.Handler());
    ASSERT_NE(endpoint, nullptr);
    const std::string folder = transport.Folder();
    const std::string frame = platform::EncodeFrameHeader(1, 17, 2) + "hi";
    // 0: connected and got an answer; 1: connected, no answer; 2: could not connect.
    auto tryAsNobody = [&] {
        const pid_t child = fork();
        if (child == 0) {
            // Exit code 9 marks a failed switch to user 65534 and differs from the three outcomes.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(9);
            const int fd = RawConnect(folder, "LodemerePipe");
            if (fd < 0) _exit(2);
            ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
            char answer = 1;
            // Exits with 0 only when an answer byte arrived; a close or the 5-second receive
            // timeout gives 1.
            _exit(::recv(fd, &answer, 1, 0) == 1 ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A child ended by a signal yields -1, which matches none of the expected codes.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(tryAsNobody(), 2) << "the private folder keeps the socket out of reach";
    // Even with the folder and socket opened up by hand, the receiver checks who connected.
    ::chmod(folder.c_str(), 0711);
    ::chmod((folder + "/" + platform::SocketFileName("LodemerePipe")).c_str(), 0666);
    // Now the connection succeeds, but the receiver sees another user and closes without an answer
    // or a delivery.
    EXPECT_EQ(tryAsNobody(), 1);
    EXPECT_EQ(inbox.Size(), 0u);
    ::chmod(folder.c_str(), 0700);
}

TEST(SocketTransport, LongFolderPathsStillWork) {
    TempDir dir;
    // Two levels of 60 characters make the socket path longer than sockaddr_un's sun_path, 108
    // bytes on Linux, yet Open, WindowExists and Send still work.
    const std::string deep = dir.File(std::string(60, 'd') + "/" + std::string(60, 'e'));
    SocketTransport transport({deep, 5000ms});
    Inbox inbox;
    auto endpoint = transport.Open("LodemerePipe", inbox.Handler());
    ASSERT_NE(endpoint, nullptr);
    EXPECT_TRUE(transport.WindowExists("LodemerePipe"));
    EXPECT_TRUE(transport.Send("LodemerePipe", 1, 1, "deep"));
    EXPECT_EQ(inbox.Size(), 1u);
}

TEST(InProcessTransport, SameContractInOneProcess) {
    platform::InProcessTransport transport;
    Inbox inbox;
    // Sending to a title that nobody has opened fails.
    EXPECT_FALSE(transport.Send("LodemerePipe", 5, 0, "x"));
    auto endpoint = transport.Open("LodemerePipe", inbox.Handler());
    ASSERT_NE(endpoint, nullptr);
    EXPECT_EQ(transport.Open("LodemerePipe", inbox.Handler()), nullptr);
    EXPECT_TRUE(transport.WindowExists("LodemerePipe"));
    EXPECT_TRUE(transport.Send("LodemerePipe", 5, 17, std::string("a\0b", 3)));
    ASSERT_EQ(inbox.Size(), 1u);
    EXPECT_EQ(inbox.frames[0].senderPid, 5u) << "in one process the frame's id is the sender's";
    EXPECT_EQ(inbox.frames[0].bytes, std::string("a\0b", 3));
    ASSERT_TRUE(endpoint->Rebind("Other"));
    EXPECT_FALSE(transport.WindowExists("LodemerePipe"));
    EXPECT_TRUE(transport.Send("Other", 5, 17, ""));
    // After Close the endpoint no longer receives: the failed send adds nothing, leaving only the
    // two frames from before.
    endpoint->Close();
    EXPECT_FALSE(transport.Send("Other", 5, 17, ""));
    EXPECT_EQ(inbox.Size(), 2u);
}
