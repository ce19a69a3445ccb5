#pragma once
// What lies beneath the "Armor Assist" page: the wearable items of a server read into a suit search
// (SuitSearch.h), the wearer's limits from their character row, the spell names and loot sets the pickers
// offer, the suit as text, the grid statement that shows it, and "Plan moves": mule assignments (MuleTo)
// that bring every piece to the wearer, carried out by the plugins like any other mule plan.
#include <map>
#include <string>
#include <vector>

#include "companion/core/MulePage.h"
#include "companion/core/SuitSearch.h"
#include "companion/core/ViewSql.h"
#include "companion/core/db/FbConnection.h"

namespace lodemere {

// What the wearer can wield: level and skills from the character row (skill id -> base, buffed, training).
struct TWearerLimits {
    struct Skill {
        int base = 0, buffed = 0, training = 0;
    };
    int level = 0;
    std::map<int, Skill> skills;
    bool ignore = false; // the manual override: every item counts as wearable
};
TWearerLimits ReadWearerLimits(db::FbConnection& connection, const std::string& server, const std::string& toon);
// An item's wield requirement (type, amount, attribute as the inventory stores them) against the limits.
// Level (1, 7), base and buffed skill (2, 0), training (8); other kinds are not limits of the wearer.
bool MeetsWieldRequirement(const TWearerLimits& limits, int type, int amount, int attribute);
// The manual override alone: every item counts as wearable.
inline TWearerLimits NoWieldLimits() {
    TWearerLimits l;
    l.ignore = true;
    return l;
}

// Everything on the server that can be worn: characters' packs, worn items, chests and hooks. owners limits
// the holders (empty: all); the wearer's own items outside chests need no move.
std::vector<TSuitItem> LoadSuitItems(db::FbConnection& connection, const std::string& server,
                                     const std::string& wearer, const std::vector<std::string>& owners,
                                     const TWearerLimits& limits);
// The holders of wearable items on the server (characters, and "Chest" for storage), sorted.
std::vector<std::string> SuitOwners(db::FbConnection& connection, const std::string& server);
// The distinct spell names and loot sets found on the server's wearable items, sorted.
std::vector<std::string> SuitSpellNames(const std::vector<TSuitItem>& items);
std::vector<std::string> SuitSetNames(const std::vector<TSuitItem>& items);

// One line per piece ("slots: item (owner, where)"), then the spells covered and missing and the totals.
std::string SuitText(const TSuitRequest& request, const TSuit& suit);
// "Show": the suit's items in the inventory grid.
TBoundSql SuitGridStatement(const std::string& server, const TSuitRequest& request, const TSuit& suit);

struct TSuitPlan {
    bool ok = false;
    int planned = 0; // pieces that must move
    std::string error;
    // Pieces on characters of another account than the wearer's: no chest is shared between accounts, so
    // the holder hands them over in person ("Dan hands Gold Amulet to Cid ...").
    std::vector<std::string> handOvers;
};
// "Plan moves": one MuleTo row per piece that is not with the wearer yet (replacing any other plan for that
// item), in one transaction. The holder's mule run gives such a piece straight to the wearer when the wearer
// stands beside it, else puts it into a chest for the wearer to pick up; a holder of another account must
// meet the wearer (or the mule partner of the options), and handOvers names those pieces.
TSuitPlan PlanSuitMoves(db::FbConnection& connection, const std::string& server, const std::string& wearer,
                        const TSuitRequest& request, const TSuit& suit);

} // namespace lodemere
