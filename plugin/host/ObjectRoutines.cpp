/*
 * Looks up, names, counts and moves world objects through the context's world filter and client
 * hooks, keeping no state beyond the context reference. Public lookups first check for a missing
 * world filter or hook and turn any std::exception into an empty, 0 or "0" result. HostFilter lets
 * plain names narrow the host's own object list, while blank or starred names fetch the whole list
 * and IdsByName or the per-object tests match it here. Packs() resolves the packs module on each
 * call, and the counting and inventory checks lean on it.
 */
#include "plugin/host/ObjectRoutines.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "plugin/automation/PacksModule.h"
#include "plugin/host/Subsystem.h"
#include "plugin/items/ItemKnowledgeModules.h"
#include "shared/TextHelpers.h"
#include "shared/InventoryInfo.h"

namespace plimo {

namespace k = decal::keys;

std::string NormaliseName(std::string_view name) {
    size_t digits = 0;
    while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits])) != 0)
        ++digits;
    std::string text = shared::Trim(name.substr(digits));
    if (shared::StartsWithText("Bottles of", text)) {
        // The search runs on an uppercased copy, so its index must line up with text. For example,
        // "12 Bottles of Ink " loses "12", trims to "Bottles of Ink", and erasing the 11
        // characters at 0 leaves "Ink".
        const size_t at = shared::UpperAscii(text).find("BOTTLES OF ");
        if (at != std::string::npos) text.erase(at, 11);
    }
    return shared::Trim(text);
}

bool NameMatches(std::string_view name, std::string_view pattern) {
    if (pattern.find('*') == std::string_view::npos) return name == pattern;
    std::string rest(pattern);
    // Stars may sit anywhere: "I*nk" becomes "Ink" and is found as a substring. A pattern of only
    // stars becomes empty, and an empty string is found in every name.
    rest.erase(std::remove(rest.begin(), rest.end(), '*'), rest.end());
    return name.find(rest) != std::string_view::npos;
}

TPackClass* TObjectRoutines::Packs() const {
    auto* module = ctx_.Subsystems != nullptr ? ctx_.Subsystems->Get<TPacksModule>() : nullptr;
    return module != nullptr ? &module->Packs() : nullptr;
}

std::string TObjectRoutines::ObjectDisplayName(int32_t id) const {
    try {
        const auto* o = ctx_.WorldFilter != nullptr ? ctx_.WorldFilter->Object(id) : nullptr;
        // A missing object gives the same "0" as a failed read.
        if (o == nullptr) return "0";
        const int64_t material = o->Long(131);
        auto* verbage = ctx_.Subsystems != nullptr ? ctx_.Subsystems->Get<TVerbageModule>() : nullptr;
        // The material value is turned into text before the lookup; 0 means no prefix, and so does
        // a missing verbage module.
        if (material != 0 && verbage != nullptr)
            return shared::ShownItemName(verbage->Verbage().MaterialText(std::to_string(material)),
                                         o->Name());
        return o->Name();
    } catch (const std::exception&) {
        return "0";
    }
}

std::vector<int32_t> TObjectRoutines::IdsByName(const std::vector<decal::IWorldObject*>& objects,
                                                const std::string& name) const {
    std::vector<int32_t> ids;
    for (const auto* o : objects) {
        // The nonzero check keeps a character id of 0 from matching every object with no
        // container.
        const bool match = shared::IsBlank(name) ? o->Container() == ctx_.ToonNameIDNum && o->Container() != 0
                                                 : NameMatches(o->Name(), name);
        if (match) ids.push_back(o->Id());
    }
    return ids;
}

namespace {
// A plain name is one the host's own filter finds (exact names); a blank one or one with "*" is matched here.
std::string HostFilter(const std::string& name) {
    return shared::IsBlank(name) || name.find('*') != std::string::npos ? std::string() : name;
}
} // namespace

