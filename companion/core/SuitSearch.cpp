#include "companion/core/SuitSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "shared/TextHelpers.h"

namespace lodemere {

namespace {

constexpr std::int64_t kLevelUnits = 840; // divisible by every level 1..8
constexpr int kMaxLevel = 8;
constexpr int kLagrangeSteps = 20;    // descent steps of the bound per node
constexpr double kLagrangeStep = 0.3; // first step size
constexpr int kConstrainedSteps = 30; // descent steps of the set and armour bound per node
constexpr double kWeightCap = 1e9;    // the largest weight x gain of a family in that bound

const char* const kSlotNames[SlotCount] = {
    "Head",        "Chest",           "Abdomen",          "Upper Arms",      "Lower Arms",
    "Hands",       "Upper Legs",      "Lower Legs",       "Feet",            "Under Chest",
    "Under Abdomen", "Under Upper Arms", "Under Lower Arms", "Under Upper Legs", "Under Lower Legs",
    "Neck",        "Left Ring",       "Right Ring",       "Left Bracelet",   "Right Bracelet",
    "Trinket",     "Cloak",           "Shield"};

// Coverage bits of the game's body parts, outer wear then under wear.
const std::pair<std::int64_t, int> kCoverage[] = {
    {0x4000, SlotHead},          {0x400, SlotChest},           {0x800, SlotAbdomen},
    {0x1000, SlotUpperArms},     {0x2000, SlotLowerArms},      {0x8000, SlotHands},
    {0x100, SlotUpperLegs},      {0x200, SlotLowerLegs},       {0x10000, SlotFeet},
    {0x8, SlotUnderChest},       {0x10, SlotUnderAbdomen},     {0x20, SlotUnderUpperArms},
    {0x40, SlotUnderLowerArms},  {0x2, SlotUnderUpperLegs},    {0x4, SlotUnderLowerLegs}};
// Equipable-slot bits of jewellery, cloak and shield; each is a placement of its own.
const std::pair<std::int64_t, int> kEquipable[] = {
    {0x8000, SlotNeck},          {0x40000, SlotLeftRing},      {0x80000, SlotRightRing},
    {0x10000, SlotLeftBracelet}, {0x20000, SlotRightBracelet}, {0x4000000, SlotTrinket},
    {0x8000000, SlotCloak},      {0x200000, SlotShield}};

constexpr TSlotMask kArmourSlots = (SlotBit(SlotFeet + 1) - 1) | SlotBit(SlotShield);

int LowestSlot(TSlotMask m) { return __builtin_ctz(m); }
int PartCount(TSlotMask m) { return __builtin_popcount(m & kArmourSlots); }

int RomanValue(const std::string& word) {
    static const char* const numerals[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII"};
    for (int i = 0; i < 8; ++i)
        if (word == numerals[i]) return i + 1;
    return 0;
}

// The request prepared for scoring: wanted spells by family, items with their wanted levels.
struct TPrepared {
    struct Want {
        int family;
        int level;
        std::int64_t weight;
    };
    std::vector<Want> wants;
    int families = 0;
    std::map<std::string, int> familyIndex;
    std::vector<std::vector<std::pair<int, int>>> levels; // per item: (family, level), wanted families only
    std::vector<char> inSet;

    explicit TPrepared(const TSuitRequest& r) {
        for (const auto& w : r.wanted) {
            const auto f = SpellFamilyOf(w.name);
            auto [it, added] = familyIndex.emplace(f.family, families);
            if (added) ++families;
            wants.push_back({it->second, f.level, std::max(0, w.weight)});
        }
        // A level above the highest wanted one of its family adds nothing: items are compared capped.
        std::vector<int> cap(families, 0);
        for (const auto& w : wants) cap[w.family] = std::max(cap[w.family], w.level);
        levels.resize(r.items.size());
        inSet.resize(r.items.size());
        for (size_t i = 0; i < r.items.size(); ++i) {
            const auto& item = r.items[i];
            inSet[i] = !r.set.empty() && item.set == r.set;
            for (const auto& s : item.spells) {
                const auto f = SpellFamilyOf(s);
                const auto it = familyIndex.find(f.family);
                if (it == familyIndex.end()) continue;
                const int level = std::min(f.level, cap[it->second]);
                auto& l = levels[i];
                auto have = std::find_if(l.begin(), l.end(), [&](auto& p) { return p.first == it->second; });
                if (have == l.end()) l.emplace_back(it->second, level);
                else have->second = std::max(have->second, level);
            }
        }
    }

    std::int64_t SpellScore(const std::vector<int>& cur) const {
        std::int64_t s = 0;
        for (const auto& w : wants)
            s += w.weight * kLevelUnits * std::min(cur[w.family], w.level) / w.level;
        return s;
    }
};

TSuitScore Score(const TSuitRequest& r, const TPrepared& p, const std::vector<TSuitPiece>& pieces) {
    TSuitScore score;
    std::vector<int> cur(p.families, 0);
    int setCount = 0;
    for (const auto& piece : pieces) {
        for (const auto& [f, l] : p.levels[piece.item])
            cur[f] = std::max(cur[f], l);
        setCount += p.inSet[piece.item];
        score.armour += static_cast<std::int64_t>(r.items[piece.item].armour) * PartCount(piece.mask);
        score.moves += r.items[piece.item].onWearer ? 0 : 1;
    }
    score.spells = p.SpellScore(cur);
    score.set = r.setPieces > 0 && setCount >= r.setPieces ? 1 : 0;
    return score;
}

bool Contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Items the search may use (not locked, not left out, wearable, armour at or above the minimum), and the
// locked items placed first. Shared by the exact search and the greedy pick.
struct TStart {
    std::vector<int> usable;
    std::vector<TSuitPiece> locked;
    TSlotMask used = 0;
    std::string error;
};

TStart Start(const TSuitRequest& r) {
    TStart s;
    for (const auto& guid : r.locked) {
        const auto it = std::find_if(r.items.begin(), r.items.end(), [&](auto& i) { return i.guid == guid; });
        if (it == r.items.end()) {
            s.error = "The locked item " + guid + " is not among the items.";
            return s;
        }
        const int index = static_cast<int>(it - r.items.begin());
        const auto fits = std::find_if(it->placements.begin(), it->placements.end(),
                                       [&](TSlotMask m) { return (m & s.used) == 0; });
        if (fits == it->placements.end()) {
            s.error = it->name + " cannot be worn together with the other locked items.";
            return s;
        }
        s.used |= *fits;
        s.locked.push_back({index, *fits});
    }
    for (size_t i = 0; i < r.items.size(); ++i) {
        const auto& item = r.items[i];
        if (item.placements.empty() || !item.wearable || Contains(r.locked, item.guid) ||
            Contains(r.leftOut, item.guid))
            continue;
        if (r.minArmour > 0 && item.armour < r.minArmour && IsArmourPlacement(item.placements.front())) continue;
        s.usable.push_back(static_cast<int>(i));
    }
    return s;
}

void SortPieces(std::vector<TSuitPiece>& pieces) {
    std::sort(pieces.begin(), pieces.end(),
              [](const TSuitPiece& a, const TSuitPiece& b) { return LowestSlot(a.mask) < LowestSlot(b.mask); });
}

class TSearch {
public:
    TSearch(const TSuitRequest& r, const std::atomic<bool>* cancel, const std::function<void(int)>& progress)
        : r_(r), p_(r), cancel_(cancel), progress_(progress), cur_(p_.families, 0), usedItem_(r.items.size(), 0) {}

    TSuitResult Run() {
        TSuitResult result;
        const TStart start = Start(r_);
        if (!start.error.empty()) {
            result.error = start.error;
            return result;
        }
        for (const auto& piece : start.locked)
            Add(piece);
        const auto usable = Undominated(start.usable);
        result.candidates = static_cast<int>(usable.size());
        for (int i : usable)
            for (TSlotMask m : r_.items[i].placements)
                bySlot_[LowestSlot(m)].push_back({i, m, Standalone(i, m)});
        for (auto& list : bySlot_)
            std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.value > b.value; });
        PrepareBounds();
        familyWants_.resize(p_.families);
        for (size_t w = 0; w < p_.wants.size(); ++w) familyWants_[p_.wants[w].family].push_back(static_cast<int>(w));
        // The greedy pick is a suit like any other: it starts the list, so the exact answer is never below it.
        Offer(GreedySuit(r_));
        Visit(0, 1.0);
        result.suits = std::move(best_);
        result.cancelled = stopped_;
        result.nodes = nodes_;
        return result;
    }

private:
    struct Cand {
        int item;
        TSlotMask mask;
        std::int64_t value;
    };

