/*
 * Stores what the plugins report (inventory items, characters, colour rows, atlas entries,
 * paper-doll images, spells and receive marks) through a work thread's own connection to the
 * database. ConnectThreadDatabase must run first: it opens the connection, keeps those of the
 * known item and character fields that exist as columns, and builds the insert and update SQL from
 * them. Each statement the store methods run goes through Prepared, which caches it by its SQL
 * text and binds it to the single burst transaction that Tx opens on demand and CommitBurst or
 * RollbackBurst ends. MarkMessage and UndoMessage set and undo a savepoint for each message within
 * the burst. On a remote database holding STORELOCKS, LockKey rows make two companions store the
 * same thing one after the other, and MetOthersWork tells the caller which failures mean running
 * the message again.
 */
#include "companion/core/DMFBThread.h"

#include <algorithm>

#include "companion/core/DatabaseSchema.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbError.h"
#include "shared/NumberFormat.h"
#include "shared/TextHelpers.h"

namespace lodemere {

using db::FbCursor;
using db::FbStatement;
using shared::InventoryInfo;
using shared::Trim;

namespace {
// Puts `before` ahead of each name and `between` between them, e.g. {"A","B"} with ":" and ","
// gives ":A,:B"; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& names, const std::string& before, const std::string& between) {
    std::string s;
    for (size_t i = 0; i < names.size(); ++i) s += (i ? between : "") + before + names[i];
    return s;
}

// What a value binds as: "NM" (the plugin could not read it) and blanks become an empty text, which the
// layer turns into NULL for a number column and an empty string for a text column.
std::string Bound(const std::string& value, bool trimmedTest) {
    // The trim is only for the test; a kept value is bound untrimmed. E.g. " NM " binds as empty
    // text with trimmedTest set, but as " NM " without it.
    const std::string t = trimmedTest ? Trim(value) : value;
    if (t == "NM" || t.empty()) return {};
    return value;
}

// Bound's test without a copy: true when the value binds as an empty text.
bool IsNotAValue(const std::string& value, bool trimmedTest) {
    // Gives the same answer as Bound(value, trimmedTest).empty(), but reads through a string_view
    // so no string is built for each bound field.
    std::string_view v = value;
    if (trimmedTest) { // as Trim: every byte up to the blank goes
        while (!v.empty() && static_cast<unsigned char>(v.front()) <= ' ') v.remove_prefix(1);
        while (!v.empty() && static_cast<unsigned char>(v.back()) <= ' ') v.remove_suffix(1);
    }
    return v.empty() || v == "NM";
}

// An inventory name has the form "server-toon" and is split at its first dash, e.g. "S-Ann" gives
// "S"; a name with no dash is all server.
std::string ServerOf(const std::string& inv) {
    const size_t dash = inv.find('-');
    return dash == std::string::npos ? inv : inv.substr(0, dash);
}
// Everything after the first dash, so "S-Ann-Lee" gives "Ann-Lee"; a name with no dash gives an
// empty toon.
std::string ToonOf(const std::string& inv) {
    const size_t dash = inv.find('-');
    return dash == std::string::npos ? std::string() : inv.substr(dash + 1);
}
} // namespace

// Replaces a raw workmanship count with the count divided by its divisor, formatted with the
// pattern 000.000, and clears the divisor so it is not stored. A missing, non-numeric or
// non-positive divisor, or a non-integer workmanship, leaves the item as it was.
void NormaliseWorkmanship(InventoryInfo& item) {
    const auto divisor = shared::ParseFloat(Trim(item.WorkmanshipDivisor));
    if (!divisor || *divisor <= 0) return;
    const auto work = shared::ParseInt(Trim(item.Workmanship));
    if (!work) return;
    item.Workmanship = shared::FormatFloat(static_cast<double>(*work) / *divisor, "000.000");
    item.WorkmanshipDivisor.clear();
}

// The three helpers get a callback into Prepared, so their statements share this object's
// statement cache and burst transaction.
TDMFBThread::TDMFBThread(std::string dataBaseName, db::Credentials credentials, const plimo::TVerbageClass& verbage,
                         Log log)
    : dataBaseName_(std::move(dataBaseName)), credentials_(std::move(credentials)), verbage_(verbage),
      log_(std::move(log)), common_([this](const std::string& sql) -> FbStatement& { return Prepared(sql); }, verbage),
      toonQueue_([this](const std::string& sql) -> FbStatement& { return Prepared(sql); }),
      dcs_([this](const std::string& sql) -> FbStatement& { return Prepared(sql); }, log_) {}

// Rolls back whatever burst is still open before closing.
TDMFBThread::~TDMFBThread() { Disconnect(); }

// Names as TableColumns reports them; the `has` test below compares them with the upper-cased
// field name, so a column matches only when it is reported in upper case.
std::vector<std::string> TDMFBThread::ColumnsOf(const std::string& table) {
    std::vector<std::string> names;
    for (const auto& c : TableColumns(cnAsheron_, table)) names.push_back(c.name);
    return names;
}

