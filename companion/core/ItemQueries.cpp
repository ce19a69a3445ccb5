/*
 * Read and write helpers over one FbConnection. Each opens its own transaction, binds every value
 * as a named parameter, and turns errors into an empty answer. ReadItem maps the first row of a
 * query onto InventoryInfo fields by column name. Column collects the first column of every row.
 * SaveItemComment is the only writer: it updates, falls back to inserting, and commits both in one
 * transaction.
 */
#include "companion/core/ItemQueries.h"

#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "shared/TextHelpers.h"

namespace lodemere {

using db::FbCursor;
using db::FbStatement;
using db::FbTransaction;
using db::TxMode;

namespace {
using Params = std::vector<std::pair<std::string, std::string>>;

// Opens a read-only transaction and reads only the first row. Any exception gives nullopt, just as
// no row does, so callers cannot tell the two apart.
std::optional<shared::InventoryInfo> ReadItem(db::FbConnection& connection, const std::string& sql,
                                              const Params& params) {
    try {
        FbTransaction tx(connection, TxMode::ReadOnly);
        FbStatement st(tx, sql);
        for (const auto& [n, v] : params)
            st.SetText(n, v);
        FbCursor cur = st.Open();
        if (!cur.Next()) return std::nullopt;
        shared::InventoryInfo item;
        for (size_t i = 0; i < cur.ColumnCount(); ++i)
            if (std::string* field = shared::ItemField(item, cur.ColumnName(i))) *field = cur.Text(i);
        return item;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// An error part-way returns the rows read before it; an error before the first row returns an
// empty list.
std::vector<std::string> Column(db::FbConnection& connection, const std::string& sql, const Params& params) {
    std::vector<std::string> out;
    try {
        FbTransaction tx(connection, TxMode::ReadOnly);
        FbStatement st(tx, sql);
        for (const auto& [n, v] : params)
            st.SetText(n, v);
        FbCursor cur = st.Open();
        while (cur.Next())
            out.push_back(cur.Text(size_t{0}));
    } catch (const std::exception&) {
    }
    return out;
}
} // namespace

// "All" goes through SameText, while the three pick texts must match exactly. kPickServerFirst
// counts as no choice as well.
bool IsNoChoice(const std::string& text) {
    return shared::IsBlank(text) || shared::SameText(text, "All") || text == kPickAServer ||
           text == kPickAToon || text == kPickServerFirst;
}

std::optional<shared::InventoryInfo> ReadItemById(db::FbConnection& connection, const std::string& id) {
    return ReadItem(connection, "Select * from Inventory where ID=:ID", {{"ID", id}});
}

std::optional<shared::InventoryInfo> ReadItemByGuid(db::FbConnection& connection, const std::string& server,
                                                    const std::string& guid) {
    return ReadItem(connection, "Select * from Inventory where Server=:Server and GUID=:GUID",
                    {{"Server", server}, {"GUID", guid}});
}

std::string ReadItemComment(db::FbConnection& connection, const std::string& server,
                            const std::string& guid) {
    const auto rows =
        Column(connection, "Select Comments from ItemComments where Server=:Server and GUID=:GUID",
               {{"Server", server}, {"GUID", guid}});
    // Only the first row counts when several match.
    return rows.empty() ? std::string() : rows.front();
}

// Runs the update first; when it changes no row, an insert follows in the same transaction.
// Returns true only after Commit returns. Errors are written to the connection's log and give
// false.
bool SaveItemComment(db::FbConnection& connection, const std::string& server, const std::string& guid,
                     const std::string& comment) {
    try {
        FbTransaction tx(connection);
        FbStatement update(tx,
                           "UPDATE ItemComments SET Comments=:Comments WHERE Server=:Server and GUID=:GUID");
        // The comment is bound as a blob; server and GUID are bound as text.
        update.SetBlob("Comments", comment);
        update.SetText("Server", server);
        update.SetText("GUID", guid);
        if (update.Execute() == 0) {
            FbStatement insert(
                tx, "INSERT INTO ItemComments(Server,GUID,Comments) VALUES (:Server,:GUID,:Comments)");
            insert.SetText("Server", server);
            insert.SetText("GUID", guid);
            insert.SetBlob("Comments", comment);
            insert.Execute();
        }
        tx.Commit();
        return true;
    } catch (const std::exception& e) {
        connection.WriteLog(std::string("SaveItemComment: ") + e.what());
        return false;
    }
}

std::vector<std::string> ServerNames(db::FbConnection& connection) {
    // Server>'' leaves out empty server names, and NULL ones too, since that comparison is not
    // true for NULL.
    return Column(connection, "Select Distinct Server FROM Inventory where Server>'' order by Server", {});
}

std::vector<std::string> ToonNames(db::FbConnection& connection, const std::string& server) {
    return Column(connection, "Select Distinct Toon FROM TOONS where Server=:Server order by Toon",
                  {{"Server", server}});
}

std::vector<std::string> ChestNames(db::FbConnection& connection, const std::string& server) {
    return Column(connection,
                  "Select Distinct chest FROM Inventory where Server=:Server and chest>'' order by Chest",
                  {{"Server", server}});
}

// Returns the first column of the first row, which is the highest FreeSpace under the DESC order,
// as text. Two carried packs and 30 counted items give 102 + 48 − 30 = 120.
std::string FreeSpace(db::FbConnection& connection, const std::string& key) {
    const auto rows = Column(
        connection,
        "select (102+24*((select Count(*) from Inventory inv2 where (Inv2.Pack>-1 and Inv2.InvToonName=:Key "
        "and "
        "Inv2.InvToonName=Inventory.InvToonName and ItemClass=10) )))-Count(Inventory.ID) as FreeSpace, "
        "InvToonName "
        "from inventory,Toons where Inventory.InvToonName=:Key and Toons.Server=Inventory.server and "
        "Toons.Toon=Inventory.Toon and Inventory.Pack>-1 and Inventory.EquippedSlots=0 and "
        "Inventory.ItemClass<>10 "
        "and Inventory.ItemClass<>38 group by Inventory.InvToonName,Toons.mybu order by FreeSpace DESC",
        {{"Key", key}});
    return rows.empty() ? std::string() : rows.front();
}

} // namespace lodemere
