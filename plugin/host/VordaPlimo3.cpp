/*
 * Runs the plugin object's login lifecycle and the process-wide timer that carries a character
 * switch past logout. Initialize points the process state at the host's system, builds the
 * receiving window and the hub, loads and binds the panel, then registers the sinks; Terminate
 * undoes this in reverse, first copying the hub's pending switch into the process state so
 * MainTimer can act once the object is gone. The static helpers reach the host only through
 * Process().System, so before the first Initialize they do nothing. MainTimer counts ticks until
 * the selection screen is recognised or enough ticks have passed, then clicks the pending slot and
 * the enter point.
 */
#include "plugin/host/VordaPlimo3.h"

#include <cmath>
#include <filesystem>

#include "platform/MessageTransport.h"
#include "plugin/PluginEntry.h"
#include "plugin/host/DecalComponents.h"
#include "plugin/host/FrmPlimoSQL.h"
#include "plugin/host/PanelView.h"
#include "plugin/host/PlimoProcess.h"
#include "plugin/host/PluginFiles.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace {
// The host carries the Shift key's state in bit 30 of a key message's lParam.
constexpr intptr_t kShiftHeld = intptr_t(1) << 30;
// Compared with Crc32NoFinal of the captured logo rectangle in IsCharacterScreenShown.
constexpr uint32_t kCharacterScreenCrc = 0x4AE8A4ADu;

TPlimoProcess& Process() {
    return TPlimoProcess::Instance();
}
} // namespace

// The subsystem table is kept for the object's life and handed to the hub of every login.
TVordaPlimo3::TVordaPlimo3(std::shared_ptr<platform::MessageTransport> transport, TSubsystemTable subsystems)
    : transport_(std::move(transport)), subsystems_(std::move(subsystems)) {}

// Terminate runs here only when the host left a hub or window behind; a destructor must not throw,
// so every error is swallowed.
TVordaPlimo3::~TVordaPlimo3() {
    try {
        if (hub_ || receiveWindow_) Terminate();
    } catch (...) {
    }
    // Cleared only when it still names this object, so a newer plugin object's entry is left
    // alone.
    if (Process().CurrentPlugin == this) Process().CurrentPlugin = nullptr;
}

// ---------------------------------------------------------------- files and logs

std::string TVordaPlimo3::PluginFolder() {
    auto* sys = Process().System;
    // Without a system no registry can be read, and the folder is empty.
    if (sys == nullptr) return {};
    return PluginFolderFromRegistry(sys->PluginRegistryFile(), kPluginClassId);
}

void TVordaPlimo3::WriteDebugLog(const std::string& text) {
    auto* sys = Process().System;
    if (sys == nullptr) return;
    AppendDebugLog(PluginFolder(), text, sys->Clock());
}

// ---------------------------------------------------------------- start and stop

int TVordaPlimo3::Initialize(decal::IPluginSite2* site) {
    int result = 0;
    auto& process = Process();
    try {
        // Reset on each login, so the "Term Count" log line counts only this session's Terminate
        // calls, re-entrant ones included.
        terminateCount_ = 0;
        if (site == nullptr) return kUnexpectedFailure;
        process.System = &site->System();
        WriteDebugLog("Starting VordaPlimo");
        receiveWindow_ =
            std::make_unique<TfrmPlimoSQL>(*transport_, [](const std::string& line) { WriteDebugLog(line); });
        // A hub left over from an earlier login is only forgotten here; this object never owned
        // it.
        if (process.Comps != nullptr) {
            WriteDebugLog("Ooops Comps still exists");
            process.Comps = nullptr;
        }
        process.CurrentPlugin = this;
        site_ = site;
        // MainTimer belongs to the process: one still clicking a switch through keeps going.

        WriteDebugLog("*Starting Components ");
        try {
            hub_ = std::make_unique<TDecalComponents>(*transport_, site->System().Clock(), subsystems_);
            hub_->SetReceiveWindow(receiveWindow_.get());
            process.Comps = hub_.get();
        } catch (const std::exception& e) {
            WriteDebugLog(std::string("Exception in Starting Components: ") + e.what());
            // A hub that fails to build leaves hub_ empty; Initialize still registers the sinks
            // and reports failure.
            hub_.reset();
        }
        process.GameWindow = site->GameWindow();
        if (!hub_) {
            // Without a hub there is nothing to start, show or bind.
            result = kUnexpectedFailure;
        } else {
            hub_->StartComponents(site);
            hub_->ACWindowhandle = process.GameWindow;
            WriteDebugLog("*Comps up ");
            WriteDebugLog("*  Trying myLoadView");
            // A panel that fails to load makes the result a failure, but InitGUI still runs and
            // the hub's timer is still enabled.
            if (myLoadView() != 0) result = kUnexpectedFailure;
            WriteDebugLog("*  Trying InitGUI");
            InitGUI();
            WriteDebugLog("*  Done InitGUI");
            hub_->SetTimerEnabled(true);
        }
        // Registered even without a hub; WindowMessage checks for the hub on each call.
        site->RegisterSinks(this);
        WriteDebugLog("*  RegisterSinks done.");
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Exception in _Initialize: ") + e.what());
        result = kUnexpectedFailure;
    } catch (...) {
        WriteDebugLog("Exception in _Initialize: ");
        result = kUnexpectedFailure;
    }
    return result;
}

