#pragma once
// A program started by a test as a child process, its standard output and error in a file.
//
// It is started with posix_spawn, not fork: a test program that has used the embedded database engine
// carries the engine's threads, and a forked copy of such a process can hang before it reaches exec on a
// lock one of those threads held (fork handlers, stdio, the allocator). Every wait is bounded, so a child
// that hangs fails its test instead of holding the whole test program until its time-out.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

class ChildProcess {
public:
    // argv[0] is the program's path. A child that could not be started shows as one that exited with 127.
    ChildProcess(const std::vector<std::string>& argv, const std::string& output);
    ~ChildProcess(); // kills the child when it is still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // The exit status within the wait; -1 for a death by signal; -2 when it had not ended.
    int Wait(std::chrono::milliseconds wait = std::chrono::seconds(120));
    // Sends the signal, then waits as Wait does.
    int Signal(int signal, std::chrono::milliseconds wait = std::chrono::seconds(30));
    void Kill();
    bool Exited() const { return exited_; }
    std::string Output() const;
    // The end of the output, for failure messages.
    std::string Tail(size_t bytes = 4000) const;

private:
    std::string output_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 127;
};

} // namespace testsupport
