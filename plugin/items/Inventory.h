#pragma once
// The plugin's view of what the character carries: every change goes to the companion, new items are
// identified at the identify requestor's pace, and full scans report every carried item.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "plugin/host/decal/Message.h"
#include "plugin/items/IDRequestor.h"
#include "plugin/items/ItemMapper.h"
#include "shared/MessageCatalogue.h"
#include "shared/PWStringList.h"

namespace plimo {

// An object is on the character when its container is the character or one of its packs, or when it is
// worn (container 0 with a worn slot); an object lying on the ground is not.
bool IsOnCharacter(const decal::IWorldObject& object, const ItemContext& ctx);

class TInventory {
public:
    using Sender = std::function<void(const shared::TMessage&)>;
    // send delivers a message to the companion (it sends nothing while the link is off); context()
    // answers the character's current names, packs and services each time it is asked. The hub creates
    // the tracker before the identify requestor and hands that in with SetRequestor once it exists.
    TInventory(Sender send, std::function<ItemContext()> context);
    void SetRequestor(TIDRequestor* requestor) { requestor_ = requestor; }

    bool Debug = false;
    std::string ErrorMessage;
    bool InventoryScan = false;
    int32_t InventoryID = -1;
    bool ScanPending() const { return scanPending_; }

    const shared::TPWStringList& InventoryIDList() const { return ids_; }
    bool Knows(int32_t id) const { return ids_.IndexOf(std::to_string(id)) >= 0; }
    void Forget(int32_t id);
    const std::vector<std::string>& DisplayItemsID() const { return displayItems_; }
    const std::vector<std::string>& DisplayContainerID() const { return displayContainers_; }
    const std::vector<std::string>& DisplayOwnerID() const { return displayOwners_; }

    void AddKnownId(int32_t id, bool requestIdentify);
    void SendItem(const shared::InventoryInfo& item);
    void ItemInserted(int32_t id, int32_t container, int32_t slot);
    void ItemGone(int32_t id);
    // A stack's new size; inStorage: it lies in a storage chest, whose items are the server's chest owner's.
    void StackChanged(int32_t id, int64_t stack, int64_t value, bool inStorage = false);

    // The identify answer for an object: the full record, graded by grade (when given), then sent.
    // False when the answer failed or the character is not known yet (the record is not sent).
    bool IdentifyAnswered(const decal::IWorldObject& object, const decal::IMessage2& answer,
                          const std::function<void(shared::InventoryInfo&)>& grade = {});

    // A full scan: the companion forgets the character's items, every carried item is identified and
    // reported. Answers the number of ids queued, or -1 when the character is not known yet.
    int FullScan();
    // Once a second: answers true when a pending scan has just completed.
    bool ProgressTick();
    // The companion asks for these ids (message 28); answers how many were posted for identifying.
    int CompanionNeedsIds(const std::vector<std::string>& ids);
    // Slot synchronisation (message 27) of every listed item.
    void SendSlotSync();
    // The panel's search (message 24) and its answer (24).
    void SendSearch(const std::string& text);
    std::vector<shared::TFoundItem> SearchAnswered(std::string_view text);
    // The item-information request (message 25) for an id.
    void SendItemInfoRequest(int32_t id);

    std::function<void(const std::string&, int)> OnChat;
    std::function<void(const std::string&)> OnDebugLog;

private:
    void Chat(const std::string& text, int colour = 13) const {
        if (OnChat) OnChat(text, colour);
    }
    void DebugLine(const std::string& text) const {
        if (Debug) Chat(text);
    }
    shared::InventoryInfo PartialRecord(int32_t id, int32_t container, int32_t slot, const ItemContext& ctx) const;
    std::string ServerToon(const ItemContext& ctx) const { return ctx.server + "-" + ctx.toon; }

    void Send(const shared::TMessage& message) const {
        if (send_) send_(message);
    }
    bool Request(int32_t id) const { return requestor_ != nullptr && requestor_->Request(id); }

    Sender send_;
    TIDRequestor* requestor_ = nullptr;
    std::function<ItemContext()> context_;
    shared::TPWStringList ids_;
    std::vector<std::string> displayItems_, displayContainers_, displayOwners_;
    bool scanPending_ = false;
    // Carried ids whose record the companion is owed by the pending scan (a full scan forgets them all; a
    // message 28 names ids it lacks). An identify answer pays the debt; what is still owed when the
    // identify queue runs empty goes with its world record.
    std::set<int32_t> owed_;
    // Ids that came to the list after the login and whose place the companion has not been told yet.
    std::set<int32_t> unplaced_;
};

} // namespace plimo