    std::int64_t Standalone(int i, TSlotMask m) const {
        std::vector<int> cur(p_.families, 0);
        for (const auto& [f, l] : p_.levels[i]) cur[f] = l;
        TSuitScore s{p_.SpellScore(cur), p_.inSet[i], static_cast<std::int64_t>(r_.items[i].armour) * PartCount(m),
                     r_.items[i].onWearer ? 0 : 1};
        return s.Key();
    }

    // Drops every item that at least as many others of the same placements beat or equal in every respect
    // (spell levels, set, armour, no move) as the placements allow to be worn at once: a suit with it can
    // always swap it for one of those. The suits listed are those of the items left.
    std::vector<int> Undominated(const std::vector<int>& usable) const {
        std::map<std::vector<TSlotMask>, std::vector<int>> groups;
        for (int i : usable) groups[r_.items[i].placements].push_back(i);
        std::vector<int> keep;
        for (const auto& [placements, members] : groups) {
            const size_t cap = placements.size();
            for (int a : members) {
                size_t dominators = 0;
                for (int b : members)
                    if (b != a && Dominates(b, a) && ++dominators >= cap) break;
                if (dominators < cap) keep.push_back(a);
            }
        }
        std::sort(keep.begin(), keep.end());
        return keep;
    }

    bool Dominates(int b, int a) const {
        const auto& A = r_.items[a];
        const auto& B = r_.items[b];
        if (B.armour < A.armour || (p_.inSet[a] && !p_.inSet[b]) || (A.onWearer && !B.onWearer)) return false;
        bool better = B.armour > A.armour || (p_.inSet[b] && !p_.inSet[a]) || (B.onWearer && !A.onWearer);
        for (const auto& [f, l] : p_.levels[a]) {
            const auto it = std::find_if(p_.levels[b].begin(), p_.levels[b].end(), [f = f](auto& q) { return q.first == f; });
            if (it == p_.levels[b].end() || it->second < l) return false;
            better |= it->second > l;
        }
        if (p_.levels[b].size() > p_.levels[a].size()) better = true;
        return better || b < a; // equals: the first one stays
    }