bool TDMFBThread::ConnectThreadDatabase(std::string& error) {
    // Drops the statements and any burst of an earlier connection before opening again.
    Disconnect();
    try {
        cnAsheron_.SetLog(log_);
        cnAsheron_.Open(dataBaseName_, credentials_);
        const auto has = [](const std::vector<std::string>& cols, const std::string& name) {
            return std::find(cols.begin(), cols.end(), shared::UpperAscii(name)) != cols.end();
        };
        // The item lists keep ItemFields order, filtered to the columns this database has, so an
        // older table with fewer columns still stores; itemColumns_ and itemMembers_ stay index
        // for index.
        const auto inventory = ColumnsOf("INVENTORY");
        itemColumns_.clear();
        itemMembers_.clear();
        for (const auto& f : shared::ItemFields())
            if (has(inventory, f.Name)) {
                itemColumns_.push_back(f.Name);
                itemMembers_.push_back(f.Member);
            }
        const auto toons = ColumnsOf("TOONS");
        toonColumns_.clear();
        for (const auto& f : shared::CharacterFields())
            if (has(toons, f.Name)) toonColumns_.push_back(f.Name);
        // Thrown into the catch below, which reports the text and closes the connection again.
        if (itemColumns_.empty() || toonColumns_.empty()) throw db::FbError("the inventory tables are missing");
        // E.g. columns GUID and Server give "INSERT INTO INVENTORY(GUID,Server) VALUES
        // (:GUID,:Server)".
        insertItemSql_ = "INSERT INTO INVENTORY(" + Joined(itemColumns_, "", ",") + ") VALUES (" +
                         Joined(itemColumns_, ":", ",") + ")";
        std::vector<std::string> sets;
        for (const auto& n : itemColumns_) sets.push_back(" " + n + "=:" + n);
        // E.g. the same columns give "UPDATE INVENTORY SET GUID=:GUID, Server=:Server WHERE
        // Server=:Server and GUID=:GUID".
        updateItemSql_ = "UPDATE INVENTORY SET" + Joined(sets, "", ",") + " WHERE Server=:Server and GUID=:GUID";
        insertToonSql_ = "INSERT INTO Toons(" + Joined(toonColumns_, "", ",") + ") VALUES (" +
                         Joined(toonColumns_, ":", ",") + ")";
        sets.clear();
        for (const auto& n : toonColumns_) sets.push_back(" " + n + "=:" + n);
        updateToonSql_ = "UPDATE Toons SET" + Joined(sets, "", ",") + " WHERE Toon=:Toon and Server=:Server";
        // Without the table, ReadReceiveMark answers 0 and WriteReceiveMark does nothing.
        hasReceiveMarks_ = TableExists(cnAsheron_, "RECEIVEMARKS");
        // Only a remote database with STORELOCKS counts as shared; that turns on LockKey and
        // UnlockKey and makes duplicate-key errors count as others' work.
        sharesDatabase_ = cnAsheron_.Target().remote && TableExists(cnAsheron_, "STORELOCKS");
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        Disconnect();
        return false;
    }
}

void TDMFBThread::Disconnect() {
    // The cached statements go first, before the transaction they are bound to is rolled back and
    // the connection closed.
    prepared_.clear();
    if (tx_) {
        try {
            if (cnAsheron_.IsOpen()) tx_->Rollback();
        } catch (...) {
            // Nothing of it was committed; the connection goes next.
        }
        tx_.reset();
    }
    cnAsheron_.Close();
}

void TDMFBThread::BeginBurst() {
    // A burst already open is kept, so every Tx call until a commit or rollback shares one
    // transaction.
    if (tx_) return;
    // Another connection (the main window's, or another companion's on a server) may hold what this burst
    // needs while it waits for what this one holds; the engine does not always see such a ring. So a wait
    // is bounded and ends as a conflict, which the work thread answers by committing its burst (ending
    // the other's wait) and running the message again.
    constexpr int kLockWaitSeconds = 2;
    tx_ = std::make_unique<db::FbTransaction>(cnAsheron_, db::TxMode::ReadWrite, kLockWaitSeconds);
}

void TDMFBThread::CommitBurst() {
    // tx_ is emptied before Commit, so even when Commit throws the next Tx opens a fresh
    // transaction instead of reusing a failed one.
    if (!tx_) return;
    auto tx = std::move(tx_);
    tx->Commit();
}

void TDMFBThread::RollbackBurst() {
    // Emptied first for the same reason; a failing rollback is swallowed, since the transaction is
    // given up either way.
    if (!tx_) return;
    auto tx = std::move(tx_);
    try {
        tx->Rollback();
    } catch (...) {
    }
}

