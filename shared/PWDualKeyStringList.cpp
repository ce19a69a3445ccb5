/*
 * Values live in slots that never move, and three integer lists point into them. slotOf_ maps a
 * value index to its slot, and order1_ and order2_ hold slot numbers sorted by each key with
 * LocaleCompareText. Add takes a free slot or grows slots_, appends to slotOf_ and places the slot
 * in both orders. Delete blanks slots, renumbers the survivors and drops the blanked slots from
 * both orders. Every change clears viewsCurrent_, so the next FirstKeys call rebuilds both text
 * views at once.
 */
#include "shared/PWDualKeyStringList.h"

#include "shared/Collation.h"

#include <algorithm>

namespace shared {

// viewsCurrent_ keeps its default false, so the uncopied views are rebuilt on first request.
TPWDualKeyStringList::TPWDualKeyStringList(const TPWDualKeyStringList& other)
    : OnMessage(other.OnMessage), slots_(other.slots_), freeSlots_(other.freeSlots_), slotOf_(other.slotOf_),
      order1_(other.order1_), order2_(other.order2_) {}

TPWDualKeyStringList& TPWDualKeyStringList::operator=(const TPWDualKeyStringList& other) {
    if (this == &other) return *this;
    OnMessage = other.OnMessage;
    slots_ = other.slots_;
    freeSlots_ = other.freeSlots_;
    slotOf_ = other.slotOf_;
    order1_ = other.order1_;
    order2_ = other.order2_;
    // view1_ and view2_ are not copied and still show this list's old contents, so they must be
    // rebuilt.
    viewsCurrent_ = false;
    return *this;
}

// Needs `order` already sorted and the slot's key already written. upper_bound puts it after equal
// keys: with keys "a","b","b","c", a new "b" goes in at position 3.
void TPWDualKeyStringList::Place(Order& order, KeyOf key, int slot) {
    // After the keys equal to it, found by halving: a queue of thousands of entries takes a new one at once.
    const std::string& text = slots_[static_cast<size_t>(slot)].*key;
    const auto at = std::upper_bound(order.begin(), order.end(), text, [&](const std::string& k, int other) {
        return LocaleCompareText(k, slots_[static_cast<size_t>(other)].*key) < 0;
    });
    order.insert(at, slot);
}

// Only Delete blanks slots to Slot{}, so the orders keep exactly the live values.
void TPWDualKeyStringList::Forget(Order& order) const {
    // The slots of deleted values are free (index -1) by now.
    order.erase(std::remove_if(order.begin(), order.end(), [&](int slot) { return slots_[static_cast<size_t>(slot)].index < 0; }),
                order.end());
}

void TPWDualKeyStringList::Add(const std::string& key1, const std::string& key2, const std::string& value) {
    int slot;
    // Freed slots are reused last-freed first; slots_ grows only when none is free.
    if (freeSlots_.empty()) {
        slot = static_cast<int>(slots_.size());
        slots_.emplace_back();
    } else {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    }
    // The index is Count() taken before slotOf_ grows, so the new value gets the next index. The
    // slot is filled before Place, because Place reads its key.
    slots_[static_cast<size_t>(slot)] = Slot{key1, key2, value, Count()};
    slotOf_.push_back(slot);
    Place(order1_, &Slot::key1, slot);
    Place(order2_, &Slot::key2, slot);
    viewsCurrent_ = false;
}

int TPWDualKeyStringList::FindByFirstKey(const std::string& key1, std::string& value) const {
    const auto at = std::lower_bound(order1_.begin(), order1_.end(), key1, [&](int slot, const std::string& k) {
        return LocaleCompareText(slots_[static_cast<size_t>(slot)].key1, k) < 0;
    });
    // lower_bound stops at the first key not less than key1, which may be greater, hence the
    // equality check below.
    if (at == order1_.end()) return -1;
    const Slot& found = slots_[static_cast<size_t>(*at)];
    if (LocaleCompareText(found.key1, key1) != 0) return -1;
    value = found.value;
    return found.index;
}

// `position` counts in the second key's sorted order, not by value index.
int TPWDualKeyStringList::GetBySecondKeyPosition(int position, std::string& key2, std::string& value) const {
    if (position < 0 || position >= Count()) return -1;
    const Slot& slot = slots_[static_cast<size_t>(order2_[static_cast<size_t>(position)])];
    key2 = slot.key2;
    value = slot.value;
    return slot.index;
}

void TPWDualKeyStringList::SetBySecondKeyPosition(int position, const std::string& newKey2, const std::string& newValue) {
    if (position < 0 || position >= Count()) return;
    const int slot = order2_[static_cast<size_t>(position)];
    slots_[static_cast<size_t>(slot)].value = newValue;
    // The key is written before Place so the slot is placed by its new text.
    slots_[static_cast<size_t>(slot)].key2 = newKey2;
    // The first key does not change; the second moves to its new place.
    order2_.erase(order2_.begin() + position);
    Place(order2_, &Slot::key2, slot);
    viewsCurrent_ = false;
}

void TPWDualKeyStringList::Delete(std::vector<int> indices) {
    bool any = false;
    for (const int index : indices) {
        // Indices are checked against the numbering before this call. For example, with values
        // 0..3, Delete({1, 1, 9}) blanks slot 1 once and skips 9.
        if (index < 0 || index >= Count()) continue;
        Slot& slot = slots_[static_cast<size_t>(slotOf_[static_cast<size_t>(index)])];
        if (slot.index < 0) continue; // named twice
        // Resetting to Slot{} sets index to -1. Later passes and Forget use that as the "deleted"
        // mark.
        slot = Slot{};
        any = true;
    }
    if (!any) return;
    // The values that stay close up in their order and take their new indices.
    std::vector<int> kept;
    kept.reserve(slotOf_.size());
    // Survivors take consecutive indices in their old order. Slots [s0,s1,s2,s3] minus s1 become
    // [s0,s2,s3] with indices 0,1,2, and s1 goes to freeSlots_.
    for (const int slot : slotOf_) {
        if (slots_[static_cast<size_t>(slot)].index < 0) {
            freeSlots_.push_back(slot);
            continue;
        }
        slots_[static_cast<size_t>(slot)].index = static_cast<int>(kept.size());
        kept.push_back(slot);
    }
    slotOf_ = std::move(kept);
    Forget(order1_);
    Forget(order2_);
    viewsCurrent_ = false;
}

void TPWDualKeyStringList::Delete(int index) { Delete(std::vector<int>{index}); }

// In value-index order, not key order.
std::vector<std::string> TPWDualKeyStringList::Values() const {
    std::vector<std::string> values;
    values.reserve(slotOf_.size());
    for (const int slot : slotOf_) values.push_back(slots_[static_cast<size_t>(slot)].value);
    return values;
}

void TPWDualKeyStringList::Show(TPWStringListData& view, const Order& order, KeyOf key) const {
    view.Clear();
    for (const int slot : order) {
        const Slot& s = slots_[static_cast<size_t>(slot)];
        // Each entry's data text is the value index in decimal, taken from the slot at the time of
        // the rebuild.
        view.SetData(view.Add(s.*key), std::to_string(s.index));
    }
}

const TPWStringListData& TPWDualKeyStringList::FirstKeys() const {
    // Both views are rebuilt together, so SecondKeys can rely on this call.
    if (!viewsCurrent_) {
        Show(view1_, order1_, &Slot::key1);
        Show(view2_, order2_, &Slot::key2);
        viewsCurrent_ = true;
    }
    return view1_;
}

const TPWStringListData& TPWDualKeyStringList::SecondKeys() const {
    FirstKeys();
    return view2_;
}

} // namespace shared
