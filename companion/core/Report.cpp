/*
 * Builds the database report, either by reading the database directly or by asking a running
 * companion over the message channel. DatabaseReportLines makes every read in one read-only
 * transaction: inventory counts per name, then characters, then colour rows. DatabaseReport opens
 * the settings' database and dye table around it and turns any exception into a single line.
 * AskRunningCompanion sends the request from a window of its own, asks about once a second how
 * many messages are queued, and waits until the answer arrives or that count stops falling for the
 * stall time.
 */
#include "companion/core/Report.h"

#include <unistd.h>

#include <cstdint>
#include <map>

#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "platform/Clock.h"
#include "shared/LodemereMsgClass.h"
#include "shared/MessageCatalogue.h"
#include "shared/NumberFormat.h"
#include "shared/TextHelpers.h"

namespace lodemere {

std::vector<std::string> DatabaseReportLines(db::FbConnection& connection, const std::string& name,
                                             const plimo::TColorSystemClass* dyes) {
    std::vector<std::string> lines;
    db::FbTransaction tx(connection, db::TxMode::ReadOnly);
    // Keyed by InvToonName, which is matched against the "Server-Toon" key built for each
    // character below.
    std::map<std::string, std::int64_t> counts;
    {
        db::FbStatement st(tx, "SELECT InvToonName, COUNT(*) FROM INVENTORY GROUP BY InvToonName");
        db::FbCursor cur = st.Open();
        while (cur.Next()) counts[cur.Text(size_t{0})] = cur.Int64(size_t{1});
    }
    lines.push_back("Database: " + name);
    db::FbStatement st(tx, "SELECT Server, Toon, ToonLevel FROM TOONS ORDER BY Server, Toon");
    db::FbCursor cur = st.Open();
    int toons = 0;
    while (cur.Next()) {
        ++toons;
        const std::string key = cur.Text("Server") + "-" + cur.Text("Toon");
        const auto it = counts.find(key);
        lines.push_back("  " + key + " (level " + cur.Text("ToonLevel") + "): " +
                        std::to_string(it == counts.end() ? 0 : it->second) + " items");
        // Matched names are erased, so what is left afterwards is inventory with no TOONS row.
        if (it != counts.end()) counts.erase(it);
    }
    // The leftovers print after the characters, sorted by name: an orphaned "Old-Gone" with 12
    // rows gives "  Old-Gone: 12 items".
    for (const auto& [key, n] : counts) lines.push_back("  " + key + ": " + std::to_string(n) + " items");
    lines.push_back(std::to_string(toons) + " characters stored.");
    // The colour rows of the stored items: how many, how many took their colour from a palette, and the
    // dyes they are.
    std::int64_t rows = 0, fromPalette = 0;
    std::map<std::string, std::int64_t> named;
    db::FbStatement colours(tx, "SELECT color, Status FROM DCS");
    db::FbCursor c = colours.Open();
    while (c.Next()) {
        ++rows;
        // A Status of 0 is what this report counts as a colour taken from a palette.
        if (c.Int64("Status") == 0) ++fromPalette;
        // Without a dye table no colour is named, and colours the table cannot name are skipped.
        const std::string dye = dyes ? dyes->ColorName(c.Int64("color")) : std::string();
        if (!dye.empty()) ++named[dye];
    }
    std::string line = std::to_string(rows) + " colour rows (" + std::to_string(fromPalette) + " from palettes)";
    // The dye summary appears only when a dye table was given; the map orders names alphabetically
    // and at most 8 are listed, so 11 dyes show 8 names then " and 3 more".
    if (dyes) {
        std::int64_t n = 0;
        // This sums rows, not distinct dyes: three rows of one dye count 3.
        for (const auto& [dye, count] : named) n += count;
        line += ", " + std::to_string(n) + " of a named dye";
        size_t shown = 0;
        for (const auto& [dye, count] : named) {
            if (shown == 8) {
                line += " and " + std::to_string(named.size() - shown) + " more";
                break;
            }
            line += (shown++ == 0 ? ": " : ", ") + dye;
        }
    }
    lines.push_back(line + ".");
    return lines;
}

std::vector<std::string> DatabaseReport(TCompanionSettings& settings) {
    try {
        db::FbConnection connection;
        connection.Open(settings.DataBaseName(), settings.DatabaseCredentials());
        plimo::TColorSystemClass dyes(settings.Home().string() + "/");
        dyes.LoadDyeTable();
        return DatabaseReportLines(connection, settings.DataBaseName(), &dyes);
    } catch (const std::exception& e) {
        return {std::string("Unable to read the database: ") + e.what()};
    }
}

TAskedReport AskRunningCompanion(platform::MessageTransport& transport, std::chrono::milliseconds stall,
                                 const std::function<void(const std::string&)>& progress) {
    using Clock = std::chrono::steady_clock;
    TAskedReport result;
    // With no companion window the default result, NoCompanion with no lines, tells the caller to
    // read the database itself.
    if (!transport.WindowExists(shared::kCompanionWindowTitle)) return result;
    shared::TLodemereMsgClass channel(transport, platform::RealClock::Instance());
    channel.SetEnabled(true);
    // The process id makes the title unique per asker; the prefix is what the companion requires
    // before it answers.
    const std::string title = kReportWindowPrefix + std::to_string(::getpid());
    auto window = channel.OpenEndpoint(title);
    // Refused (its receive journal is full, say) or gone between the two looks.
    const auto notTaken = [&] {
        if (transport.WindowExists(shared::kCompanionWindowTitle)) result.outcome = TAskedReport::Outcome::Busy;
        return result;
    };
    if (!window || !channel.SendToTitle(shared::kCompanionWindowTitle, kReportCode, title)) return notTaken();
    // The report waits behind what was sent before it; the companion says how many messages are queued,
    // and the wait goes on as long as that number goes down.
    auto lastProgress = Clock::now();
    auto nextAsk = lastProgress;
    // Set an hour back so the first count worth showing is shown at once.
    auto lastShown = lastProgress - std::chrono::hours(1);
    // Starting at SIZE_MAX makes the first count received always count as progress.
    size_t fewest = SIZE_MAX, shown = 0;
    shared::TMsgInfo answer;
    for (;;) {
        const auto now = Clock::now();
        if (now >= nextAsk) {
            // A failed ask alone does not end the wait; only when the companion window is gone too
            // does it return a fresh NoCompanion result, dropping any queued count.
            if (!channel.SendToTitle(shared::kCompanionWindowTitle, kReportProgressCode, title) &&
                !transport.WindowExists(shared::kCompanionWindowTitle))
                return TAskedReport{}; // it has stopped: the database is free to read
            nextAsk = now + std::chrono::seconds(1);
        }
        // Waits at most 200 ms, then drains every message that came in.
        channel.WaitForMessage(std::chrono::milliseconds(200));
        while (channel.Pop(answer)) {
            if (answer.Code == kReportCode) {
                result.outcome = TAskedReport::Outcome::Answered;
                result.lines = shared::ParseLines(answer.Text);
                return result;
            }
            if (answer.Code != kReportProgressCode) continue;
            // Text that is not a number counts as 0 queued.
            const size_t queued = static_cast<size_t>(shared::IntOrDefault(answer.Text, 0));
            result.queued = queued;
            // Only a new lowest count restarts the stall clock: counts 50, 40, 45 measure the
            // stall from the 40.
            if (queued < fewest) {
                fewest = queued;
                lastProgress = Clock::now();
            }
            // A line is shown only for a nonzero count that differs from the last shown, at least
            // 2 s after the previous line.
            if (progress && queued > 0 && queued != shown && Clock::now() - lastShown >= std::chrono::seconds(2)) {
                progress("Waiting for the running Lodemere: " + std::to_string(queued) +
                         " messages to store before the report.");
                shown = queued;
                lastShown = Clock::now();
            }
        }
        // Checked after each drain, so an answer that arrives in the same round wins over the
        // stall.
        if (Clock::now() - lastProgress > stall) {
            result.outcome = TAskedReport::Outcome::Busy;
            return result;
        }
    }
}

} // namespace lodemere
