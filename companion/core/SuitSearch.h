#pragma once
// The best suit for one wearer from a pool of wearable items: which item goes in which slot so that the suit
// carries the most of the wanted spells, then the wanted loot set's bonus, then the most armour, and needs the
// fewest moves. Exact branch and bound (items another item of the same coverage beats in every respect are
// dropped first): on the wanted spells while they can still gain, then on the slots; deterministic,
// cancellable, with progress. No database and no widgets here: the page reads the items (ArmorPage.h) and the
// benchmark makes them up.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lodemere {

// The slots a suit fills. Outer body parts take armour (and outer clothing), the under-clothes slots shirts
// and trousers; a piece covering several parts takes them all.
enum SuitSlot : int {
    SlotHead,
    SlotChest,
    SlotAbdomen,
    SlotUpperArms,
    SlotLowerArms,
    SlotHands,
    SlotUpperLegs,
    SlotLowerLegs,
    SlotFeet,
    SlotUnderChest,
    SlotUnderAbdomen,
    SlotUnderUpperArms,
    SlotUnderLowerArms,
    SlotUnderUpperLegs,
    SlotUnderLowerLegs,
    SlotNeck,
    SlotLeftRing,
    SlotRightRing,
    SlotLeftBracelet,
    SlotRightBracelet,
    SlotTrinket,
    SlotCloak,
    SlotShield,
    SlotCount
};
using TSlotMask = std::uint32_t;
inline constexpr TSlotMask SlotBit(int slot) { return TSlotMask{1} << slot; }
const char* SuitSlotName(int slot);
// "Chest, Abdomen" for the slots of a mask, in slot order.
std::string SlotMaskText(TSlotMask mask);

// The ways an item can be worn, from its coverage and equipable-slot masks as the game gives them: one slot
// set for body armour and clothing, one per wrist or finger for bracelets and rings. Empty: not wearable.
std::vector<TSlotMask> SuitPlacements(std::int64_t coverage, std::int64_t equipableSlots);
// True when a placement covers an outer body part (armour that counts towards the armour total).
bool IsArmourPlacement(TSlotMask mask);

// A spell's family and level: "Legendary Strength" is Strength at 4 (Minor 1, Moderate 2, Major 2, Epic 3,
// Legendary 4), "Strength Self VI" is Strength Self at 6, "Incantation of Strength Self" at 8.
struct TSpellFamily {
    std::string family;
    int level = 1;
};
TSpellFamily SpellFamilyOf(const std::string& spellName);

struct TSuitItem {
    std::string guid, name;
    std::string owner; // the character that holds it (or the chest's owner)
    std::string where; // "worn", "pack 2", "chest Vault", "hook Hall"
    std::vector<TSlotMask> placements;
    std::vector<std::string> spells;
    std::string set; // loot set name, empty when none
    int armour = 0;  // armour level per covered body part
    bool onWearer = false; // already with the wearer: no move needed
    bool wearable = true;  // the wearer meets its wield requirements
};

struct TWantedSpell {
    std::string name;
    int weight = 1;
};

struct TSuitRequest {
    std::vector<TSuitItem> items;
    std::vector<TWantedSpell> wanted;
    std::string set;   // the wanted loot set
    int setPieces = 0; // pieces that give its bonus
    std::vector<std::string> locked;  // GUIDs that must be worn
    std::vector<std::string> leftOut; // GUIDs never used
    int minArmour = 0; // armour pieces below this level are left out
    int best = 10;     // how many suits to list
};

// A suit's score, compared in this order: spell points (weights, in units of 1/840 so that a lower level of
// a family counts its share exactly), the set bonus, the armour total (level x body parts), fewer moves.
struct TSuitScore {
    std::int64_t spells = 0;
    int set = 0;
    std::int64_t armour = 0;
    int moves = 0;
    std::int64_t Key() const;
    double SpellPoints() const { return static_cast<double>(spells) / 840.0; }
    bool operator==(const TSuitScore&) const = default;
};

struct TSuitPiece {
    int item = 0; // index into the request's items
    TSlotMask mask = 0;
};

struct TSuit {
    std::vector<TSuitPiece> pieces; // in slot order
    TSuitScore score;
};

struct TSuitResult {
    std::vector<TSuit> suits; // best first
    bool cancelled = false;
    std::string error; // locked items that cannot be worn together, ...
    std::int64_t nodes = 0;
    int candidates = 0; // items left after the filters and the dominance check
};

// The score of a set of pieces under a request.
TSuitScore ScoreSuit(const TSuitRequest& request, const std::vector<TSuitPiece>& pieces);
// What the suit carries of the wanted spells: at the wanted level or above, only at a lower level ("Legendary
// Strength (Major Strength only)"), and not at all.
struct TSpellCoverage {
    std::vector<std::string> covered, partly, missing;
};
TSpellCoverage SuitSpellCoverage(const TSuitRequest& request, const TSuit& suit);

// The exact search. cancel (may be null) stops it; the suits found so far come back with cancelled set.
// progress gets a percentage now and then, on the calling thread.
TSuitResult FindBestSuits(const TSuitRequest& request, const std::atomic<bool>* cancel = nullptr,
                          const std::function<void(int)>& progress = {});
// The quick answer for comparison: slot by slot, the item that adds the most to what is chosen so far.
TSuit GreedySuit(const TSuitRequest& request);

} // namespace lodemere
