// bench_grid [--items N] [--runs N] [--keep]
// An inventory of N items (default 200,000), filled by one prepared insert in one transaction. Then,
// interleaved: the baseline, a bare cursor reading every row of "Select * from Inventory"; the grid's model
// opening the same statement (what the window shows at once); and the model reading every row (a view
// scrolled to the end), with the memory the rows take. Prints the median of each and the ratio to the
// baseline.
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "companion/core/CompanionSettings.h"
#include "companion/core/DMFB.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "companion/core/db/SqlTableModel.h"

using namespace lodemere;
namespace fs = std::filesystem;

namespace {

// Seconds on the monotonic clock as a double, so intervals are unaffected by changes to the wall
// clock.
double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Heap bytes in use, in MiB.
double HeapMiB() {
    // Counts only bytes handed out by malloc and still in use, so the difference taken around the
    // model's life is the heap its rows hold.
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// Sorts a copy and takes the element at size/2, the upper middle for an even count (with four
// values, the third smallest); it needs at least one value.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

const db::Credentials kEmbedded{"SYSDBA", "", ""};
// Indexed by i % 10, so the ten names repeat across the rows.
const char* const kNames[] = {"Sword",     "Axe",  "Orb", "Bow",     "Helm",
                              "Gauntlets", "Ring", "Gem", "Salvage", "Key"};

// One prepared insert, its parameters rebound for every row and all rows committed once at the
// end. For i = 205: Toon5, GUID 100205, ItemName "Gauntlets 11", MaterialName "Iron", and the
// spell text, since 205 % 5 is 0.
void Fill(const std::string& path, int items) {
    db::FbConnection c;
    c.Open(path, kEmbedded);
    db::FbTransaction tx(c);
    db::FbStatement st(
        tx, "INSERT INTO INVENTORY(Server,Toon,InvToonName,GUID,ItemName,MaterialName,Icon,Container,"
            "ContainerSlot,Pack,Burden,TheValue,Workmanship,ArmourLevel,SpellNames) VALUES (:Server,:Toon,"
            ":InvToonName,:GUID,:ItemName,:MaterialName,:Icon,:Container,:ContainerSlot,:Pack,:Burden,"
            ":TheValue,:Workmanship,:ArmourLevel,:SpellNames)");
    for (int i = 0; i < items; ++i) {
        const std::string toon = "Toon" + std::to_string(i % 200);
        st.SetText("Server", "Bench");
        st.SetText("Toon", toon);
        st.SetText("InvToonName", "Bench-" + toon);
        st.SetText("GUID", std::to_string(100000 + i));
        st.SetText("ItemName", std::string(kNames[i % 10]) + " " + std::to_string(i % 97));
        // Rows whose index is a multiple of three get an empty material.
        st.SetText("MaterialName", i % 3 ? "Iron" : "");
        st.SetInt64("Icon", 100 + i % 50);
        st.SetInt64("Container", 5000 + i % 200);
        st.SetInt64("ContainerSlot", i % 102);
        st.SetInt64("Pack", i % 7);
        st.SetInt64("Burden", i % 300);
        st.SetInt64("TheValue", i * 7 % 10000);
        st.SetDouble("Workmanship", (i % 10) + 0.5);
        st.SetInt64("ArmourLevel", i % 500);
        st.SetText("SpellNames", i % 5 ? "" : "Blood Drinker VI, Defender VI");
        st.Execute();
    }
    tx.Commit();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int items = 200000, runs = 5;
    bool keep = false;
    // Unknown arguments are ignored, and a flag that needs a value but is last keeps its default.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--items") && i + 1 < argc)
            items = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--keep"))
            keep = true;
    }
    // A folder named after the process id, so concurrent runs do not share one.
    const fs::path folder = fs::temp_directory_path() / ("bench_grid-" + std::to_string(getpid()));
    fs::create_directories(folder);
    // Points Firebird's lock and temporary files at the run's folder.
    setenv("FIREBIRD_LOCK", folder.c_str(), 1);
    setenv("FIREBIRD_TMP", folder.c_str(), 1);
    std::string path;
    {
        // Scoped so the settings and data module are gone before Fill opens the database file
        // directly; connecting is what creates the database at the default path.
        TCompanionSettings settings(folder / "home");
        settings.SetDatabaseCredentials(kEmbedded);
        TDMFB dm(settings);
        if (!dm.ConnectDatabase().connected) {
            std::fprintf(stderr, "cannot create the database\n");
            return 2;
        }
        dm.Disconnect();
        path = settings.DefaultDatabaseFile().string();
    }
    std::printf("filling %d items...\n", items);
    std::fflush(stdout);
    Fill(path, items);

    db::FbConnection c;
    c.Open(path, kEmbedded);
    const std::string sql = "Select * from Inventory";
    std::vector<double> bare, open, all, mib;
    // Each run times the bare read and then the model on the same connection, so the ratios
    // compare runs under the same load.
    for (int r = 0; r < runs; ++r) {
        double t = Now();
        {
            // Every column is read as text, so each value is converted. A total of zero bytes
            // means no rows were read, and the program exits with 3.
            db::FbTransaction tx(c, db::TxMode::ReadOnly);
            db::FbStatement st(tx, sql);
            db::FbCursor cur = st.Open();
            size_t bytes = 0;
            while (cur.Next())
                for (size_t i = 0; i < cur.ColumnCount(); ++i)
                    bytes += cur.Text(i).size();
            if (bytes == 0) return 3;
        }
        bare.push_back(Now() - t);

        // Measured before the model is built; the model is destroyed at the end of each iteration,
        // so every run starts from an empty one.
        const double before = HeapMiB();
        db::SqlTableModel model;
        t = Now();
        // Only the opening is timed here; FetchAll below reads the remaining rows.
        if (!model.SetQuery(c, sql)) return 4;
        open.push_back(Now() - t);
        t = Now();
        model.FetchAll();
        all.push_back(Now() - t);
        // After FetchAll the model must hold exactly the inserted rows, or the program exits with
        // 5.
        if (model.rowCount() != items) return 5;
        mib.push_back(HeapMiB() - before);
    }
    // Both grid figures are divided by the median bare time.
    const double base = Median(bare);
    std::printf("rows %d, columns of INVENTORY, median of %d runs\n", items, runs);
    std::printf("  baseline: bare cursor reads every row          %9.1f ms\n", base * 1e3);
    std::printf("  grid opens (first rows shown)                  %9.1f ms   %.4f x baseline\n",
                Median(open) * 1e3, Median(open) / base);
    std::printf(
        "  grid reads every row (scrolled to the end)     %9.1f ms   %.2f x baseline, +%.0f MiB held\n",
        Median(all) * 1e3, Median(all) / base, Median(mib));
    c.Close();
    // With --keep, the folder and its database stay on disk.
    if (!keep) fs::remove_all(folder);
    return 0;
}
