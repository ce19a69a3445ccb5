// The work thread's handlers that read for an asker: a plugin's saved view or search (24), and the
// report "lodemere --report" asks of a running companion. Each read runs under the time limit: past it
// the statement is cancelled and the asker gets an answer that says so, and the storing goes on. A
// plugin's answer holds at most the row cap of items, and says when there were more.
#include <chrono>

#include "companion/core/InventorySearch.h"
#include "companion/core/Report.h"
#include "companion/core/WorkRoutes.h"
#include "companion/core/db/FbError.h"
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
            found = search.RunSearch(w.dm.Tx(), s->Server, s->Request);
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

std::vector<TWorkRoute> ViewRoutes() {
    return {
        {C::Search, Search, false, false, true},
        {kReportCode, Report, false, false, true},
    };
}

} // namespace lodemere
