// bench_ingest [--items N] [--plugins 1,4,16] [--repeat R] [--keep]
// For each plugin count: a fresh copy of a companion database, a companion core with its receiver and work
// thread, and that many plugin processes that each send a hello, a scan start and a full scan of N items
// (code 26) through the socket transport. Prints items per second from the first send to the last commit
// with the receive journal on (every message written to the journal before its answer, synced every
// 100 ms and at every commit) and off, the bare rate of one prepared insert of the same rows in one
// transaction on another fresh copy, the ratio of the journal's rate to the bare one, and whether every
// item reached the database. Each figure is the best of R runs (3), so a moment of load from other
// programs on the machine does not decide it.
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

// A plugin process: hello, scan start, a full scan, then it waits for nothing and leaves.
int RunPlugin(const std::string& toon, int plugin, int items) {
    platform::SocketTransport transport;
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
double BareInsertRate(const std::string& db, int plugins, int items) {
    db::FbConnection c;
    c.Open(db, kEmbedded);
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
    TCompanionCore::Options options;
    options.home = home;
    TCompanionCore core(options, platform::RealClock::Instance());
    if (!core.Start()) return {0, false, "the companion did not start"};
    core.Tick();
    if (core.GetState() != TCompanionCore::State::Connected) return {0, false, "the companion did not connect"};
    auto* work = core.WorkThread();

    // The plugins, each a process of its own; their first line is the time of their first send.
    std::vector<std::pair<pid_t, FILE*>> children;
    for (int p = 0; p < plugins; ++p) {
        int fds[2];
        if (::pipe(fds) != 0) return {0, false, "pipe"};
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            const std::string index = std::to_string(p);
            const std::string n = std::to_string(items);
            ::execl(self.c_str(), self.c_str(), "--plugin", index.c_str(), "--items", n.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        children.emplace_back(pid, ::fdopen(fds[0], "r"));
    }
    const std::uint64_t expected = static_cast<std::uint64_t>(plugins) * static_cast<std::uint64_t>(items + 2);
    double end = 0;
    QTimer poll;
    poll.setInterval(2);
    // The core runs as it does in the program (its own one-second timer, a wake for every arrival); this
    // only looks for the end, without taking the core's time.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (work->Handled() >= expected && work->Suspended() && core.MsgClass()->Count() == 0) {
            end = Now();
            QCoreApplication::quit();
        }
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
    RunResult result;
    result.rate = end > first ? static_cast<double>(plugins) * items / (end - first) : 0;
    // Every item of every plugin must be there.
    db::FbConnection check;
    check.Open(db, kEmbedded);
    int complete = 0;
    {
        db::FbTransaction tx(check, db::TxMode::ReadOnly);
        db::FbStatement st(tx, "SELECT InvToonName, COUNT(*) FROM INVENTORY GROUP BY InvToonName");
        auto cur = st.Open();
        while (cur.Next())
            if (cur.Int64(size_t{1}) == items) ++complete;
    }
    check.Close();
    result.complete = complete == plugins && failedPlugins == 0 && work->Failed() == 0;
    result.detail = std::to_string(complete) + " of " + std::to_string(plugins) + " characters complete, " +
                    std::to_string(failedPlugins) + " plugins reported a failed send, " +
                    std::to_string(work->Failed()) + " messages failed, " + std::to_string(work->Commits()) + " commits";
    while (!core.CloseQuery()) {
    }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "--plugin")
        return RunPlugin("Toon" + args[1], std::atoi(args[1].c_str()), std::atoi(args[3].c_str()));
    int items = 2000;
    int repeat = 3;
    std::vector<int> counts{1, 4, 16};
    bool keep = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--items" && i + 1 < args.size()) items = std::atoi(args[++i].c_str());
        else if (args[i] == "--repeat" && i + 1 < args.size()) repeat = std::max(1, std::atoi(args[++i].c_str()));
        else if (args[i] == "--keep") keep = true;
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
    if (!keep) fs::remove_all(folder);
    return allComplete ? 0 : 1;
}
