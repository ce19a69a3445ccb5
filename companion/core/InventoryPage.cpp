/*
 * Backs the Inventory page's actions on the grid's selected row. The row is resolved to a stored
 * item by ID or by server and GUID, rendered to HTML with its comment, and its comment can be
 * saved. Deletions first build a WHERE condition with named parameters. They then count the
 * matching INVENTORY rows in a read-only transaction for the confirmation, delete them in a
 * separate committed transaction and refresh the grid. SQL errors are caught and shown as a
 * message instead of propagating.
 */
#include "companion/core/InventoryPage.h"

#include "companion/core/ItemQueries.h"
#include "companion/core/WorkTexts.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "shared/TextHelpers.h"
#include "shared/InventoryInfo.h"

namespace lodemere {

namespace {
// Escapes the four characters that would break HTML text or a quoted attribute and copies every
// other byte unchanged, so "a<b" becomes "a&lt;b".
std::string Html(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A column the grid doesn't have yields an empty string, the same as an empty cell, so callers
// treat both as "no value".
std::string CellText(const db::SqlTableModel& grid, int row, const char* column) {
    const int c = grid.ColumnIndex(column);
    return c < 0 ? std::string() : shared::Trim(grid.Text(row, c));
}

// Rows of INVENTORY a condition selects, counted and deleted in one transaction.
std::uint64_t DeleteRows(db::FbConnection& connection, const std::string& where,
                         const std::vector<std::pair<std::string, std::string>>& params) {
    // The count from Execute is what is returned, and the commit follows it, so a failing
    // statement throws before anything is committed.
    db::FbTransaction tx(connection);
    db::FbStatement st(tx, "DELETE FROM INVENTORY WHERE " + where);
    for (const auto& [n, v] : params)
        st.SetText(n, v);
    const auto n = st.Execute();
    tx.Commit();
    return n;
}

std::int64_t CountRows(db::FbConnection& connection, const std::string& where,
                       const std::vector<std::pair<std::string, std::string>>& params) {
    db::FbTransaction tx(connection, db::TxMode::ReadOnly);
    db::FbStatement st(tx, "SELECT COUNT(*) FROM INVENTORY WHERE " + where);
    for (const auto& [n, v] : params)
        st.SetText(n, v);
    db::FbCursor cur = st.Open();
    // An empty result gives 0 rather than throwing.
    return cur.Next() ? cur.Int64(size_t{0}) : 0;
}
} // namespace

std::string ItemDescriptionHtml(const shared::InventoryInfo& item, const std::string& comment,
                                const plimo::TVerbageClass& verbage, plimo::TUberGradeClass& grader) {
    const std::string name = shared::ShownItemName(item.MaterialName, shared::Trim(item.ItemName));
    std::string html = "<html><body><h3>" + Html(name) + "</h3>";
    // The grader receives a copy, so the caller's item stays as passed whatever the grader does
    // with it.
    shared::InventoryInfo graded = item;
    const std::string uber = shared::Trim(grader.UberInfoText(graded));
    const std::string identify = shared::Trim(grader.IdentifyInfoText(graded));
    if (!identify.empty()) html += "<p style=\"color:#006000\"><b>" + Html(identify) + "</b></p>";
    if (!uber.empty()) html += "<p style=\"color:#000080\">" + Html(uber) + "</p>";
    bool open = false;
    // A line starting with '>' closes any open paragraph and opens a new one with the rest of the
    // line as its underlined heading. Other lines go into the current paragraph, which is opened
    // on demand, so body lines before any heading still land inside a paragraph.
    for (const auto& line : ItemInformationSections(item, comment, verbage)) {
        if (!line.empty() && line[0] == '>') {
            if (open) html += "</p>";
            html += "<p><b><u>" + Html(line.substr(1)) + "</u></b><br>";
            open = true;
            continue;
        }
        if (!open) {
            html += "<p>";
            open = true;
        }
        const std::string text = shared::Trim(line);
        // Lines starting with "MyComments:" are shown in colour, without the indent that other
        // lines get.
        if (shared::StartsWithText("MyComments:", text))
            html += "<span style=\"color:#800000\">" + Html(text) + "</span><br>";
        else
            html += "&nbsp;&nbsp;" + Html(text) + "<br>";
    }
    // Closes the last section's paragraph; when there were no lines, no paragraph was opened.
    if (open) html += "</p>";
    return html + "</body></html>";
}

std::optional<TShownItem> TInventoryPage::ItemAtRow(int row) {
    const auto& grid = context_.Grid();
    // Out-of-range rows, including -1 for no selection, give nothing without touching the
    // database.
    if (row < 0 || row >= grid.rowCount()) return std::nullopt;
    std::optional<shared::InventoryInfo> item;
    const std::string id = CellText(grid, row, "ID");
    // An ID lookup that finds nothing falls through to the GUID lookup below, as does an empty ID.
    if (!id.empty()) item = ReadItemById(context_.Connection(), id);
    if (!item) {
        const std::string guid = CellText(grid, row, "GUID");
        std::string server = CellText(grid, row, "Server");
        if (server.empty()) server = context_.ServerSelected();
        if (!guid.empty()) item = ReadItemByGuid(context_.Connection(), server, guid);
    }
    if (!item) return std::nullopt;
    // The comment is read under the item's stored server and GUID, not under the grid cells, so it
    // matches what SaveComment later writes.
    TShownItem shown{*item, ReadItemComment(context_.Connection(), item->Server, item->GUID)};
    return shown;
}

std::string TInventoryPage::Description(const TShownItem& shown) {
    return ItemDescriptionHtml(shown.item, shown.comment, context_.Verbage(), context_.Grader());
}

bool TInventoryPage::SaveComment(const TShownItem& shown, const std::string& comment) {
    return SaveItemComment(context_.Connection(), shown.item.Server, shown.item.GUID, comment);
}

bool TInventoryPage::DeleteToon(const TShownItem& shown) {
    const auto& item = shown.item;
    std::string where, what;
    std::vector<std::pair<std::string, std::string>> params;
    // The order is chest, then hook, then holder: an item with a chest deletes only that chest's
    // rows on its server, even when it also names a holder.
    if (!shared::IsBlank(item.Chest)) {
        where = "Server=:Server and Chest=:Chest";
        params = {{"Server", item.Server}, {"Chest", item.Chest}};
        what = "the chest " + item.Chest + " of " + item.Server;
    } else if (!shared::IsBlank(item.Hook)) {
        where = "Server=:Server and Hook=:Hook";
        params = {{"Server", item.Server}, {"Hook", item.Hook}};
        what = "the hook " + item.Hook + " of " + item.Server;
    } else {
        // With no chest, hook or holder there is nothing to delete, and no prompt appears.
        if (shared::IsBlank(item.InvToonName)) return false;
        where = "InvToonName=:InvToonName";
        params = {{"InvToonName", item.InvToonName}};
        what = item.InvToonName;
    }
    try {
        // The count comes from its own read-only transaction before the prompt, while the logged
        // number is what the delete reports; the two can differ if rows change in between.
        const auto count = CountRows(context_.Connection(), where, params);
        if (!context_.Prompts().Confirm("Confirmation",
                                        "Delete all " + std::to_string(count) + " items of " + what + "?"))
            return false;
        const auto deleted = DeleteRows(context_.Connection(), where, params);
        context_.Log("Deleted " + std::to_string(deleted) + " items of " + what + ".");
    } catch (const std::exception& e) {
        context_.Prompts().Message("SQL Exception " + std::string(e.what()));
        return false;
    }
    // Refresh runs only after a successful delete; a declined prompt or an error returns before
    // it.
    context_.Grid().Refresh();
    return true;
}

bool TInventoryPage::DeleteGuid(const TShownItem& shown) {
    try {
        // Deletes without confirmation, and the deleted row count is not used.
        DeleteRows(context_.Connection(), "Server=:Server and GUID=:GUID",
                   {{"Server", shown.item.Server}, {"GUID", shown.item.GUID}});
    } catch (const std::exception& e) {
        context_.Prompts().Message("SQL Exception " + std::string(e.what()));
        return false;
    }
    context_.Grid().Refresh();
    return true;
}

bool TInventoryPage::ShowAllCommented() {
    // The server parameter is bound to both tables, and octet_length excludes rows whose comment
    // is stored empty.
    return context_.RunGrid({"Select Inventory.*,ItemComments.comments from itemcomments,Inventory where "
                             "Inventory.Server=:Server "
                             "and ItemComments.server=:Server and Inventory.GUID=ItemComments.GUID and "
                             "octet_length(itemcomments.comments)>0 order by inventory.ItemName",
                             {{"Server", context_.ServerSelected()}}});
}

} // namespace lodemere
