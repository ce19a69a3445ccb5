// lodemere: the companion program. With a display it shows its main window; "--headless" runs the same
// core without windows and writes its log to standard output; "--report" prints what the database holds.
// "--home DIR" chooses the home folder. "--help" lists every option.
#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "companion/core/CompanionCore.h"
#include "companion/core/Report.h"
#include "companion/ui/DialogPrompts.h"
#include "companion/ui/FrmLodemere.h"
#include "platform/BuildInfo.h"
#include "platform/DisplayProbe.h"
#include "platform/SocketTransport.h"

using namespace lodemere;

namespace {
int signalPipe[2] = {-1, -1};

// SIGINT, SIGTERM and SIGHUP (the terminal or session went away) are blocked in every thread and taken
// by one waiting thread. The database engine installs handlers of its own that shut the engine down on
// these signals; blocked, they never run, so the companion can still store what is queued before it
// stops. SIGPIPE is ignored: a plugin that goes away mid-answer is a failed send, not the companion's end.
void BlockShutdownSignals() {
    ::signal(SIGPIPE, SIG_IGN);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    std::thread([set] {
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0) continue;
            const char c = 1;
            [[maybe_unused]] auto n = ::write(signalPipe[1], &c, 1);
        }
    }).detach();
}

void Print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Closing gave up on a work thread that would not stop: the process ends here, without waiting for it in
// the destructors. What it did not store is in the receive journal. Likewise when the database engine can
// no longer clean up after itself (its lock folder was taken away): its exit handlers would end the
// process with an abort; everything is committed by now.
void EndIfAbandoned(const TCompanionCore& core, int rc) {
    if (!core.Abandoned() && !db::EngineShutdownUnsafe()) return;
    std::fflush(nullptr);
    std::_Exit(rc);
}

bool HasArgument(const std::vector<std::string>& args, const std::string& name) {
    for (const auto& a : args)
        if (a == name) return true;
    return false;
}

// The argument after `name`, or the fallback.
std::string ArgumentValue(const std::vector<std::string>& args, const std::string& name, const std::string& fallback) {
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name) return args[i + 1];
    return fallback;
}

// The program's options, one row each: what --help prints and what the command line is checked against.
struct Option {
    const char* name;
    const char* value; // the value's name, or nullptr for a switch
    const char* help;
};
constexpr Option kOptions[] = {
    {"--headless", nullptr, "run without windows (a home server, a script); the log goes to standard output"},
    {"--home", "DIR", "the home folder (settings, database, logs); default $LODEMERE_HOME, else $XDG_DATA_HOME/lodemere"},
    {"--report", nullptr, "print every character with its stored items and the chest's, then exit"},
    {"--wait", "SECONDS", "with --report: how long a busy companion may store nothing before giving up (60)"},
    {"--version", nullptr, "print the version and exit"},
    {"--help", nullptr, "print this list and exit"},
};

void PrintHelp() {
    Print("usage: lodemere [OPTION]...");
    Print("The companion of the Plimo plugin: keeps every character's items in one Firebird database.");
    Print("");
    for (const auto& o : kOptions) {
        std::string left = std::string("  ") + o.name + (o.value != nullptr ? std::string(" ") + o.value : "");
        left.resize(std::max<size_t>(left.size() + 2, 18), ' ');
        Print(left + o.help);
    }
}

// The toolkit's own options, which it takes with one dash or two; left to it.
constexpr Option kToolkitOptions[] = {
    {"--platform", "NAME", ""}, {"--platformpluginpath", "DIR", ""}, {"--platformtheme", "NAME", ""},
    {"--plugin", "NAME", ""},   {"--qwindowgeometry", "GEOMETRY", ""}, {"--qwindowicon", "FILE", ""},
    {"--qwindowtitle", "TITLE", ""}, {"--reverse", nullptr, ""},     {"--session", "NAME", ""},
    {"--style", "NAME", ""},    {"--stylesheet", "FILE", ""},       {"--widgetcount", nullptr, ""},
    {"--display", "NAME", ""},  {"--geometry", "GEOMETRY", ""},
};

// An option neither table knows: one line naming it, for a non-zero exit. Single-dash arguments belong to
// the toolkit (-platform, -style, ...) and are left to it.
std::string UnknownOption(const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0) continue;
        const std::string name = a.substr(0, a.find('='));
        const Option* known = nullptr;
        for (const auto& o : kOptions)
            if (name == o.name) known = &o;
        for (const auto& o : kToolkitOptions)
            if (name == o.name) known = &o;
        if (known == nullptr) return "lodemere: unknown option " + name + " (see lodemere --help)";
        if (known->value != nullptr && a.find('=') == std::string::npos) {
            if (i + 1 >= args.size()) return "lodemere: " + name + " needs " + known->value;
            ++i;
        }
    }
    return {};
}

