// The work thread's handlers for where items are: the slot lists of a container or a storage chest, a
// single position change and the mass position update of a full rescan.
#include "companion/core/WorkRoutes.h"
#include "shared/TextHelpers.h"

namespace lodemere {

namespace C = shared::ToCompanion;

namespace {

// Codes 20 and 39; with the container check (39) an unknown container changes nothing and the plugin is
// asked to identify it and everything in it.
void SlotList(TWorkContext& w, bool containerCheck) {
    const auto list = shared::ParseSlotList(w.message.Text);
    if (!list) {
        w.Log("Bad slot list from " + w.caption);
        return;
    }
    std::vector<std::string> needIds;
    shared::InventoryInfo container;
    container.Server = list->Server;
    container.GUID = list->Container;
    std::string slot, holder;
    const bool known = !shared::IsBlank(list->Server) && w.dm.FindItemPosition(container, slot, holder);
    if (containerCheck && !known) {
        w.Log("Container does not exist. " + list->Container);
        std::vector<std::string> ids{list->Container};
        ids.insert(ids.end(), list->Items.begin(), list->Items.end());
        ids.insert(ids.end(), list->Wielded.begin(), list->Wielded.end());
        w.Reply(shared::BuildNeedIds(ids));
        return;
    }
    if (known) {
        w.Log("Storage/Pack known. ID " + list->Container);
    } else {
        w.Log("Storage/Pack not known. Will request ID." + list->Container);
        needIds.push_back(list->Container);
    }
    w.Log("SetContainerSlot " + list->Container);
    if (!shared::IsBlank(list->Server)) {
        // One unit: the savepoint of the message undoes every step when one fails, so no row is left at -2.
        w.dm.SetContainerSlots(list->Server, list->Container, -2);
        int slotNumber = 0;
        for (const auto& id : list->Items) {
            if (!w.dm.SetItemSlot(list->Server, id, slotNumber)) needIds.push_back(id);
            ++slotNumber;
        }
        if (list->OwnInventory) w.Log("Wield flag *");
        for (const auto& id : list->Wielded)
            if (!w.dm.SetItemSlot(list->Server, id, -1)) needIds.push_back(id);
        const auto strays = w.dm.DeleteStrays(list->Server, list->Container, -2);
        w.Log("Strays removed " + std::to_string(strays));
    }
    if (!needIds.empty()) {
        w.Log("Need IDs for " + shared::JoinText(needIds, ","));
        w.Reply(shared::BuildNeedIds(needIds));
    }
}

void ContainerSlots(TWorkContext& w) {
    w.Log("ContainerSlots");
    SlotList(w, false);
}

void StorageSlots(TWorkContext& w) {
    w.Log("StorageSlots");
    SlotList(w, true);
}

void PositionChange(TWorkContext& w) {
    const auto p = shared::ParsePositionChange(w.message.Text);
    if (!p) {
        w.Log("Bad position text from " + w.caption);
        return;
    }
    w.Log("Adjust position " + p->InvToonName + " " + p->Guid + " " + p->Container + " " + p->Slot + " " + p->Pack);
    if (!shared::IsBlank(p->InvToonName)) w.dm.SetItemPosition(p->InvToonName, p->Guid, p->Slot, p->Container, p->Pack);
}

void MassPositions(TWorkContext& w) {
    const auto mass = shared::ParseMassPositions(w.message.Text);
    if (!mass) {
        w.Log("Bad mass position text from " + w.caption);
        return;
    }
    std::vector<std::string> needIds;
    for (const auto& c : mass->PackIds) w.dm.SetContainerSlots(mass->Server, c, -2);
    w.Log("Mass Adjust position " + mass->InvToonName);
    for (const auto& item : mass->Items)
        if (!w.dm.SetItemPosition(mass->InvToonName, item.Guid, item.Slot, item.Container, item.Pack))
            needIds.push_back(item.Guid);
    for (const auto& c : mass->PackIds)
        w.Log("Strays removed " + std::to_string(w.dm.DeleteStrays(mass->Server, c, -2)));
    if (!needIds.empty()) {
        w.Log("Need IDs for " + shared::JoinText(needIds, ","));
        w.Reply(shared::BuildNeedIds(needIds));
    }
}

} // namespace

std::vector<TWorkRoute> PositionRoutes() {
    return {
        {C::ContainerSlots, ContainerSlots, false, true},
        {C::StorageSlots, StorageSlots, false, true},
        {C::PositionChange, PositionChange, false, true},
        {C::MassPositions, MassPositions, false, true},
    };
}

} // namespace lodemere
