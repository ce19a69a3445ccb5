/*
 * Reads and writes the saved views of the VIEWS table and composes the extra filter lines of mule
 * views from the Mules table. Each method opens its own FbTransaction on the shared connection,
 * read-only for lookups, and the two writing methods call Commit only after Execute has returned.
 * Any exception is caught inside the method, its text is kept in lastError_ and a neutral result
 * is returned; a call that gets through clears lastError_, so LastError always describes the most
 * recent call.
 */
#include "companion/core/ViewStore.h"

#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "shared/TextHelpers.h"

namespace lodemere {

using db::FbCursor;
using db::FbStatement;
using db::FbTransaction;
using db::TxMode;

std::vector<std::string> TViewStore::ListViewNames() {
    std::vector<std::string> names;
    try {
        FbTransaction tx(connection_, TxMode::ReadOnly);
        FbStatement st(tx, "Select ViewName FROM Views order by ViewName");
        FbCursor cur = st.Open();
        while (cur.Next())
            names.push_back(cur.Text("ViewName"));
        lastError_.clear();
    } catch (const std::exception& e) {
        lastError_ = e.what();
        // Rows read before the failure are dropped, so the caller gets either the full list or an
        // empty one.
        names.clear();
    }
    return names;
}

bool TViewStore::ViewNameExists(const std::string& name, NameMatch match) {
    try {
        FbTransaction tx(connection_, TxMode::ReadOnly);
        // With IgnoreCase both sides are upper-cased, the column by Upper() and the parameter by
        // UpperAscii, so "mule x" finds "Mule X"; Exact compares the name as stored.
        FbStatement st(tx, match == NameMatch::Exact
                               ? "Select Count(ID) FROM VIEWS WHERE ViewName=:ViewName"
                               : "Select Count(ID) FROM VIEWS WHERE Upper(ViewName)=:ViewName");
        st.SetText("ViewName", match == NameMatch::Exact ? name : shared::UpperAscii(name));
        FbCursor cur = st.Open();
        lastError_.clear();
        // Count always yields one row; false means no such name, or an error when LastError is not
        // empty.
        return cur.Next() && cur.Int64(size_t{0}) > 0;
    } catch (const std::exception& e) {
        lastError_ = e.what();
        return false;
    }
}

bool TViewStore::SaveView(const TView& view) {
    try {
        // The existence check and the write share this transaction, so both see the same state of
        // the table.
        FbTransaction tx(connection_);
        bool exists = false;
        {
            FbStatement st(tx, "Select Count(ID) FROM VIEWS WHERE ViewName=:ViewName");
            st.SetText("ViewName", view.name);
            FbCursor cur = st.Open();
            exists = cur.Next() && cur.Int64(size_t{0}) > 0;
        }
        FbStatement st(tx, exists
                               ? "UPDATE VIEWS SET ViewName=:ViewName,ViewFilter=:ViewFilter,"
                                 "ViewDisplay=:ViewDisplay,ViewOrderBy=:ViewOrderBy,Comments=:Comments "
                                 "WHERE ViewName=:ViewName"
                               : "INSERT INTO VIEWS(ViewName, ViewFilter, ViewOrderBy,ViewDisplay,Comments) "
                                 "VALUES (:ViewName, :ViewFilter, :ViewOrderBy,:ViewDisplay,:Comments)");
        st.SetText("ViewName", view.name);
        // The name goes as text, the four line lists as blobs.
        st.SetBlob("ViewFilter", view.filter);
        st.SetBlob("ViewOrderBy", view.sort);
        st.SetBlob("ViewDisplay", view.display);
        st.SetBlob("Comments", view.comments);
        st.Execute();
        tx.Commit();
        lastError_.clear();
        return true;
    } catch (const std::exception& e) {
        lastError_ = e.what();
        return false;
    }
}

bool TViewStore::DeleteView(const std::string& name) {
    try {
        FbTransaction tx(connection_);
        // A blank value does not match rows whose name is null, so for a blank name those rows are
        // named explicitly.
        FbStatement st(tx, std::string("DELETE FROM VIEWS WHERE ViewName=:ViewName") +
                               (shared::IsBlank(name) ? " or ViewName is null " : ""));
        st.SetText("ViewName", name);
        st.Execute();
        tx.Commit();
        lastError_.clear();
        return true;
    } catch (const std::exception& e) {
        lastError_ = e.what();
        return false;
    }
}

std::optional<TView> TViewStore::LoadView(const std::string& name, NameMatch match) {
    try {
        FbTransaction tx(connection_, TxMode::ReadOnly);
        FbStatement st(tx, match == NameMatch::Exact
                               ? "Select * FROM Views where ViewName=:TheViewName"
                               : "Select * FROM Views where Upper(ViewName)=:TheViewName");
        st.SetText("TheViewName", match == NameMatch::Exact ? name : shared::UpperAscii(name));
        FbCursor cur = st.Open();
        // lastError_ is cleared before the row is read, so nullopt with an empty LastError means
        // there is no such view. With IgnoreCase several rows can match; only the first one read
        // is used, and without an order its choice is not fixed.
        lastError_.clear();
        if (!cur.Next()) return std::nullopt;
        TView v;
        v.name = cur.Text("ViewName");
        v.filter = cur.Text("ViewFilter");
        v.sort = cur.Text("ViewOrderBy");
        v.display = cur.Text("ViewDisplay");
        v.comments = cur.Text("Comments");
        return v;
    } catch (const std::exception& e) {
        lastError_ = e.what();
        return std::nullopt;
    }
}

TBoundSql TViewStore::MuleFilterLines(const std::string& server, const std::string& viewName) {
    TBoundSql out;
    if (!shared::StartsWithText("Mule", viewName)) return out;
    try {
        FbTransaction tx(connection_, TxMode::ReadOnly);
        FbStatement st(tx, "Select Toon FROM Mules where Server=:Server and Rule=:Rule");
        st.SetText("Server", server);
        st.SetText("Rule", viewName);
        FbCursor cur = st.Open();
        std::string notOnMule;
        // Each mule of the rule gets a numbered parameter holding "server-toon". Example: server
        // "Frost" with toons "A" and "B" gives "InvToonName<>:MuleToon0 and
        // InvToonName<>:MuleToon1" bound to "Frost-A" and "Frost-B".
        for (int i = 0; cur.Next(); ++i) {
            const std::string name = "MuleToon" + std::to_string(i);
            notOnMule += std::string(i ? " and " : "") + "InvToonName<>:" + name;
            out.params.emplace_back(name, server + "-" + cur.Text("Toon"));
        }
        lastError_.clear();
        // No mule for this rule on this server: both sql and params stay empty, so BuildViewSql
        // adds nothing.
        if (out.params.empty()) return out;
        // Two filter lines: an item stays when it is in a chest (Chest above a blank) or is on
        // none of the rule's mules, and no item listed in MULEPROTECT stays.
        out.sql = shared::LinesText(
            {"(Chest>' ' or ( " + notOnMule + ") )",
             "(not exists (select 1 from MULEPROTECT  where Inventory.GUID=MuleProtect.GUID))"});
    } catch (const std::exception& e) {
        lastError_ = e.what();
        // Parameters collected before the failure are dropped as well.
        out = {};
    }
    return out;
}

} // namespace lodemere
