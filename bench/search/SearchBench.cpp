// bench_search [--items N] [--toons N] [--runs N] [--keep]
// An inventory of N items (default 200,000) held by 200 characters of one server, each item with its comment
// row as the writer keeps it, filled by one prepared insert per table in one transaction. Then, interleaved:
// a bare CONTAINING scan of the item names over the same table (the baseline), and a one-term and a
// three-term search sent as message 24 and answered by the work thread (DrainQueue on this thread, the
// answer delivered to a plugin window over the in-process transport). Prints the median of each and the
// ratio to the baseline.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "companion/core/CompanionSettings.h"
#include "companion/core/DMFB.h"
#include "companion/core/LodemereWorkThread.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "platform/InProcessTransport.h"
#include "shared/MessageCatalogue.h"
#include "shared/TextHelpers.h"

using namespace lodemere;
namespace fs = std::filesystem;

namespace {

// Reads the monotonic clock as seconds with a fractional part, so a difference between two calls
// is elapsed time that clock changes cannot move; callers multiply the difference by 1000 to get
// milliseconds.
double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// These credentials are used everywhere in the benchmark: to create the database, to fill it, for
// the work thread and for the baseline connection. That way every path opens the same file in the
// same way.
const db::Credentials kEmbedded{"SYSDBA", "", ""};
const std::string kServer = "Bench";

// Creates the database under folder/home by connecting once through TDMFB, then disconnects and
// returns the settings' default file path. A failed connection ends the process with status 2,
// which is the exit code main also uses for its own errors.
std::string MakeDatabase(const fs::path& folder) {
    TCompanionSettings settings(folder / "home");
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

// Item names join adjective i % 13 with noun (i / 13) % 29, so the 377 distinct names repeat every
// 377 items. With the default 200,000 items, 6,903 names hold Sword: the first 13 items of each of
// 530 full blocks, plus 13 in the last partial block.
const char* const kAdjectives[] = {"Fire",  "Rusty", "Frost", "Ancient", "Heavy", "Light", "Gilded",
                                   "Black", "Royal", "Plain", "Acid",    "Storm", "Ornate"};
const char* const kNouns[] = {"Sword",   "Axe",       "Mace",     "Spear",       "Dagger",   "Staff",
                              "Orb",     "Wand",      "Bow",      "Crossbow",    "Atlatl",   "Shield",
                              "Helm",    "Gauntlets", "Boots",    "Breastplate", "Girth",    "Pauldrons",
                              "Bracers", "Greaves",   "Necklace", "Ring",        "Bracelet", "Gem",
                              "Scroll",  "Potion",    "Salvage",  "Key",         "Pack"};
// The empty entries leave every eighth item without a material and half the items (i % 6 below 3)
// without spells.
const char* const kMaterials[] = {"", "Iron", "Steel", "Silver", "Gold", "Ivory", "Leather", "Oak"};
const char* const kSpells[] = {
    "", "", "", "Blood Drinker VI", "Defender VI, Swift Killer VI", "Hermetic Link VI"};

// Both prepared statements are reused for every row, and a single commit at the end writes all
// items and their comment rows at once.
void Fill(const std::string& path, int items, int toons) {
    db::FbConnection c;
    c.Open(path, kEmbedded);
    db::FbTransaction tx(c);
    db::FbStatement item(
        tx, "INSERT INTO INVENTORY(Server,Toon,InvToonName,GUID,ItemName,MaterialName,Icon,Container,"
            "OwnerID,ContainerSlot,Pack,ArmourLevel,WieldReqAmount,Slayer,ReqSkillName,SpellNames,"
            "SetNumber,Chest,Hook,Description,Burden,TheValue,Workmanship) VALUES (:Server,:Toon,"
            ":InvToonName,:GUID,:ItemName,:MaterialName,:Icon,:Container,:OwnerID,:ContainerSlot,"
            ":Pack,:ArmourLevel,:WieldReqAmount,:Slayer,:ReqSkillName,:SpellNames,:SetNumber,:Chest,"
            ":Hook,:Description,:Burden,:TheValue,:Workmanship)");
    db::FbStatement comment(
        tx, "INSERT INTO ItemComments(Server,GUID,Comments) VALUES (:Server,:GUID,:Comments)");
    for (int i = 0; i < items; ++i) {
        // Item i belongs to Toon(i % toons), and its Container and OwnerID use the same remainder,
        // so each character's items share one container id.
        const std::string toon = "Toon" + std::to_string(i % toons);
        const std::string guid = std::to_string(1000000 + i);
        item.SetText("Server", kServer);
        item.SetText("Toon", toon);
        item.SetText("InvToonName", kServer + "-" + toon);
        item.SetText("GUID", guid);
        // Example: i = 14 gives adjective 14 % 13 = 1 and noun 14 / 13 = 1, which makes "Rusty
        // Axe".
        item.SetText("ItemName", std::string(kAdjectives[i % 13]) + " " + kNouns[(i / 13) % 29]);
        item.SetText("MaterialName", kMaterials[i % 8]);
        item.SetText("Icon", std::to_string(4000 + i % 500));
        item.SetText("Container", std::to_string(50000 + i % toons));
        item.SetText("OwnerID", std::to_string(50000 + i % toons));
        // Example with 200 characters: item 450 goes to Toon50 in slot (450 / 200) % 102 = 2.
        item.SetText("ContainerSlot", std::to_string((i / toons) % 102));
        item.SetText("Pack", "0");
        // Two items in three store "NM" rather than a number. Every fourth item has a wield amount
        // from 150 to 350 in steps of 50.
        item.SetText("ArmourLevel", i % 3 == 0 ? std::to_string(200 + i % 400) : "NM");
        item.SetText("WieldReqAmount", i % 4 == 0 ? std::to_string(150 + (i % 5) * 50) : "NM");
        item.SetText("Slayer", i % 40 == 0 ? "Undead" : "");
        item.SetText("ReqSkillName", i % 4 == 0 ? "Heavy Weapons" : "");
        item.SetText("SpellNames", kSpells[i % 6]);
        item.SetText("SetNumber", i % 30 == 0 ? "Soldier's Set" : "");
        item.SetText("Chest", "");
        item.SetText("Hook", "");
        item.SetText("Description", "An item of the benchmark inventory");
        item.SetText("Burden", "100");
        item.SetText("TheValue", std::to_string(i % 10000));
        item.SetText("Workmanship", "7.5");
        item.Execute();
        comment.SetText("Server", kServer);
        comment.SetText("GUID", guid);
        // Every item gets a comment row, but only every fiftieth carries text.
        comment.SetBlob("Comments", i % 50 == 0 ? "kept for a friend" : "");
        comment.Execute();
    }
    tx.Commit();
}

// The baseline: the item names scanned for the term, the plugin's columns of each found row read as text.
size_t BareScan(db::FbConnection& c, const std::string& term) {
    // Each call opens its own read-only transaction and prepares the statement again, so every
    // timed baseline run includes the prepare.
    db::FbTransaction tx(c, db::TxMode::ReadOnly);
    db::FbStatement st(tx, "SELECT ICON,ItemName,MaterialName,Toon,GUID,Container,OwnerID FROM INVENTORY "
                           "WHERE ItemName CONTAINING :T");
    st.SetText("T", term);
    db::FbCursor cur = st.Open();
    std::vector<std::string> lines;
    while (cur.Next()) {
        std::string line;
        // All seven columns of a row are joined with a 0xFF separator and kept in the vector. This
        // makes the baseline pay for reading and copying each value.
        for (size_t i = 0; i < 7; ++i)
            line += cur.Text(i) + "\xFF";
        lines.push_back(std::move(line));
    }
    tx.Commit();
    return lines.size();
}

// The vector is taken by value and sorted. With 7 runs this returns the 4th fastest time, and with
// an even count it returns the upper of the two middle values.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

// Any unknown argument, or a flag given without its value, prints the usage and exits with 2. A
// value that is not a number becomes 0 through atoi.
int main(int argc, char** argv) {
    int items = 200000, toons = 200, runs = 7;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--items" && i + 1 < argc)
            items = std::atoi(argv[++i]);
        else if (a == "--toons" && i + 1 < argc)
            toons = std::atoi(argv[++i]);
        else if (a == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (a == "--keep")
            keep = true;
        else {
            std::fprintf(stderr, "usage: bench_search [--items N] [--toons N] [--runs N] [--keep]\n");
            return 2;
        }
    }
    // The folder name contains the process id, so runs at the same time do not share a database,
    // lock files or runtime directory.
    const fs::path folder = fs::temp_directory_path() / ("plm-bench-search-" + std::to_string(::getpid()));
    fs::create_directories(folder / "fblock");
    fs::create_directories(folder / "runtime");
    ::chmod((folder / "runtime").c_str(), 0700);
    // These variables must be set before the database is created on the next lines. They keep the
    // runtime directory and the embedded engine's lock and temporary files inside the benchmark
    // folder.
    setenv("LODEMERE_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    setenv("FIREBIRD_LOCK", (folder / "fblock").c_str(), 1);
    setenv("FIREBIRD_TMP", (folder / "fblock").c_str(), 1);

    const std::string path = MakeDatabase(folder);
    // The variable t is reused: it times the fill here and each baseline run inside the loop
    // below.
    double t = Now();
    Fill(path, items, toons);
    std::printf("filled %d items of %d characters (with their comment rows) in %.1f s\n", items, toons,
                Now() - t);

    // The work thread and a plugin window that receives its answers.
    platform::InProcessTransport transport;
    // The channel is the work thread's side of the in-process transport, and it must be enabled
    // before messages are passed to it.
    shared::TLodemereMsgClass channel(transport, platform::RealClock::Instance());
    channel.SetEnabled(true);
    TLodemereWorkThread::Options options;
    options.dataBaseName = path;
    options.credentials = kEmbedded;
    options.home = folder / "home";
    TLodemereWorkThread work(options, channel, platform::RealClock::Instance());
    std::string error;
    // Searches need the work thread's own connection, so a failed connect ends the run with status
    // 2.
    if (!work.ConnectThreadDatabase(error)) {
        std::fprintf(stderr, "the work thread cannot connect: %s\n", error.c_str());
        return 2;
    }
    // The plugin window is given pid kPid and the caption for Toon0. The heartbeat is delivered
    // from the same pid and drained, so the window is already known before the first search is
    // sent.
    constexpr uint32_t kPid = 4242;
    const std::string caption = shared::PluginCaption(kServer, "Toon0");
    shared::TLodemereMsgClass plugin(transport, platform::RealClock::Instance(), kPid);
    auto endpoint = plugin.OpenEndpoint(caption);
    const auto heartbeat = shared::BuildHeartbeat(caption);
    channel.Receive(kPid, heartbeat.Code, heartbeat.Text);
    work.DrainQueue();
    work.TakeActivity();

    // Building and enqueuing the request happen before the clock starts. The timed span covers
    // DrainQueue plus popping every message waiting for the plugin. The row count is the number of
    // newlines in the last SearchResult message, or 0 if none arrived. TakeActivity runs after the
    // timing ends.
    const auto search = [&](const std::string& text, size_t& found) {
        const auto m = shared::BuildSearchRequest({kServer, "Toon0", text});
        channel.Receive(kPid, m.Code, m.Text);
        const double start = Now();
        work.DrainQueue();
        shared::TMsgInfo answer;
        found = 0;
        while (plugin.Pop(answer))
            if (answer.Code == shared::ToPlugin::SearchResult)
                found = static_cast<size_t>(std::count(answer.Text.begin(), answer.Text.end(), '\n'));
        const double ms = (Now() - start) * 1000;
        work.TakeActivity();
        return ms;
    };

    db::FbConnection bare;
    bare.Open(path, kEmbedded);
    // The same one-term text is used for the baseline scan and the one-term search, so their rows
    // and times are compared on the same term.
    const std::string one = "sword", three = "sword;fire;!rusty";
    size_t bareRows = 0, oneRows = 0, threeRows = 0;
    // One run of each first, so every path starts with warm pages.
    BareScan(bare, one);
    search(one, oneRows);
    search(three, threeRows);
    std::vector<double> bareMs, oneMs, threeMs;
    // Each run times all three paths one after another, so any drift in machine load falls on all
    // of them alike.
    for (int r = 0; r < runs; ++r) {
        t = Now();
        bareRows = BareScan(bare, one);
        bareMs.push_back((Now() - t) * 1000);
        oneMs.push_back(search(one, oneRows));
        threeMs.push_back(search(three, threeRows));
    }
    // The baseline connection is closed and the work thread stopped before the results are
    // printed.
    bare.Close();
    work.Stop();
    if (endpoint) endpoint->Close();

    const double b = Median(bareMs), o = Median(oneMs), h = Median(threeMs);
    std::printf("%d interleaved runs, median times:\n", runs);
    const auto row = [](const std::string& what, double ms, size_t rows) {
        std::printf("  %-52s %8.1f ms %7zu rows", what.c_str(), ms, rows);
    };
    row("bare CONTAINING scan of ItemName \"" + one + "\"", b, bareRows);
    std::printf("\n");
    row("search \"" + one + "\" through the work thread", o, oneRows);
    std::printf("  %.2f x bare\n", o / b);
    row("search \"" + three + "\" through the work thread", h, threeRows);
    std::printf("  %.2f x bare\n", h / b);
    // Example: with a baseline of 40 ms, both searches must take at most 60 ms for the goal to be
    // met.
    std::printf("goal: each search within 1.5 x the bare scan: %s\n",
                (o <= 1.5 * b && h <= 1.5 * b) ? "met" : "not met");
    // The error_code overload keeps a failed delete from throwing. With --keep, the database and
    // lock folders stay for inspection.
    if (!keep) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    } else {
        std::printf("kept %s\n", folder.c_str());
    }
    return 0;
}
