// The suit search against a brute-force oracle that tries every way to wear every subset of a small pool, on
// a table of cases and on random pools; spell families; cancelling; and the page's database side on the
// fixture: the items read with where they lie, the wearer's limits, and "Plan moves" written as mule
// assignments that "Mark All" keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "companion/core/ArmorPage.h"
#include "companion/core/MulePage.h"
#include "companion/core/ViewStore.h"
#include "tests/companion/support/PageFixture.h"

using namespace lodemere;
using pagetest::kServer;

namespace {

// kRing and kBracelet each set two bits, so SuitPlacements gives them two placements, one per
// hand, as the family test below expects; the other constants are coverage bits of armour.
constexpr std::int64_t kRing = 0xC0000, kBracelet = 0x30000, kNeck = 0x8000;
constexpr std::int64_t kHead = 0x4000, kChest = 0x400, kAbdomen = 0x800, kArms = 0x3000, kLegs = 0x300;

// Builds a pool item with fixed name, owner and location text. onWearer switches the owner text
// and the flag together. wearable keeps its default, which some tests clear afterwards.
TSuitItem Piece(const std::string& guid, std::int64_t coverage, std::int64_t equip, int armour,
                std::vector<std::string> spells, std::string set = "", bool onWearer = false) {
    TSuitItem i;
    i.guid = guid;
    i.name = "Item " + guid;
    i.owner = onWearer ? "Wearer" : "Mule";
    i.where = "pack 0";
    i.placements = SuitPlacements(coverage, equip);
    i.spells = std::move(spells);
    i.set = std::move(set);
    i.armour = armour;
    i.onWearer = onWearer;
    return i;
}

// Every subset of the pool worn every possible way, filters applied as the request says: the scores of the
// best n suits, a suit and its mirror image (rings or bracelets changing hands) counted once.
std::vector<std::int64_t> OracleBestKeys(const TSuitRequest& r, size_t n) {
    // Suits keyed by their canonical piece list, so a suit reached twice, or its mirror image, is
    // one entry.
    std::map<std::vector<std::pair<size_t, TSlotMask>>, std::int64_t> suits;
    std::vector<TSuitPiece> pieces;
    // An item left out is never usable and a locked one always is. Otherwise it must be wearable
    // and, when a minimum armour is set, reach it if its first placement is an armour placement.
    const auto usable = [&](const TSuitItem& i) {
        const auto in = [&](const std::vector<std::string>& l) { return std::count(l.begin(), l.end(), i.guid) > 0; };
        if (in(r.leftOut)) return false;
        if (in(r.locked)) return true;
        return i.wearable && !(r.minArmour > 0 && i.armour < r.minArmour && IsArmourPlacement(i.placements.front()));
    };
    // Depth-first over the items in order: each item is skipped, or worn in every placement that
    // overlaps nothing already used. pieces holds the current choice and is popped after each
    // branch.
    const auto walk = [&](auto&& self, size_t k, TSlotMask used) -> void {
        if (k == r.items.size()) {
            std::vector<std::pair<size_t, TSlotMask>> canonical;
            for (const auto& p : pieces) {
                TSlotMask m = p.mask;
                // Right ring and right bracelet become left, so a suit and its mirror share a key.
                // For example, r1 right with r2 left and r1 left with r2 right both become (r1,
                // left), (r2, left).
                if (m == SlotBit(SlotRightRing)) m = SlotBit(SlotLeftRing);
                if (m == SlotBit(SlotRightBracelet)) m = SlotBit(SlotLeftBracelet);
                canonical.emplace_back(p.item, m);
            }
            std::sort(canonical.begin(), canonical.end());
            suits[canonical] = ScoreSuit(r, pieces).Key();
            return;
        }
        const auto& item = r.items[k];
        // Only unlocked items may be skipped, so every suit scored wears all locked items.
        if (std::count(r.locked.begin(), r.locked.end(), item.guid) == 0) self(self, k + 1, used);
        if (!usable(item)) return;
        for (TSlotMask m : item.placements) {
            if ((m & used) != 0) continue;
            pieces.push_back({static_cast<int>(k), m});
            self(self, k + 1, used | m);
            pieces.pop_back();
        }
    };
    walk(walk, 0, 0);
    std::vector<std::int64_t> keys;
    for (const auto& [suit, key] : suits) keys.push_back(key);
    // Descending, then cut to n. Distinct suits with equal scores each keep their own entry.
    std::sort(keys.rbegin(), keys.rend());
    keys.resize(std::min(keys.size(), n));
    return keys;
}

// at(0) throws only when no suit exists. That happens only if the locked items cannot all be worn,
// since otherwise the suit that skips everything is always scored.
std::int64_t OracleBest(const TSuitRequest& r) { return OracleBestKeys(r, 1).at(0); }

// The pool without the items that as many others of the same placements as it has beat or equal in every
// respect (wanted spell levels up to the level wanted, set, armour, already with the wearer; of equals the
// first stays): the suits listed are those of the items left. Pools here lock and leave out nothing.
TSuitRequest WithoutDominated(const TSuitRequest& r) {
    // An item's level in a family, capped at the highest level wanted there. With Epic Focus (3)
    // wanted, Legendary Focus (4) counts as 3, the same as Epic.
    const auto level = [&](const TSuitItem& item, const std::string& family) {
        int wanted = 0, best = 0;
        for (const auto& w : r.wanted)
            if (const auto f = SpellFamilyOf(w.name); f.family == family) wanted = std::max(wanted, f.level);
        for (const auto& s : item.spells)
            if (const auto f = SpellFamilyOf(s); f.family == family) best = std::max(best, std::min(f.level, wanted));
        return best;
    };
    // Set membership counts only when the request names a set.
    const auto inSet = [&](const TSuitItem& i) { return !r.set.empty() && i.set == r.set; };
    // b beats a when both have the same placements and b is no worse in armour, set membership,
    // being with the wearer and each wanted family's level. It must also be strictly better in one
    // of these or come earlier, so of exact equals only the first can survive.
    const auto beats = [&](size_t b, size_t a) {
        const auto &A = r.items[a], &B = r.items[b];
        if (A.placements != B.placements || B.armour < A.armour || inSet(A) > inSet(B) || A.onWearer > B.onWearer)
            return false;
        bool better = B.armour > A.armour || inSet(B) > inSet(A) || B.onWearer > A.onWearer;
        for (const auto& w : r.wanted) {
            const auto family = SpellFamilyOf(w.name).family;
            if (level(B, family) < level(A, family)) return false;
            better |= level(B, family) > level(A, family);
        }
        return better || b < a;
    };
    TSuitRequest out = r;
    out.items.clear();
    // An item goes when at least as many wearable items beat it as it has placements. Two better
    // rings remove a third ring, which has two placements, since they can always fill both hands.
    // Unwearable items are kept; the oracle never wears them anyway.
    for (size_t a = 0; a < r.items.size(); ++a) {
        size_t beaten = 0;
        for (size_t b = 0; b < r.items.size(); ++b) beaten += b != a && r.items[b].wearable && beats(b, a);
        if (!r.items[a].wearable || beaten < r.items[a].placements.size()) out.items.push_back(r.items[a]);
    }
    return out;
}

// Score keys of the listed suits, in the order the search lists them.
std::vector<std::int64_t> Keys(const TSuitResult& result) {
    std::vector<std::int64_t> keys;
    for (const auto& s : result.suits) keys.push_back(s.score.Key());
    return keys;
}

// The guids of a suit's pieces as a set, so the placement order does not matter.
std::set<std::string> Guids(const TSuitRequest& r, const TSuit& s) {
    std::set<std::string> out;
    for (const auto& p : s.pieces) out.insert(r.items[p.item].guid);
    return out;
}

} // namespace

