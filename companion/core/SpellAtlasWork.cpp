// The work thread's handlers for the spell table, a character's known spells and atlas locations.
#include "companion/core/WorkRoutes.h"
#include "shared/TextHelpers.h"

namespace lodemere {

namespace C = shared::ToCompanion;

namespace {

void AtlasItem(TWorkContext& w) {
    const auto a = shared::ParseItem(w.message.Text);
    if (!a) {
        w.Log("Bad item text from " + w.caption + "; nothing stored");
        return;
    }
    w.Log("Atlas " + a->InvToonName + " " + a->ItemName + " " + a->GUID + " Container=" + a->Container +
          " Slot=" + a->ContainerSlot);
    w.dm.InsertAtlasLocation(*a);
}

// `ParseSpellTable` yields rows rather than an optional, so there is no bad-text branch; whatever
// rows it gives, possibly none, go to `StoreSpells`.
void SpellTable(TWorkContext& w) {
    const auto rows = shared::ParseSpellTable(w.message.Text);
    w.Log("Spells " + std::to_string(rows.size()));
    w.dm.StoreSpells(rows);
}

void KnownSpells(TWorkContext& w) {
    const auto rows = shared::ParseKnownSpells(w.message.Text);
    if (!rows) {
        w.Log("Bad known-spells text from " + w.caption + "; nothing stored");
        return;
    }
    w.Log("Spells " + std::to_string(rows->size()));
    std::vector<std::pair<std::string, std::string>> pairs;
    // Only the server-character key and the spell id of each row reach `StoreKnownSpells`; the
    // other fields are dropped here.
    for (const auto& r : *rows) pairs.emplace_back(r.ServerToon, r.SpellId);
    w.dm.StoreKnownSpells(pairs);
}

} // namespace

std::vector<TWorkRoute> SpellAtlasRoutes() {
    return {
        {C::AtlasItem, AtlasItem, false, true},
        {C::SpellTable, SpellTable, false, true},
        {C::KnownSpells, KnownSpells, false, true},
    };
}

} // namespace lodemere
