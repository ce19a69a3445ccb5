#include "plugin/items/Inventory.h"

#include "shared/TextHelpers.h"

namespace plimo {

namespace k = decal::keys;

bool IsOnCharacter(const decal::IWorldObject& o, const ItemContext& ctx) {
    const int32_t container = o.Container();
    if (container == 0) return o.Long(k::EquippedSlots) != 0;
    return container == ctx.characterId || PackPosition(container, ctx) >= 0;
}

TInventory::TInventory(shared::TLodemereMsgClass& channel, TIDRequestor& requestor, std::function<ItemContext()> context)
    : channel_(channel), requestor_(requestor), context_(std::move(context)) {
    ids_.StringSort = false;
}

void TInventory::Forget(int32_t id) {
    const int i = ids_.IndexOf(std::to_string(id));
    if (i >= 0) ids_.Delete(i);
}

void TInventory::AddKnownId(int32_t id, bool requestIdentify) {
    if (Knows(id)) return;
    ids_.Add(std::to_string(id));
    if (requestIdentify) requestor_.Request(id);
}

void TInventory::SendItem(const shared::InventoryInfo& item) {
    if (shared::Trim(item.ItemClass) == "27") return;
    const bool scan = InventoryScan && ids_.IndexOf(item.GUID) >= 0;
    DebugLine((scan ? "FS Inventory " : "no FS Inventory ") + item.GUID);
    channel_.Send(scan ? shared::BuildScanItem(item) : shared::BuildItemSeen(item));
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
        if (const auto* o = ctx.world->Object(id)) item.EquippedSlots = std::to_string(o->Long(k::EquippedSlots));
    return item;
}

void TInventory::ItemInserted(int32_t id, int32_t container, int32_t slot) {
    const bool known = Knows(id);
    try {
        const ItemContext ctx = context_();
        const shared::InventoryInfo item = PartialRecord(id, container, slot, ctx);
        std::string name;
        if (ctx.world)
            if (const auto* o = ctx.world->Object(id)) name = o->Name();
        const std::string where = name + " " + std::to_string(id) + " container=" + std::to_string(container) +
                                  " slot=" + std::to_string(slot);
        if (!known) {
            ids_.Add(std::to_string(id));
            requestor_.Request(id);
            channel_.Send(shared::BuildItemSeen(item));
            DebugLine("ACEventInsertInventory Insert " + where);
        } else {
            channel_.Send(shared::BuildItemMoved(item));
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
    channel_.Send(shared::BuildItemGone({ServerToon(ctx), std::to_string(id)}));
}

void TInventory::StackChanged(int32_t id, int64_t stack, int64_t value) {
    if (id == 0 && OnDebugLog) OnDebugLog("** ACEventAdjustStackSize empty item id");
    const ItemContext ctx = context_();
    channel_.Send(shared::BuildStackChange({ServerToon(ctx), std::to_string(id), std::to_string(stack), std::to_string(value)}));
}

bool TInventory::IdentifyAnswered(const decal::IWorldObject& object, const decal::IMessage2& answer,
                                  const std::function<void(shared::InventoryInfo&)>& grade) {
    ItemContext ctx = context_();
    if (ctx.server.empty() || ctx.toon.empty() || ctx.characterId == 0) {
        Chat("Please relog in. Did not obtain key toon information from server/decal.");
        return false;
    }
    ctx.step = &ErrorMessage;
    shared::InventoryInfo item = BuildFromIdentify(object, answer, ctx);
    if (grade) grade(item);
    if (InventoryScan) scanAnswered_.insert(object.Id());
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
        channel_.Send(shared::BuildScanStart(ServerToon(ctx)));
        stepLabel = "4";
        InventoryScan = false;
        InventoryID = -1;
        stepLabel = "5";
        ids_.Clear();
        scanAnswered_.clear();
        if (ctx.world)
            for (auto* o : ctx.world->Inventory()) ids_.Add(std::to_string(o->Id()));
        stepLabel = "6";
        Chat("Full Scan " + std::to_string(ids_.Count()));
        stepLabel = "7";
        for (int i = 0; i < ids_.Count(); ++i) requestor_.Request(static_cast<int32_t>(shared::IntOrDefault(ids_.Get(i), 0)));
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
    if (requestor_.IDCount() > 0) return false;
    bool done = false;
    if (scanPending_) {
        // Items the game never identified (ammunition left out, ids dropped after their tries) are still
        // carried: the companion forgot them when the scan began, so they go with their world record.
        if (InventoryScan) {
            const ItemContext ctx = context_();
            for (int i = 0; i < ids_.Count(); ++i) {
                const auto id = static_cast<int32_t>(shared::IntOrDefault(ids_.Get(i), 0));
                if (scanAnswered_.count(id) || ctx.world == nullptr) continue;
                if (const auto* o = ctx.world->Object(id)) SendItem(BuildFromWorld(*o, ctx));
            }
        }
        Chat("Inventory Scan done.", 10);
        scanPending_ = false;
        done = true;
    }
    InventoryScan = false;
    scanAnswered_.clear();
    return done;
}

void TInventory::CompanionNeedsIds(const std::vector<std::string>& ids) {
    for (const auto& text : ids) {
        const auto id = shared::ParseInt(text);
        if (id) requestor_.Request(static_cast<int32_t>(*id));
    }
    InventoryScan = true;
    scanPending_ = true;
    Chat("StandBy need to ID " + std::to_string(ids.size()) + " items.");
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
        m.Items.push_back({ids_.Get(i), std::to_string(o->Long(ctx.slotKey)), std::to_string(o->Container()),
                           std::to_string(PackPosition(o->Container(), ctx))});
    }
    if (OnDebugLog) OnDebugLog("Inventory Count=" + std::to_string(m.Items.size()));
    channel_.Send(shared::BuildMassPositions(m));
}

void TInventory::SendSearch(const std::string& text) {
    displayItems_.clear();
    displayContainers_.clear();
    displayOwners_.clear();
    const ItemContext ctx = context_();
    channel_.Send(shared::BuildSearchRequest({ctx.server, ctx.toon, text}));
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
    channel_.Send(shared::BuildItemInfoRequest({ctx.server, ctx.toon, std::to_string(id)}));
}

} // namespace plimo
