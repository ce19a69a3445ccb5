/*
 * Runs a program through posix_spawn with its standard output and error both going to one file,
 * then follows it by pid. Wait polls waitpid against a deadline. Signal and Kill act on the child,
 * and the destructor kills a child still running. exited_ and status_ are shared by all of them,
 * so a child that never started or was already reaped is not signalled or waited on again.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TestSupport.h"

extern char** environ;

namespace testsupport {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& output) : output_(output) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens the file as descriptor 1 in the child. The dup2 after it copies that to descriptor 2,
    // so the open must come first.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (!args.empty() && args[0] && ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        pid_ = pid;
    } else {
        exited_ = true; // never started: reads as a child that could not exec
    }
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    if (!exited_) Kill();
}

int ChildProcess::Wait(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!exited_) {
        int status = 0;
        const pid_t got = ::waitpid(pid_, &status, WNOHANG);
        if (got == pid_) {
            exited_ = true;
            // Exit code 3 gives 3, and a death by SIGTERM gives -1.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        // On a time-out exited_ stays false, so a later Wait, Kill or the destructor still reaps
        // the child.
        if (got < 0 || std::chrono::steady_clock::now() >= until) return -2;
        ::usleep(10000);
    }
    return status_;
}

int ChildProcess::Signal(int signal, std::chrono::milliseconds wait) {
    if (!exited_) ::kill(pid_, signal);
    return Wait(wait);
}

void ChildProcess::Kill() {
    if (exited_) return;
    ::kill(pid_, SIGKILL);
    ::kill(pid_, SIGCONT); // a stopped child ends too
    ::waitpid(pid_, nullptr, 0);
    exited_ = true;
    status_ = -1;
}

std::string ChildProcess::Output() const { return ReadAll(output_); }

std::string ChildProcess::Tail(size_t bytes) const {
    const std::string all = Output();
    // With 5000 bytes of output and bytes at 4000, substr(1000) keeps the last 4000.
    return all.size() > bytes ? all.substr(all.size() - bytes) : all;
}

} // namespace testsupport
