#include "plugin/items/Inventory.h"

#include "shared/TextHelpers.h"

namespace plimo {

namespace k = decal::keys;

bool IsOnCharacter(const decal::IWorldObject& o, const ItemContext& ctx) {
    const int32_t container = o.Container();
    if (container == 0) return o.Long(k::EquippedSlots) != 0;
    return container == ctx.characterId || PackPosition(container, ctx) >= 0;
}

TInventory::TInventory(Sender send, std::function<ItemContext()> context)
    : send_(std::move(send)), context_(std::move(context)) {
    ids_.StringSort = false;
}

void TInventory::Forget(int32_t id) {
    const int i = ids_.IndexOf(std::to_string(id));
    if (i >= 0) ids_.Delete(i);
    unplaced_.erase(id);
}

void TInventory::AddKnownId(int32_t id, bool requestIdentify) {
    if (Knows(id)) return;
    ids_.Add(std::to_string(id));
    if (!requestIdentify) return;
    Request(id);
    // Seen after the login (an item the game has just made or handed over): the companion has no row for
    // it until its placing tells it.
    unplaced_.insert(id);
}

void TInventory::SendItem(const shared::InventoryInfo& item) {
    if (shared::Trim(item.ItemClass) == "27") return;
    unplaced_.erase(static_cast<int32_t>(shared::IntOrDefault(item.GUID, 0)));
    const bool scan = InventoryScan && ids_.IndexOf(item.GUID) >= 0;
    DebugLine((scan ? "FS Inventory " : "no FS Inventory ") + item.GUID);
    Send(scan ? shared::BuildScanItem(item) : shared::BuildItemSeen(item));
}

shared::InventoryInfo TInventory::PartialRecord(int32_t id, int32_t container, int32_t slot, const ItemContext& ctx) const {
    shared::InventoryInfo item;
    item.GUID = std::to_string(id);
    item.Container = std::to_string(container);
    item.ContainerSlot = std::to_string(slot);
    // The owner key travels with every record, so the companion can file even a partial one.
    item.InvToonName = ServerToon(ctx);
    item.Server = ctx.server;
    item.Toon = ctx.toon;
    if (ctx.world)
        if (const auto* o = ctx.world->Object(id)) {
            item.EquippedSlots = std::to_string(o->Long(k::EquippedSlots));
            // A side pack's slot counts after the items of its main pack, as the companion keeps it.
            if (TakesPackSlot(*o) && o->Container() == container)
                item.ContainerSlot = std::to_string(ListingSlot(*o, ctx));
        }
    return item;
}

void TInventory::ItemInserted(int32_t id, int32_t container, int32_t slot) {
    // An item whose row the companion does not have yet is inserted there at its slot, even when it is
    // listed already (the game announced it before placing it).
    const bool known = Knows(id) && unplaced_.erase(id) == 0;
    try {
        const ItemContext ctx = context_();
        const shared::InventoryInfo item = PartialRecord(id, container, slot, ctx);
        std::string name;
        if (ctx.world)
            if (const auto* o = ctx.world->Object(id)) name = o->Name();
        const std::string where = name + " " + std::to_string(id) + " container=" + std::to_string(container) +
                                  " slot=" + std::to_string(slot);
        if (!known) {
            if (!Knows(id)) ids_.Add(std::to_string(id));
            Request(id);
            Send(shared::BuildItemSeen(item));
            DebugLine("ACEventInsertInventory Insert " + where);
        } else {
            Send(shared::BuildItemMoved(item));
            DebugLine("ACEventInsertInventory Move " + where);
        }
    } catch (const std::exception& e) {
        Chat(std::string(known ? "Exception in ACEventIdentifyObject Move. " : "Exception in ACEventIdentifyObject Insert. ") +
             e.what());
    }
}

void TInventory::ItemGone(int32_t id) {
    const int i = ids_.IndexOf(std::to_string(id));
    if (i < 0) return;
    ids_.Delete(i);
    const ItemContext ctx = context_();
    owed_.erase(id);
    unplaced_.erase(id);
    Send(shared::BuildItemGone({ServerToon(ctx), std::to_string(id)}));
}

void TInventory::StackChanged(int32_t id, int64_t stack, int64_t value, bool inStorage) {
    if (id == 0 && OnDebugLog) OnDebugLog("** ACEventAdjustStackSize empty item id");
    const ItemContext ctx = context_();
    const std::string owner = inStorage ? ctx.server + "-Chest" : ServerToon(ctx);
    Send(shared::BuildStackChange({owner, std::to_string(id), std::to_string(stack), std::to_string(value)}));
}

bool TInventory::IdentifyAnswered(const decal::IWorldObject& object, const decal::IMessage2& answer,
                                  const std::function<void(shared::InventoryInfo&)>& grade) {
    // A failed answer (empty for an object out of sight, without weapon and armour for an assessment that
    // failed) tells nothing that could stand in for what the companion holds.
    if (answer.Long("success") == 0) return false;
    ItemContext ctx = context_();
    if (ctx.server.empty() || ctx.toon.empty() || ctx.characterId == 0) {
        Chat("Please relog in. Did not obtain key toon information from server/decal.");
        return false;
    }
    // The character itself is no item of its inventory (its record is the character, message 29); the
    // companion asks for it when it lists the main pack.
    if (object.Id() == ctx.characterId) return false;
    // Nor is a creature or another player: their assessment (the markers read their health from it) is
    // nobody's item.
    if (object.ObjectClass() == decal::object_class::Monster ||
        object.ObjectClass() == decal::object_class::Player)
        return false;
    ctx.step = &ErrorMessage;
    shared::InventoryInfo item = BuildFromIdentify(object, answer, ctx);
    if (grade) grade(item);
    owed_.erase(object.Id());
    SendItem(item);
    return true;
}

int TInventory::FullScan() {
    std::string stepLabel = "1";
    try {
        const ItemContext ctx = context_();
        if (ctx.toon.empty() || ctx.server.empty()) {
            Chat("Toon info is missing try again later");
            return -1;
        }
        stepLabel = "2";
        scanPending_ = true;
        stepLabel = "3";
        Send(shared::BuildScanStart(ServerToon(ctx)));
        stepLabel = "4";
        InventoryScan = false;
        InventoryID = -1;
        stepLabel = "5";
        ids_.Clear();
        owed_.clear();
        unplaced_.clear();
        if (ctx.world)
            for (auto* o : ctx.world->Inventory()) {
                ids_.Add(std::to_string(o->Id()));
                owed_.insert(o->Id());
            }
        stepLabel = "6";
        Chat("Full Scan " + std::to_string(ids_.Count()));
        stepLabel = "7";
        for (int i = 0; i < ids_.Count(); ++i) Request(static_cast<int32_t>(shared::IntOrDefault(ids_.Get(i), 0)));
        stepLabel = "8";
        InventoryScan = true;
        InventoryID = -1;
        return ids_.Count();
    } catch (const std::exception& e) {
        Chat("Exception in InventoryFullScan. " + stepLabel + " " + e.what());
        return -1;
    }
}

bool TInventory::ProgressTick() {
    if (requestor_ != nullptr && requestor_->IDCount() > 0) return false;
    bool done = false;
    if (scanPending_) {
        // Items the game never identified (ammunition left out, ids dropped after their tries) are still
        // carried and the companion does not hold them, so they go with their world record.
        if (!owed_.empty()) {
            const ItemContext ctx = context_();
            for (const int32_t id : owed_) {
                if (!Knows(id) || ctx.world == nullptr) continue;
                if (const auto* o = ctx.world->Object(id)) {
                    // Its pack position as an answer would give it, so the companion files it in its pack.
                    shared::InventoryInfo item = BuildFromWorld(*o, ctx);
                    item.Pack = std::to_string(PackPosition(o->Container(), ctx));
                    SendItem(item);
                }
            }
        }
        Chat("Inventory Scan done.", 10);
        scanPending_ = false;
        done = true;
    }
    InventoryScan = false;
    owed_.clear();
    return done;
}

int TInventory::CompanionNeedsIds(const std::vector<std::string>& ids) {
    int posted = 0;
    for (const auto& text : ids) {
        const auto id = shared::ParseInt(shared::Trim(text));
        if (!id) continue;
        const auto n = static_cast<int32_t>(*id);
        const bool requested = Request(n);
        if (requested) ++posted;
        // Owed only while an answer is still to come: an answer that came before this request was sent
        // already and must not be replaced by the world record at the end.
        if (Knows(n) && (requested || (requestor_ != nullptr && requestor_->IsQueued(n)))) owed_.insert(n);
    }
    InventoryScan = true;
    scanPending_ = true;
    Chat("StandBy need to ID " + std::to_string(ids.size()) + " items.");
    return posted;
}

void TInventory::SendSlotSync() {
    const ItemContext ctx = context_();
    shared::TMassPositions m;
    m.Server = ctx.server;
    m.InvToonName = ServerToon(ctx);
    for (int32_t pack : ctx.packs) m.PackIds.push_back(std::to_string(pack));
    for (int i = 0; i < ids_.Count(); ++i) {
        const auto id = static_cast<int32_t>(shared::IntOrDefault(ids_.Get(i), 0));
        const decal::IWorldObject* o = ctx.world ? ctx.world->Object(id) : nullptr;
        if (o == nullptr) continue;
        m.Items.push_back({ids_.Get(i), std::to_string(ListingSlot(*o, ctx)), std::to_string(o->Container()),
                           std::to_string(PackPosition(o->Container(), ctx))});
    }
    if (OnDebugLog) OnDebugLog("Inventory Count=" + std::to_string(m.Items.size()));
    Send(shared::BuildMassPositions(m));
}

void TInventory::SendSearch(const std::string& text) {
    displayItems_.clear();
    displayContainers_.clear();
    displayOwners_.clear();
    const ItemContext ctx = context_();
    Send(shared::BuildSearchRequest({ctx.server, ctx.toon, text}));
}

std::vector<shared::TFoundItem> TInventory::SearchAnswered(std::string_view text) {
    auto rows = shared::ParseSearchResult(text);
    if (!rows) return {};
    for (const auto& r : *rows) {
        displayItems_.push_back(r.Guid);
        displayContainers_.push_back(r.Container);
        displayOwners_.push_back(r.OwnerId);
    }
    return *rows;
}

void TInventory::SendItemInfoRequest(int32_t id) {
    const ItemContext ctx = context_();
    Send(shared::BuildItemInfoRequest({ctx.server, ctx.toon, std::to_string(id)}));
}

} // namespace plimo
