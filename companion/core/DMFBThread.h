#pragma once
// The work thread's data module: its own connection to the database and every statement the work thread
// runs for the plugins' messages. The heart is the item upsert with slot arithmetic, which keeps the slot
// numbers of each container dense and in the game's order as items arrive, move and vanish.
//
// All work runs in one transaction per burst (BeginBurst .. CommitBurst) with a savepoint per message, so a
// message that fails is undone alone. Operations throw db::FbError on database errors; the caller decides.
// Statements are prepared once and kept for the connection's life.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "companion/core/DMSupportCommon.h"
#include "companion/core/DMSupportToonQueue.h"
#include "companion/core/DMSupportDCS.h"
#include "companion/core/db/FbConnection.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "plugin/items/VerbageClass.h"
#include "shared/CharacterInfo.h"
#include "shared/InventoryInfo.h"

namespace lodemere {

class TDMFBThread {
public:
    using Log = std::function<void(const std::string&)>;

    TDMFBThread(std::string dataBaseName, db::Credentials credentials, const plimo::TVerbageClass& verbage, Log log);
    ~TDMFBThread();
    TDMFBThread(const TDMFBThread&) = delete;
    TDMFBThread& operator=(const TDMFBThread&) = delete;

    const std::string& DataBaseName() const { return dataBaseName_; }
    // Connects and learns the columns of the tables it writes; false with the engine's text.
    bool ConnectThreadDatabase(std::string& error);
    void Disconnect();
    bool Connected() const { return cnAsheron_.IsOpen(); }
    db::FbConnection& Connection() { return cnAsheron_; }

    // ---- the burst's transaction
    void BeginBurst();
    void CommitBurst();
    void RollbackBurst();
    bool InBurst() const { return tx_ != nullptr; }
    void MarkMessage();  // a savepoint before each message
    void UndoMessage();  // back to that savepoint
    db::FbTransaction& Tx();

    TDMSupportCommon& ClassDMSupportCommon() { return common_; }
    TDMSupportToonQueue& ClassDMSupportToonQueue() { return toonQueue_; }
    TDMSupportDCS& ClassDMSupportDCS() { return dcs_; }

    // ---- item rows
    // Logs "ooops missing server name." when blank; answers whether the server is usable.
    bool CheckServerName(const std::string& server);
    bool FindItemPosition(const shared::InventoryInfo& item, std::string& slot, std::string& container);
    bool DeleteItem(const std::string& server, const std::string& guid);
    bool DeleteItemClosingGap(const std::string& server, const std::string& guid);
    bool IsChestItem(const std::string& server, const std::string& guid);
    // The InvToonName of the item's row; empty when there is none.
    std::string ItemOwner(const std::string& server, const std::string& guid);
    void OpenSlot(const std::string& server, const std::string& container, const std::string& slot);
    void CloseSlot(const std::string& server, const std::string& container, const std::string& slot);
    void SetContainerSlots(const std::string& server, const std::string& container, int slot);
    bool SetItemSlot(const std::string& server, const std::string& guid, int slot);
    std::uint64_t DeleteStrays(const std::string& server, const std::string& container, int slot);
    // Positions are looked up and changed by (server, item id); the owner moves with the item.
    bool ItemAtPosition(const std::string& inv, const std::string& guid, const std::string& slot,
                        const std::string& container, const std::string& pack);
    bool SetItemPosition(const std::string& inv, const std::string& guid, const std::string& slot,
                         const std::string& container, const std::string& pack);
    void SetStackAndValue(const std::string& inv, const std::string& guid, const std::string& stack,
                          const std::string& value);
    bool DeleteCharacterItems(const std::string& inv);
    std::string CountPackItems(const std::string& inv);
    // The item's row, or a record with a blank GUID when unknown.
    shared::InventoryInfo LoadItem(const std::string& server, const std::string& guid);
    std::string ReadItemComment(const std::string& server, const std::string& guid);
    void InsertItem(shared::InventoryInfo item);
    void UpdateItem(shared::InventoryInfo item);
    void StoreItem(shared::InventoryInfo item, bool positional);
    // The colour rows of the item's four colour sets (the DCS helper's record step). A set whose row cannot
    // be written is logged and skipped: it costs that row, never the item.
    void StoreItemColours(const shared::InventoryInfo& item);

