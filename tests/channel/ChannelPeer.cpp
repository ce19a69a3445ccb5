// The other process of the channel tests.
//   channel_peer receive TITLE COUNT OUTFILE   bind TITLE, wait for COUNT messages, write them to OUTFILE
//   channel_peer send TITLE CODE:COUNT:TEXT... send each group in turn; exit code = failed sends (max 100)
//   channel_peer plugin CAPTION                the plugin's side: bind "Plimo SQL", rename to CAPTION, say
//                                              hello, answer every message with code 11 + its text until a
//                                              code 30 arrives
// A refused receiving endpoint exits with 3.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/SocketTransport.h"
#include "shared/LodemereMsgClass.h"
#include "shared/MessageCatalogue.h"
#include "shared/TextHelpers.h"

using namespace shared;

namespace {

void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

int Receive(const std::string& title, size_t count, const std::string& outFile) {
    platform::SocketTransport transport;
    TLodemereMsgClass channel(transport, platform::RealClock::Instance());
    auto endpoint = channel.OpenEndpoint(title);
    if (!endpoint) return 3;
    while (channel.Count() < count) channel.WaitForMessage(std::chrono::milliseconds(100));
    std::string out;
    TMsgInfo m;
    while (channel.Pop(m)) {
        PutU32(out, m.Sender);
        out += static_cast<char>(m.Code);
        PutU32(out, static_cast<uint32_t>(m.Text.size()));
        out += m.Text;
    }
    return WriteTextToFile(outFile, out) ? 0 : 4;
}

int Send(const std::string& title, int argc, char** argv) {
    platform::SocketTransport transport;
    TLodemereMsgClass channel(transport, platform::RealClock::Instance());
    channel.SetEnabled(true);
    int failed = 0;
    for (int i = 0; i < argc; ++i) {
        const auto parts = SplitText(argv[i], ":");
        if (parts.size() < 2) return 100;
        const auto code = static_cast<uint8_t>(std::atoi(parts[0].c_str()));
        const int count = std::atoi(parts[1].c_str());
        const std::string text = parts.size() > 2 ? parts[2] : "";
        for (int n = 0; n < count; ++n)
            if (!channel.SendToTitle(title, code, text + (count > 1 ? "#" + std::to_string(n) : ""))) ++failed;
    }
    return std::min(failed, 100);
}

int Plugin(const std::string& caption) {
    platform::SocketTransport transport;
    TLodemereMsgClass channel(transport, platform::RealClock::Instance());
    channel.SetEnabled(true);
    auto endpoint = channel.OpenEndpoint(kPluginWindowCaption);
    if (!endpoint) return 3;
    if (!endpoint->Rebind(caption)) return 5;
    channel.Send(BuildHello(caption));
    // The plugin's timer: drain a tick's worth, never block on the queue.
    bool done = false;
    while (!done) {
        DrainPluginTick(channel, [&](const std::string&, uint8_t code, const std::string& text) {
            if (code == 30) done = true;
            else channel.Send(BuildSpecial(std::to_string(code) + ":" + text));
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 100;
    const std::string mode = argv[1];
    if (mode == "receive" && argc == 5) return Receive(argv[2], std::strtoul(argv[3], nullptr, 10), argv[4]);
    if (mode == "send") return Send(argv[2], argc - 3, argv + 3);
    if (mode == "plugin") return Plugin(argv[2]);
    return 100;
}