    void PrepareBounds() {
        for (int i = SlotCount; i >= 0; --i) {
            auto& fam = maxFamily_[i];
            fam.assign(p_.families, 0);
            maxPart_[i].fill(0);
            setAvail_[i] = 0;
            if (i == SlotCount) continue;
            fam = maxFamily_[i + 1];
            maxPart_[i] = maxPart_[i + 1];
            setAvail_[i] = setAvail_[i + 1];
            for (const auto& c : bySlot_[i]) {
                for (const auto& [f, l] : p_.levels[c.item]) fam[f] = std::max(fam[f], l);
                for (int s = 0; s < SlotCount; ++s)
                    if ((c.mask & kArmourSlots & SlotBit(s)) != 0)
                        maxPart_[i][s] = std::max(maxPart_[i][s], r_.items[c.item].armour);
                setAvail_[i] += p_.inSet[c.item];
            }
        }
    }

    // The most any suit that keeps the choices so far can reach, choosing from slot i on: the lesser of two
    // upper bounds. By family: every wanted family at the best level still on offer, every free body part
    // at the best armour still on offer. By slot: each free slot adds at most the most that one fitting
    // item starting there adds to the suit as it stands (adding spells never adds more to a bigger suit).
    bool Prunable(int i) {
        const std::int64_t threshold = Threshold();
        TSuitScore s = current_;
        std::int64_t spellGain = 0, partArmour = 0;
        for (const auto& w : p_.wants) {
            const int now = std::min(cur_[w.family], w.level);
            const int can = std::min(std::max(cur_[w.family], maxFamily_[i][w.family]), w.level);
            spellGain += w.weight * kLevelUnits * (can - now) / w.level;
        }
        if (r_.setPieces > 0 && setCount_ < r_.setPieces && setCount_ + setAvail_[i] >= r_.setPieces) s.set = 1;
        for (int slot = i; slot < SlotCount; ++slot)
            if ((used_ & SlotBit(slot)) == 0) partArmour += maxPart_[i][slot];
        TSuitScore loose = s;
        loose.spells += spellGain;
        loose.armour += partArmour;
        if (loose.Key() <= threshold) return true;

        // By slot, and by a matching of families to slots: a slot can bring at most as many families as its
        // best item brings, and only those on offer there; the heaviest families that can all be placed so
        // bound what is still to gain (families are a transversal matroid, so taking them heaviest first is
        // the best placing).
        std::int64_t slotSpells = 0, slotArmour = 0;
        std::array<std::uint64_t, SlotCount> offer{};
        std::array<int, SlotCount> capacity{};
        std::vector<int> bestLevel(p_.families, 0);
        gains_.clear();
        itemEnds_.clear();
        for (int slot = i; slot < SlotCount; ++slot) {
            partItems_[slot].clear();
            plainValue_[slot] = plainSet_[slot] = 0;
        }
        for (int slot = i; slot < SlotCount; ++slot) {
            slotEnds_[slot] = itemEnds_.size();
            if ((used_ & SlotBit(slot)) != 0) continue;
            std::int64_t bestSpells = 0, bestArmour = 0;
            for (const auto& c : bySlot_[slot]) {
                if (!Fits(c)) continue;
                const std::int64_t armour = static_cast<std::int64_t>(r_.items[c.item].armour) * PartCount(c.mask);
                bestArmour = std::max(bestArmour, armour);
                const std::int64_t value = 64 * armour - (r_.items[c.item].onWearer ? 0 : 1);
                const size_t begin = gains_.size();
                int brings = 0;
                std::int64_t itemGain = 0;
                for (const auto& [f, l] : p_.levels[c.item]) {
                    if (l <= cur_[f]) continue;
                    const std::int64_t g = FamilyGain(f, l);
                    if (g <= 0) continue;
                    ++brings;
                    itemGain += g;
                    gains_.emplace_back(f, g);
                    bestLevel[f] = std::max(bestLevel[f], l);
                    if (f < 64) offer[slot] |= std::uint64_t{1} << f;
                }
                if (brings > 0) itemEnds_.push_back(gains_.size());
                // Each body part and slot the item takes carries an equal share of it.
                const double share = 1.0 / __builtin_popcount(c.mask);
                for (TSlotMask rest = c.mask; rest != 0; rest &= rest - 1) {
                    const int part = LowestSlot(rest);
                    if (brings > 0) {
                        partItems_[part].push_back({begin, gains_.size(), share * static_cast<double>(value),
                                                    share * p_.inSet[c.item], share});
                    } else {
                        plainValue_[part] = std::max(plainValue_[part], share * static_cast<double>(value));
                        plainSet_[part] = std::max(plainSet_[part], share * p_.inSet[c.item]);
                    }
                }
                bestSpells = std::max(bestSpells, itemGain);
                capacity[slot] = std::max(capacity[slot], brings);
            }
            slotEnds_[slot] = itemEnds_.size();
            slotSpells += bestSpells;
            slotArmour += bestArmour;
        }
        s.armour += std::min(partArmour, slotArmour);
        std::int64_t spellBound = std::min(spellGain, slotSpells);
        const auto prunableWith = [&](std::int64_t gain) {
            TSuitScore t = s;
            t.spells += gain;
            return t.Key() <= threshold;
        };
        if (prunableWith(spellBound)) return true;
        if (p_.families <= 64) spellBound = std::min(spellBound, MatchedGain(i, offer, capacity, bestLevel));
        if (prunableWith(spellBound)) return true;
        spellBound = std::min(spellBound, LagrangeGain(i, bestLevel, prunableWith));
        if (prunableWith(spellBound)) return true;

        // No suit from here carries more spells than the threshold suit; those that carry as many must gain
        // every spell point still possible, which leaves little room for set pieces and armour.
        const TSuitScore& bar = best_.back().score;
        const std::int64_t need = bar.spells - current_.spells;
        if (spellBound > need) return false;
        const auto plain = [&](int part, bool set) { return set ? plainSet_[part] : plainValue_[part]; };
        if (s.set > bar.set && setCount_ < r_.setPieces) {
            const double most = ConstrainedBound(i, need, true, plain, r_.setPieces - setCount_ - 1);
            if (setCount_ + static_cast<std::int64_t>(std::floor(most)) < r_.setPieces) s.set = 0;
        }
        if (s.set != bar.set) return s.set < bar.set;
        // Armour then moves, as one value per item: 64 x armour less one for a move.
        const std::int64_t base = 64 * current_.armour - current_.moves;
        const std::int64_t target = 64 * std::clamp<std::int64_t>(bar.armour, 0, (std::int64_t{1} << 24) - 1) -
                                    std::clamp(bar.moves, 0, 63) - base;
        if (64 * (s.armour - current_.armour) <= target) return true;
        return ConstrainedBound(i, need, false, plain, target) <= static_cast<double>(target);
    }