int TVordaPlimo3::myLoadView() {
    int result = 0;
    WriteDebugLog("Load View.");
    const std::string version = shared::FileVersionText("PLIMO.DLL");
    // The panel XML carries the DLL's file version, which is also stored on the hub below.
    viewXml_ = BuildPanelViewXml(version);
    WriteDebugLog("Load ViewSchema.");
    try {
        olderSite_ = site_->Site();
        // With no older site interface, or an exception from LoadView, the view stays null and the
        // result is a failure.
        view_ = olderSite_ ? olderSite_->LoadView(viewXml_) : nullptr;
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Exception in LoadView ") + e.what());
        view_ = nullptr;
    }
    if (view_ == nullptr) result = kUnexpectedFailure;
    WriteDebugLog("Load View Get Interfaces.");
    WriteDebugLog("Load View Connecting.");
    // Controls are bound only when both the view and the hub exist.
    if (view_ != nullptr && hub_)
        hub_->Controls().ConnectAll(*view_, [](const std::string& line) { WriteDebugLog(line); });
    if (hub_) hub_->Version = version;
    WriteDebugLog("Load View Exiting.");
    return result;
}

void TVordaPlimo3::InitGUI() {
    try {
        if (!hub_) return;
        // Clears the crafting group choice so it starts empty on each login.
        if (auto* groups = hub_->Controls().Choice("ChoiceChiefGroup")) groups->Clear();
        // The crafting groups (ListGroups) are added here in list order once crafting exists.
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Exception in Init: ") + e.what());
    }
}

void TVordaPlimo3::MyReleaseView() {
    // Handlers are disconnected before the view is released, and the wrappers are forgotten after
    // it, so no wrapper points into a released view.
    if (hub_) hub_->Controls().DisconnectAll([](const std::string& line) { WriteDebugLog(line); });
    if (view_ != nullptr && olderSite_ != nullptr) {
        try {
            olderSite_->ReleaseView(view_);
        } catch (const std::exception& e) {
            WriteDebugLog(std::string("Exception MyReleaseView ") + e.what());
        }
    }
    if (hub_) hub_->Controls().ForgetControls();
    view_ = nullptr;
    WriteDebugLog("Release connections done.");
}

