// bench_ingest [--items N] [--plugins 1,4,16] [--repeat R] [--keep] [--server] [--server-plugins P]
// For each plugin count: a fresh copy of a companion database, a companion core with its receiver and work
// thread, and that many plugin processes that each send a hello, a scan start and a full scan of N items
// (code 26) through the socket transport. Prints items per second from the first send to the last commit
// with the receive journal on (every message written to the journal before its answer, synced every
// 100 ms and at every commit) and off, the bare rate of one prepared insert of the same rows in one
// transaction on another fresh copy, the ratio of the journal's rate to the bare one, and whether every
// item reached the database. Each figure is the best of R runs (3), so a moment of load from other
// programs on the machine does not decide it.
//
// --server adds a second table on a private Firebird server on the loopback address (started for the run
// by tests/companion/server/fbserver.sh, stopped at the end): two companions (two machines, each with its
// own runtime folder and P plugins, 8 by default) storing into one database of the server at once, one
// companion with all 2P plugins, and the bare insert of the same rows over the same server, each on a
// fresh database. The ratio is each rate against the bare one; "conflicts" counts messages run again
// because the other companion's work stood in their way.
#include <QCoreApplication>
#include <QTimer>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "companion/core/CompanionCore.h"
#include "companion/core/DMFB.h"
#include "companion/core/DatabaseSchema.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "platform/SocketTransport.h"
#include "shared/MessageCatalogue.h"
#include "shared/TextHelpers.h"

using namespace lodemere;
namespace fs = std::filesystem;