    // The most a value summed over the pieces still to choose (set pieces, or armour and moves) can reach
    // among the suits that gain at least need spell points. For any m >= 0 per family, with M its largest:
    // the value <= M*(G - need) - sum m_f*G_f + sum over free slots of the best of (value + sum m_f*gain_f)
    // over the items there (or none), where G_f is the most family f can still gain and G their sum. Descent
    // on m (kept from node to node, one m per value) stops as soon as the bound is at or below target.
    template <class Plain>
    double ConstrainedBound(int from, std::int64_t need, bool set, const Plain& plain, std::int64_t target) {
        auto& m = set ? setWeights_ : armourWeights_;
        if (m.size() != static_cast<size_t>(p_.families)) m.assign(p_.families, 0.0);
        std::vector<double>& whole = whole_;
        std::vector<double>& grad = grad_;
        whole.assign(p_.families, 0.0);
        grad.assign(p_.families, 0.0);
        double wholeSum = 0;
        for (const auto& [f, g] : gains_) whole[f] = std::max(whole[f], static_cast<double>(g));
        for (double g : whole) wholeSum += g;
        const double spare = wholeSum - static_cast<double>(need);
        if (spare < -1e-6) return -1e300;
        double best = 1e300;
        for (int iteration = 0; iteration < kConstrainedSteps; ++iteration) {
            int top = 0;
            for (int f = 1; f < p_.families; ++f)
                if (m[f] > m[top]) top = f;
            double value = p_.families > 0 ? m[top] * spare : 0.0;
            double scale = std::fabs(value);
            for (int f = 0; f < p_.families; ++f) {
                value -= m[f] * whole[f];
                scale += m[f] * whole[f];
                grad[f] = -whole[f];
            }
            if (p_.families > 0) grad[top] += spare;
            for (int part = from; part < SlotCount; ++part) {
                if ((used_ & SlotBit(part)) != 0) continue;
                double high = std::max(0.0, plain(part, set));
                const NodeItem* chosen = nullptr;
                for (const NodeItem& item : partItems_[part]) {
                    double gain = 0;
                    for (size_t e = item.begin; e < item.end; ++e) gain += m[gains_[e].first] * static_cast<double>(gains_[e].second);
                    const double v = (set ? item.set : item.value) + item.share * gain;
                    if (v > high) {
                        high = v;
                        chosen = &item;
                    }
                }
                value += high;
                scale += std::fabs(high);
                if (chosen != nullptr)
                    for (size_t e = chosen->begin; e < chosen->end; ++e)
                        grad[gains_[e].first] += chosen->share * static_cast<double>(gains_[e].second);
            }
            // What rounding can have taken off the sum, added back.
            best = std::min(best, value + scale * 1e-12 + 1e-6);
            if (best <= static_cast<double>(target)) break;
            // A step that would bring the bound down to the target if it were linear (Polyak's rule).
            double norm = 0;
            for (int f = 0; f < p_.families; ++f)
                if (!(m[f] <= 0 && grad[f] > 0)) norm += grad[f] * grad[f];
            if (norm <= 0) break;
            const double step = (value - static_cast<double>(target)) / norm;
            // Any m gives a bound; m is kept where m_f*G_f stays small enough for doubles to add exactly.
            for (int f = 0; f < p_.families; ++f)
                m[f] = std::clamp(m[f] - step * grad[f], 0.0, kWeightCap / std::max(1.0, whole[f]));
        }
        return best;
    }

