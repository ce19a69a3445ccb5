#pragma once
// The real companion program as a child process of a test ("lodemere --headless --home DIR"), its output
// in a file; killed at the end when it is still running.
#include <sys/types.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/MessageTransport.h"
#include "shared/LodemereMsgClass.h"
#include "tests/support/ChildProcess.h"

namespace worktest {

class CompanionProcess {
public:
    CompanionProcess(const std::string& program, const std::filesystem::path& home, const std::string& output);

    pid_t Pid() const { return child_.Pid(); }
    // Waits until its window "LodemerePipe" answers; false when it did not within the wait.
    bool WaitForWindow(std::chrono::seconds wait = std::chrono::seconds(60)) const;
    // Sends the signal and waits for the exit; the exit status, -1 for a death by signal, -2 when it
    // had not ended within the wait.
    int Signal(int signal, std::chrono::seconds wait = std::chrono::seconds(30));
    int Terminate() { return Signal(15); }
    void Kill() { child_.Kill(); }
    // The exit status once it ends of itself; -2 when it had not within two minutes.
    int WaitExit() { return child_.Wait(); }
    std::string Output() const { return child_.Output(); }

private:
    testsupport::ChildProcess child_;
};

// A plugin inside the test over a real transport: its window "Plimo SQL:server-toon", and what it sends
// to the companion's window.
class TestPlugin {
public:
    TestPlugin(platform::MessageTransport& transport, const std::string& server, const std::string& toon);
    ~TestPlugin();
    // True when the companion took the message (answered it).
    bool Send(const shared::TMessage& m);
    // A heartbeat: the companion learns this plugin's window again (after a restart).
    bool Announce();
    // The oldest answer of that code not taken yet; nothing when none came within the wait. Answers of
    // other codes stay for later calls.
    std::optional<std::string> Answer(uint8_t code, std::chrono::seconds wait = std::chrono::seconds(60));
    // The codes of the answers received so far, in the order they came.
    const std::vector<uint8_t>& Arrived() const { return arrived_; }
    const std::string& Caption() const { return caption_; }

private:
    std::string caption_;
    shared::TLodemereMsgClass channel_;
    std::unique_ptr<platform::ReceiveEndpoint> window_;
    std::deque<shared::TMsgInfo> kept_;
    std::vector<uint8_t> arrived_;
};

} // namespace worktest