    // ---- characters and others
    bool CharacterExists(const shared::CharacterInfo& toon);
    void StoreCharacter(const shared::CharacterInfo& toon);
    void SetCharacterLocation(const std::string& toon, const std::string& server, const std::string& landBlock,
                              const std::string& ns, const std::string& ew);
    void InsertAtlasLocation(const shared::InventoryInfo& item);
    // Nothing when the item is unknown or the id is 0.
    bool StorePaperDollImage(const std::string& guid, const std::string& server, const std::string& picture);
    void StoreSpells(const std::vector<std::vector<std::string>>& rows);
    void StoreKnownSpells(const std::vector<std::pair<std::string, std::string>>& rows);
    std::int64_t SpellCount();

    // ---- the receive journal's stored mark: the highest journal number whose message the database
    // holds, kept per journal in table RECEIVEMARKS and written in the burst's transaction, so it is
    // committed with exactly what it covers. False, 0 and nothing when the table is missing.
    bool HasReceiveMarks() const { return hasReceiveMarks_; }
    std::uint64_t ReadReceiveMark(const std::string& journalId);
    void WriteReceiveMark(const std::string& journalId, std::uint64_t seq);

    // ---- another companion on the same database server
    bool SharesDatabase() const { return sharesDatabase_; }
    // True when the failure is another connection's work in the way, which running the work again after
    // that one's transaction has ended can get past: a conflict, or on a shared database a key that
    // another companion stored meanwhile.
    bool MetOthersWork(const std::exception& e) const;
    // Keys held while storing a new row that another companion may store at the same time (table
    // STORELOCKS): Lock waits (a bounded time) while another transaction holds the key; the key is free
    // again for others when this transaction ends. Nothing on an embedded database, which one companion
    // alone can open.
    void LockKey(const std::string& key);
    void UnlockKey(const std::string& key);

    // A statement on the burst's transaction, prepared on first use and kept.
    db::FbStatement& Prepared(const std::string& sql);

private:
    std::vector<std::string> ColumnsOf(const std::string& table);
    void BindItem(db::FbStatement& st, const shared::InventoryInfo& item, bool forUpdate);
    void BindCharacter(db::FbStatement& st, shared::CharacterInfo record, bool forUpdate);
    std::int64_t CountOf(db::FbStatement& st);

    std::string dataBaseName_;
    db::Credentials credentials_;
    const plimo::TVerbageClass& verbage_;
    Log log_;
    db::FbConnection cnAsheron_;
    std::unique_ptr<db::FbTransaction> tx_;
    std::map<std::string, std::unique_ptr<db::FbStatement>> prepared_;
    std::vector<std::string> itemColumns_;  // record fields that INVENTORY has, in record order
    std::vector<std::string shared::InventoryInfo::*> itemMembers_; // the record's member of each column
    std::vector<std::string> toonColumns_;  // record fields that TOONS has, in record order
    std::string insertItemSql_, updateItemSql_, insertToonSql_, updateToonSql_;
    bool hasReceiveMarks_ = false;
    bool sharesDatabase_ = false; // a server's database with table STORELOCKS
    TDMSupportCommon common_;
    TDMSupportToonQueue toonQueue_;
    TDMSupportDCS dcs_;
};

// "000.000" of Workmanship / WorkmanshipDivisor when the divisor is a number above 0 (the divisor then
// becomes empty); unchanged otherwise.
void NormaliseWorkmanship(shared::InventoryInfo& item);

} // namespace lodemere