    // A family counts at most once, at the best level on offer (G), and at most the sum of what the chosen
    // items bring of it; for any t in [0,1] per family, (1-t)G + t*(the sum) bounds it, and the sum splits
    // by slot into "the best item there, its families weighted by t". A few steps of descent on t (kept
    // from node to node) find a low bound; every t gives a valid one.
    template <class Done> std::int64_t LagrangeGain(int from, const std::vector<int>& bestLevel, Done&& done) {
        std::vector<double> whole(p_.families, 0.0), grad(p_.families, 0.0);
        for (int f = 0; f < p_.families; ++f)
            if (bestLevel[f] > cur_[f]) whole[f] = static_cast<double>(FamilyGain(f, bestLevel[f]));
        if (t_.size() != static_cast<size_t>(p_.families)) t_.assign(p_.families, 0.5);
        double best = 1e300;
        for (int iteration = 0; iteration < kLagrangeSteps; ++iteration) {
            double value = 0;
            for (int f = 0; f < p_.families; ++f) {
                value += (1.0 - t_[f]) * whole[f];
                grad[f] = -whole[f];
            }
            size_t item = 0;
            for (int slot = from; slot < SlotCount; ++slot) {
                const size_t firstItem = slot == from ? 0 : slotEnds_[slot - 1];
                double top = 0;
                size_t topBegin = 0, topEnd = 0;
                for (item = firstItem; item < slotEnds_[slot]; ++item) {
                    const size_t begin = item == 0 ? 0 : itemEnds_[item - 1];
                    double v = 0;
                    for (size_t e = begin; e < itemEnds_[item]; ++e) v += t_[gains_[e].first] * static_cast<double>(gains_[e].second);
                    if (v > top) {
                        top = v;
                        topBegin = begin;
                        topEnd = itemEnds_[item];
                    }
                }
                value += top;
                for (size_t e = topBegin; e < topEnd; ++e) grad[gains_[e].first] += static_cast<double>(gains_[e].second);
            }
            best = std::min(best, value);
            if (done(static_cast<std::int64_t>(best + 1e-6))) break;
            const double step = kLagrangeStep / (1.0 + iteration);
            for (int f = 0; f < p_.families; ++f)
                if (whole[f] > 0) t_[f] = std::clamp(t_[f] - step * grad[f] / whole[f], 0.0, 1.0);
        }
        return static_cast<std::int64_t>(best + 1e-6);
    }

    // True when a level above now still adds to some wanted spell of the family.
    bool Wanted(int family, int now) const {
        for (int w : familyWants_[family])
            if (now < p_.wants[w].level) return true;
        return false;
    }

    std::int64_t FamilyGain(int family, int level) const {
        std::int64_t gain = 0;
        for (int w : familyWants_[family]) {
            const auto& want = p_.wants[w];
            gain += want.weight * kLevelUnits *
                    (std::min(level, want.level) - std::min(cur_[family], want.level)) / want.level;
        }
        return std::max<std::int64_t>(gain, 0);
    }

    std::int64_t MatchedGain(int from, const std::array<std::uint64_t, SlotCount>& offer,
                             const std::array<int, SlotCount>& capacity, const std::vector<int>& bestLevel) const {
        std::vector<std::pair<std::int64_t, int>> families;
        for (int f = 0; f < p_.families; ++f)
            if (bestLevel[f] > cur_[f])
                if (const auto g = FamilyGain(f, bestLevel[f]); g > 0) families.emplace_back(g, f);
        std::sort(families.begin(), families.end(), std::greater<>());
        std::array<std::vector<int>, SlotCount> placed; // families placed in each slot
        std::int64_t total = 0;
        for (const auto& [gain, f] : families) {
            std::uint32_t seen = 0;
            if (Place(f, from, offer, capacity, placed, seen)) total += gain;
        }
        return total;
    }

    // An augmenting path: family f into a slot that offers it, moving placed families along when full.
    bool Place(int f, int from, const std::array<std::uint64_t, SlotCount>& offer,
               const std::array<int, SlotCount>& capacity, std::array<std::vector<int>, SlotCount>& placed,
               std::uint32_t& seen) const {
        for (int slot = from; slot < SlotCount; ++slot) {
            if ((offer[slot] >> f & 1) == 0 || (seen >> slot & 1) != 0) continue;
            seen |= std::uint32_t{1} << slot;
            if (static_cast<int>(placed[slot].size()) < capacity[slot]) {
                placed[slot].push_back(f);
                return true;
            }
            for (auto& other : placed[slot])
                if (Place(other, from, offer, capacity, placed, seen)) {
                    other = f;
                    return true;
                }
        }
        return false;
    }

    // What an item's spells add to the suit as it stands.
    std::int64_t SpellGain(int item) const {
        std::int64_t gain = 0;
        for (const auto& [f, l] : p_.levels[item]) {
            if (l <= cur_[f]) continue;
            for (int w : familyWants_[f]) {
                const auto& want = p_.wants[w];
                gain += want.weight * kLevelUnits *
                        (std::min(l, want.level) - std::min(cur_[f], want.level)) / want.level;
            }
        }
        return gain;
    }

    void Add(const TSuitPiece& piece) {
        saved_.push_back(cur_);
        for (const auto& [f, l] : p_.levels[piece.item]) cur_[f] = std::max(cur_[f], l);
        used_ |= piece.mask;
        usedItem_[piece.item] = 1;
        setCount_ += p_.inSet[piece.item];
        current_.armour += static_cast<std::int64_t>(r_.items[piece.item].armour) * PartCount(piece.mask);
        current_.moves += r_.items[piece.item].onWearer ? 0 : 1;
        current_.spells = p_.SpellScore(cur_);
        current_.set = r_.setPieces > 0 && setCount_ >= r_.setPieces ? 1 : 0;
        pieces_.push_back(piece);
        if (piece.mask == SlotBit(SlotLeftRing)) leftItem_[0] = piece.item;
        if (piece.mask == SlotBit(SlotLeftBracelet)) leftItem_[1] = piece.item;
    }

