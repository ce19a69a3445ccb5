#pragma once
// TVordaPlimo3: the plugin object the host creates at each login. It is thin: Initialize creates the
// receiving window and the hub, loads the panel and binds its controls to the hub's wrappers; Terminate
// takes the pending character switch from the hub, shuts the hub down and releases everything. MainTimer
// lives on after Terminate (a process-wide host timer) while a character switch is pending and clicks the
// next character in on the selection screen.
#include <cstdint>
#include <memory>
#include <string>

#include "plugin/host/Subsystem.h"
#include "plugin/host/decal/PluginSite.h"

namespace platform {
class MessageTransport;
}

namespace plimo {

class TDecalComponents;
class TfrmPlimoSQL;

// The result the host gets when the panel or the hub could not be made.
inline constexpr int kUnexpectedFailure = static_cast<int>(0x8000FFFFu);

class TVordaPlimo3 final : public decal::IWindowsMessageSink, public decal::IPlugin2 {
public:
    // transport carries the companion channel; the plugin object keeps it alive. Each login's hub creates
    // the subsystems of the table.
    explicit TVordaPlimo3(std::shared_ptr<platform::MessageTransport> transport,
                          TSubsystemTable subsystems = PlimoSubsystems());
    ~TVordaPlimo3() override;
    TVordaPlimo3(const TVordaPlimo3&) = delete;
    TVordaPlimo3& operator=(const TVordaPlimo3&) = delete;

    int Initialize(decal::IPluginSite2* site) override;
    int Terminate() override;
    void WindowMessage(intptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                       bool& eat) override;
    void WindowMessageEnd() override;

    TDecalComponents* Hub() const { return hub_.get(); }
    const std::string& ViewXml() const { return viewXml_; }
    decal::IView* View() const { return view_; }

    // ---- used also after the object is gone (MainTimer); they act through the process-wide state
    // The folder of the plugin file the host's registry names, with a trailing "/".
    static std::string PluginFolder();
    static void WriteDebugLog(const std::string& text);
    // Moves the mouse to the game window's client point and, when click is set, clicks there. Nothing
    // happens without a game window, when the point cannot be converted or the window not brought to the
    // front.
    static void ClickGameWindow(int x, int y, bool click);
    // "TOON" + n: clicks slot n (1-based) of the selection screen's list; below 1 nothing is clicked.
    static void ClickCharacterSlot(const std::string& text);
    // The captured logo area of the selection screen has the known checksum.
    static bool IsCharacterScreenShown();
    // Saves a capture of the screen's middle as Dat/ECK.bm1 (diagnostics when the screen is not recognised).
    static void SaveScreenProbe();
    static void MainTimer();
    // CRC-32 (reflected polynomial EDB88320, initial FFFFFFFF, no final inversion).
    static uint32_t Crc32NoFinal(const std::string& bytes);

private:
    int myLoadView();
    void MyReleaseView();
    void InitGUI();

    std::shared_ptr<platform::MessageTransport> transport_;
    TSubsystemTable subsystems_;
    decal::IPluginSite2* site_ = nullptr;
    std::string viewXml_;
    decal::IPluginSite* olderSite_ = nullptr;
    decal::IView* view_ = nullptr;
    bool terminating_ = false;
    int terminateCount_ = 0;
    std::unique_ptr<TfrmPlimoSQL> receiveWindow_;
    std::unique_ptr<TDecalComponents> hub_;
};

} // namespace plimo
