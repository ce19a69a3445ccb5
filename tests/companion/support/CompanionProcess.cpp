#include "tests/companion/support/CompanionProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/SocketTransport.h"
#include "shared/LodemereMsgClass.h"
#include "shared/MessageCatalogue.h"
#include "tests/support/TestSupport.h"

namespace worktest {

CompanionProcess::CompanionProcess(const std::string& program, const std::filesystem::path& home,
                                   const std::string& output)
    : output_(output) {
    pid_ = ::fork();
    if (pid_ == 0) {
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execl(program.c_str(), program.c_str(), "--headless", "--home", home.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
}

CompanionProcess::~CompanionProcess() {
    if (pid_ > 0 && !exited_) Kill();
}

bool CompanionProcess::WaitForWindow(std::chrono::seconds wait) const {
    platform::SocketTransport transport;
    return testsupport::WaitFor([&] { return transport.WindowExists(shared::kCompanionWindowTitle); }, wait);
}

int CompanionProcess::Signal(int signal, std::chrono::seconds wait) {
    ::kill(pid_, signal);
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        ::usleep(20000);
    }
    return -2;
}

void CompanionProcess::Kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    exited_ = true;
}

int CompanionProcess::WaitExit() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string CompanionProcess::Output() const { return testsupport::ReadAll(output_); }

TestPlugin::TestPlugin(platform::MessageTransport& transport, const std::string& server, const std::string& toon)
    : caption_(shared::PluginCaption(server, toon)), channel_(transport, platform::RealClock::Instance()) {
    channel_.SetEnabled(true);
    window_ = channel_.OpenEndpoint(caption_);
}

TestPlugin::~TestPlugin() {
    if (window_) window_->Close();
}

bool TestPlugin::Send(const shared::TMessage& m) {
    return channel_.SendToTitle(shared::kCompanionWindowTitle, m.Code, m.Text);
}

bool TestPlugin::Announce() { return Send(shared::BuildHeartbeat(caption_)); }

std::optional<std::string> TestPlugin::Answer(uint8_t code, std::chrono::seconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    shared::TMsgInfo m;
    while (std::chrono::steady_clock::now() < until) {
        while (channel_.Pop(m))
            if (m.Code == code) return m.Text;
        channel_.WaitForMessage(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

} // namespace worktest
