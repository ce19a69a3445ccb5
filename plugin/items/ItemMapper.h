#pragma once
// Fills item records from the game: the world pass (from the world object as first seen) and the identify
// pass (from the game's identify answer), with the storage-chest and house-hook rules.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "plugin/host/decal/Message.h"
#include "plugin/host/decal/Spells.h"
#include "plugin/host/decal/World.h"
#include "plugin/items/VerbageClass.h"
#include "shared/InventoryInfo.h"

namespace plimo {

class TColorSystemClass;

// What a record needs to know beyond the object itself.
struct ItemContext {
    std::string server;
    std::string toon;
    int32_t characterId = 0;
    // The character's packs in pack order, the character itself (the main pack) first.
    std::vector<int32_t> packs;
    int32_t slotKey = decal::keys::Slot;
    decal::IWorld* world = nullptr;
    decal::ISpells* spells = nullptr;
    const TVerbageClass* verbage = nullptr;
    // The dye colour system's records give the colour sets; none leaves the colour fields as they are.
    const TColorSystemClass* colours = nullptr;
    // The identify time's clock; the identify pass refuses a context without one.
    const platform::Clock* clock = nullptr;
    // Names the field in progress, so a failure can say where it happened.
    std::string* step = nullptr;
    std::function<void(const std::string&)> debugLog;
};

// Every field from the world object; "NM" where the object has no value.
shared::InventoryInfo BuildFromWorld(const decal::IWorldObject& object, const ItemContext& ctx);

// The identify pass: the world pass again on the current object, then the answer's lists in the game's
// order, the vocabulary look-ups and the storage and hook rules.
shared::InventoryInfo BuildFromIdentify(const decal::IWorldObject& object, const decal::IMessage2& answer,
                                        const ItemContext& ctx);

// Pack position of a container: its index in the pack list, or -1.
int PackPosition(int32_t container, const ItemContext& ctx);

// Side packs and foci take the pack slots of a main pack, which the game numbers apart from its items.
bool TakesPackSlot(const decal::IWorldObject& object);
// A container's objects as the game lists them: its items in slot order, then its side packs and foci in
// the order of their pack slots. Worn items (negative slots) are not listed.
std::vector<const decal::IWorldObject*> ContainerListing(decal::IWorld& world, int32_t container,
                                                         int32_t slotKey);
// The object's place in that listing, the slot the companion keeps for it: an item's container slot; for
// a side pack or focus the number of items of its container plus its pack slot. A worn item's negative
// slot as it is.
int64_t ListingSlot(const decal::IWorldObject& object, const ItemContext& ctx);

} // namespace plimo
