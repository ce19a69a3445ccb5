/*
 * Fills and empties the character queue from the main window's checkbox, and reads it back, each
 * over one database transaction. WithQueue opens the transaction and gives a TDMSupportToonQueue a
 * callback that prepares each SQL text once and then reuses it. It runs the caller's work with
 * both. Writes commit only at the end of that work, so a throw before then commits nothing of it.
 * A busy_ flag turns away a click that arrives while an earlier one is still being handled.
 */
#include "companion/core/ToonQueuePage.h"

#include <map>
#include <memory>

#include "plugin/host/FlagGuard.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"

namespace lodemere {

using db::FbStatement;
using db::FbTransaction;
using db::TxMode;

namespace {

// Runs work with a queue helper over one transaction; statements are prepared once per text.
template <class F> auto WithQueue(db::FbConnection& connection, TxMode mode, F work) {
    FbTransaction tx(connection, mode);
    // Declared after tx, so the statements are destroyed before the transaction they were prepared
    // on.
    std::map<std::string, std::unique_ptr<FbStatement>> statements;
    TDMSupportToonQueue queue([&](const std::string& sql) -> FbStatement& {
        // Keyed by the exact SQL text: the first request prepares a statement, and later requests
        // with the same text get that same object back.
        auto& st = statements[sql];
        if (!st) st = std::make_unique<FbStatement>(tx, sql);
        return *st;
    });
    return work(queue, tx);
}

} // namespace

std::string AccountOfToon(db::FbConnection& connection, const std::string& server, const std::string& toon) {
    try {
        return WithQueue(connection, TxMode::ReadOnly,
                         [&](TDMSupportToonQueue& q, FbTransaction&) { return q.AccountOfToon(server, toon); });
    } catch (const std::exception&) {
        // Any failure reads as "no account", the same answer as a missing row.
        return {};
    }
}

bool TToonQueuePage::AutoToonSwitchingClicked(bool checked, const TQueueJobs& jobs) {
    // A click while busy_ is still set gets no prompt and changes nothing.
    if (busy_) return false;
    plimo::TFlagGuard guard(busy_);
    // Checking with no job ticked only shows kNoJob; the queue is left alone.
    if (checked && !jobs.Any()) {
        context_.Prompts().Message(kNoJob);
        return false;
    }
    const std::string server = context_.ServerSelected();
    auto& prompts = context_.Prompts();
    if (!checked) {
        if (!prompts.Confirm(kTitle, "Clear all toons queued?")) return false;
        context_.SetItemInfo("");
        try {
            return WithQueue(context_.Connection(), TxMode::ReadWrite, [](TDMSupportToonQueue& q, FbTransaction& tx) {
                // The answer is ClearToonQueue's own result, committed either way.
                const bool ok = q.ClearToonQueue();
                tx.Commit();
                return ok;
            });
        } catch (const std::exception& e) {
            context_.Log(std::string("Toon queue not cleared: ") + e.what());
            return false;
        }
    }
    if (!prompts.Confirm(kTitle, "Add all toons on this server?")) return false;
    context_.SetItemInfo("");
    std::vector<std::string> shown;
    try {
        WithQueue(context_.Connection(), TxMode::ReadWrite, [&](TDMSupportToonQueue& q, FbTransaction& tx) {
            // Clearing and refilling share one transaction, so a failed clear throws before
            // anything is committed.
            if (!q.ClearToonQueue()) throw std::runtime_error("the old queue could not be cleared");
            for (const auto& name : q.ToonsOfServer(server)) {
                // Each ticked job adds one entry per character. For example, 3 characters with
                // FullScan and Mule ticked give 6 entries such as "Main-Alice" with each job.
                const std::string key = server + "-" + name;
                const std::pair<bool, const char*> wanted[] = {{jobs.FullScan, TDMSupportToonQueue::kFullInventory},
                                                               {jobs.Mule, TDMSupportToonQueue::kMule},
                                                               {jobs.PaperDoll, TDMSupportToonQueue::kPaperDoll}};
                for (const auto& [on, job] : wanted) {
                    if (!on) continue;
                    q.QueueToon(key, job);
                    shown.push_back(key + " " + job);
                }
            }
            tx.Commit();
            return true;
        });
    } catch (const std::exception& e) {
        // Nothing of the rebuild stands: the queue is as it was.
        context_.Log(std::string("Toon queue not built: ") + e.what());
        return false;
    }
    // Lines are shown only after the commit succeeded and only in view mode, but the count is
    // logged in both modes.
    if (context_.ViewMode())
        for (const auto& line : shown) context_.AddItemInfo(line);
    context_.Log("Toons queued: " + std::to_string(shown.size()));
    return true;
}

std::vector<std::string> TToonQueuePage::QueuedEntries() {
    std::vector<std::string> out;
    try {
        FbTransaction tx(context_.Connection(), TxMode::ReadOnly);
        FbStatement st(tx, "Select ServerToonName, Options FROM ToonQueue order by ID");
        auto cur = st.Open();
        while (cur.Next()) out.push_back(cur.Text("ServerToonName") + " " + cur.Text("Options"));
    } catch (const std::exception&) {
        // On error the caller sees an empty list, the same as an empty queue.
        return {};
    }
    return out;
}

} // namespace lodemere
