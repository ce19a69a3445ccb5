// lodemere: the companion program. With a display it shows its main window; "--headless" runs the same
// core without windows and writes its log to standard output; "--report" prints what the database holds.
// "--home DIR" chooses the home folder.
#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "companion/core/CompanionCore.h"
#include "companion/core/Report.h"
#include "companion/ui/FrmLodemere.h"

using namespace lodemere;

namespace {
// SIGINT and SIGTERM, blocked in every thread and read from a descriptor instead. The database client
// library installs handlers of its own for these signals that end every database connection of the
// process at once; blocked, the signals never reach a handler, and the companion closes in its own order
// (what is queued is stored first).
sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

void Print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool HasArgument(const std::vector<std::string>& args, const std::string& name) {
    for (const auto& a : args)
        if (a == name) return true;
    return false;
}

// SIGINT and SIGTERM ask the core to close, in the same two phases as closing the window. The signals are
// blocked since the start of main, before any thread exists.
void WatchSignals(TCompanionCore& core, QCoreApplication& app) {
    const sigset_t set = StopSignals();
    const int fd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd < 0) return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [fd, &core, &app] {
        signalfd_siginfo info{};
        while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
        if (core.CloseQuery()) app.quit();
    });
}

int RunHeadless(int argc, char** argv, const std::filesystem::path& home) {
    QCoreApplication app(argc, argv);
    TCompanionCore core({home});
    QObject::connect(&core, &TCompanionCore::CaptionChanged, [](const QString& c) { Print("Caption: " + FromQString(c)); });
    QObject::connect(&core, &TCompanionCore::MemoLine, [](const QString& l) { Print(FromQString(l)); });
    QObject::connect(&core, &TCompanionCore::ShowConfiguration,
                     [] { Print("Configuration needed: set the database connection text in " "Lodemere.cfg of the home folder."); });
    QObject::connect(&core, &TCompanionCore::CloseRequested, &app, [&core, &app] {
        if (core.CloseQuery()) app.quit();
    });
    WatchSignals(core, app);
    Print("Lodemere home: " + home.string());
    if (!core.Start()) return 1;
    const int rc = app.exec();
    Print("Lodemere stopped.");
    return rc;
}

int RunWindow(int argc, char** argv, const std::filesystem::path& home) {
    QApplication app(argc, argv);
    TCompanionCore core({home});
    TfrmLodemere window(core);
    // The log also goes to standard output, so scripts can follow the windowed companion too.
    QObject::connect(&core, &TCompanionCore::MemoLine, [](const QString& l) { Print(FromQString(l)); });
    QObject::connect(&core, &TCompanionCore::CaptionChanged, [](const QString& c) { Print("Caption: " + FromQString(c)); });
    WatchSignals(core, app);
    if (!core.Start()) {
        window.ShowPendingMessages();
        return 1;
    }
    window.show();
    return app.exec();
}
} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!HasArgument(args, "--report") && !HasArgument(args, "--help")) {
        const sigset_t set = StopSignals();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
    }
    if (HasArgument(args, "--help")) {
        Print("usage: lodemere [--headless] [--report] [--home DIR]");
        return 0;
    }
    const std::filesystem::path home = ResolveHomeFolder(args);
    if (HasArgument(args, "--report")) {
        TCompanionSettings settings(home);
        const auto lines = DatabaseReport(settings);
        for (const auto& l : lines) Print(l);
        return !lines.empty() && lines[0].rfind("Unable", 0) == 0 ? 1 : 0;
    }
    if (HasArgument(args, "--headless")) return RunHeadless(argc, argv, home);
    return RunWindow(argc, argv, home);
}
