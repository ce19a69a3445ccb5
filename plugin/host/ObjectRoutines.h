#pragma once
// The hub's routines for naming, finding, counting and moving objects, which stacking, the routing, the
// crafter and the mule share. Made on the plugin context wherever they are needed; they keep no state.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/host/PluginContext.h"

namespace plimo {

class TPackClass;

// The name a stack goes by: leading digits off one by one, trimmed; then a leading "Bottles of " (letter case
// ignored) off, trimmed again.
std::string NormaliseName(std::string_view name);
// A name matches a pattern exactly; a pattern holding "*" matches every name that contains the pattern
// without its stars.
bool NameMatches(std::string_view name, std::string_view pattern);

class TObjectRoutines {
public:
    explicit TObjectRoutines(const TPluginContext& ctx) : ctx_(ctx) {}

    // The object's name, with its material's name in front when it has one; "0" when it cannot be read.
    std::string ObjectDisplayName(int32_t id) const;
    // Ids of the matching objects of the character's inventory; a blank name gives the loose items of the
    // main pack. Empty on any error.
    std::vector<int32_t> IdsByNameInInventory(const std::string& name) const;
    // The same over every object the client knows.
    std::vector<int32_t> IdsByNameAnywhere(const std::string& name) const;
    // The inventory's, or the world's when the inventory has none.
    std::vector<int32_t> IdsByNameInventoryFirst(const std::string& name) const;
    std::vector<int32_t> IdsByClass(int objectClass) const;
    // The stack sizes of the matching objects summed (an object without a stack size counts 1), from the
    // inventory, or while a container is open from the world: then only what lies in the character's packs,
    // in the open storage or on the character counts. A name without "*" matches its normalised form
    // exactly. 0 on any error.
    int64_t ItemCountByName(const std::string& name) const;
    // The first inventory object matching the name; 0 when none or on any error.
    int32_t InventoryIdByName(const std::string& name) const;
    // The first carried object matching the name, else the first in the world; 0 when none.
    int32_t FindObjectByName(const std::string& name) const;
    // The object lies in one of the character's packs (the main pack counts).
    bool InSidePack(int32_t id) const;
    // The object is known and lies on the character or in one of its packs.
    bool InInventory(int32_t id) const;
    // Moves the item into the target at the slot (merging into a stack there when stack is set). The
    // character's own id means its main pack; another character is given the item.
    void MoveObject(int32_t item, int32_t target, bool stack, int slot) const;

private:
    TPackClass* Packs() const;
    std::vector<int32_t> IdsByName(const std::vector<decal::IWorldObject*>& objects,
                                   const std::string& name) const;

    const TPluginContext& ctx_;
};

} // namespace plimo
