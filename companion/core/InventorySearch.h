#pragma once
// The plugins' view and search requests (message 24) on the work thread's connection: one found item per
// inventory row, as answer 24 lists them.
#include <string>
#include <vector>

#include "companion/core/ViewSql.h"
#include "companion/core/db/FbConnection.h"
#include "companion/core/db/FbTransaction.h"
#include "shared/MessageCatalogue.h"

namespace lodemere {

// Runs a statement and turns its rows into found items: ICON, the item name (the material and a blank in
// front when there is a material), Toon, GUID, Container and OwnerID.
std::vector<shared::TFoundItem> FoundItems(db::FbTransaction& tx, const TBoundSql& statement);

// The search statement for the text: the comments holding each term are found first (one scan of the
// comments), then the statement is composed with them (see SearchInventorySql).
TBoundSql ComposeSearch(db::FbTransaction& tx, const std::string& server, const std::string& text,
                        SearchForm form);

class TInventorySearch {
public:
    explicit TInventorySearch(db::FbConnection& connection) : connection_(connection) {}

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

private:
    db::FbConnection& connection_;
    std::string problem_;
};

} // namespace lodemere
