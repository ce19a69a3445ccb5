#pragma once
// What the plugin keeps for the whole game process, shared by the plugin objects of successive logins:
// the current plugin object and hub, the game window, the pending character switch with its counters,
// and MainTimer, a host timer that outlives the plugin object that started it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugin/host/decal/HostSystem.h"

namespace plimo {

class TVordaPlimo3;
class TDecalComponents;

class TPlimoProcess {
public:
    static TPlimoProcess& Instance();

    TVordaPlimo3* CurrentPlugin = nullptr;
    TDecalComponents* Comps = nullptr; // the current hub
    decal::IHostSystem* System = nullptr;
    intptr_t GameWindow = 0;
    std::string PendingSwitch;
    int TickCounter = 0;
    int SlotCounter = 0; // 0 when the library is loaded, never reset after
    bool MainTimerRunning = false;

    // MainTimer: every 2000 ms on the host's timer while enabled.
    void EnableMainTimer();
    void DisableMainTimer();
    bool MainTimerEnabled() const { return mainTimer_ != 0; }

    // Keeps an event sink alive for the rest of the process: a control that could not be told to forget
    // it may still call it.
    void KeepForever(std::shared_ptr<void> sink) { kept_.push_back(std::move(sink)); }

    // The state of a freshly loaded library (for a host that starts over in the same process).
    void Reset();

private:
    TPlimoProcess() = default;
    int mainTimer_ = 0;
    std::vector<std::shared_ptr<void>> kept_;
};

} // namespace plimo
