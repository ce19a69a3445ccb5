#pragma once
// The plugins' view and search requests (message 24) on the work thread's connection: one found item per
// inventory row, as answer 24 lists them.
#include <functional>
#include <string>
#include <vector>

#include "companion/core/ViewSql.h"
#include "companion/core/db/FbConnection.h"
#include "companion/core/db/FbTransaction.h"
#include "shared/MessageCatalogue.h"

namespace lodemere {

// Runs a statement and turns its rows into found items: ICON, the item name (the material and a blank in
// front when there is a material), Toon, GUID, Container and OwnerID. With a limit it stops after that
// many items and sets *truncated when more rows were there; keep, when given, chooses the rows that count.
std::vector<shared::TFoundItem> FoundItems(db::FbTransaction& tx, const TBoundSql& statement, size_t limit = 0,
                                           bool* truncated = nullptr,
                                           const std::function<bool(const shared::TFoundItem&)>& keep = {});

// The search statement for the text: the comments holding each term are found first (one scan of the
// comments), then the statement is composed with them (see SearchInventorySql).
TBoundSql ComposeSearch(db::FbTransaction& tx, const std::string& server, const std::string& text,
                        SearchForm form);

class TInventorySearch {
public:
    // rowCap: at most this many items in an answer (0: no cap).
    explicit TInventorySearch(db::FbConnection& connection, size_t rowCap = 0)
        : connection_(connection), rowCap_(rowCap) {}

    // The rows of a saved view (name letter case ignored) on the request's server, with the plugin's
    // columns; with ownItemsOnly only the requester's items. The view's own SQL runs in a read-only
    // transaction. Nothing when the view is unknown, refused or fails; Problem() then tells why.
    std::vector<shared::TFoundItem> RunView(const std::string& server, const std::string& requester,
                                            const std::string& viewName, bool ownItemsOnly);
    // The plugin's free-text search on one server, in the caller's transaction (the work thread's burst, so
    // items stored earlier in the burst are found). Nothing on error; Problem() then tells why.
    std::vector<shared::TFoundItem> RunSearch(db::FbTransaction& tx, const std::string& server,
                                              const std::string& text);

    const std::string& Problem() const { return problem_; }
    // The last run was stopped by the connection's cancel (its time limit).
    bool Cancelled() const { return cancelled_; }
    // The last run found more items than the row cap; the answer holds the first ones.
    bool Truncated() const { return truncated_; }

private:
    void Failed(const std::exception& e);

    db::FbConnection& connection_;
    size_t rowCap_;
    std::string problem_;
    bool cancelled_ = false;
    bool truncated_ = false;
};

} // namespace lodemere