// SIGINT, SIGTERM and SIGHUP ask the core to close, in the same two phases as closing the window.
void WatchSignals(TCompanionCore& core, QCoreApplication& app) {
    if (signalPipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&core, &app] {
        char c;
        [[maybe_unused]] auto n = ::read(signalPipe[0], &c, 1);
        if (core.CloseQuery()) app.quit();
    });
}

int RunHeadless(int argc, char** argv, const std::filesystem::path& home) {
    QCoreApplication app(argc, argv);
    TCompanionCore core({home}, platform::RealClock::Instance());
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
    int rc = app.exec();
    if (core.ExitCode() != 0) rc = core.ExitCode();
    Print("Lodemere stopped.");
    EndIfAbandoned(core, rc);
    return rc;
}

int RunWindow(int argc, char** argv, const std::filesystem::path& home) {
    QApplication app(argc, argv);
    TCompanionCore core({home}, platform::RealClock::Instance());
    // The log also goes to standard output, so scripts can follow the windowed companion too.
    QObject::connect(&core, &TCompanionCore::MemoLine, [](const QString& l) { Print(FromQString(l)); });
    QObject::connect(&core, &TCompanionCore::CaptionChanged, [](const QString& c) { Print("Caption: " + FromQString(c)); });
    WatchSignals(core, app);
    // The window is made once the core has its settings and data module; what stops the start is shown alone.
    QStringList refused;
    auto early = QObject::connect(&core, &TCompanionCore::ShowMessage, [&refused](const QString& m) { refused << m; });
    if (!core.Start()) {
        TDialogPrompts prompts(nullptr);
        for (const auto& m : refused) prompts.Message(FromQString(m));
        return 1;
    }
    QObject::disconnect(early);
    TfrmLodemere window(core);
    window.show();
    int rc = app.exec();
    if (core.ExitCode() != 0) rc = core.ExitCode();
    EndIfAbandoned(core, rc);
    return rc;
}
} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (HasArgument(args, "--help")) {
        PrintHelp();
        return 0;
    }
    if (HasArgument(args, "--version")) {
        Print("lodemere " + platform::BuildVersionText());
        return 0;
    }
    if (const std::string bad = UnknownOption(args); !bad.empty()) {
        std::fprintf(stderr, "%s\n", bad.c_str());
        return 2;
    }
    const std::filesystem::path home = ResolveHomeFolder(args);
    if (HasArgument(args, "--report")) {
        TCompanionSettings settings(home);
        // A running companion holds its embedded database for itself: it is asked for the report, and
        // the wait goes on while it stores what came before. One on another database (another home with
        // the same runtime folder) answers for its own; this home's database is read here then.
        platform::SocketTransport transport;
        const int stall = std::max(1, std::atoi(ArgumentValue(args, "--wait", "60").c_str()));
        const auto asked = AskRunningCompanion(transport, std::chrono::seconds(stall), Print);
        if (asked.outcome == TAskedReport::Outcome::Busy) {
            Print("The running Lodemere is busy: " + std::to_string(asked.queued) +
                  " messages are still queued in front of the report and none was stored for " +
                  std::to_string(stall) + " s. Ask again later.");
            return 2;
        }
        std::vector<std::string> lines;
        const bool ours = asked.outcome == TAskedReport::Outcome::Answered && !asked.lines.empty() &&
                          (asked.lines[0] == "Database: " + settings.DataBaseName() ||
                           asked.lines[0].rfind("Unable", 0) == 0);
        if (ours)
            lines = asked.lines;
        else
            lines = DatabaseReport(settings);
        for (const auto& l : lines) Print(l);
        return !lines.empty() && lines[0].rfind("Unable", 0) == 0 ? 1 : 0;
    }
    const bool headless = HasArgument(args, "--headless");
    if (const auto display = headless ? platform::DisplayCheck{true, {}} : platform::ProbeDisplay(); !display.available) {
        std::fprintf(stderr, "lodemere: %s; start it with --headless to run without windows.\n", display.reason.c_str());
        return 3;
    }
    BlockShutdownSignals(); // before any other thread starts, so every thread inherits the mask
    return headless ? RunHeadless(argc, argv, home) : RunWindow(argc, argv, home);
}
