// A plugin process for the companion's end-to-end tests, over the real socket transport:
//   plugin_peer items CAPTION SERVER TOON FIRST COUNT   say hello as CAPTION, send COUNT items seen (ids
//                                                        FIRST, FIRST+1, ...); print the slowest send in
//                                                        milliseconds; exit code = failed sends (max 100)
//   plugin_peer ask CAPTION CODE COUNT TEXT              say hello as CAPTION, send COUNT messages CODE TEXT
//   plugin_peer window CAPTION                           hold the window CAPTION until killed (a game client
//                                                        that can be stopped)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/SocketTransport.h"
#include "shared/LodemereMsgClass.h"
#include "shared/MessageCatalogue.h"

using namespace shared;

namespace {

bool SendTimed(TLodemereMsgClass& channel, const TMessage& m, double& slowest) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = channel.SendToTitle(kCompanionWindowTitle, m.Code, m.Text);
    slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    return ok;
}

int Items(const std::string& caption, const std::string& server, const std::string& toon, long first, long count) {
    platform::SocketTransport transport;
    TLodemereMsgClass channel(transport, platform::RealClock::Instance());
    channel.SetEnabled(true);
    double slowest = 0;
    int failed = SendTimed(channel, BuildHello(caption), slowest) ? 0 : 1;
    for (long i = 0; i < count; ++i) {
        InventoryInfo item;
        for (const auto& f : ItemFields()) item.*(f.Member) = "NM";
        item.Server = server;
        item.Toon = toon;
        item.InvToonName = ServerToonKey(server, toon);
        item.GUID = std::to_string(first + i);
        item.ItemName = "Peer item " + std::to_string(i);
        item.Container = "7000";
        item.ContainerSlot = "-2";
        item.Pack = "0";
        item.Chest = item.Hook = "";
        if (!SendTimed(channel, BuildItemSeen(item), slowest)) ++failed;
    }
    std::printf("%.0f\n", slowest);
    return std::min(failed, 100);
}

int Ask(const std::string& caption, int code, long count, const std::string& text) {
    platform::SocketTransport transport;
    TLodemereMsgClass channel(transport, platform::RealClock::Instance());
    channel.SetEnabled(true);
    int failed = channel.SendToTitle(kCompanionWindowTitle, ToCompanion::Hello, caption) ? 0 : 1;
    for (long i = 0; i < count; ++i)
        if (!channel.SendToTitle(kCompanionWindowTitle, static_cast<uint8_t>(code), text)) ++failed;
    return std::min(failed, 100);
}

int Window(const std::string& caption) {
    platform::SocketTransport transport;
    TLodemereMsgClass channel(transport, platform::RealClock::Instance());
    auto endpoint = channel.OpenEndpoint(caption);
    if (!endpoint) return 3;
    for (;;) ::pause();
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "items" && argc == 7)
        return Items(argv[2], argv[3], argv[4], std::atol(argv[5]), std::atol(argv[6]));
    if (mode == "ask" && argc == 6) return Ask(argv[2], std::atoi(argv[3]), std::atol(argv[4]), argv[5]);
    if (mode == "window" && argc == 3) return Window(argv[2]);
    return 100;
}