// Both kept prepared: a savepoint is taken for every message.
void TDMFBThread::MarkMessage() { Prepared("SAVEPOINT LODEMERE_MSG").Execute(); }
// Undoes only the work since the last MarkMessage and leaves the rest of the burst; taking the
// savepoint again under the same name replaces the earlier mark.
void TDMFBThread::UndoMessage() { Prepared("ROLLBACK TO SAVEPOINT LODEMERE_MSG").Execute(); }

// Opens a burst when none is open, so any statement use starts one.
db::FbTransaction& TDMFBThread::Tx() {
    BeginBurst();
    return *tx_;
}

// Statements are cached by their exact SQL text, so texts built at connect reuse one statement per
// shape. A new one is prepared under the current burst; when preparing fails the empty slot is
// erased so the map holds no null entry. A cached one is moved to the current burst, which may be
// new since the last commit, and its parameters are cleared so no value of an earlier use is left
// bound.
FbStatement& TDMFBThread::Prepared(const std::string& sql) {
    auto& slot = prepared_[sql];
    if (!slot) {
        try {
            slot = std::make_unique<FbStatement>(Tx(), sql);
        } catch (...) {
            prepared_.erase(sql);
            throw;
        }
    } else {
        slot->UseTransaction(Tx());
        slot->ClearParameters();
    }
    return *slot;
}

std::uint64_t TDMFBThread::ReadReceiveMark(const std::string& journalId) {
    // Answers 0 when the table is missing, when the journal has no row, and when the stored value
    // is not positive.
    if (!hasReceiveMarks_) return 0;
    FbStatement& st = Prepared("SELECT StoredSeq FROM RECEIVEMARKS WHERE JournalID=:JournalID");
    st.SetText("JournalID", journalId);
    FbCursor cur = st.Open();
    const std::int64_t seq = cur.Next() ? cur.Int64(size_t{0}) : 0;
    cur.Close();
    return seq > 0 ? static_cast<std::uint64_t>(seq) : 0;
}

void TDMFBThread::WriteReceiveMark(const std::string& journalId, std::uint64_t seq) {
    if (!hasReceiveMarks_) return;
    // Matching on JournalID keeps one row per journal, replaced by each newer sequence.
    FbStatement& st = Prepared("UPDATE OR INSERT INTO RECEIVEMARKS (JournalID, StoredSeq) VALUES (:JournalID, "
                               ":StoredSeq) MATCHING (JournalID)");
    st.SetText("JournalID", journalId);
    st.SetInt64("StoredSeq", static_cast<std::int64_t>(seq));
    st.Execute();
}

// Lock conflicts always count as another connection's work; duplicate keys count only on a shared
// database, where another companion may have inserted the same lock key or row first.
bool TDMFBThread::MetOthersWork(const std::exception& e) const {
    const auto* fb = dynamic_cast<const db::FbError*>(&e);
    return fb && (fb->IsConflict() || (sharesDatabase_ && fb->IsDuplicateKey()));
}

void TDMFBThread::LockKey(const std::string& key) {
    // The key row is inserted inside the burst, so a second companion inserting the same key has
    // to wait for it, bounded by the burst's lock wait, or fails with an error that MetOthersWork
    // reports as others' work.
    if (!sharesDatabase_) return;
    FbStatement& st = Prepared("INSERT INTO STORELOCKS (LockKey) VALUES (:LockKey)");
    st.SetText("LockKey", key);
    st.Execute();
}

void TDMFBThread::UnlockKey(const std::string& key) {
    // Does nothing unless the database is shared, matching LockKey.
    if (!sharesDatabase_) return;
    FbStatement& st = Prepared("DELETE FROM STORELOCKS WHERE LockKey=:LockKey");
    st.SetText("LockKey", key);
    st.Execute();
}

// Reads the first column of the first row as the count, 0 when no row comes; the cursor is closed
// so the statement can be run again.
std::int64_t TDMFBThread::CountOf(FbStatement& st) {
    FbCursor cur = st.Open();
    const std::int64_t n = cur.Next() ? cur.Int64(size_t{0}) : 0;
    cur.Close();
    return n;
}

// ---------------------------------------------------------------- item rows

bool TDMFBThread::CheckServerName(const std::string& server) {
    // Only logs; every caller goes on storing whatever the answer.
    if (!shared::IsBlank(server)) return true;
    if (log_) log_("ooops missing server name.");
    return false;
}

// Takes the slot and container of the first row; the cursor lives in its own block so it is closed
// before DeleteItem runs. More than one row for the same server and GUID means duplicates: all of
// them are deleted and the item counts as not found, so StoreItem inserts one fresh row.
bool TDMFBThread::FindItemPosition(const InventoryInfo& item, std::string& slot, std::string& container) {
    CheckServerName(item.Server);
    FbStatement& st = Prepared("Select Container,ContainerSlot FROM INVENTORY WHERE Server=:Server and GUID=:GUID");
    st.SetText("Server", item.Server);
    st.SetText("GUID", item.GUID);
    int rows = 0;
    {
        FbCursor cur = st.Open();
        while (cur.Next()) {
            if (++rows == 1) {
                slot = cur.Text("ContainerSlot");
                container = cur.Text("Container");
            }
        }
    }
    if (rows > 1) {
        DeleteItem(item.Server, item.GUID);
        return false;
    }
    return rows == 1;
}