TEST(SuitSearch, SpellFamiliesAndLevels) {
    // Prefixes map to levels: Minor 1, Major 2, Epic 3, Legendary 4. A roman numeral gives its own
    // number, Incantation gives 8 and a bare name gives 1.
    const std::vector<std::tuple<std::string, std::string, int>> cases = {
        {"Legendary Strength", "Strength", 4}, {"Epic Focus", "Focus", 3},          {"Major Strength", "Strength", 2},
        {"Minor Strength", "Strength", 1},     {"Strength Self VI", "Strength Self", 6},
        {"Incantation of Strength Self", "Strength Self", 8}, {"Armor", "Armor", 1}};
    for (const auto& [name, family, level] : cases) {
        const auto f = SpellFamilyOf(name);
        EXPECT_EQ(f.family, family) << name;
        EXPECT_EQ(f.level, level) << name;
    }
    EXPECT_EQ(SuitPlacements(kRing, 0).size(), 0u) << "coverage bits are not jewellery";
    EXPECT_EQ(SuitPlacements(0, kRing).size(), 2u) << "a ring fits either hand";
    EXPECT_EQ(SuitPlacements(kChest | kArms | 0x8, 0).at(0),
              SlotBit(SlotChest) | SlotBit(SlotUpperArms) | SlotBit(SlotLowerArms) | SlotBit(SlotUnderChest));
}