std::vector<int32_t> TObjectRoutines::IdsByNameInInventory(const std::string& name) const {
    try {
        return ctx_.WorldFilter != nullptr ? IdsByName(ctx_.WorldFilter->Inventory(HostFilter(name)), name)
                                           : std::vector<int32_t>{};
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<int32_t> TObjectRoutines::IdsByNameAnywhere(const std::string& name) const {
    try {
        return ctx_.WorldFilter != nullptr ? IdsByName(ctx_.WorldFilter->All(HostFilter(name)), name)
                                           : std::vector<int32_t>{};
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<int32_t> TObjectRoutines::IdsByNameInventoryFirst(const std::string& name) const {
    auto ids = IdsByNameInInventory(name);
    // An error in the inventory pass also yields an empty list and so falls through to the world
    // search.
    return ids.empty() ? IdsByNameAnywhere(name) : ids;
}

std::vector<int32_t> TObjectRoutines::IdsByClass(int objectClass) const {
    std::vector<int32_t> ids;
    try {
        if (ctx_.WorldFilter == nullptr) return ids;
        for (const auto* o : ctx_.WorldFilter->All())
            if (o->ObjectClass() == objectClass) ids.push_back(o->Id());
    } catch (const std::exception&) {
        // A throw partway through discards the ids already collected.
        return {};
    }
    return ids;
}

int64_t TObjectRoutines::ItemCountByName(const std::string& name) const {
    try {
        decal::IWorld* world = ctx_.WorldFilter;
        if (world == nullptr) return 0;
        const int32_t me = ctx_.ToonNameIDNum;
        const bool storageOpen = ctx_.ACHook != nullptr && ctx_.ACHook->OpenedContainer() != 0;
        // While storage is open, only what lies in the character's packs, in the open storage or on the
        // character counts; the pack list is read afresh for it.
        std::vector<int32_t> places;
        if (storageOpen) {
            // Without the packs module, places holds only the character, so only items lying
            // directly on it count.
            if (TPackClass* packs = Packs()) {
                packs->ForgetPackList();
                places = packs->PackList();
                const auto& storage = packs->StorageList();
                places.insert(places.end(), storage.begin(), storage.end());
            }
            places.push_back(me);
        }
        const std::string exact = NormaliseName(name);
        int64_t total = 0;
        // The host filter gets the normalised name, so "5 Bottles of Ink" asks the host for "Ink".
        // Blank or starred names give an empty filter and are matched below.
        const std::string filter = HostFilter(exact);
        for (const auto* o : storageOpen ? world->All(filter) : world->Inventory(filter)) {
            bool match;
            // This tests the raw name, so blank means only the items whose container is the
            // character.
            if (shared::IsBlank(name))
                match = o->Container() == me;
            else if (name.find('*') != std::string::npos)
                match = NameMatches(o->Name(), name);
            else
                match = o->Name() == exact;
            if (!match) continue;
            if (storageOpen && std::find(places.begin(), places.end(), o->Container()) == places.end())
                continue;
            // For example, stacks of 25 and 25 plus one item without a stack count give 51.
            total += o->HasLong(k::StackCount) ? o->Long(k::StackCount) : 1;
        }
        return total;
    } catch (const std::exception&) {
        return 0;
    }
}

int32_t TObjectRoutines::InventoryIdByName(const std::string& name) const {
    try {
        if (ctx_.WorldFilter == nullptr) return 0;
        // Unlike ItemCountByName, the name is not normalised first, so a name without "*" must
        // equal the object's name as shown.
        for (const auto* o : ctx_.WorldFilter->Inventory(HostFilter(name)))
            if (NameMatches(o->Name(), name)) return o->Id();
    } catch (const std::exception&) {
    }
    return 0;
}

int32_t TObjectRoutines::FindObjectByName(const std::string& name) const {
    try {
        if (ctx_.WorldFilter == nullptr) return 0;
        for (const auto* o : ctx_.WorldFilter->Inventory(HostFilter(name)))
            if (NameMatches(o->Name(), name)) return o->Id();
        // This pass sees the inventory again, but any carried match has already returned.
        for (const auto* o : ctx_.WorldFilter->All(HostFilter(name)))
            if (NameMatches(o->Name(), name)) return o->Id();
    } catch (const std::exception&) {
    }
    return 0;
}

bool TObjectRoutines::InSidePack(int32_t id) const {
    const auto* o = ctx_.WorldFilter != nullptr ? ctx_.WorldFilter->Object(id) : nullptr;
    TPackClass* packs = Packs();
    return o != nullptr && packs != nullptr && packs->IsCharacterPack(o->Container());
}

bool TObjectRoutines::InInventory(int32_t id) const {
    const auto* o = ctx_.WorldFilter != nullptr ? ctx_.WorldFilter->Object(id) : nullptr;
    if (o == nullptr) return false;
    TPackClass* packs = Packs();
    // If the packs module is missing, only items lying directly on the character count.
    return o->Container() == ctx_.ToonNameIDNum ||
           (packs != nullptr && packs->IsCharacterPack(o->Container()));
}

void TObjectRoutines::MoveObject(int32_t item, int32_t target, bool stack, int slot) const {
    decal::IACHooks* hooks = ctx_.ACHook;
    // Without hooks the move is silently dropped.
    if (hooks == nullptr) return;
    // The character's own id is its main pack; only another character is given the item.
    if (target != ctx_.ToonNameIDNum && ctx_.ObjectClassOf(target) == decal::object_class::Player)
        hooks->GiveItem(item, target);
    else
        hooks->MoveItem(item, target, slot, stack);
}

} // namespace plimo