// Answers true whether or not any row was deleted.
bool TDMFBThread::DeleteItem(const std::string& server, const std::string& guid) {
    FbStatement& st = Prepared("DELETE FROM INVENTORY where Server=:Server and GUID=:GUID");
    st.SetText("Server", server);
    st.SetText("GUID", guid);
    st.Execute();
    return true;
}

// The row's place is read first so the items after it in its container move up one before it goes;
// no row, or duplicates that FindItemPosition has just deleted, answers false.
bool TDMFBThread::DeleteItemClosingGap(const std::string& server, const std::string& guid) {
    InventoryInfo item;
    item.Server = server;
    item.GUID = guid;
    std::string slot, container;
    if (!FindItemPosition(item, slot, container)) return false;
    CloseSlot(server, container, slot);
    return DeleteItem(server, guid);
}

bool TDMFBThread::IsChestItem(const std::string& server, const std::string& guid) {
    // Chest>'' holds only for a non-empty chest text, so rows with an empty or null chest are not
    // counted.
    FbStatement& st = Prepared("Select Count(ID) FROM Inventory WHERE Server=:Server and Guid=:Guid and Chest>''");
    st.SetText("Server", server);
    st.SetText("Guid", guid);
    return CountOf(st) > 0;
}

std::string TDMFBThread::ItemOwner(const std::string& server, const std::string& guid) {
    // Only the GUID is trimmed here; an empty owner means no row was found.
    FbStatement& st = Prepared("Select InvToonName FROM Inventory WHERE Server=:Server and Guid=:Guid");
    st.SetText("Server", server);
    st.SetText("Guid", Trim(guid));
    FbCursor cur = st.Open();
    std::string owner;
    if (cur.Next()) {
        owner = cur.Text(size_t{0});
        cur.Close();
    }
    return owner;
}

// Makes room at a slot: every item of the server's container at that slot or after it moves one
// further, e.g. opening slot 3 turns slots 3, 4, 5 into 4, 5, 6.
void TDMFBThread::OpenSlot(const std::string& server, const std::string& container, const std::string& slot) {
    FbStatement& st = Prepared("UPDATE INVENTORY SET ContainerSlot=ContainerSlot+1 WHERE Server=:Server and "
                               "Container=:Container and ContainerSlot>=:ContainerSlot");
    st.SetText("Server", server);
    st.SetText("Container", Trim(container));
    st.SetText("ContainerSlot", Trim(slot));
    st.Execute();
}

// The inverse of OpenSlot; the row at the slot itself moves too (>=), so the caller deletes or
// rewrites it afterwards. E.g. closing slot 3 turns slots 3, 4, 5 into 2, 3, 4; a slot that is not
// a non-negative integer changes nothing.
void TDMFBThread::CloseSlot(const std::string& server, const std::string& container, const std::string& slot) {
    const auto s = shared::ParseInt(Trim(slot));
    if (!s || *s < 0) return;
    FbStatement& st = Prepared("UPDATE INVENTORY SET ContainerSlot=ContainerSlot-1 WHERE Server=:Server and "
                               "Container=:Container and ContainerSlot>=:ContainerSlot");
    st.SetText("Server", server);
    st.SetText("Container", Trim(container));
    st.SetInt64("ContainerSlot", *s);
    st.Execute();
}

// Sets one slot on every placed item (slot above -1) and every chest item of the container; a
// container that is not a number is bound as 0.
void TDMFBThread::SetContainerSlots(const std::string& server, const std::string& container, int slot) {
    FbStatement& st = Prepared("UPDATE INVENTORY SET ContainerSlot=:ContainerSlot WHERE Server=:Server and "
                               "Container=:Container and ( ContainerSlot>-1 or Chest>'' )");
    st.SetText("Server", server);
    st.SetInt64("Container", shared::IntOrDefault(Trim(container), 0));
    st.SetInt64("ContainerSlot", slot);
    st.Execute();
}

// True only when a row was updated.
bool TDMFBThread::SetItemSlot(const std::string& server, const std::string& guid, int slot) {
    FbStatement& st = Prepared("UPDATE INVENTORY SET ContainerSlot=:ContainerSlot WHERE Server=:Server and GUID=:GUID");
    st.SetText("Server", server);
    st.SetText("GUID", Trim(guid));
    st.SetInt64("ContainerSlot", slot);
    return st.Execute() > 0;
}

// Answers how many rows were deleted.
std::uint64_t TDMFBThread::DeleteStrays(const std::string& server, const std::string& container, int slot) {
    FbStatement& st = Prepared("DELETE FROM INVENTORY WHERE Server=:Server and Container=:Container and "
                               "ContainerSlot=:ContainerSlot");
    st.SetText("Server", server);
    st.SetInt64("Container", shared::IntOrDefault(Trim(container), 0));
    st.SetInt64("ContainerSlot", slot);
    return st.Execute();
}

