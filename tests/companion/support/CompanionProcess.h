#pragma once
// The real companion program as a child process of a test ("lodemere --headless --home DIR"), its output
// in a file; killed at the end when it is still running.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace worktest {

class CompanionProcess {
public:
    CompanionProcess(const std::string& program, const std::filesystem::path& home, const std::string& output);
    ~CompanionProcess();
    CompanionProcess(const CompanionProcess&) = delete;
    CompanionProcess& operator=(const CompanionProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Waits until its window "LodemerePipe" answers; false when it did not within the wait.
    bool WaitForWindow(std::chrono::seconds wait = std::chrono::seconds(60)) const;
    // Sends the signal and waits for the exit; the exit status, -1 for a death by signal, -2 when it
    // had not ended within the wait.
    int Signal(int signal, std::chrono::seconds wait = std::chrono::seconds(30));
    int Terminate() { return Signal(15); }
    void Kill();
    int WaitExit();
    std::string Output() const;

private:
    std::string output_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

} // namespace worktest