TEST(SuitSearch, BestSuitEqualsTheOracleOnACaseTable) {
    struct Case {
        const char* name;
        TSuitRequest request;
        std::set<std::string> best; // the expected best suit's items
    };
    std::vector<Case> cases;
    {
        // A robe with the wanted spell against separate pieces with more armour and a lesser level of it.
        TSuitRequest r;
        r.items = {Piece("robe", kChest | kAbdomen | kArms | kLegs, 0, 100, {"Legendary Strength"}),
                   Piece("plate", kChest, 0, 400, {"Major Strength"}), Piece("girth", kAbdomen, 0, 400, {}),
                   Piece("sleeves", kArms, 0, 300, {}), Piece("greaves", kLegs, 0, 300, {"Epic Focus"}),
                   Piece("helm", kHead, 0, 350, {})};
        // With the larger number on Legendary Strength, the robe's top level outweighs the pieces'
        // armour and their Major level; swapping the numbers makes the greaves' Epic Focus decide.
        r.wanted = {{"Legendary Strength", 10}, {"Epic Focus", 1}};
        cases.push_back({"overlapping robe and separate pieces: the robe's spell wins", r, {"robe", "helm"}});
        r.wanted = {{"Legendary Strength", 1}, {"Epic Focus", 10}};
        cases.push_back({"overlapping robe and separate pieces: the pieces' spells win", r,
                         {"plate", "girth", "sleeves", "greaves", "helm"}});
    }
    {
        TSuitRequest r;
        r.items = {Piece("r1", 0, kRing, 0, {"Legendary Endurance"}), Piece("r2", 0, kRing, 0, {"Epic Focus"}),
                   Piece("r3", 0, kRing, 0, {"Legendary Focus"}), Piece("r4", 0, kRing, 0, {"Minor Endurance"}),
                   Piece("n1", 0, kNeck, 0, {"Epic Endurance"})};
        // Four rings compete for two ring placements. The necklace's Epic Endurance adds nothing
        // once r1's Legendary is worn, and the expected best leaves it out.
        r.wanted = {{"Legendary Endurance", 5}, {"Legendary Focus", 4}};
        cases.push_back({"two rings, the best two", r, {"r1", "r3"}});
    }
    {
        TSuitRequest r;
        r.items = {Piece("good", kHead, 0, 400, {"Legendary Focus"}), Piece("weak", kHead, 0, 100, {}),
                   Piece("b1", 0, kBracelet, 0, {"Epic Focus"}), Piece("b2", 0, kBracelet, 0, {})};
        r.wanted = {{"Legendary Focus", 5}};
        // Locking the weak helm forces it over the better one, which leaves the bracelet as the
        // only source of Focus.
        r.locked = {"weak"};
        cases.push_back({"a locked item is worn", r, {"weak", "b1"}});
    }
    {
        TSuitRequest r;
        r.items = {Piece("s1", kHead, 0, 100, {"Epic Focus"}, "Soldier's"),
                   Piece("s2", kChest, 0, 100, {}, "Soldier's"),
                   Piece("h2", kHead, 0, 500, {"Epic Focus"}), Piece("c2", kChest, 0, 500, {}),
                   Piece("s3", kLegs, 0, 50, {}, "Adept's")};
        r.wanted = {{"Epic Focus", 2}};
        // Two Soldier's pieces complete a set of two and beat the higher-armour pair.
        r.set = "Soldier's";
        r.setPieces = 2;
        cases.push_back({"a set bonus decides over armour", r, {"s1", "s2", "s3"}});
        // The pool has only two Soldier's pieces, so a set of three gives no bonus and armour
        // decides.
        r.setPieces = 3;
        cases.push_back({"a set short of its pieces gives nothing", r, {"h2", "c2", "s3"}});
    }
    {
        TSuitRequest r;
        r.items = {Piece("big", kHead, 0, 600, {"Legendary Focus"}), Piece("small", kHead, 0, 200, {"Major Focus"}),
                   Piece("low", kChest, 0, 90, {}), Piece("mine", kChest, 0, 90, {}, "", true)};
        // The best Focus item cannot be worn, so the Major helm is the best left.
        r.items[0].wearable = false;
        r.wanted = {{"Legendary Focus", 3}};
        // Both chest pieces have 90 armour and fall under the minimum of 100, the wearer's own one
        // included.
        r.minArmour = 100;
        cases.push_back({"an unwearable item and armour below the minimum are left out", r, {"small"}});
        r.minArmour = 0;
        // Without the minimum, the two chest pieces are equal except that one is already with the
        // wearer, which decides.
        cases.push_back({"of equal pieces, the one already with the wearer", r, {"small", "mine"}});
        r.leftOut = {"small"};
        // With the helm left out and the better one unwearable, no Focus is reachable, and only
        // the wearer's chest piece remains.
        cases.push_back({"an item left out", r, {"mine"}});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = FindBestSuits(c.request);
        ASSERT_TRUE(result.error.empty()) << result.error;
        ASSERT_FALSE(result.suits.empty());
        // The search must match the oracle's best score, pick the expected items, never score
        // below the greedy suit and list suits best first.
        EXPECT_EQ(result.suits[0].score.Key(), OracleBest(c.request));
        EXPECT_EQ(Guids(c.request, result.suits[0]), c.best);
        EXPECT_GE(result.suits[0].score.Key(), GreedySuit(c.request).score.Key());
        for (size_t k = 1; k < result.suits.size(); ++k)
            EXPECT_GE(result.suits[k - 1].score.Key(), result.suits[k].score.Key()) << "listed best first";
    }
}