    void Remove() {
        const TSuitPiece piece = pieces_.back();
        pieces_.pop_back();
        if (piece.mask == SlotBit(SlotLeftRing)) leftItem_[0] = -1;
        if (piece.mask == SlotBit(SlotLeftBracelet)) leftItem_[1] = -1;
        cur_ = std::move(saved_.back());
        saved_.pop_back();
        used_ &= ~piece.mask;
        usedItem_[piece.item] = 0;
        setCount_ -= p_.inSet[piece.item];
        current_.armour -= static_cast<std::int64_t>(r_.items[piece.item].armour) * PartCount(piece.mask);
        current_.moves -= r_.items[piece.item].onWearer ? 0 : 1;
        current_.spells = p_.SpellScore(cur_);
        current_.set = r_.setPieces > 0 && setCount_ >= r_.setPieces ? 1 : 0;
    }

    bool Full() const { return static_cast<int>(best_.size()) >= std::max(1, r_.best); }
    std::int64_t Threshold() const { return best_.back().score.Key(); }

    void Offer(TSuit suit) {
        const std::int64_t key = suit.score.Key();
        if (Full() && key <= Threshold()) return;
        SortPieces(suit.pieces);
        // A suit and its mirror image (rings or bracelets changing hands) are one suit.
        const auto canonical = [](const TSuit& s) {
            std::vector<std::pair<int, TSlotMask>> out;
            for (const auto& p : s.pieces) {
                TSlotMask m = p.mask;
                if (m == SlotBit(SlotRightRing)) m = SlotBit(SlotLeftRing);
                if (m == SlotBit(SlotRightBracelet)) m = SlotBit(SlotLeftBracelet);
                out.emplace_back(p.item, m);
            }
            std::sort(out.begin(), out.end());
            return out;
        };
        const auto mine = canonical(suit);
        auto same = [&](const TSuit& s) {
            return s.score.Key() == key && s.pieces.size() == suit.pieces.size() && canonical(s) == mine;
        };
        if (std::any_of(best_.begin(), best_.end(), same)) return;
        auto at = std::find_if(best_.begin(), best_.end(), [&](const TSuit& s) { return s.score.Key() < key; });
        best_.insert(at, std::move(suit));
        if (static_cast<int>(best_.size()) > std::max(1, r_.best)) best_.pop_back();
    }

    void Visit(int i, double share) {
        if (stopped_) return;
        if ((nodes_++ & 4095) == 0) {
            if (cancel_ && cancel_->load(std::memory_order_relaxed)) {
                stopped_ = true;
                return;
            }
            const int percent = static_cast<int>(done_ * 100.0);
            if (progress_ && percent != lastPercent_) progress_(lastPercent_ = percent);
        }
        while (i < SlotCount && (used_ & SlotBit(i)) != 0) ++i;
        if (i == SlotCount) {
            Offer({pieces_, current_});
            done_ += share;
            return;
        }
        if (Full() && Prunable(i)) {
            done_ += share;
            return;
        }
        if (Full() && Cover(i, share)) return;
        // Items that add no wanted spell to the suit as it stands will not add any further down either: of
        // those with the same slots and set, only the one with the most armour (then no move) is tried, or
        // for a list of suits as many as it lists and one more.
        branches_[i].clear();
        zeroGain_[i].clear();
        for (const auto& c : bySlot_[i]) {
            if (!Fits(c) || Mirrored(i, c)) continue;
            if (SpellGain(c.item) > 0) branches_[i].push_back(&c);
            else zeroGain_[i].push_back(&c);
        }
        const auto rank = [&](const Cand* x) {
            const auto& item = r_.items[x->item];
            return std::pair(static_cast<std::int64_t>(item.armour) * PartCount(x->mask), item.onWearer ? 1 : 0);
        };
        auto& zero = zeroGain_[i];
        std::stable_sort(zero.begin(), zero.end(), [&](const Cand* a, const Cand* b) {
            if (a->mask != b->mask) return a->mask < b->mask;
            if (p_.inSet[a->item] != p_.inSet[b->item]) return p_.inSet[a->item] > p_.inSet[b->item];
            return rank(a) > rank(b);
        });
        const size_t each = r_.best <= 1 ? 1 : static_cast<size_t>(r_.best) + 1;
        size_t kept = 0, run = 0;
        for (size_t k = 0; k < zero.size(); ++k) {
            const bool sameGroup =
                k > 0 && zero[k]->mask == zero[k - 1]->mask && p_.inSet[zero[k]->item] == p_.inSet[zero[k - 1]->item];
            run = sameGroup ? run + 1 : 0;
            if (run < each) zero[kept++] = zero[k];
        }
        zero.resize(kept);
        // Most added first, so that good suits are found early and bound the rest.
        std::stable_sort(branches_[i].begin(), branches_[i].end(), [&](const Cand* a, const Cand* b) {
            return SpellGain(a->item) > SpellGain(b->item);
        });
        branches_[i].insert(branches_[i].end(), zeroGain_[i].begin(), zeroGain_[i].end());
        const double part = share / static_cast<double>(branches_[i].size() + 1);
        for (size_t k = 0; k < branches_[i].size(); ++k) {
            const Cand& c = *branches_[i][k];
            Add({c.item, c.mask});
            Visit(i + 1, part);
            Remove();
            if (stopped_) return;
        }
        Visit(i + 1, part); // the slot left empty
    }

