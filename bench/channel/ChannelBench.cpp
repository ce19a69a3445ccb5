// Messages per second between two processes through the message channel (socket transport, queue and a
// consumer on the receiving side), beside a bare Unix socket ping-pong that moves the same bytes (a
// 16-byte header and the text, one answer byte) measured in the same run.
// Two consumers are measured: one that drains the queue in bursts every 2 ms, as the deliverables do
// (the plugin on its timer, the companion's work thread when its timer resumes it), and one that waits on
// the queue and is woken for every message, which adds a thread wake-up to each round trip.
//   bench_channel [seconds per run, default 0.5] [runs, default 7]
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FrameReader.h"
#include "platform/SocketTransport.h"
#include "shared/LodemereMsgClass.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr uint8_t kStopCode = 30;

bool ReadExactly(int fd, char* p, size_t n) {
    while (n > 0) {
        const ssize_t got = ::recv(fd, p, n, MSG_WAITALL);
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

// The baseline: the child reads each frame whole with blocking reads and answers one byte.
double BareSocket(size_t size, double seconds) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::vector<char> buf(platform::kFrameHeaderSize + size);
        const char answer = 0;
        while (ReadExactly(fds[1], buf.data(), buf.size()))
            if (::send(fds[1], &answer, 1, MSG_NOSIGNAL) != 1) break;
        ::_exit(0);
    }
    ::close(fds[1]);
    const std::string header = platform::EncodeFrameHeader(1, 17, static_cast<uint32_t>(size));
    const std::string text(size, 'x');
    long count = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        iovec iov[2] = {{const_cast<char*>(header.data()), header.size()}, {const_cast<char*>(text.data()), text.size()}};
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = 2;
        if (::sendmsg(fds[0], &msg, MSG_NOSIGNAL) != static_cast<ssize_t>(header.size() + text.size())) break;
        char answer;
        if (::recv(fds[0], &answer, 1, 0) != 1) break;
        ++count;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    return count / elapsed;
}

enum class Consumer { Burst, Woken };

// The channel: the child binds the companion's window and its main thread empties the queue; the parent
// sends synchronously.
double Channel(size_t size, double seconds, Consumer consumer) {
    const pid_t child = ::fork();
    if (child == 0) {
        platform::SocketTransport transport;
        shared::TLodemereMsgClass channel(transport, platform::RealClock::Instance());
        auto endpoint = channel.OpenEndpoint(shared::kCompanionWindowTitle);
        if (!endpoint) ::_exit(3);
        shared::TMsgInfo m;
        for (;;) {
            if (consumer == Consumer::Burst) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            else channel.WaitForMessage(std::chrono::seconds(1));
            while (channel.Pop(m))
                if (m.Code == kStopCode) {
                    endpoint.reset();
                    ::_exit(0);
                }
        }
    }
    platform::SocketTransport transport;
    shared::TLodemereMsgClass channel(transport, platform::RealClock::Instance());
    channel.SetEnabled(true);
    for (int i = 0; i < 500 && !channel.WindowExists(shared::kCompanionWindowTitle); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string text(size, 'x');
    long count = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (!channel.SendToTitle(shared::kCompanionWindowTitle, 17, text)) break;
        ++count;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    channel.SendToTitle(shared::kCompanionWindowTitle, kStopCode, "");
    int status = 0;
    ::waitpid(child, &status, 0);
    return count / elapsed;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0.5;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    char folder[] = "/tmp/plm-bench-XXXXXX";
    if (!::mkdtemp(folder)) return 1;
    const std::string runtime = std::string(folder) + "/runtime";
    ::setenv("LODEMERE_RUNTIME_DIR", runtime.c_str(), 1);
    ::signal(SIGPIPE, SIG_IGN);

    std::printf("channel: messages per second between two processes; %d interleaved runs of %.1f s each,\n"
                "rates are the best run, ratios the median of the runs' own ratios to the bare socket\n",
                runs, seconds);
    std::printf("%-6s %12s %14s %6s %14s %6s\n", "text", "bare socket", "burst drain", "ratio", "woken each", "ratio");
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    for (size_t size : {size_t{1024}, size_t{64 * 1024}}) {
        std::vector<double> bare, burst, woken, burstRatio, wokenRatio;
        for (int r = 0; r < runs; ++r) { // interleaved, so each ratio compares runs under the same load
            bare.push_back(BareSocket(size, seconds));
            burst.push_back(Channel(size, seconds, Consumer::Burst));
            woken.push_back(Channel(size, seconds, Consumer::Woken));
            burstRatio.push_back(bare.back() > 0 ? burst.back() / bare.back() : 0);
            wokenRatio.push_back(bare.back() > 0 ? woken.back() / bare.back() : 0);
        }
        std::printf("%-6s %12.0f %14.0f %6.2f %14.0f %6.2f\n", size == 1024 ? "1 KB" : "64 KB",
                    *std::max_element(bare.begin(), bare.end()), *std::max_element(burst.begin(), burst.end()),
                    median(burstRatio), *std::max_element(woken.begin(), woken.end()), median(wokenRatio));
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