bool TDMFBThread::ItemAtPosition(const std::string& inv, const std::string& guid, const std::string& slot,
                                 const std::string& container, const std::string& pack) {
    // All three position texts must parse as integers, else the answer is false without a query;
    // the server comes from the part of inv before its dash.
    const auto s = shared::ParseInt(Trim(slot));
    const auto c = shared::ParseInt(Trim(container));
    const auto p = shared::ParseInt(Trim(pack));
    if (!s || !c || !p) return false;
    FbStatement& st = Prepared("Select Count(ID) FROM INVENTORY WHERE Server=:Server and GUID=:GUID and "
                               "InvToonName=:InvToonName and Container=:Container and ContainerSlot=:ContainerSlot "
                               "and Pack=:Pack");
    st.SetText("Server", ServerOf(inv));
    st.SetText("GUID", Trim(guid));
    st.SetText("InvToonName", inv);
    st.SetInt64("Container", *c);
    st.SetInt64("ContainerSlot", *s);
    st.SetInt64("Pack", *p);
    return CountOf(st) > 0;
}

bool TDMFBThread::SetItemPosition(const std::string& inv, const std::string& guid, const std::string& slot,
                                  const std::string& container, const std::string& pack) {
    // An unparsable position is logged and not stored.
    const auto s = shared::ParseInt(Trim(slot));
    const auto c = shared::ParseInt(Trim(container));
    const auto p = shared::ParseInt(Trim(pack));
    if (!s || !c || !p) {
        if (log_) log_("Position not stored, not a number: " + inv + " " + guid + " " + slot + " " + container + " " + pack);
        return false;
    }
    // An item already in place costs only the count query and no write.
    if (ItemAtPosition(inv, guid, slot, container, pack)) return true;
    // The update also moves ownership: inv "S-Ann" sets InvToonName "S-Ann", Toon "Ann" and
    // matches Server "S".
    FbStatement& st = Prepared("UPDATE INVENTORY SET Container=:Container,ContainerSlot=:ContainerSlot,Pack=:Pack,"
                               "InvToonName=:InvToonName,Toon=:Toon WHERE Server=:Server and GUID=:GUID");
    st.SetInt64("Container", *c);
    st.SetInt64("ContainerSlot", *s);
    st.SetInt64("Pack", *p);
    st.SetText("InvToonName", inv);
    st.SetText("Toon", ToonOf(inv));
    st.SetText("Server", ServerOf(inv));
    st.SetText("GUID", Trim(guid));
    return st.Execute() > 0;
}

void TDMFBThread::SetStackAndValue(const std::string& inv, const std::string& guid, const std::string& stack,
                                   const std::string& value) {
    // A stack or value that is not a number is stored as 0; the row is found by its inventory
    // name, not by server.
    FbStatement& st = Prepared("UPDATE INVENTORY SET Stack=:Stack,TheValue=:TheValue WHERE InvToonName=:InvToonName "
                               "and GUID=:GUID");
    st.SetInt64("Stack", shared::IntOrDefault(Trim(stack), 0));
    st.SetInt64("TheValue", shared::IntOrDefault(Trim(value), 0));
    st.SetText("InvToonName", inv);
    st.SetText("GUID", Trim(guid));
    st.Execute();
}

// Removes every item row of that inventory; always answers true.
bool TDMFBThread::DeleteCharacterItems(const std::string& inv) {
    FbStatement& st = Prepared("DELETE FROM INVENTORY WHERE InvToonName=:InvToonName");
    st.SetText("InvToonName", inv);
    st.Execute();
    return true;
}

std::string TDMFBThread::CountPackItems(const std::string& inv) {
    // Pack>=0 counts only rows with a non-negative pack; the count is answered as decimal text.
    FbStatement& st = Prepared("Select Count(ID) FROM inventory where InvToonName=:InvToonName and Pack>=0");
    st.SetText("InvToonName", inv);
    return std::to_string(CountOf(st));
}

// Columns are copied by name through ItemField, and columns with no matching member are skipped.
// With no row the item stays default-built, so an empty GUID means not found, which
// StorePaperDollImage relies on.
InventoryInfo TDMFBThread::LoadItem(const std::string& server, const std::string& guid) {
    InventoryInfo item;
    FbStatement& st = Prepared("Select * FROM inventory where GUID=:GUID and Server=:Server");
    st.SetText("GUID", Trim(guid));
    st.SetText("Server", server);
    FbCursor cur = st.Open();
    if (cur.Next()) {
        for (size_t i = 0; i < cur.ColumnCount(); ++i)
            if (std::string* field = shared::ItemField(item, cur.ColumnName(i))) *field = cur.Text(i);
        cur.Close();
    }
    return item;
}