TEST(SuitSearch, RandomPoolsOfTwelveMatchTheOracle) {
    // A fixed seed makes the 25 pools the same on every run; twelve items keep the oracle's
    // enumeration small.
    std::mt19937 rng(26);
    const std::vector<std::int64_t> coverages = {kHead, kChest, kAbdomen, kArms, kLegs, kChest | kAbdomen,
                                                 kChest | kAbdomen | kArms | kLegs, 0x8 | 0x20, 0x2 | 0x4};
    const std::vector<std::int64_t> jewels = {kRing, kBracelet, kNeck, 0x8000000, 0x200000, 0x40000};
    const std::vector<std::string> spells = {"Legendary Strength", "Epic Strength", "Major Focus", "Legendary Focus",
                                             "Epic Willpower", "Minor Endurance", "Legendary Endurance", "Blood Drinker"};
    for (int pool = 0; pool < 25; ++pool) {
        SCOPED_TRACE(pool);
        TSuitRequest r;
        for (int k = 0; k < 12; ++k) {
            std::vector<std::string> s;
            // Zero to two spells per item, repeats allowed.
            for (int n = rng() % 3; n > 0; --n) s.push_back(spells[rng() % spells.size()]);
            // About a third of the items are jewellery without armour; the rest get armour from 50
            // to 400 in steps of 50.
            const bool jewel = rng() % 3 == 0;
            auto item = Piece(std::to_string(k), jewel ? 0 : coverages[rng() % coverages.size()],
                              jewel ? jewels[rng() % jewels.size()] : 0, jewel ? 0 : 50 + 50 * (rng() % 8), s,
                              rng() % 4 == 0 ? "Set" : "", rng() % 4 == 0);
            // About one item in eight is unwearable.
            item.wearable = rng() % 8 != 0;
            r.items.push_back(item);
        }
        r.wanted = {{"Legendary Strength", 1 + static_cast<int>(rng() % 9)}, {"Legendary Focus", 3},
                    {"Epic Willpower", 2}, {"Legendary Endurance", 1 + static_cast<int>(rng() % 5)}};
        r.set = "Set";
        r.setPieces = 2;
        // Every fifth pool sets a minimum armour of 150.
        r.minArmour = pool % 5 == 0 ? 150 : 0;
        const auto result = FindBestSuits(r);
        ASSERT_FALSE(result.suits.empty());
        EXPECT_EQ(result.suits[0].score.Key(), OracleBest(r));
    }
}

