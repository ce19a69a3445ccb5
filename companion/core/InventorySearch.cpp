/*
 * Turns view requests and free-text search requests into lists of found items. FoundItems executes
 * a bound statement and maps each row by column name, applying an optional filter and a row cap.
 * ComposeSearch first scans comments for every search term, then composes the final statement from
 * those hits. TInventorySearch wraps both, resetting its problem, cancel and truncation state at
 * the start of each run and recording failures in them, except a lost connection, which is
 * rethrown to the caller.
 */
#include "companion/core/InventorySearch.h"

#include "companion/core/ViewStore.h"
#include "companion/core/db/FbError.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "shared/TextHelpers.h"

namespace lodemere {

using db::FbCursor;
using db::FbStatement;
using db::FbTransaction;

std::vector<shared::TFoundItem> FoundItems(FbTransaction& tx, const TBoundSql& statement, size_t limit,
                                           bool* truncated, const std::function<bool(const shared::TFoundItem&)>& keep) {
    // Reset first so the caller's flag never keeps a value from an earlier run when this one
    // throws or finishes uncapped.
    if (truncated) *truncated = false;
    FbStatement st(tx, statement.sql);
    for (const auto& [name, value] : statement.params)
        st.SetText(name, value);
    FbCursor cur = st.Open();
    // Columns are looked up once by name; a missing one is -1 and reads as empty text for every
    // row.
    const int icon = cur.IndexOf("ICON"), itemName = cur.IndexOf("ItemName"),
              material = cur.IndexOf("MaterialName"), toon = cur.IndexOf("Toon"), guid = cur.IndexOf("GUID"),
              container = cur.IndexOf("Container"), owner = cur.IndexOf("OwnerID");
    const auto text = [&cur](int column) { return column < 0 ? std::string() : cur.Text(size_t(column)); };
    std::vector<shared::TFoundItem> items;
    while (cur.Next()) {
        shared::TFoundItem f;
        f.Icon = text(icon);
        const std::string m = text(material);
        // With material "Iron" and item name "Sword" the name is "Iron Sword"; without a material
        // it is just "Sword".
        f.Name = m.empty() ? text(itemName) : m + " " + text(itemName);
        f.Toon = text(toon);
        f.Guid = text(guid);
        f.Container = text(container);
        f.OwnerId = text(owner);
        // The filter runs before the cap, so rejected rows never count toward the limit.
        if (keep && !keep(f)) continue;
        // The cap is checked only when one more kept row arrives. With limit 2, the third kept row
        // sets *truncated and stops, so two items come back; a result of exactly two kept rows is
        // not flagged.
        if (limit > 0 && items.size() == limit) {
            if (truncated) *truncated = true;
            break;
        }
        items.push_back(std::move(f));
    }
    return items;
}

TBoundSql ComposeSearch(FbTransaction& tx, const std::string& server, const std::string& text,
                        SearchForm form) {
    const TSearchTerms terms = SplitSearchTerms(text);
    TCommentHits hits;
    // One hit list per term, indexed like the terms, so column I0 fills include[0], X1 fills
    // exclude[1], and so on.
    hits.include.resize(terms.include.size());
    hits.exclude.resize(terms.exclude.size());
    const TBoundSql scan = CommentHitsSql(server, terms, form);
    FbStatement st(tx, scan.sql);
    for (const auto& [name, value] : scan.params)
        st.SetText(name, value);
    FbCursor cur = st.Open();
    while (cur.Next()) {
        const std::pair<std::string, std::string> item{cur.Text("Server"), cur.Text("GUID")};
        for (size_t n = 0; n < hits.include.size(); ++n)
            if (cur.Text("I" + std::to_string(n)) == "1") hits.include[n].push_back(item);
        for (size_t n = 0; n < hits.exclude.size(); ++n)
            if (cur.Text("X" + std::to_string(n)) == "1") hits.exclude[n].push_back(item);
    }
    return SearchInventorySql(server, text, form, hits);
}

void TInventorySearch::Failed(const std::exception& e) {
    // A lost connection is the caller's to handle (the work thread connects again and repeats).
    if (!connection_.IsOpen()) throw;
    const auto* fb = dynamic_cast<const db::FbError*>(&e);
    // Only an FbError that reports cancellation marks the run cancelled; every other exception
    // only sets the problem text.
    cancelled_ = fb && fb->IsCancelled();
    problem_ = e.what();
}

std::vector<shared::TFoundItem> TInventorySearch::RunView(const std::string& server,
                                                          const std::string& requester,
                                                          const std::string& viewName, bool ownItemsOnly) {
    problem_.clear();
    cancelled_ = truncated_ = false;
    TViewStore views(connection_);
    const auto view = views.LoadView(viewName, NameMatch::IgnoreCase);
    if (!view) {
        // The store's own error is preferred; an empty one means the lookup simply found no view.
        problem_ = views.LastError().empty() ? "no view named " + viewName : views.LastError();
        return {};
    }
    try {
        const TBoundSql statement = BuildViewSql(server, PluginViewDisplay(), view->filter, view->sort);
        FbTransaction tx(connection_, db::TxMode::ReadOnly);
        std::function<bool(const shared::TFoundItem&)> own;
        // The lambda captures requester by reference and is used only within this call.
        if (ownItemsOnly) own = [&](const shared::TFoundItem& f) { return shared::SameText(f.Toon, requester); };
        auto items = FoundItems(tx, statement, rowCap_, &truncated_, own);
        // The read-only transaction is committed only after all rows are read; an exception skips
        // the commit.
        tx.Commit();
        return items;
    } catch (const std::exception& e) {
        Failed(e);
        return {};
    }
}

std::vector<shared::TFoundItem> TInventorySearch::RunSearch(FbTransaction& tx, const std::string& server,
                                                            const std::string& text) {
    problem_.clear();
    cancelled_ = truncated_ = false;
    try {
        // Both the comment scan and the search run in the caller's transaction, which is neither
        // committed nor rolled back here.
        return FoundItems(tx, ComposeSearch(tx, server, text, SearchForm::Plugin), rowCap_, &truncated_);
    } catch (const std::exception& e) {
        Failed(e);
        return {};
    }
}

} // namespace lodemere