// Empty when the item has no comment row.
std::string TDMFBThread::ReadItemComment(const std::string& server, const std::string& guid) {
    FbStatement& st = Prepared("Select Comments from ItemComments where Server=:Server and GUID=:GUID");
    st.SetText("Server", server);
    st.SetText("GUID", Trim(guid));
    FbCursor cur = st.Open();
    std::string comment;
    if (cur.Next()) {
        comment = cur.Text("Comments");
        cur.Close();
    }
    return comment;
}

// Both item statements name the columns in itemColumns_ order, so column i is parameter i of either.
void TDMFBThread::BindItem(FbStatement& st, const InventoryInfo& item, bool forUpdate) {
    // Static so that `text` may refer to it. Updates test the value trimmed, inserts untrimmed. A
    // field that fails to bind is logged and the statement still runs with that parameter unset.
    static const std::string kNone;
    for (size_t i = 0; i < itemColumns_.size(); ++i) {
        const std::string& value = item.*itemMembers_[i];
        const std::string& text = IsNotAValue(value, forUpdate) ? kNone : value;
        try {
            st.SetTextAt(i, text);
        } catch (const std::exception& e) {
            if (log_) log_("Except Field " + itemColumns_[i] + " has value of " + text + " " + e.what());
        }
    }
}

// The item arrives as a copy, so normalising the workmanship leaves the caller's item unchanged.
void TDMFBThread::InsertItem(InventoryInfo item) {
    NormaliseWorkmanship(item);
    FbStatement& st = Prepared(insertItemSql_);
    BindItem(st, item, false);
    st.Execute();
}

// The update finds its row by the item's own Server and GUID.
void TDMFBThread::UpdateItem(InventoryInfo item) {
    CheckServerName(item.Server);
    NormaliseWorkmanship(item);
    FbStatement& st = Prepared(updateItemSql_);
    BindItem(st, item, true);
    st.Execute();
}

void TDMFBThread::StoreItem(InventoryInfo item, bool positional) {
    std::string slot, container;
    // The first lookup runs without a lock; only when the item is missing on a shared database is
    // the key taken and the lookup run again, so the second of two companions finds the first
    // one's row and updates it.
    bool found = FindItemPosition(item, slot, container);
    std::string lockKey;
    if (!found && sharesDatabase_) {
        // Another companion may be storing the same item now (one in a chest both characters see): its
        // key makes the two go one after the other, and the second finds the first one's row.
        lockKey = "ITEM " + item.Server + " " + Trim(item.GUID);
        LockKey(lockKey);
        found = FindItemPosition(item, slot, container);
    }
    {
        // Every item has exactly one comment row ready for the user's notes.
        FbStatement& comment = Prepared(
            "INSERT INTO ItemComments(Server,GUID,Comments) SELECT CAST(:Server AS VARCHAR(30)), "
            "CAST(:GUID AS VARCHAR(20)), '' FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM ItemComments "
            "WHERE Server=:Server and GUID=:GUID)");
        comment.SetText("Server", item.Server);
        comment.SetText("GUID", item.GUID);
        comment.Execute();
    }
    // The material name is filled from MaterialID before the row and its colours are stored.
    item.MaterialName = common_.MaterialNameOf(item.MaterialID);
    StoreItemColours(item);
    const auto newSlot = shared::ParseInt(Trim(item.ContainerSlot));
    // An item is placed only when positional storing is asked for and its slot is a non-negative
    // integer.
    const bool placed = positional && newSlot && *newSlot >= 0;
    if (found) {
        // A placed item that changed slot or container leaves its old slot closed and a new one
        // opened, e.g. moving from slot 2 to slot 5 of one container shifts slots 2 and above down
        // one, then 5 and above up one, and the update writes slot 5.
        if (placed && (Trim(item.ContainerSlot) != Trim(slot) || Trim(item.Container) != Trim(container))) {
            CloseSlot(item.Server, container, slot);
            OpenSlot(item.Server, item.Container, item.ContainerSlot);
        }
        UpdateItem(std::move(item));
    } else {
        // A new placed item opens its slot before it is inserted there.
        if (placed) OpenSlot(item.Server, item.Container, item.ContainerSlot);
        InsertItem(std::move(item));
    }
    // The key is released only when it was taken above.
    if (!lockKey.empty()) UnlockKey(lockKey);
}