// Pools where each wanted spell lies on only two or three items, so that the best suits must hold one of
// them for every spell and set pieces and armour decide among those: the search branches on the spells here
// and bounds set and armour under them. The best ten listed are the oracle's best ten of the items that no
// others beat in every respect.
TEST(SuitSearch, RandomPoolsWithFewItemsPerWantedSpellMatchTheOracle) {
    // Another fixed seed; only the first ten items get spells, so the last three are spell-less
    // filler.
    std::mt19937 rng(2026);
    const std::vector<std::int64_t> coverages = {kHead, kChest, kAbdomen, kArms, kLegs, kChest | kAbdomen,
                                                 kChest | kAbdomen | kArms | kLegs, 0x8 | 0x20};
    const std::vector<std::int64_t> jewels = {kRing, kBracelet, kNeck, 0x40000};
    const std::vector<std::string> families = {"Strength", "Focus", "Willpower", "Endurance", "Quickness"};
    const std::vector<std::string> levels = {"Major ", "Epic ", "Legendary "};
    for (int pool = 0; pool < 30; ++pool) {
        SCOPED_TRACE(pool);
        TSuitRequest r;
        for (int k = 0; k < 13; ++k) {
            std::vector<std::string> s;
            if (k < 10)
                for (int n = 1 + static_cast<int>(rng() % 2); n > 0; --n)
                    s.push_back(levels[rng() % levels.size()] + families[rng() % families.size()]);
            const bool jewel = rng() % 3 == 0;
            r.items.push_back(Piece(std::to_string(k), jewel ? 0 : coverages[rng() % coverages.size()],
                                    jewel ? jewels[rng() % jewels.size()] : 0, jewel ? 0 : 50 + 50 * (rng() % 8), s,
                                    rng() % 3 == 0 ? "Set" : "", rng() % 5 == 0));
        }
        // All five families are wanted, each at Epic or Legendary, with a number from 1 to 4.
        for (const auto& f : families) r.wanted.push_back({(rng() % 2 ? "Legendary " : "Epic ") + f, 1 + static_cast<int>(rng() % 4)});
        r.set = "Set";
        // Two or three pieces are needed for the set bonus.
        r.setPieces = 2 + static_cast<int>(rng() % 2);
        // The oracle runs on the full pool, dominated items included.
        const auto oracle = OracleBestKeys(r, 10);
        // Asking for one suit, the top score must equal the oracle's best on the full pool.
        r.best = 1;
        const auto alone = FindBestSuits(r);
        ASSERT_FALSE(alone.suits.empty());
        EXPECT_EQ(alone.suits[0].score.Key(), oracle.at(0));
        r.best = 10;
        // Asking for ten, the search may skip dominated items, so its list is compared with the
        // oracle run on the pool without them.
        EXPECT_EQ(Keys(FindBestSuits(r)), OracleBestKeys(WithoutDominated(r), 10));
    }
}

TEST(SuitSearch, LockedItemsThatOverlapAreRefusedAndACancelledSearchKeepsTheGreedySuit) {
    TSuitRequest r;
    // Robe and plate share the chest, so locking both cannot be satisfied.
    r.items = {Piece("robe", kChest | kAbdomen, 0, 100, {}), Piece("plate", kChest, 0, 400, {"Epic Focus"})};
    r.wanted = {{"Epic Focus", 1}};
    r.locked = {"robe", "plate"};
    EXPECT_NE(FindBestSuits(r).error.find("cannot be worn together"), std::string::npos);
    r.locked.clear();
    // Cancel is already set when the search starts, so it returns only the greedy suit, marked as
    // cancelled.
    std::atomic<bool> cancel{true};
    std::vector<int> progress;
    const auto result = FindBestSuits(r, &cancel, [&](int p) { progress.push_back(p); });
    EXPECT_TRUE(result.cancelled);
    ASSERT_EQ(result.suits.size(), 1u);
    EXPECT_EQ(result.suits[0].score, GreedySuit(r).score);
    EXPECT_TRUE(progress.empty() || progress.back() < 100) << "a cancelled search does not claim to be done";
}