    // Branches on the wanted family with the fewest items that bring it to the best level still on offer:
    // each of those items in turn (and left out of the branches that follow, so that every suit is met
    // once), then none of them. When the suits that can still beat the bar must bring every family to that
    // level, the last branch is empty and each family is settled by a handful of items. False when no
    // family can gain any more (the slots are branched on).
    bool Cover(int i, double share) {
        const std::int64_t need = best_.back().score.spells - current_.spells;
        std::vector<int>& bestLevel = coverLevels_;
        bestLevel.assign(p_.families, 0);
        for (int slot = i; slot < SlotCount; ++slot)
            if ((used_ & SlotBit(slot)) == 0)
                for (const auto& c : bySlot_[slot])
                    if (Fits(c))
                        for (const auto& [f, l] : p_.levels[c.item]) bestLevel[f] = std::max(bestLevel[f], l);
        std::int64_t total = 0;
        for (int f = 0; f < p_.families; ++f)
            if (bestLevel[f] > cur_[f]) total += FamilyGain(f, bestLevel[f]);
        if (total < need) {
            done_ += share;
            return true;
        }
        const auto carries = [&](const Cand& c, int f) {
            for (const auto& [g, l] : p_.levels[c.item])
                if (g == f) return l > cur_[f] && FamilyGain(f, l) == FamilyGain(f, bestLevel[f]);
            return false;
        };
        int family = -1;
        size_t fewest = 0;
        for (int f = 0; f < p_.families; ++f) {
            if (bestLevel[f] <= cur_[f] || FamilyGain(f, bestLevel[f]) <= 0) continue;
            size_t n = 0;
            for (int slot = i; slot < SlotCount; ++slot)
                if ((used_ & SlotBit(slot)) == 0)
                    for (const auto& c : bySlot_[slot]) n += Fits(c) && carries(c, f);
            if (family < 0 || n < fewest) {
                family = f;
                fewest = n;
            }
        }
        if (family < 0 || fewest == 0) return false;
        // The carriers; an item is left out once all its placements were tried.
        std::vector<const Cand*> carriers;
        for (int slot = i; slot < SlotCount; ++slot)
            if ((used_ & SlotBit(slot)) == 0)
                for (const auto& c : bySlot_[slot])
                    if (Fits(c) && carries(c, family)) carriers.push_back(&c);
        // Most added first, so that good suits are found early and bound the rest.
        std::stable_sort(carriers.begin(), carriers.end(), [&](const Cand* a, const Cand* b) {
            const auto ga = SpellGain(a->item), gb = SpellGain(b->item);
            if (ga != gb) return ga > gb;
            if (a->value != b->value) return a->value > b->value;
            return a->item < b->item;
        });
        const double part = share / static_cast<double>(carriers.size() + 1);
        std::vector<int> banned;
        for (size_t k = 0; k < carriers.size() && !stopped_; ++k) {
            const Cand& c = *carriers[k];
            if (!Fits(c)) continue;
            Add({c.item, c.mask});
            ++covering_;
            Visit(i, part);
            --covering_;
            Remove();
            if (std::none_of(carriers.begin() + static_cast<std::ptrdiff_t>(k) + 1, carriers.end(),
                             [&](const Cand* later) { return later->item == c.item; })) {
                usedItem_[c.item] = 2;
                banned.push_back(c.item);
            }
        }
        // And the suits without any of them: the family reaches a lower level at most.
        if (!stopped_ && total > need) {
            for (const Cand* c : carriers)
                if (usedItem_[c->item] == 0) {
                    usedItem_[c->item] = 2;
                    banned.push_back(c->item);
                }
            Visit(i, part);
        } else {
            done_ += part;
        }
        for (int item : banned) usedItem_[item] = 0;
        return true;
    }

    // The right ring and bracelet mirror the left: a suit with an item that fits either hand in the right
    // one is tried only when the left holds an item that cannot go right or an earlier one of that kind.
    bool Mirrored(int slot, const Cand& c) const {
        // Items placed for their spells may sit in either hand.
        if (covering_ > 0 || (slot != SlotRightRing && slot != SlotRightBracelet)) return false;
        const auto& mine = r_.items[c.item].placements;
        if (std::find(mine.begin(), mine.end(), SlotBit(slot - 1)) == mine.end()) return false;
        const int left = leftItem_[slot == SlotRightRing ? 0 : 1];
        if (left < 0) return true;
        const auto& theirs = r_.items[left].placements;
        return std::find(theirs.begin(), theirs.end(), SlotBit(slot)) != theirs.end() && c.item < left;
    }

    bool Fits(const Cand& c) const { return (c.mask & used_) == 0 && !usedItem_[c.item]; }

    const TSuitRequest& r_;
    TPrepared p_;
    const std::atomic<bool>* cancel_;
    const std::function<void(int)>& progress_;
    std::array<std::vector<Cand>, SlotCount> bySlot_;
    std::array<std::vector<int>, SlotCount + 1> maxFamily_;
    std::array<std::array<int, SlotCount>, SlotCount + 1> maxPart_{};
    std::array<int, SlotCount + 1> setAvail_{};
    std::vector<std::vector<int>> familyWants_;
    // The bound's scratch: wanted gains (family, gain) of the fitting items, where each item's and each
    // slot's entries end, and the weights t of the families.
    std::vector<std::pair<int, std::int64_t>> gains_;
    std::vector<size_t> itemEnds_;
    std::array<size_t, SlotCount> slotEnds_{};
    std::vector<double> t_;
    // The constrained bound's scratch: the fitting items that gain spells, by slot (their gains in gains_),
    // the best value and set membership of those that gain none, and the weights m of each value.
    struct NodeItem {
        size_t begin, end;
        double value, set, share;
    };
    std::array<std::vector<NodeItem>, SlotCount> partItems_;
    std::array<double, SlotCount> plainValue_{}, plainSet_{};
    std::vector<double> setWeights_, armourWeights_, whole_, grad_;
    std::array<int, 2> leftItem_{-1, -1}; // the item on the left ring and the left bracelet
    std::array<std::vector<const Cand*>, SlotCount> branches_, zeroGain_; // per depth, reused
    std::vector<int> cur_, coverLevels_;
    int covering_ = 0; // items placed by Cover on the way here
    std::vector<std::vector<int>> saved_;
    std::vector<char> usedItem_;
    std::vector<TSuitPiece> pieces_;
    TSuitScore current_;
    TSlotMask used_ = 0;
    int setCount_ = 0;
    std::vector<TSuit> best_;
    std::int64_t nodes_ = 0;
    double done_ = 0;
    int lastPercent_ = -1;
    bool stopped_ = false;
};

} // namespace

