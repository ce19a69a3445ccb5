#pragma once
// Values reachable through two sorted keys. Each key list's data text is the decimal index of the value.
//
// Each value lives with its two keys in a slot that does not move; the value indices, and each key's order,
// are lists of slot numbers. Adding, moving a second key and deleting shift integers, never texts, and an
// index never travels as text, so the identify queue's thousands of entries cost microseconds a change.
// FirstKeys() and SecondKeys() give the two key lists in the text form (key, decimal index) when asked.
#include <functional>
#include <string>
#include <vector>

#include "shared/PWStringListData.h"

namespace shared {

class TPWDualKeyStringList {
public:
    TPWDualKeyStringList() = default;
    TPWDualKeyStringList(const TPWDualKeyStringList& other);
    TPWDualKeyStringList& operator=(const TPWDualKeyStringList& other);

    void Add(const std::string& key1, const std::string& key2, const std::string& value);
    int Count() const { return static_cast<int>(slotOf_.size()); }

    // Index of the value (or -1) for a first key; value is set when found. Of equal keys the first in the
    // list's order is taken.
    int FindByFirstKey(const std::string& key1, std::string& value) const;
    // For a position in the second key's order: the value's index (or -1), the second key and the value.
    int GetBySecondKeyPosition(int position, std::string& key2, std::string& value) const;
    // The value at that position takes newValue and its second key newKey2, which goes after the keys
    // equal to it.
    void SetBySecondKeyPosition(int position, const std::string& newKey2, const std::string& newValue);
    void Delete(int index);
    // Deletes the values of all those indices (out-of-range ones are skipped) in one pass over the keys.
    void Delete(std::vector<int> indices);

    const TPWStringListData& FirstKeys() const;
    const TPWStringListData& SecondKeys() const;
    std::vector<std::string> Values() const;

    // Where the list reports its complaints (the plugin's chat); none by default.
    std::function<void(const std::string&)> OnMessage;

private:
    struct Slot {
        std::string key1, key2, value;
        int index = -1; // the value's index; -1 while the slot is free
    };
    // Slot numbers in the order of one key.
    using Order = std::vector<int>;
    using KeyOf = std::string Slot::*;
    void Place(Order& order, KeyOf key, int slot);
    void Forget(Order& order) const;
    void Show(TPWStringListData& view, const Order& order, KeyOf key) const;

    std::vector<Slot> slots_;
    std::vector<int> freeSlots_;
    std::vector<int> slotOf_; // by value index
    Order order1_;
    Order order2_;
    // The text form of the key lists, made when asked after a change.
    mutable TPWStringListData view1_;
    mutable TPWStringListData view2_;
    mutable bool viewsCurrent_ = false;
};

} // namespace shared
