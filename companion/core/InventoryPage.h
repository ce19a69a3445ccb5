#pragma once
// What lies beneath the "Inventory" page besides the views and the search (TViewsPage): the item of the
// selected grid row with its description and comment, "Delete Toon", "Delete GUID" and "All".
#include <optional>
#include <string>

#include "companion/core/PageContext.h"
#include "shared/InventoryInfo.h"

namespace lodemere {

struct TShownItem {
    shared::InventoryInfo item;
    std::string comment;
};

// The rich text (HTML) of an item: its name, holder and place, the grade and identify lines, then the
// sections of the item information with the comment.
std::string ItemDescriptionHtml(const shared::InventoryInfo& item, const std::string& comment,
                                const plimo::TVerbageClass& verbage, plimo::TUberGradeClass& grader);

class TInventoryPage {
public:
    explicit TInventoryPage(TPageContext& context) : context_(context) {}

    // The item of a grid row: by the row's ID, else by its GUID on its own server (the selected server when
    // the row has none). Nothing when the row names no item that is stored.
    std::optional<TShownItem> ItemAtRow(int row);
    std::string Description(const TShownItem& shown);
    // Stores the comment edited in the item view; false on error.
    bool SaveComment(const TShownItem& shown, const std::string& comment);

    // "Delete Toon": every row of the item's holder, after a confirmation that gives the row count. An item
    // in a storage chest or on a hook deletes only the items of that chest or hook. The grid is refreshed.
    bool DeleteToon(const TShownItem& shown);
    // "Delete GUID": the item by server and GUID; the grid is refreshed.
    bool DeleteGuid(const TShownItem& shown);
    // "All": every item of the selected server with a comment, with its comment.
    bool ShowAllCommented();

private:
    TPageContext& context_;
};

} // namespace lodemere
