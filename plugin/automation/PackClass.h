#pragma once
// TPackClass: where the character's things are and where they can go. It answers with the character's packs
// in order (the main pack, which is the character itself, then the side packs by their pack slots), how many
// items a pack or a storage container holds, the first side pack with room, the first loose item of the main
// pack, whether a container is one of the character's packs, the containers of an opened chest, and what the
// character wears. Cramming, stacking, the inventory tracker's places and the routing ask it; the mule and
// the paper doll will.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "plugin/host/decal/ACHooks.h"
#include "plugin/host/decal/World.h"

namespace plimo {

// The host services and the character a TPackClass reads.
struct TPackHost {
    decal::IWorld* World = nullptr;
    decal::IACHooks* Hooks = nullptr;
    // The character's id; 0 until the game has told it.
    std::function<int32_t()> CharacterId;
    // The value key of a container slot.
    int32_t SlotKey = decal::keys::Slot;
};

class TPackClass {
public:
    // The pack list is read again once this long has passed since it was read.
    static constexpr uint64_t kCacheMs = 3000;
    // Items a side pack holds.
    static constexpr int kSidePackItems = 24;

    TPackClass(TPackHost host, const platform::Clock& clock);

    // The character's id, then its side packs in the order of their pack slots. Read on first use and again
    // once kCacheMs have passed (or the list was forgotten); a failed read hands out the last good list.
    std::vector<int32_t> PackList();
    // A container of the character changed place: the next PackList reads the host again.
    void ForgetPackList() { built_ = false; }
    // Items in the pack at that position of the pack list (0 the main pack); -1 beyond the list or without
    // a host. Side packs, foci and worn things are not items of a pack.
    int PackItemCount(int position);
    // Items in a container the character does not carry (a chest, or a pack inside one); 0 for id 0.
    int StorageItemCount(int32_t container);
    // The first side pack holding fewer than 24 items; 0 when none.
    int32_t FindFirstPackWithFreeSpace();
    // The first loose item of the main pack that may be moved (not worn, not a pack or focus); 0 when none.
    int32_t FindFirstItemGUIDInMainPack();
    // The id is the character or one of its side packs.
    bool IsCharacterPack(int32_t id);
    // The opened container followed by the containers inside it; empty when none is open. Valid until the
    // next call.
    const std::vector<int32_t>& StorageList();

    // The object is known to the client and worn.
    bool IsWearing(int32_t id);
    // Everything the character wears.
    std::vector<int32_t> WornItemList();
    // The containers inside a container, in the order the host lists them.
    std::vector<int32_t> ContainersInside(int32_t container);

    // Chat lines (text, colour); an object whose worn state cannot be read is identified again; the debug
    // switch adds the host's listings to chat.
    std::function<void(const std::string&, int)> OnChat;
    std::function<void(int32_t)> OnIdentify;
    std::function<bool()> DebugOn;

private:
    int32_t Me() const { return host_.CharacterId ? host_.CharacterId() : 0; }
    // Items of container among objects: its own entries, not worn, not packs or foci; a failure ends the
    // count with what was counted.
    int CountItems(int32_t container);
    void Chat(const std::string& text) const {
        if (OnChat) OnChat(text, 13);
    }
    bool Debug() const { return DebugOn && DebugOn(); }

    TPackHost host_;
    const platform::Clock& clock_;
    std::vector<int32_t> cache_;
    uint64_t cacheTime_ = 0;
    bool built_ = false;
    std::vector<int32_t> storage_;
};

} // namespace plimo
