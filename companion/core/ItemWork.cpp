// The work thread's handlers for items: seen and scanned items, a scan's start, an item gone, a stack
// change, a move, the item count and an item's information.
#include "companion/core/WorkRoutes.h"
#include "companion/core/WorkTexts.h"
#include "shared/TextHelpers.h"

namespace lodemere {

namespace C = shared::ToCompanion;
using shared::Trim;

namespace {

// An item record the writer may store: an owner, a server and a numeric id.
std::string ItemProblem(const shared::InventoryInfo& item) {
    // Checks in order: a blank server first, then a trimmed GUID that must parse as an integer. An
    // empty answer means the item may be stored.
    if (shared::IsBlank(item.Server)) return "missing server name";
    if (!shared::ParseInt(Trim(item.GUID))) return "item id is not a number";
    return {};
}

// 17 outside a full scan (placed in its slot), 26 during one.
void ItemSeen(TWorkContext& w) {
    // The two routes share this handler. StoreItem's flag is true for ItemSeen and false for
    // ScanItem, and only the log prefix differs otherwise.
    const bool scan = w.message.Code == C::ScanItem;
    const auto item = shared::ParseItem(w.message.Text);
    if (!item) {
        w.Log("Bad item text from " + w.caption + " (" + std::to_string(w.message.Text.size()) +
              " bytes); nothing stored");
        return;
    }
    w.Log(std::string(scan ? "FS Merge " : "Merge ") + item->InvToonName + " " + item->ItemName + " " + item->GUID +
          " Container=" + item->Container + " Slot=" + item->ContainerSlot);
    // An item without an owner is logged above and then dropped without a message.
    if (shared::IsBlank(item->InvToonName)) return;
    if (const std::string problem = ItemProblem(*item); !problem.empty()) {
        if (shared::IsBlank(item->Server)) w.Log("ooops missing server name.");
        w.Log("Item not stored (" + problem + "): " + item->GUID);
        return;
    }
    w.dm.StoreItem(*item, !scan);
}

void ScanStart(TWorkContext& w) {
    w.Log("Delete All " + CutForLog(w.message.Text));
    // A blank key deletes nothing; otherwise the text is passed on unchanged as the character key.
    if (!shared::IsBlank(w.message.Text)) w.dm.DeleteCharacterItems(w.message.Text);
}

void ItemGone(TWorkContext& w) {
    const auto gone = shared::ParseItemGone(w.message.Text);
    if (!gone) {
        w.Log("Bad delete text from " + w.caption);
        return;
    }
    // The owner and chest checks look the item up by the server taken from the sender's key.
    const std::string server = ServerOfKey(gone->InvToonName);
    // An item handed to a character whose plugin reported it first (on another machine, through another
    // companion) is that character's now: the giver's "gone" must not delete it.
    const std::string owner = w.dm.ItemOwner(server, gone->Guid);
    // Checks in order: a chest item is never deleted by a "gone"; then an item recorded under
    // another owner is kept; only then is the delete tried. A false result from
    // DeleteItemClosingGap means no such inventory item.
    if (w.dm.IsChestItem(server, gone->Guid))
        w.Log("Delete for chest item. Ignored. " + gone->InvToonName + " [" + gone->Guid + "]");
    else if (!shared::IsBlank(owner) && !shared::SameText(owner, gone->InvToonName))
        w.Log("Delete for an item now with " + owner + ". Ignored. " + gone->InvToonName + " [" + gone->Guid + "]");
    else if (w.dm.DeleteItemClosingGap(server, gone->Guid))
        w.Log("Delete " + gone->InvToonName + " " + gone->Guid);
    else
        w.Log("Delete for non Inv Item. Ignored. " + gone->InvToonName + " [" + gone->Guid + "]");
}

void StackChange(TWorkContext& w) {
    const auto s = shared::ParseStackChange(w.message.Text);
    if (!s) {
        w.Log("Bad stack text from " + w.caption);
        return;
    }
    w.Log("AdjustStackSize " + s->InvToonName + " " + s->Guid + " Stack=" + s->Stack + " Value=" + s->Value);
    // A blank character leaves the stored stack and value unchanged.
    if (!shared::IsBlank(s->InvToonName)) w.dm.SetStackAndValue(s->InvToonName, s->Guid, s->Stack, s->Value);
}

void ItemMoved(TWorkContext& w) {
    const auto b = shared::ParseItem(w.message.Text);
    if (!b) {
        w.Log("Bad item text from " + w.caption + "; nothing stored");
        return;
    }
    // Only the position fields come from the message; every other stored field of the item is
    // kept. The stored GUID must match the message's, ignoring surrounding spaces.
    shared::InventoryInfo a = w.dm.LoadItem(b->Server, b->GUID);
    if (a.GUID.empty() || Trim(a.GUID) != Trim(b->GUID)) return; // an unknown item is ignored
    w.Log("Move" + b->InvToonName + " " + a.ItemName + " " + b->GUID + " Container=" + b->Container +
          " Slot=" + b->ContainerSlot);
    a.Container = b->Container;
    a.ContainerSlot = b->ContainerSlot;
    a.EquippedSlots = b->EquippedSlots;
    // Stored with the same flag as ItemSeen outside a scan.
    w.dm.StoreItem(a, true);
}

void ItemCount(TWorkContext& w) {
    if (shared::IsBlank(w.message.Text)) return;
    // The count comes back as text and goes into the reply unchanged.
    const std::string n = w.dm.CountPackItems(w.message.Text);
    w.Log("Inventory Item Count " + CutForLog(w.message.Text) + " " + n);
    w.Reply(shared::BuildItemCountAnswer(n));
}

void ItemInfo(TWorkContext& w) {
    const auto r = shared::ParseItemInfoRequest(w.message.Text);
    if (!r || shared::IsBlank(r->Toon)) return;
    const shared::InventoryInfo a = w.dm.LoadItem(r->Server, r->Guid);
    // The comment is looked up only when the item was found, using the stored server and GUID.
    const std::string comment = a.GUID.empty() ? std::string() : w.dm.ReadItemComment(a.Server, a.GUID);
    w.Log("Display Info " + r->Toon + " " + a.ItemName);
    w.Reply(shared::BuildItemInfoAnswer(ItemInformationLines(a, comment, w.verbage)));
}

} // namespace

// ItemSeen and ScanItem share one handler, which tells them apart by the message code. ItemCount
// and ItemInfo leave the two flags at their defaults.
std::vector<TWorkRoute> ItemRoutes() {
    return {
        {C::ItemSeen, ItemSeen, false, true},
        {C::ScanItem, ItemSeen, false, true},
        {C::ScanStart, ScanStart, false, true},
        {C::ItemGone, ItemGone, false, true},
        {C::StackChange, StackChange, false, true},
        {C::ItemMoved, ItemMoved, false, true},
        {C::ItemCount, ItemCount},
        {C::ItemInfo, ItemInfo},
    };
}

} // namespace lodemere