TEST(ArmorPage, ItemsLimitsAndPlanMovesThatMarkAllKeeps) {
    pagetest::Session s;
    auto& c = s.Connection();
    pagetest::FillSuitFixture(c);
    // The wearer's level and skills come from the fixture tables.
    const auto limits = ReadWearerLimits(c, kServer, "O'Brien");
    EXPECT_EQ(limits.level, 100);
    EXPECT_EQ(limits.skills.at(400).base, 10) << "the Sword line: id 400, base 10";
    // The same requirement fails at 200 and passes at 100, and NoWieldLimits lets it pass at any
    // value.
    EXPECT_FALSE(MeetsWieldRequirement(limits, 7, 200, 0));
    EXPECT_TRUE(MeetsWieldRequirement(limits, 7, 100, 0));
    EXPECT_TRUE(MeetsWieldRequirement(NoWieldLimits(), 7, 200, 0));

    TSuitRequest r;
    // Items of every holder on the server, each with where it lies; the empty list adds no extra
    // names.
    r.items = LoadSuitItems(c, kServer, "O'Brien", {}, limits);
    const auto find = [&](const std::string& guid) {
        return *std::find_if(r.items.begin(), r.items.end(), [&](auto& i) { return i.guid == guid; });
    };
    EXPECT_EQ(find("32").where, "chest Chest 1");
    EXPECT_EQ(find("38").where, "hook Hook 1");
    EXPECT_EQ(find("20").where, "worn");
    EXPECT_TRUE(find("33").onWearer);
    EXPECT_FALSE(find("39").wearable) << "the shield wants level 200";
    EXPECT_EQ(find("30").set, "Soldier's");
    EXPECT_EQ(find("15").spells, (std::vector<std::string>{"Legendary Strength", "Epic Focus"}));
    // With a name in that list, five items are loaded.
    EXPECT_EQ(LoadSuitItems(c, kServer, "O'Brien", {"Bob"}, limits).size(), 5u);
    const auto owners = SuitOwners(c, kServer);
    // Storage appears exactly once among the holders.
    EXPECT_EQ(std::count(owners.begin(), owners.end(), "Chest"), 1) << "storage is a holder too";

    r.wanted = {{"Legendary Strength", 10}, {"Legendary Focus", 8}, {"Legendary Willpower", 6},
                {"Legendary Endurance", 5}, {"Epic Coordination", 4}};
    r.set = "Soldier's";
    r.setPieces = 3;
    const auto result = FindBestSuits(r);
    ASSERT_FALSE(result.suits.empty());
    const TSuit& best = result.suits[0];
    // The best suit covers every wanted spell; SuitText explains the suit when it does not.
    EXPECT_TRUE(SuitSpellCoverage(r, best).missing.empty()) << SuitText(r, best);

    // "Plan moves": one row per piece not with the wearer yet; an older plan for one of them is replaced.
    c.ExecuteImmediate("INSERT INTO MuleTo (GUID,Server,MuleTo,MuleRule) VALUES ('30','Dark''Tide','Bob','Mule X')");
    // An older plan for item 30, to another character under another rule, must be replaced by this
    // one.
    const auto plan = PlanSuitMoves(c, kServer, "O'Brien", r, best);
    ASSERT_TRUE(plan.ok) << plan.error;
    std::set<std::string> expected;
    // The expected rows are the suit's pieces not yet with the wearer, sent to the wearer under
    // the rule "Armor Assist".
    for (const auto& p : best.pieces)
        if (!r.items[p.item].onWearer) expected.insert(r.items[p.item].guid + "|O'Brien|Armor Assist");
    EXPECT_EQ(plan.planned, static_cast<int>(expected.size()));
    const auto rows = [&] {
        const auto v = pagetest::Rows(c, "select GUID,MuleTo,MuleRule from MuleTo where Server=:S", {{"S", kServer}});
        return std::set<std::string>(v.begin(), v.end());
    };
    EXPECT_EQ(rows(), expected);
    // The plugin's pickup list holds one entry per planned move.
    EXPECT_EQ(MulePickupItems(c, kServer, "O'Brien").size(), expected.size()) << "the plugin's mule list";

    // A rule that would take armour away does not undo the suit's moves.
    ASSERT_TRUE(TViewStore(c).SaveView({"Mule Armour", "ItemClass = 2\r\n", "", "", ""}));
    c.ExecuteImmediate("INSERT INTO MULES (Seq,Server,Toon,Rule) VALUES (1,'Dark''Tide','Bob','Mule Armour')");
    // After marking all, every planned row is still there unchanged.
    ASSERT_TRUE(MarkAllMules(c, kServer).ok);
    for (const auto& row : expected) EXPECT_TRUE(rows().count(row)) << row;
}