namespace {

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

const db::Credentials kEmbedded{"SYSDBA", "", ""};

shared::InventoryInfo ScanItem(const std::string& toon, int plugin, int i) {
    shared::InventoryInfo item;
    for (const auto& f : shared::ItemFields()) item.*(f.Member) = "NM";
    item.Server = "Bench";
    item.Toon = toon;
    item.InvToonName = "Bench-" + toon;
    item.GUID = std::to_string(1000000 * (plugin + 1) + i);
    item.Container = "5000";
    item.ContainerSlot = std::to_string(i % 102);
    item.Pack = std::to_string(i / 102);
    item.ItemName = "Bench item " + std::to_string(i);
    item.Description = "A plain item made for the benchmark";
    item.Chest = item.Hook = "";
    item.ArmourLevel = std::to_string(i % 300);
    item.Burden = "50";
    item.TheValue = std::to_string(i * 7);
    item.MaterialID = std::to_string(i % 60);
    item.Workmanship = "7.5";
    item.MeleeD = "1.1";
    return item;
}

// A plugin process: hello, scan start, a full scan, then it waits for nothing and leaves. runtime: the
// folder of its machine's windows (empty: the process's own).
int RunPlugin(const std::string& toon, int plugin, int items, const std::string& runtime) {
    platform::SocketTransport::Options o;
    o.folder = runtime;
    platform::SocketTransport transport(o);
    shared::TLodemereMsgClass channel(transport, platform::RealClock::Instance());
    channel.SetEnabled(true);
    const std::string caption = shared::PluginCaption("Bench", toon);
    auto endpoint = channel.OpenEndpoint(caption);
    std::vector<shared::TMessage> messages;
    for (int i = 0; i < items; ++i) messages.push_back(shared::BuildScanItem(ScanItem(toon, plugin, i)));
    std::printf("%.6f\n", Now());
    std::fflush(stdout);
    int failed = 0;
    if (!channel.SendToTitle(shared::kCompanionWindowTitle, 1, caption)) ++failed;
    if (!channel.SendToTitle(shared::kCompanionWindowTitle, 18, "Bench-" + toon)) ++failed;
    for (const auto& m : messages)
        if (!channel.SendToTitle(shared::kCompanionWindowTitle, m.Code, m.Text)) ++failed;
    if (endpoint) endpoint->Close();
    return failed == 0 ? 0 : 1;
}

std::string MakeMaster(const fs::path& folder) {
    TCompanionSettings settings(folder / "master");
    settings.SetDatabaseCredentials(kEmbedded);
    TDMFB dm(settings);
    const auto r = dm.ConnectDatabase();
    if (!r.connected) {
        std::fprintf(stderr, "cannot create the database: %s\n", r.detail.c_str());
        std::exit(2);
    }
    dm.Disconnect();
    return settings.DefaultDatabaseFile().string();
}

// The baseline: the same rows through one prepared insert in one transaction.
double BareInsertRate(const std::string& db, int plugins, int items, const db::Credentials& login = kEmbedded) {
    db::FbConnection c;
    c.Open(db, login);
    std::vector<std::string> columns;
    db::FbTransaction tx(c);
    {
        db::FbStatement probe(tx, "SELECT FIRST 1 * FROM INVENTORY");
        auto cur = probe.Open();
        for (size_t i = 0; i < cur.ColumnCount(); ++i) {
            const std::string n = cur.ColumnName(i);
            shared::InventoryInfo dummy;
            if (shared::ItemField(dummy, n)) columns.push_back(n);
        }
    }
    std::string names, params;
    for (const auto& n : columns) {
        names += (names.empty() ? "" : ",") + n;
        params += (params.empty() ? ":" : ",:") + n;
    }
    db::FbStatement insert(tx, "INSERT INTO INVENTORY(" + names + ") VALUES (" + params + ")");
    std::vector<shared::InventoryInfo> rows;
    for (int p = 0; p < plugins; ++p)
        for (int i = 0; i < items; ++i) rows.push_back(ScanItem("Toon" + std::to_string(p), p, i));
    const double start = Now();
    for (const auto& row : rows) {
        for (const auto& n : columns) {
            const std::string* v = shared::ItemField(row, n);
            insert.SetText(n, (v && *v != "NM") ? *v : std::string());
        }
        insert.Execute();
    }
    tx.Commit();
    const double seconds = Now() - start;
    c.Close();
    return static_cast<double>(rows.size()) / seconds;
}

struct RunResult {
    double rate = 0;
    bool complete = false;
    std::string detail;
};

// One companion of a run: its home (settings written), the runtime folder of its machine (empty: this
// process's) and the plugins that talk to it, numbered from firstPlugin.
struct CompanionSetup {
    fs::path home;
    std::string runtime;
    int firstPlugin = 0;
    int plugins = 0;
};

// Runs the companions, each a core with its receiver and work thread in this process, and their plugin
// processes until every message is handled; the rate is over all items of all plugins, from the first
// send to the last commit. db and login: where the check reads that every item is there once.
RunResult RunCompanions(const std::vector<CompanionSetup>& setups, const std::string& self, int items,
                        const std::string& db, const db::Credentials& login) {
    std::vector<std::unique_ptr<platform::SocketTransport>> transports;
    std::vector<std::unique_ptr<TCompanionCore>> cores;
    for (const auto& setup : setups) {
        TCompanionCore::Options options;
        options.home = setup.home;
        if (!setup.runtime.empty()) {
            platform::SocketTransport::Options o;
            o.folder = setup.runtime;
            transports.push_back(std::make_unique<platform::SocketTransport>(o));
            options.transport = transports.back().get();
        }
        cores.push_back(std::make_unique<TCompanionCore>(options, platform::RealClock::Instance()));
        auto& core = *cores.back();
        if (!core.Start()) return {0, false, "a companion did not start"};
        core.Tick();
        if (core.GetState() != TCompanionCore::State::Connected) return {0, false, "a companion did not connect"};
    }

    // The plugins, each a process of its own; their first line is the time of their first send.
    std::vector<std::pair<pid_t, FILE*>> children;
    int plugins = 0;
    for (const auto& setup : setups)
        for (int p = setup.firstPlugin; p < setup.firstPlugin + setup.plugins; ++p, ++plugins) {
            int fds[2];
            if (::pipe(fds) != 0) return {0, false, "pipe"};
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::dup2(fds[1], 1);
                ::close(fds[0]);
                const std::string index = std::to_string(p);
                const std::string n = std::to_string(items);
                ::execl(self.c_str(), self.c_str(), "--plugin", index.c_str(), "--items", n.c_str(), "--runtime",
                        setup.runtime.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            ::close(fds[1]);
            children.emplace_back(pid, ::fdopen(fds[0], "r"));
        }
    double end = 0;
    QTimer poll;
    poll.setInterval(2);
    // The cores run as they do in the program (their own one-second timer, a wake for every arrival); this
    // only looks for the end, without taking the cores' time.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (size_t c = 0; c < cores.size(); ++c) {
            const std::uint64_t expected = static_cast<std::uint64_t>(setups[c].plugins) *
                                           static_cast<std::uint64_t>(items + 2);
            const auto* work = cores[c]->WorkThread();
            if (work->Handled() < expected || !work->Suspended() || cores[c]->MsgClass()->Count() != 0) return;
        }
        end = Now();
        QCoreApplication::quit();
    });
    poll.start();
    QTimer::singleShot(600000, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    poll.stop();

    double first = 1e300;
    int failedPlugins = 0;
    for (auto& [pid, out] : children) {
        double t = 0;
        if (std::fscanf(out, "%lf", &t) == 1 && t < first) first = t;
        std::fclose(out);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failedPlugins;
    }
    std::uint64_t failed = 0, commits = 0, conflicts = 0;
    for (const auto& core : cores) {
        failed += core->WorkThread()->Failed();
        commits += core->WorkThread()->Commits();
        conflicts += core->WorkThread()->Conflicts();
    }
    RunResult result;
    result.rate = end > first ? static_cast<double>(plugins) * items / (end - first) : 0;
    // Every item of every plugin must be there, once.
    db::FbConnection check;
    check.Open(db, login);
    int complete = 0;
    std::int64_t rows = 0;
    {
        db::FbTransaction tx(check, db::TxMode::ReadOnly);
        db::FbStatement st(tx, "SELECT InvToonName, COUNT(*) FROM INVENTORY GROUP BY InvToonName");
        auto cur = st.Open();
        while (cur.Next()) {
            rows += cur.Int64(size_t{1});
            if (cur.Int64(size_t{1}) == items) ++complete;
        }
    }
    check.Close();
    result.complete = complete == plugins && rows == static_cast<std::int64_t>(plugins) * items &&
                      failedPlugins == 0 && failed == 0;
    result.detail = std::to_string(complete) + " of " + std::to_string(plugins) + " characters complete, " +
                    std::to_string(failedPlugins) + " plugins reported a failed send, " + std::to_string(failed) +
                    " messages failed, " + std::to_string(commits) + " commits";
    if (setups.size() > 1 || conflicts > 0) result.detail += ", " + std::to_string(conflicts) + " conflicts";
    for (auto& core : cores)
        while (!core->CloseQuery()) {
        }
    return result;
}