int TVordaPlimo3::Terminate() {
    auto& process = Process();
    try {
        ++terminateCount_;
        WriteDebugLog("  Term Count: " + std::to_string(terminateCount_));
        // MainTimer counts from zero for the switch that is about to start.
        process.TickCounter = 0;
        // A second call can only come from inside the first (the host delivering events while it waits), so
        // the first cannot finish while this one waits: it returns at once.
        if (terminating_) return 0;
        terminating_ = true;

        if (hub_) {
            // The hub's switch text is copied upper-cased; only a non-blank one starts the
            // process-wide MainTimer.
            process.PendingSwitch = shared::UpperAscii(hub_->ToonSwitch);
            // The hub's timer is stopped before ShutDown, so no tick runs while the subsystems
            // stop.
            hub_->SetTimerEnabled(false);
            if (!shared::IsBlank(process.PendingSwitch)) {
                process.TickCounter = 0;
                process.EnableMainTimer();
            }
        } else {
            WriteDebugLog("Early Shutdown");
        }
        if (hub_) {
            hub_->ShutDown();
            WriteDebugLog("  VordaPlimo ReleaseView");
            MyReleaseView();
            WriteDebugLog("  VordaPlimo ReleaseView done");
        }
        if (receiveWindow_) {
            // The hub is detached from the window before it closes, so nothing is forwarded to a
            // closed window.
            if (hub_) hub_->SetReceiveWindow(nullptr);
            receiveWindow_->Close();
            receiveWindow_.reset();
        }
        WriteDebugLog("  VordaPlimo.Close();");
        // Nobody may reach the hub through the process-wide reference once it is being freed.
        if (process.Comps == hub_.get()) process.Comps = nullptr;
        hub_.reset();
        site_ = nullptr;
        olderSite_ = nullptr;
        // Cleared on every path, the exception paths included, so the next login's Terminate is
        // not skipped.
        terminating_ = false;
    } catch (const std::exception& e) {
        WriteDebugLog(std::string("Error in Terminate. ") + e.what());
        terminating_ = false;
    } catch (...) {
        WriteDebugLog("Error in Terminate. ");
        terminating_ = false;
    }
    return 0;
}

void TVordaPlimo3::WindowMessage(intptr_t, uint32_t message, uintptr_t wParam, intptr_t lParam, bool& eat) {
    try {
        TDecalComponents* hub = hub_.get();
        if (hub == nullptr || hub->ShuttingDown()) return;
        // Shift+F2 toggles whether the plugin is active; the key is still passed on to the hub
        // below.
        if (message == decal::wm::KeyDown && wParam == decal::wm::VkF2 && (lParam & kShiftHeld) != 0)
            hub->SetPluginActive(!hub->PluginActive());
        // Reset before the hub sees the message, so only the hub and its subsystems decide whether
        // the game gets it.
        eat = false;
        hub->WindowMessage(message, wParam, lParam, eat);
    } catch (...) {
        WriteDebugLog("Exception WindowMessage");
    }
}

void TVordaPlimo3::WindowMessageEnd() {
    try {
    } catch (...) {
        WriteDebugLog("Exception in WindowMessageEnd");
    }
}

// ---------------------------------------------------------------- the selection screen

