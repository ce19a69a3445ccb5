/*
 * Answers questions about where the character's things are by reading the host's world listing at
 * call time. PackList is the one cached answer: it is rebuilt once kCacheMs have passed or once
 * ForgetPackList clears built_, and the count, free-space and membership questions all go through
 * it. StorageList refills its own buffer on every call and hands it out by reference. Host
 * exceptions are caught in each method, which then falls back to the last good list, a partial
 * count, 0 or an empty list.
 */
#include "plugin/automation/PackClass.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace plimo {

namespace oc = decal::object_class;
namespace k = decal::keys;

namespace {
// Side packs and foci take pack slots, not item places.
bool NotAnItem(const decal::IWorldObject& o) {
    // Such objects sit in a pack's listing but are not counted as items and are never offered as
    // the item to move.
    return o.ObjectClass() == oc::Container || o.ObjectClass() == oc::Foci;
}
} // namespace

TPackClass::TPackClass(TPackHost host, const platform::Clock& clock)
    : host_(std::move(host)), clock_(clock) {}

std::vector<int32_t> TPackClass::PackList() {
    const uint64_t now = clock_.TickCount();
    // Unsigned tick arithmetic. A list built at 1000 is handed out up to tick 3999 and read again
    // at 4000.
    if (built_ && now - cacheTime_ < kCacheMs) return cache_;
    const int32_t me = Me();
    // Nothing to read before the game has named the character: the last good list (none yet).
    if (me == 0 || host_.World == nullptr) return cache_;
    try {
        // A pack is the character's when the character holds it, or holds what holds it. Its pack slot orders
        // it; a slot of -2 counts as slot 0 and comes before a pack in slot 0 itself.
        struct Entry {
            int64_t slot, tie;
            int32_t id;
        };
        std::vector<Entry> side;
        for (auto* o : host_.World->Inventory()) {
            if (o->ObjectClass() != oc::Container) continue;
            // One level up is followed, so a pack inside a container that the character holds
            // still counts as the character's.
            int32_t owner = o->Container();
            if (const auto* holder = host_.World->Object(owner);
                holder != nullptr && holder->Container() != 0)
                owner = holder->Container();
            if (owner != me) continue;
            const int64_t slot = o->Long(host_.SlotKey);
            // Slot -2 is keyed (0,0) and slot 0 is keyed (0,1), so -2 sorts first. Packs with
            // equal keys keep the host's order through stable_sort.
            side.push_back({slot == -2 ? 0 : slot, slot == -2 ? 0 : 1, o->Id()});
        }
        std::stable_sort(side.begin(), side.end(), [](const Entry& a, const Entry& b) {
            return std::make_pair(a.slot, a.tie) < std::make_pair(b.slot, b.tie);
        });
        // Position 0 is always the character id, which the game treats as the main pack.
        std::vector<int32_t> list{me};
        for (const auto& e : side)
            list.push_back(e.id);
        // The cache and its time stamp change only after a complete read, so an exception leaves
        // the previous list and age as they were.
        cache_ = std::move(list);
        cacheTime_ = now;
        built_ = true;
    } catch (const std::exception&) {
        // The host failed part way: the last good list, and the next call reads again.
    }
    return cache_;
}

int TPackClass::CountItems(int32_t container) {
    if (container == 0 || host_.World == nullptr) return 0;
    const bool mainPack = container == Me();
    int count = 0;
    try {
        for (const auto* o : host_.World->ByContainer(container)) {
            // Only objects whose own container is this one count, not things further down inside
            // it.
            if (o->Container() != container) continue;
            // Only the main pack holds worn things, marked by a negative slot; side packs are
            // counted without this check.
            if (mainPack && o->Long(host_.SlotKey) < 0) continue; // worn
            if (NotAnItem(*o)) continue;
            ++count;
        }
    } catch (const std::exception&) {
    }
    return count;
}

int TPackClass::PackItemCount(int position) {
    if (host_.World == nullptr) return -1;
    const auto packs = PackList();
    // The pack list is read before the bounds check, so a stale or empty cache gives -1 here
    // rather than a count.
    if (position < 0 || position >= static_cast<int>(packs.size())) return -1;
    return CountItems(packs[static_cast<size_t>(position)]);
}

int TPackClass::StorageItemCount(int32_t container) {
    return CountItems(container);
}