RunResult RunCompanion(const fs::path& folder, const std::string& master, const std::string& self, int plugins,
                       int items, bool journal) {
    const fs::path home = folder / ("run" + std::to_string(plugins));
    fs::create_directories(home);
    const std::string db = (home / "AsheronCall.FDB").string();
    fs::copy_file(master, db, fs::copy_options::overwrite_existing);
    {
        fs::remove_all(home / "journal");
        TCompanionSettings settings(home);
        settings.SetDatabaseCredentials(kEmbedded);
        settings.SetValue("Journal", "Enabled", journal ? "1" : "0");
        settings.SetDataBaseName(db);
    }
    return RunCompanions({{home, "", 0, plugins}}, self, items, db, kEmbedded);
}

// ---------------------------------------------------------------- on a Firebird server

// A private server for the run, started and stopped by the tests' script.
class PrivateServer {
public:
    explicit PrivateServer(const fs::path& dir) : dir_(dir) {
        const std::string command = std::string("'") + PLM_FBSERVER_SCRIPT + "' start '" + dir_.string() + "' >/dev/null";
        started_ = std::system(command.c_str()) == 0;
        if (!started_) return;
        std::string port = shared::ReadFileToText((dir_ / "port").string());
        while (!port.empty() && (port.back() == '\n' || port.back() == ' ')) port.pop_back();
        prefix_ = "127.0.0.1/" + port + ":";
        login_ = TCompanionSettings(dir_ / "home").DatabaseCredentials();
    }
    ~PrivateServer() {
        const std::string command = std::string("'") + PLM_FBSERVER_SCRIPT + "' stop '" + dir_.string() + "'";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "the private server did not stop\n");
    }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    bool Started() const { return started_; }
    const db::Credentials& Login() const { return login_; }
    const std::string& Prefix() const { return prefix_; }
    // A new database of the given name with the companion's tables; its connection text.
    std::string Fresh(const std::string& name) {
        const std::string text = prefix_ + (dir_ / "data" / (name + ".fdb")).string();
        db::FbConnection c;
        c.Create(text, login_);
        CheckTables(c, true);
        c.Close();
        return text;
    }
    // A companion home whose settings name the database and hold the server's login.
    void PrepareHome(const fs::path& home, const std::string& text) const {
        fs::remove_all(home);
        fs::create_directories(home);
        fs::copy_file(dir_ / "home" / "Lodemere.ini", home / "Lodemere.ini");
        TCompanionSettings(home).SetDataBaseName(text);
    }