uint32_t TVordaPlimo3::Crc32NoFinal(const std::string& bytes) {
    // An empty input skips the loop and returns FFFFFFFF unchanged.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

void TVordaPlimo3::ClickGameWindow(int x, int y, bool click) {
    auto& process = Process();
    auto* sys = process.System;
    if (sys == nullptr) return;
    const intptr_t window =
        process.GameWindow != 0 ? process.GameWindow : sys->FindWindowByTitle("Asheron's Call");
    if (window == 0) return;
    decal::Point p{x, y};
    if (!sys->ClientToScreen(window, p)) return;
    if (!sys->BringToFront(window)) return;
    const decal::Point screen = sys->ScreenSize();
    // Guards the scaling below against division by zero.
    if (screen.x <= 0 || screen.y <= 0) return;
    // Absolute mouse coordinates span 0 to 65535 over the screen: on a 1920-wide screen, client
    // point x 960 gives lround(65535/1920*960) = lround(32767.5) = 32768.
    sys->MouseMoveAbsolute(static_cast<int>(std::lround(65535.0 / screen.x * p.x)),
                           static_cast<int>(std::lround(65535.0 / screen.y * p.y)));
    if (click) sys->MouseLeftClick();
}

void TVordaPlimo3::ClickCharacterSlot(const std::string& text) {
    // "TOON3" loses "TOON" and becomes 3; text that is not a number gives 0 and is only logged.
    const int64_t n = shared::IntOrDefault(shared::Trim(shared::ReplaceAll(text, "TOON", "")), 0);
    if (n < 1) {
        WriteDebugLog("No character slot in " + text);
        return;
    }
    const TSlotPositions p = ReadSlotPositions(PluginFolder());
    // Slot n lies n-1 rows below the first: with FirstY 100, Height 20 and n 3 the click lands at
    // y 140.
    ClickGameWindow(p.X, p.FirstY + p.Height * static_cast<int>(n - 1), true);
}

bool TVordaPlimo3::IsCharacterScreenShown() {
    auto* sys = Process().System;
    if (sys == nullptr) return false;
    try {
        return Crc32NoFinal(sys->CaptureRect(70, 10, 150, 60)) == kCharacterScreenCrc;
    } catch (...) {
        // A capture that throws beeps and counts as the screen not shown.
        sys->Beep();
        return false;
    }
}

void TVordaPlimo3::SaveScreenProbe() {
    auto* sys = Process().System;
    if (sys == nullptr) return;
    const std::string folder = PluginFolder() + "Dat/";
    std::error_code ec;
    // Dat is created first; a failure is ignored through ec, and the write below then decides.
    std::filesystem::create_directories(folder, ec);
    shared::WriteTextToFile(folder + "ECK.bm1", sys->CaptureRect(280, 150, 360, 200));
}

void TVordaPlimo3::MainTimer() {
    auto& p = Process();
    // The waits below let the host run this timer again; that inner call has nothing to do.
    if (p.MainTimerRunning) return;
    p.MainTimerRunning = true;
    // stage names the step reached, so the exception log shows where the tick failed.
    std::string stage = "1";
    try {
        if (!shared::IsBlank(p.PendingSwitch)) {
            stage = "2";
            ++p.TickCounter;
            const bool shown = IsCharacterScreenShown();
            // A recognised screen is acted on only after more than 4 ticks, and any screen after
            // more than 10: shown at tick 3, the switch waits until tick 5; never shown, it goes
            // ahead at tick 11 and saves a probe first.
            if ((shown && p.TickCounter > 4) || p.TickCounter > 10) {
                if (p.TickCounter > 10) SaveScreenProbe();
                stage = "3";
                if (shared::SameText(p.PendingSwitch, "NEXT")) {
                    // NEXT moves to the following slot: SlotCounter 2 becomes 3 and the switch
                    // "TOON3"; at 10 the switch ends instead.
                    ++p.SlotCounter;
                    if (p.SlotCounter >= 10)
                        p.PendingSwitch.clear();
                    else
                        p.PendingSwitch = "TOON" + std::to_string(p.SlotCounter);
                }
                stage = "4";
                if (shared::SameText(p.PendingSwitch, "NEXTACCOUNT")) {
                    p.PendingSwitch.clear();
                    const intptr_t window =
                        p.GameWindow != 0 ? p.GameWindow
                                          : (p.System ? p.System->FindWindowByTitle("Asheron's Call") : 0);
                    // NEXTACCOUNT closes the game window; EXITACCOUNT only ends the switch.
                    if (p.System != nullptr && window != 0) p.System->PostClose(window);
                } else if (shared::SameText(p.PendingSwitch, "EXITACCOUNT")) {
                    p.PendingSwitch.clear();
                }
                stage = "5C";
                if (!shared::IsBlank(p.PendingSwitch)) {
                    // SAME clicks no slot, so the slot already selected is entered through the
                    // click at 340,390.
                    if (!shared::SameText(p.PendingSwitch, "SAME")) ClickCharacterSlot(p.PendingSwitch);
                    p.PendingSwitch.clear();
                    stage = "6";
                    if (p.System) p.System->WaitWithMessages(1000);
                    stage = "7";
                    ClickGameWindow(340, 390, true);
                }
                stage = "8";
                if (p.System) p.System->WaitWithMessages(1000);
                stage = "9";
                if (shared::IsBlank(p.PendingSwitch)) {
                    stage = "9A";
                    // The timer stops once no switch is left, so it does not keep running after
                    // the character is entered.
                    p.DisableMainTimer();
                    stage = "9B";
                }
            }
        }
    } catch (const std::exception& e) {
        WriteDebugLog("Exception in MainTimer event: " + stage + " " + e.what());
        // A failing tick also stops the timer, so the same error does not repeat on every tick.
        p.DisableMainTimer();
    } catch (...) {
        WriteDebugLog("Exception in MainTimer event: " + stage + " ");
        p.DisableMainTimer();
    }
    // Cleared on every path, so the next tick is not mistaken for a re-entry.
    p.MainTimerRunning = false;
}

} // namespace plimo