int32_t TPackClass::FindFirstPackWithFreeSpace() {
    try {
        const auto packs = PackList();
        // The search starts at position 1, so the main pack is never returned. Packs whose count
        // failed (-1) are passed over.
        for (size_t position = 1; position < packs.size(); ++position) {
            const int count = PackItemCount(static_cast<int>(position));
            if (count >= 0 && count < kSidePackItems) return packs[position];
        }
    } catch (const std::exception& e) {
        Chat(std::string("Exception FindFirstPackWithFreeSpace ") + e.what());
    }
    return 0;
}

int32_t TPackClass::FindFirstItemGUIDInMainPack() {
    const int32_t me = Me();
    if (me == 0 || host_.World == nullptr) return 0;
    try {
        for (const auto* o : host_.World->ByContainer(me)) {
            if (o->Container() != me) continue;
            // Worn items (non-zero equipped slots) are skipped, as are packs and foci. The first
            // match in host order wins.
            if (o->Long(k::EquippedSlots) == 0 && !NotAnItem(*o)) return o->Id();
        }
    } catch (const std::exception&) {
    }
    return 0;
}

bool TPackClass::IsCharacterPack(int32_t id) {
    if (id == 0) return false;
    const auto packs = PackList();
    return std::find(packs.begin(), packs.end(), id) != packs.end();
}

const std::vector<int32_t>& TPackClass::StorageList() {
    const int32_t opened = host_.Hooks != nullptr ? host_.Hooks->OpenedContainer() : 0;
    storage_.clear();
    if (opened == 0) return storage_;
    // Only containers lying directly in the opened one are added; containers nested deeper are
    // not.
    storage_ = ContainersInside(opened);
    // The opened container goes in front, so index 0 is always the chest itself when the list is
    // not empty.
    storage_.insert(storage_.begin(), opened);
    return storage_;
}

std::vector<int32_t> TPackClass::ContainersInside(int32_t container) {
    if (container == 0) {
        Chat("Bad PackID");
        return {};
    }
    std::vector<int32_t> out;
    try {
        if (host_.World == nullptr) return {};
        const auto objects = host_.World->ByContainer(container);
        if (Debug()) Chat("wIteratorCount " + std::to_string(objects.size()));
        for (const auto* o : objects) {
            if (Debug()) Chat("GUID " + std::to_string(o->Id()));
            if (o->Container() == container && o->ObjectClass() == oc::Container) out.push_back(o->Id());
        }
    } catch (const std::exception&) {
        return {};
    }
    return out;
}

bool TPackClass::IsWearing(int32_t id) {
    // IsValidObject is asked before the world lookup, so unknown ids give false without touching
    // the listing.
    if (host_.Hooks == nullptr || host_.World == nullptr || !host_.Hooks->IsValidObject(id)) return false;
    const decal::IWorldObject* o = nullptr;
    try {
        o = host_.World->Object(id);
        return o != nullptr && o->Long(k::EquippedSlots) > 0;
    } catch (const std::exception&) {
        // After a failed read the name is fetched only for the chat line, and that fetch may fail
        // on its own; the object is then handed to OnIdentify so it can be read again later.
        std::string name;
        try {
            if (o != nullptr) name = o->Name();
        } catch (const std::exception&) {
        }
        Chat("Exception in IsWearing()" + name + " " + std::to_string(id));
        if (OnIdentify) OnIdentify(id);
        return false;
    }
}

std::vector<int32_t> TPackClass::WornItemList() {
    const int32_t me = Me();
    if (me == 0) {
        Chat("Bad PackID");
        return {};
    }
    std::vector<int32_t> out;
    try {
        if (host_.World == nullptr) return {};
        // Worn things are carried by the character but sit in no pack.
        const auto objects = host_.World->Inventory();
        if (Debug()) Chat("wIteratorCount " + std::to_string(objects.size()));
        for (const auto* o : objects) {
            if (Debug()) Chat("GUID " + std::to_string(o->Id()));
            // Every inventory object is checked one by one through IsWearing, so an object that
            // throws there is skipped rather than ending the list.
            if (IsWearing(o->Id())) out.push_back(o->Id());
        }
    } catch (const std::exception&) {
        return {};
    }
    return out;
}

} // namespace plimo