// Each of the four colour sets becomes a colour row with the item's model and material; a set
// whose colour is 0 or not a number is skipped.
void TDMFBThread::StoreItemColours(const InventoryInfo& item) {
    const auto number = [](const std::string& text) { return shared::IntOrDefault(Trim(text), 0); };
    const std::string* const sets[4][5] = {
        {&item.Color1, &item.ColorRange1, &item.TextureIndex1, &item.TextureOld1, &item.TextureNew1},
        {&item.Color2, &item.ColorRange2, &item.TextureIndex2, &item.TextureOld2, &item.TextureNew2},
        {&item.Color3, &item.ColorRange3, &item.TextureIndex3, &item.TextureOld3, &item.TextureNew3},
        {&item.Color4, &item.ColorRange4, &item.TextureIndex4, &item.TextureOld4, &item.TextureNew4},
    };
    for (const auto& set : sets) {
        TDcsInfo r;
        r.Model = number(item.Model);
        r.Mtrl = number(item.MaterialID);
        r.Color = number(*set[0]);
        r.ColorRange = number(*set[1]);
        r.Texture = number(*set[2]);
        r.TextureOld = number(*set[3]);
        r.TextureNew = number(*set[4]);
        if (r.Color == 0) continue;
        try {
            // A new colour row is made under its key, so two companions never make it twice.
            std::string lockKey;
            // A copy, so the lookup leaves r as built for StoreDcsRecord.
            TDcsInfo known = r;
            // The key is taken only on a shared database and only when the row is not there yet;
            // the key holds colour, model, material and new texture.
            if (sharesDatabase_ && !dcs_.FindDcsRecord(known)) {
                lockKey = "DCS " + std::to_string(r.Color) + " " + std::to_string(r.Model) + " " +
                          std::to_string(r.Mtrl) + " " + std::to_string(r.TextureNew);
                LockKey(lockKey);
            }
            dcs_.StoreDcsRecord(r);
            if (!lockKey.empty()) UnlockKey(lockKey);
        } catch (const std::exception& e) {
            // Another companion's work in the way is the message's to run again, not a lost row.
            if (MetOthersWork(e) || !cnAsheron_.IsOpen()) throw;
            if (log_) log_("Colour row " + std::to_string(r.Color) + " of item " + item.GUID + " not stored: " + e.what());
        }
    }
}

// ---------------------------------------------------------------- characters and others

bool TDMFBThread::CharacterExists(const shared::CharacterInfo& toon) {
    // Counts the character's rows by server and name.
    FbStatement& st = Prepared("Select Count( GUID) FROM Toons WHERE Server=:Server and Toon=:Toon");
    st.SetText("Server", toon.Server);
    st.SetText("Toon", toon.Toon);
    return CountOf(st) > 0;
}

// A column with no matching member binds empty; updates test the value trimmed, inserts untrimmed,
// as for items.
void TDMFBThread::BindCharacter(FbStatement& st, shared::CharacterInfo record, bool forUpdate) {
    for (const auto& name : toonColumns_) {
        const std::string* value = shared::CharacterField(record, name);
        const std::string text = value ? Bound(*value, forUpdate) : std::string();
        try {
            st.SetText(name, text);
        } catch (const std::exception& e) {
            if (log_) log_("Except Field " + name + " has value of " + text + " " + e.what());
        }
    }
}

void TDMFBThread::StoreCharacter(const shared::CharacterInfo& toon) {
    // The existence check picks the update or insert text built at connect.
    const bool exists = CharacterExists(toon);
    FbStatement& st = Prepared(exists ? updateToonSql_ : insertToonSql_);
    BindCharacter(st, toon, exists);
    st.Execute();
}

void TDMFBThread::SetCharacterLocation(const std::string& toon, const std::string& server, const std::string& landBlock,
                                       const std::string& ns, const std::string& ew) {
    // The texts are bound as given, without trimming.
    FbStatement& st = Prepared("Update Toons Set LandBlock=:LandBlock,Latns=:LatNS,LngEW=:LngEW WHERE Toon=:Toon and "
                               "Server=:Server");
    st.SetText("LandBlock", landBlock);
    st.SetText("LatNS", ns);
    st.SetText("LngEW", ew);
    st.SetText("Toon", toon);
    st.SetText("Server", server);
    st.Execute();
}

void TDMFBThread::InsertAtlasLocation(const InventoryInfo& item) {
    // The next AtlasID is the highest one plus 1, so an empty table starts at 1.
    FbStatement& st = Prepared(
        "insert into atlas (atlasid,Latitude,Longitude,Name,Dungeon_id,Description,Arrival_latitude,"
        "Arrival_longitude) values ((Select coalesce(Max(AtlasID),0)+1 from atlas),:Latitude,:Longitude,:Name,"
        ":Dungeon_id,:Description,:Arrival_latitude,:Arrival_longitude)");
    // Unparsable coordinates are stored as 0.0.
    const auto number = [](const std::string& text) {
        const auto v = shared::ParseLooseFloat(text);
        return v ? *v : 0.0;
    };
    // Item fields carry the atlas entry: ProtAcid and ProtBludgeon are the location, ProtCold and
    // ProtElectrical the arrival point, UberGrade the dungeon id.
    st.SetDouble("Latitude", number(item.ProtAcid));
    st.SetDouble("Longitude", number(item.ProtBludgeon));
    st.SetText("Name", "NEW-" + item.ItemName);
    st.SetText("Dungeon_id", item.UberGrade);
    st.SetText("Description", item.Description);
    // Without ProtCold the arrival parameters are left unset.
    if (!item.ProtCold.empty()) {
        st.SetDouble("Arrival_latitude", number(item.ProtCold));
        st.SetDouble("Arrival_longitude", number(item.ProtElectrical));
    }
    st.Execute();
}

