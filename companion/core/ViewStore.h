#pragma once
// The saved views of the VIEWS table on one connection: list, look up, save, delete and load, and the
// extra filter lines of mule views. Every operation runs in a transaction of its own (reads read-only) and
// catches its own errors: it answers false, nothing or an empty list, and LastError tells why.
#include <optional>
#include <string>
#include <vector>

#include "companion/core/ViewSql.h"
#include "companion/core/db/FbConnection.h"

namespace lodemere {

// The main window compares view names exactly; the work thread ignores letter case.
enum class NameMatch { Exact, IgnoreCase };

class TViewStore {
public:
    explicit TViewStore(db::FbConnection& connection) : connection_(connection) {}

    // Every view name, sorted.
    std::vector<std::string> ListViewNames();
    bool ViewNameExists(const std::string& name, NameMatch match = NameMatch::Exact);
    // Updates the view of that name, or adds it.
    bool SaveView(const TView& view);
    // A blank name also deletes views without a name.
    bool DeleteView(const std::string& name);
    std::optional<TView> LoadView(const std::string& name, NameMatch match = NameMatch::Exact);

    // For a view whose name starts with "Mule" and a server with at least one mule of that rule: the lines
    // that keep items in a storage chest or not on one of the rule's mules, and no protected item. Empty
    // otherwise.
    TBoundSql MuleFilterLines(const std::string& server, const std::string& viewName);

    const std::string& LastError() const { return lastError_; }

private:
    db::FbConnection& connection_;
    std::string lastError_;
};

} // namespace lodemere