private:
    fs::path dir_;
    bool started_ = false;
    std::string prefix_;
    db::Credentials login_;
};

// Two companions of P plugins each into one database, one companion of 2P plugins, and the bare insert of
// the same rows; the best of R runs each.
bool RunOnServer(const fs::path& folder, const std::string& self, int perCompanion, int items, int repeat) {
    PrivateServer server(folder / "fbserver");
    if (!server.Started()) {
        std::fprintf(stderr, "the private Firebird server did not start\n");
        return false;
    }
    const int plugins = 2 * perCompanion;
    std::string runtimes[2];
    for (int c = 0; c < 2; ++c) {
        runtimes[c] = (folder / ("machine" + std::to_string(c))).string();
        fs::create_directories(runtimes[c]);
        ::chmod(runtimes[c].c_str(), 0700);
    }
    double baseline = 0;
    RunResult one, two;
    int fresh = 0;
    for (int run = 0; run < repeat; ++run) {
        baseline = std::max(baseline, BareInsertRate(server.Fresh("bare" + std::to_string(fresh++)), plugins, items,
                                                     server.Login()));
        {
            const std::string text = server.Fresh("one" + std::to_string(fresh++));
            server.PrepareHome(folder / "one", text);
            const RunResult r = RunCompanions({{folder / "one", runtimes[0], 0, plugins}}, self, items, text,
                                              server.Login());
            if (run == 0 || !r.complete || (one.complete && r.rate > one.rate)) one = r;
        }
        {
            const std::string text = server.Fresh("two" + std::to_string(fresh++));
            std::vector<CompanionSetup> setups;
            for (int c = 0; c < 2; ++c) {
                const fs::path home = folder / ("two" + std::to_string(c));
                server.PrepareHome(home, text);
                setups.push_back({home, runtimes[c], c * perCompanion, perCompanion});
            }
            const RunResult r = RunCompanions(setups, self, items, text, server.Login());
            if (run == 0 || !r.complete || (two.complete && r.rate > two.rate)) two = r;
        }
    }
    std::printf("\nOn a Firebird server (%s), %d plugins of %d items:\n", server.Prefix().c_str(), plugins, items);
    std::printf("%-16s %8s %14s %14s %7s  %s\n", "companions", "items", "items/s", "bare insert/s", "ratio",
                "all stored");
    const auto row = [&](const std::string& name, const RunResult& r) {
        std::printf("%-16s %8d %14.0f %14.0f %7.2f  %s (%s)\n", name.c_str(), plugins * items, r.rate, baseline,
                    baseline > 0 ? r.rate / baseline : 0, r.complete ? "yes" : "NO", r.detail.c_str());
    };
    row("1 x " + std::to_string(plugins) + " plugins", one);
    row("2 x " + std::to_string(perCompanion) + " plugins", two);
    std::fflush(stdout);
    return one.complete && two.complete;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 6 && args[0] == "--plugin")
        return RunPlugin("Toon" + args[1], std::atoi(args[1].c_str()), std::atoi(args[3].c_str()), args[5]);
    int items = 2000;
    int repeat = 3;
    std::vector<int> counts{1, 4, 16};
    bool keep = false;
    bool onServer = false;
    int serverPlugins = 8;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--items" && i + 1 < args.size()) items = std::atoi(args[++i].c_str());
        else if (args[i] == "--repeat" && i + 1 < args.size()) repeat = std::max(1, std::atoi(args[++i].c_str()));
        else if (args[i] == "--keep") keep = true;
        else if (args[i] == "--server") onServer = true;
        else if (args[i] == "--server-plugins" && i + 1 < args.size())
            serverPlugins = std::max(1, std::atoi(args[++i].c_str()));
        else if (args[i] == "--plugins" && i + 1 < args.size()) {
            counts.clear();
            for (const auto& part : shared::SplitText(args[++i], ",")) counts.push_back(std::atoi(part.c_str()));
        }
    }
    ::signal(SIGPIPE, SIG_IGN);
    const fs::path folder = fs::temp_directory_path() / ("bench-ingest-" + std::to_string(::getpid()));
    fs::create_directories(folder / "runtime");
    fs::create_directories(folder / "fblock");
    ::chmod((folder / "runtime").c_str(), 0700);
    setenv("LODEMERE_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    setenv("FIREBIRD_LOCK", (folder / "fblock").c_str(), 1);
    QCoreApplication app(argc, argv);
    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::string master = MakeMaster(folder);
    std::printf("%-8s %8s %14s %14s %14s %7s  %s\n", "plugins", "items", "journal/s", "no journal/s",
                "bare insert/s", "ratio", "all stored");
    bool allComplete = true;
    for (int plugins : counts) {
        double baseline = 0;
        RunResult withJournal, without;
        for (int run = 0; run < repeat; ++run) {
            const fs::path bare = folder / ("bare" + std::to_string(plugins) + ".fdb");
            fs::copy_file(master, bare, fs::copy_options::overwrite_existing);
            baseline = std::max(baseline, BareInsertRate(bare.string(), plugins, items));
            const RunResult j = RunCompanion(folder, master, self, plugins, items, true);
            const RunResult n = RunCompanion(folder, master, self, plugins, items, false);
            if (run == 0 || !j.complete || (withJournal.complete && j.rate > withJournal.rate)) withJournal = j;
            if (run == 0 || !n.complete || (without.complete && n.rate > without.rate)) without = n;
        }
        const bool complete = withJournal.complete && without.complete;
        std::printf("%-8d %8d %14.0f %14.0f %14.0f %7.2f  %s (%s)\n", plugins, plugins * items, withJournal.rate,
                    without.rate, baseline, baseline > 0 ? withJournal.rate / baseline : 0, complete ? "yes" : "NO",
                    withJournal.detail.c_str());
        std::fflush(stdout);
        allComplete = allComplete && complete;
    }
    if (onServer) allComplete = RunOnServer(folder, self, serverPlugins, items, repeat) && allComplete;
    if (!keep) fs::remove_all(folder);
    return allComplete ? 0 : 1;
}