std::int64_t TSuitScore::Key() const {
    const std::int64_t a = std::clamp<std::int64_t>(armour, 0, (std::int64_t{1} << 24) - 1);
    const std::int64_t m = std::clamp(moves, 0, 63);
    return ((spells * 2 + set) * (std::int64_t{1} << 24) + a) * 64 + (63 - m);
}

const char* SuitSlotName(int slot) { return slot >= 0 && slot < SlotCount ? kSlotNames[slot] : "?"; }

std::string SlotMaskText(TSlotMask mask) {
    std::string out;
    for (int s = 0; s < SlotCount; ++s)
        if ((mask & SlotBit(s)) != 0) out += (out.empty() ? "" : ", ") + std::string(kSlotNames[s]);
    return out;
}

std::vector<TSlotMask> SuitPlacements(std::int64_t coverage, std::int64_t equipableSlots) {
    std::vector<TSlotMask> out;
    for (const auto& [bit, slot] : kEquipable)
        if ((equipableSlots & bit) != 0) out.push_back(SlotBit(slot));
    if (!out.empty()) return out;
    TSlotMask body = 0;
    for (const auto& [bit, slot] : kCoverage)
        if ((coverage & bit) != 0) body |= SlotBit(slot);
    if (body != 0) out.push_back(body);
    return out;
}

bool IsArmourPlacement(TSlotMask mask) { return (mask & kArmourSlots) != 0; }

TSpellFamily SpellFamilyOf(const std::string& spellName) {
    static const std::pair<const char*, int> prefixes[] = {{"Minor ", 1},    {"Lesser ", 1}, {"Moderate ", 2},
                                                           {"Major ", 2},    {"Epic ", 3},   {"Legendary ", 4},
                                                           {"Incantation of ", 8}};
    std::string name(shared::Trim(spellName));
    for (const auto& [prefix, level] : prefixes)
        if (shared::StartsWithText(prefix, name) && name.size() > std::string(prefix).size())
            return {name.substr(std::string(prefix).size()), level};
    const auto blank = name.rfind(' ');
    if (blank != std::string::npos)
        if (const int level = RomanValue(name.substr(blank + 1)); level > 0)
            return {name.substr(0, blank), std::min(level, kMaxLevel)};
    return {name, 1};
}

TSuitScore ScoreSuit(const TSuitRequest& request, const std::vector<TSuitPiece>& pieces) {
    return Score(request, TPrepared(request), pieces);
}

TSpellCoverage SuitSpellCoverage(const TSuitRequest& request, const TSuit& suit) {
    TSpellCoverage out;
    for (const auto& w : request.wanted) {
        const auto want = SpellFamilyOf(w.name);
        std::string strongest;
        int level = 0;
        for (const auto& piece : suit.pieces)
            for (const auto& s : request.items[piece.item].spells)
                if (const auto f = SpellFamilyOf(s); f.family == want.family && f.level > level) {
                    level = f.level;
                    strongest = s;
                }
        if (level >= want.level) out.covered.push_back(w.name);
        else if (level > 0) out.partly.push_back(w.name + " (" + strongest + " only)");
        else out.missing.push_back(w.name);
    }
    return out;
}

TSuitResult FindBestSuits(const TSuitRequest& request, const std::atomic<bool>* cancel,
                          const std::function<void(int)>& progress) {
    TSearch search(request, cancel, progress);
    auto result = search.Run();
    if (progress && !result.cancelled && result.error.empty()) progress(100);
    return result;
}

TSuit GreedySuit(const TSuitRequest& request) {
    const TPrepared p(request);
    const TStart start = Start(request);
    TSuit suit;
    if (!start.error.empty()) return suit;
    suit.pieces = start.locked;
    TSlotMask used = start.used;
    std::set<int> taken;
    for (const auto& piece : suit.pieces) taken.insert(piece.item);
    suit.score = Score(request, p, suit.pieces);
    for (int slot = 0; slot < SlotCount; ++slot) {
        if ((used & SlotBit(slot)) != 0) continue;
        TSuitPiece best{-1, 0};
        TSuitScore bestScore = suit.score;
        for (int i : start.usable) {
            if (taken.count(i)) continue;
            for (TSlotMask m : request.items[i].placements) {
                if ((m & SlotBit(slot)) == 0 || (m & used) != 0) continue;
                auto trial = suit.pieces;
                trial.push_back({i, m});
                const TSuitScore s = Score(request, p, trial);
                if (s.Key() > bestScore.Key()) {
                    bestScore = s;
                    best = {i, m};
                }
            }
        }
        if (best.item < 0) continue;
        suit.pieces.push_back(best);
        suit.score = bestScore;
        used |= best.mask;
        taken.insert(best.item);
    }
    SortPieces(suit.pieces);
    return suit;
}

} // namespace lodemere
