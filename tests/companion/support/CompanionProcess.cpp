/*
 * Runs the companion program as a child process started headless on a given home, and plays a
 * plugin against it over a real message transport. WaitForWindow polls a transport until the
 * companion's window title exists. TestPlugin opens its own endpoint under its caption and sends
 * to the companion's title. Answers it receives are all drained into kept_, and each Answer call
 * takes the oldest of one code, so answers of other codes wait for later calls.
 */
#include "tests/companion/support/CompanionProcess.h"

#include "platform/SocketTransport.h"
#include "shared/LodemereMsgClass.h"
#include "shared/MessageCatalogue.h"
#include "tests/support/TestSupport.h"

namespace worktest {

CompanionProcess::CompanionProcess(const std::string& program, const std::filesystem::path& home,
                                   const std::string& output)
    : child_({program, "--headless", "--home", home.string()}, output) {}

bool CompanionProcess::WaitForWindow(std::chrono::seconds wait) const {
    // A transport with default options, so it looks in the default folder and not in a per-machine
    // runtime folder.
    platform::SocketTransport transport;
    return testsupport::WaitFor([&] { return transport.WindowExists(shared::kCompanionWindowTitle); }, wait);
}

int CompanionProcess::Signal(int signal, std::chrono::seconds wait) { return child_.Signal(signal, wait); }

TestPlugin::TestPlugin(platform::MessageTransport& transport, const std::string& server, const std::string& toon)
    : caption_(shared::PluginCaption(server, toon)), channel_(transport, platform::RealClock::Instance()) {
    // The channel is enabled before the endpoint is opened under the plugin's caption.
    channel_.SetEnabled(true);
    window_ = channel_.OpenEndpoint(caption_);
}

TestPlugin::~TestPlugin() {
    // The endpoint is closed only when opening it gave one.
    if (window_) window_->Close();
}

bool TestPlugin::Send(const shared::TMessage& m) {
    return channel_.SendToTitle(shared::kCompanionWindowTitle, m.Code, m.Text);
}

bool TestPlugin::Announce() { return Send(shared::BuildHeartbeat(caption_)); }

// Each round first drains every queued message into kept_ and arrived_, then returns the oldest
// kept answer of the code. The deadline is checked only after that search, so an answer already
// queued is returned even with a zero wait. Between rounds the call blocks for at most 50 ms.
std::optional<std::string> TestPlugin::Answer(uint8_t code, std::chrono::seconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        shared::TMsgInfo m;
        while (channel_.Pop(m)) {
            arrived_.push_back(m.Code);
            kept_.push_back(std::move(m));
        }
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->Code != code) continue;
            std::string text = std::move(it->Text);
            // Only the answer that is returned is erased; answers of other codes stay in kept_.
            kept_.erase(it);
            return text;
        }
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        channel_.WaitForMessage(std::chrono::milliseconds(50));
    }
}

} // namespace worktest
