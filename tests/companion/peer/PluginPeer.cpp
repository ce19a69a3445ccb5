// A plugin process for the companion's end-to-end tests, over the real socket transport:
//   plugin_peer items CAPTION SERVER TOON FIRST COUNT   say hello as CAPTION, send COUNT items seen (ids
//                                                        FIRST, FIRST+1, ...); print the slowest send in
//                                                        milliseconds; exit code = failed sends (max 100)
//   plugin_peer ask CAPTION CODE COUNT TEXT              say hello as CAPTION, send COUNT messages CODE TEXT
//   plugin_peer window CAPTION                           hold the window CAPTION until killed (a game client
//                                                        that can be stopped)
//   plugin_peer account SERVER TOON FIRST COUNT CHEST CHESTFIRST CHESTCOUNT
//                                                        say hello, send a full scan of COUNT items (ids FIRST,
//                                                        FIRST+1, ...), then open the storage chest CHEST that
//                                                        holds CHESTCOUNT items (ids CHESTFIRST, ...): each item
//                                                        seen at its slot, then the chest's slot list; exit code
//                                                        = failed sends (max 100)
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

InventoryInfo PeerItem(const std::string& server, const std::string& toon, long guid) {
    InventoryInfo item;
    for (const auto& f : ItemFields()) item.*(f.Member) = "NM";
    item.Server = server;
    item.Toon = toon;
    item.InvToonName = ServerToonKey(server, toon);
    item.GUID = std::to_string(guid);
    item.Chest = item.Hook = "";
    return item;
}

// A character's session as the plugin reports it: the full scan of its packs, then a storage chest that
// other characters (on other machines) may be looking into at the same time.
int Account(const std::string& server, const std::string& toon, long first, long count, const std::string& chest,
            long chestFirst, long chestCount) {
    platform::SocketTransport transport;
    TLodemereMsgClass channel(transport, platform::RealClock::Instance());
    channel.SetEnabled(true);
    const std::string caption = PluginCaption(server, toon);
    auto window = channel.OpenEndpoint(caption);
    int failed = 0;
    const auto send = [&](const TMessage& m) {
        if (!channel.SendToTitle(kCompanionWindowTitle, m.Code, m.Text)) ++failed;
    };
    send(BuildHello(caption));
    send(BuildScanStart(ServerToonKey(server, toon)));
    for (long i = 0; i < count; ++i) {
        InventoryInfo item = PeerItem(server, toon, first + i);
        item.ItemName = toon + " item " + std::to_string(i);
        item.Container = "5000";
        item.ContainerSlot = std::to_string(i % 102);
        item.Pack = std::to_string(i / 102);
        send(BuildScanItem(item));
    }
    // The chest itself, then what it holds.
    InventoryInfo storage = PeerItem(server, "Chest", std::atol(chest.c_str()));
    storage.ItemName = "Storage";
    storage.Container = "0";
    storage.ContainerSlot = "-1";
    storage.Pack = "-10";
    storage.Chest = "Storage at 12.3N, 45.6E";
    send(BuildItemSeen(storage));
    TSlotList slots;
    slots.Server = server;
    slots.Container = chest;
    for (long j = 0; j < chestCount; ++j) {
        InventoryInfo item = PeerItem(server, "Chest", chestFirst + j);
        item.ItemName = "Chest item " + std::to_string(j);
        item.Container = chest;
        item.ContainerSlot = std::to_string(j);
        item.Pack = "-10";
        item.Chest = "Storage at 12.3N, 45.6E";
        send(BuildItemSeen(item));
        slots.Items.push_back(item.GUID);
    }
    send(BuildStorageSlots(slots));
    if (window) window->Close();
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
    if (mode == "account" && argc == 9)
        return Account(argv[2], argv[3], std::atol(argv[4]), std::atol(argv[5]), argv[6], std::atol(argv[7]),
                       std::atol(argv[8]));
    return 100;
}
