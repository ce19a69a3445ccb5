// The handlers that read for an asker: a plugin's saved view or search (24), and the report
// "lodemere --report" asks of a running companion. They run on the reader (ReaderThread.h), each in a
// read-only transaction of its own and under the time limit: past it the statement is cancelled and the
// asker gets an answer that says so. A plugin's answer holds at most the row cap of items, and says when
// there were more; one that cannot be given says why.
#include <chrono>

#include "companion/core/InventorySearch.h"
#include "companion/core/Report.h"
#include "companion/core/WorkRoutes.h"
#include "companion/core/db/FbError.h"
#include "companion/core/db/FbTransaction.h"
#include "shared/TextHelpers.h"

namespace lodemere {

namespace C = shared::ToCompanion;

namespace {

std::string Seconds(std::chrono::milliseconds ms) {
    const auto s = ms.count() / 1000;
    return s * 1000 == ms.count() ? std::to_string(s) + " s" : std::to_string(ms.count()) + " ms";
}

// A line of answer 24 that is a notice, not an item: no id, so clicking it selects nothing.
shared::TFoundItem Notice(const std::string& text) { return {"0", text, "Lodemere", "0", "0", "0"}; }

void Search(TWorkContext& w) {
    const auto s = shared::ParseSearchRequest(w.message.Text);
    if (!s || shared::IsBlank(s->Toon)) return;
    const TQueryLimits& limits = w.state.limits;
    TInventorySearch search(w.dm.Connection(), limits.rowCap);
    std::string request = s->Request;
    std::vector<shared::TFoundItem> found;
    std::string what;
    {
        auto guard = w.watchdog.Arm(w.dm.Connection(), limits.timeLimit);
        if (shared::CutPrefix("View ", request)) {
            found = search.RunView(s->Server, s->Toon, request, false);
            what = "View " + s->Toon + " " + request;
        } else if (shared::CutPrefix("ViewHot ", request)) {
            found = search.RunView(s->Server, s->Toon, request, true);
            what = "ViewHot " + s->Toon + " " + request;
        } else {
            db::FbTransaction tx(w.dm.Connection(), db::TxMode::ReadOnly);
            found = search.RunSearch(tx, s->Server, s->Request);
            what = "Search " + s->Toon + " " + s->Request;
        }
    }
    w.Log(what + " item count=" + std::to_string(found.size()));
    if (search.Cancelled()) {
        const std::string text = (what.rfind("Search", 0) == 0 ? "The search" : "The view") +
                                 std::string(" took longer than ") + Seconds(limits.timeLimit) +
                                 " and was stopped.";
        w.Log("  " + text + " (" + what + ")");
        w.Reply(shared::BuildSearchResult({Notice(text)}));
        return;
    }
    if (!search.Problem().empty()) {
        // A view that is unknown, refused or fails is answered with the reason, never with an empty list
        // the player would take for "nothing found".
        const std::string text = (what.rfind("Search", 0) == 0 ? "The search" : "The view " + request) +
                                 " could not run: " + search.Problem();
        w.Log("  " + search.Problem());
        w.Reply(shared::BuildSearchResult({Notice(text)}));
        return;
    }
    if (search.Truncated()) {
        const std::string text = "Only the first " + std::to_string(limits.rowCap) + " items are shown.";
        w.Log("  " + text);
        found.push_back(Notice(text));
    }
    w.Reply(shared::BuildSearchResult(found));
}

void Report(TWorkContext& w) {
    const std::string title = w.message.Text;
    if (title.rfind(kReportWindowPrefix, 0) != 0) {
        w.Log("Report asked for the window \"" + title + "\", which is not a report's; not answered");
        return;
    }
    std::vector<std::string> lines;
    try {
        auto guard = w.watchdog.Arm(w.dm.Connection(), w.state.limits.timeLimit * 3);
        lines = DatabaseReportLines(w.dm.Connection(), w.dm.DataBaseName(), &w.dm.ClassDMSupportDCS().ColorSystem());
    } catch (const db::FbError& e) {
        if (!w.dm.Connected()) throw; // the work thread connects again and repeats it
        lines = {std::string("Unable to read the database: ") + e.what()};
    }
    w.Log("Report for " + title);
    w.ReplyTo(title, shared::BuildLinesMessage(kReportCode, lines));
}

} // namespace

void AnswerUnread(TWorkContext& w, const std::string& reason) {
    if (w.message.Code == kReportCode) {
        if (w.message.Text.rfind(kReportWindowPrefix, 0) == 0)
            w.ReplyTo(w.message.Text, shared::BuildLinesMessage(kReportCode, {"Unable to read the database: " + reason}));
        return;
    }
    const auto s = shared::ParseSearchRequest(w.message.Text);
    if (!s || shared::IsBlank(s->Toon)) return;
    std::string request = s->Request;
    const bool view = shared::CutPrefix("View ", request) || shared::CutPrefix("ViewHot ", request);
    const std::string text = (view ? "The view " + request : std::string("The search")) + " could not run: " + reason;
    w.Log("  " + text);
    w.Reply(shared::BuildSearchResult({Notice(text)}));
}

std::vector<TWorkRoute> ViewRoutes() {
    return {
        {C::Search, Search, false, false, true},
        {kReportCode, Report, false, false, true},
    };
}

} // namespace lodemere
