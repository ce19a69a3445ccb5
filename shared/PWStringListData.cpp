/*
 * Has two layers. TPWStringsData builds Add, Text, SetText, Assign, Exchange and Move from Get,
 * Put, Insert, Delete and the object accessors, nesting notifications with BeginUpdate and
 * EndUpdate. TPWStringListData stores TStringItem records (key, data text, 32-bit object) and
 * tracks its own capacity. It also supports sorted insertion and saves each item as a key line
 * followed by a data line.
 */
#include "shared/PWStringListData.h"

#include "shared/Collation.h"
#include "shared/ListAlgorithms.h"
#include "shared/TextHelpers.h"

#include <stdexcept>

namespace shared {

// ---- TPWStringsData

int TPWStringsData::Add(const std::string& key) {
    const int index = Count();
    Insert(index, key);
    return index;
}

// Sets the object on whatever index Add reports.
int TPWStringsData::AddObject(const std::string& key, int32_t value) {
    const int index = Add(key);
    PutObject(index, value);
    return index;
}

void TPWStringsData::BeginUpdate() {
    // Only the outermost BeginUpdate calls Changing, and only the matching last EndUpdate calls
    // Changed. The calls must pair.
    if (updateCount_ == 0) Changing();
    ++updateCount_;
}

void TPWStringsData::EndUpdate() {
    --updateCount_;
    if (updateCount_ == 0) Changed();
}

std::string TPWStringsData::Text() const {
    std::string out;
    for (int i = 0; i < Count(); ++i) {
        out += Get(i);
        out += "\r\n";
    }
    return out;
}

void TPWStringsData::SetText(std::string_view text) {
    BeginUpdate();
    Clear();
    for (auto& line : SplitLines(text)) Add(line);
    EndUpdate();
}

void TPWStringsData::Assign(const TPWStringsData& source) {
    if (&source == this) return;
    BeginUpdate();
    Clear();
    for (int i = 0; i < source.Count(); ++i) AddObject(source.Get(i), source.GetObject(i));
    EndUpdate();
}

void TPWStringsData::Exchange(int a, int b) {
    BeginUpdate();
    // Item a's key and object are copied first because the Put and PutObject calls overwrite them.
    const std::string key = Get(a);
    const int32_t object = GetObject(a);
    Put(a, Get(b));
    PutObject(a, GetObject(b));
    Put(b, key);
    PutObject(b, object);
    EndUpdate();
}

void TPWStringsData::Move(int from, int to) {
    if (from == to) return;
    BeginUpdate();
    const std::string key = Get(from);
    const int32_t object = GetObject(from);
    // `to` counts in the list after the removal, and the object is carried over.
    Delete(from);
    Insert(to, key);
    PutObject(to, object);
    EndUpdate();
}

// ---- TPWStringListData

void TPWStringListData::SetCapacity(int capacity) {
    // Throws std::out_of_range rather than dropping items.
    if (capacity < Count()) throw std::out_of_range("list capacity below count");
    capacity_ = capacity;
    items_.reserve(static_cast<size_t>(capacity));
}

void TPWStringListData::Grow() {
    // Capacities up to 8 grow by 4, up to 64 by 16, and above that by a quarter: 100 becomes 125.
    int delta = 4;
    if (capacity_ > 64) delta = capacity_ / 4;
    else if (capacity_ > 8) delta = 16;
    SetCapacity(capacity_ + delta);
}

void TPWStringListData::InsertItem(int index, TStringItem item) {
    Changing();
    if (Count() == capacity_) Grow();
    items_.insert(items_.begin() + index, std::move(item));
    Changed();
}

void TPWStringListData::Put(int index, const std::string& key) {
    Changing();
    items_[static_cast<size_t>(index)].key = key;
    Changed();
}

void TPWStringListData::SetData(int index, const std::string& data) {
    Changing();
    items_[static_cast<size_t>(index)].data = data;
    Changed();
}

void TPWStringListData::PutObject(int index, int32_t value) {
    Changing();
    items_[static_cast<size_t>(index)].object = value;
    Changed();
}

int TPWStringListData::Add(const std::string& key) {
    int index = Count();
    if (sorted_) {
        if (Find(key, index) && duplicates_ == Duplicates::Ignore) return index;
    }
    InsertItem(index, TStringItem{key, {}, 0});
    return index;
}

int TPWStringListData::AddWithData(const std::string& key, const std::string& data) {
    if (!sorted_) {
        const int index = Add(key);
        SetData(index, data);
        return index;
    }
    sorted_ = false;
    const int index = Count();
    // A sorted list gets the item appended with its data, with no duplicate check. Switching
    // sorted_ off and on then runs a full Sort. The return value is the append position.
    InsertItem(index, TStringItem{key, data, 0});
    SetSorted(true);
    return index;
}

void TPWStringListData::Insert(int index, const std::string& key) { InsertItem(index, TStringItem{key, {}, 0}); }

void TPWStringListData::Delete(int index) {
    Changing();
    items_.erase(items_.begin() + index);
    Changed();
}

void TPWStringListData::Exchange(int a, int b) {
    Changing();
    std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
    Changed();
}

void TPWStringListData::Clear() {
    // Besides removing items, this releases their memory and resets capacity_ to 0. It returns
    // early only when nothing is held.
    if (items_.empty() && capacity_ == 0) return;
    Changing();
    items_.clear();
    items_.shrink_to_fit();
    capacity_ = 0;
    Changed();
}

bool TPWStringListData::Find(std::string_view key, int& index) const {
    // Compares keys only, with LocaleCompareText; data and object play no part.
    return BinaryFind(Count(), [&](int i) { return LocaleCompareText(items_[static_cast<size_t>(i)].key, key); }, index);
}

int TPWStringListData::IndexOf(std::string_view key) const {
    if (sorted_) {
        int index = 0;
        return Find(key, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (LocaleCompareText(items_[static_cast<size_t>(i)].key, key) == 0) return i;
    return -1;
}

void TPWStringListData::Sort() {
    CustomSort([](const TPWStringListData& list, int a, int b) {
        return LocaleCompareText(list.Get(a), list.Get(b));
    });
}

void TPWStringListData::CustomSort(const CompareFn& compare) {
    // A list already marked sorted is not re-sorted, so SetSorted(true) sorts before setting the
    // flag.
    if (sorted_ || Count() < 2) return;
    Changing();
    QuickSort(0, Count() - 1, compare);
    Changed();
}

void TPWStringListData::QuickSort(int lo, int hi, const CompareFn& compare) {
    QuickSortRange(
        lo, hi, [&](int a, int b) { return compare(*this, a, b); },
        [&](int a, int b) { std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]); });
}

void TPWStringListData::SetSorted(bool sorted) {
    if (sorted == sorted_) return;
    if (sorted) Sort();
    sorted_ = sorted;
}

std::string TPWStringListData::CommaText() const {
    // A lone empty key gives the two characters "" so the text is not empty.
    if (Count() == 1 && items_[0].key.empty()) return "\"\"";
    std::string out;
    for (int i = 0; i < Count(); ++i) {
        if (i > 0) out += ',';
        const std::string& key = items_[static_cast<size_t>(i)].key;
        bool quote = false;
        for (unsigned char c : key)
            if (c <= 32 || c == '"' || c == ',') quote = true;
        if (!quote) {
            out += key;
            continue;
        }
        out += '"';
        for (char c : key) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

std::string TPWStringListData::SaveToText() const {
    // Two lines per item, key then data, each ending CR LF. LoadFromText reads the same pairs.
    std::string out;
    for (const auto& item : items_) {
        out += item.key;
        out += "\r\n";
        out += item.data;
        out += "\r\n";
    }
    return out;
}

void TPWStringListData::LoadFromText(std::string_view text) {
    BeginUpdate();
    Clear();
    const auto lines = SplitLines(text);
    // A trailing key without a data line gets empty data. Each pair goes through AddWithData, so a
    // sorted list re-sorts after every item.
    for (size_t i = 0; i < lines.size(); i += 2)
        AddWithData(lines[i], i + 1 < lines.size() ? lines[i + 1] : std::string());
    EndUpdate();
}

bool TPWStringListData::SaveToFile(const std::string& fileName) const { return WriteTextToFile(fileName, SaveToText()); }

bool TPWStringListData::LoadFromFile(const std::string& fileName) {
    std::string text;
    if (!TryReadFileToText(fileName, text)) return false;
    LoadFromText(text);
    return true;
}

void TPWStringListData::LoadFromLists(const std::vector<std::string>& keys, const std::vector<std::string>& data) {
    BeginUpdate();
    Clear();
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string& d = i < data.size() ? data[i] : std::string();
        // One key text may hold several lines; each becomes its own item with the same data. Keys
        // beyond `data` get empty data.
        for (auto& line : SplitLines(keys[i])) AddWithData(line, d);
    }
    EndUpdate();
}

} // namespace shared
