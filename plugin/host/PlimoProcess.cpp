/*
 * Keeps the process-wide plugin state in one instance, built on first use, and runs MainTimer on
 * the host's timer, whose nonzero id marks it enabled.
 */
#include "plugin/host/PlimoProcess.h"

#include "plugin/host/VordaPlimo3.h"

namespace plimo {

TPlimoProcess& TPlimoProcess::Instance() {
    static TPlimoProcess process;
    return process;
}

void TPlimoProcess::EnableMainTimer() {
    if (mainTimer_ != 0 || System == nullptr) return;
    mainTimer_ = System->SetTimer(2000, [] { TVordaPlimo3::MainTimer(); });
}

void TPlimoProcess::DisableMainTimer() {
    if (mainTimer_ == 0) return;
    const int id = mainTimer_;
    // Cleared first, so it reads disabled even when System is gone.
    mainTimer_ = 0;
    if (System != nullptr) System->KillTimer(id);
}

void TPlimoProcess::Reset() {
    CurrentPlugin = nullptr;
    Comps = nullptr;
    System = nullptr;
    GameWindow = 0;
    PendingSwitch.clear();
    TickCounter = 0;
    SlotCounter = 0;
    MainTimerRunning = false;
    mainTimer_ = 0;
}

} // namespace plimo