bool TDMFBThread::StorePaperDollImage(const std::string& guid, const std::string& server, const std::string& picture) {
    // The GUID must be a non-zero integer and the item must have a row, else nothing is stored and
    // the answer is false.
    const auto id = shared::ParseInt(Trim(guid));
    if (!id || *id == 0) return false;
    const InventoryInfo item = LoadItem(server, Trim(guid));
    if (item.GUID.empty()) return false;
    // The 22 appearance columns: model, material and five values for each of the four colour sets.
    static const char* const kColumns[] = {
        "Model",         "MaterialID",  "Color1",        "ColorRange1", "TextureIndex1", "TextureOld1",
        "TextureNew1",   "Color2",      "ColorRange2",   "TextureIndex2", "TextureOld2", "TextureNew2",
        "Color3",        "ColorRange3", "TextureIndex3", "TextureOld3", "TextureNew3",   "Color4",
        "ColorRange4",   "TextureIndex4", "TextureOld4", "TextureNew4"};
    std::vector<std::string> names(std::begin(kColumns), std::end(kColumns));
    std::vector<std::string> all{"GUID", "bmp"};
    all.insert(all.end(), names.begin(), names.end());
    // Matching on the appearance columns and not on GUID, so items that look alike share one image
    // row, and the GUID written there is the latest item's.
    FbStatement& st = Prepared("UPDATE OR INSERT INTO PDIMAGES(" + Joined(all, "", ",") + ") Values ( " +
                               Joined(all, ":", ",") + ") MATCHING (" + Joined(names, "", ",") + ")");
    st.SetInt64("GUID", *id);
    st.SetBlob("bmp", picture);
    // Each appearance value comes from the stored item row; a missing or non-numeric one is bound
    // as 0.
    for (const auto& n : names) {
        const std::string* v = shared::ItemField(item, n);
        st.SetInt64(n, v ? shared::IntOrDefault(Trim(*v), 0) : 0);
    }
    st.Execute();
    return true;
}

void TDMFBThread::StoreSpells(const std::vector<std::vector<std::string>>& rows) {
    // Every plugin sends the same table; two companions store it one after the other.
    LockKey("SPELLS");
    FbStatement& st = Prepared(
        "UPDATE OR INSERT INTO Spells(SpellName,SpellDescript,SpellSchool,SpellID,Difficulty,SpellVersion,"
        "SpellType,Flags,EffectOnCaster,EffectOnTarget,Effect,Component) Values (:SpellName,:SpellDescript,"
        ":SpellSchool,:SpellID,:Difficulty,:SpellVersion,:SpellType,:Flags,:EffectOnCaster,:EffectOnTarget,"
        ":Effect,:Component) Matching (SpellID)");
    // A row's columns arrive in this order: index 0 is SpellID, 1 and 2 are bound as text, the
    // rest as integers.
    static const char* const kOrder[] = {"SpellID",     "SpellName", "SpellDescript",  "SpellSchool",
                                         "Difficulty",  "SpellVersion", "SpellType",   "Flags",
                                         "EffectOnCaster", "EffectOnTarget", "Effect", "Component"};
    for (const auto& row : rows) {
        for (size_t i = 0; i < 12; ++i) {
            // A short row is padded with empty values, which bind as 0 for the number columns;
            // columns past the twelfth are ignored.
            const std::string value = i < row.size() ? row[i] : std::string();
            if (i == 1 || i == 2)
                st.SetText(kOrder[i], value);
            else
                st.SetInt64(kOrder[i], shared::IntOrDefault(Trim(value), 0));
        }
        // Matching on SpellID, so a table sent again updates its rows instead of adding new ones.
        st.Execute();
    }
    UnlockKey("SPELLS");
}

void TDMFBThread::StoreKnownSpells(const std::vector<std::pair<std::string, std::string>>& rows) {
    // Each pair is toon name and spell id; the spell name is read from Spells, so it stays null
    // for a spell that StoreSpells has not stored yet.
    FbStatement& st = Prepared(
        "UPDATE OR INSERT INTO SpellsKnown(ToonName,SpellID,SpellName) Values (:ToonName,:SpellID,(select first 1 "
        "SpellName from spells where spells.spellid=:SpellID)) Matching (SpellID,ToonName)");
    for (const auto& [toon, spell] : rows) {
        st.SetText("ToonName", toon);
        // A non-numeric spell id is stored as 0; matching on spell and toon keeps one row per
        // pair.
        st.SetInt64("SpellID", shared::IntOrDefault(Trim(spell), 0));
        st.Execute();
    }
}

std::int64_t TDMFBThread::SpellCount() {
    // Counts every row of SPELLS.
    FbStatement& st = Prepared("Select Count(ID) FROM SPELLS");
    return CountOf(st);
}

} // namespace lodemere
