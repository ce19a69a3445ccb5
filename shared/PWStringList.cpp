/*
 * Keeps Entry records (a key text and a 64-bit object) in a vector, and each mutation is bracketed
 * by Changing and Changed so OnChanging and OnChanged run around it. While sorted_ is set,
 * AddObject and SetText insert at the position found by binary search, and Duplicates::Ignore
 * drops keys already present. Find compares with CompareForFind, while Sort uses CompareForSort,
 * which alone honours Ordinal and StartPosition. The name/value helpers split each key at its
 * first '='.
 */
#include "shared/PWStringList.h"

#include "shared/Collation.h"
#include "shared/ListAlgorithms.h"
#include "shared/TextHelpers.h"

namespace shared {

namespace {
// `start` is 1-based: start 3 on "abcdef" gives "cdef". A start past the end gives an empty view.
std::string_view FromPosition(std::string_view text, int start) {
    const auto skip = static_cast<size_t>(start - 1);
    return skip >= text.size() ? std::string_view() : text.substr(skip);
}
} // namespace

TPWStringList::TPWStringList(std::vector<std::string> keys) {
    items_.reserve(keys.size());
    for (auto& k : keys) items_.push_back(Entry{std::move(k), 0});
}

void TPWStringList::Put(int index, const std::string& key) {
    Changing();
    // at() throws std::out_of_range for a bad index.
    items_.at(static_cast<size_t>(index)).key = key;
    Changed();
}

void TPWStringList::PutObject(int index, int64_t value) {
    Changing();
    items_.at(static_cast<size_t>(index)).object = value;
    Changed();
}

int TPWStringList::Add(const std::string& key) { return AddObject(key, 0); }

int TPWStringList::AddObject(const std::string& key, int64_t value) {
    int index = Count();
    // Unsorted lists append. Sorted ones take the position Find reports, and under Ignore an
    // existing equal key returns its index with nothing inserted; any other mode inserts the
    // duplicate.
    if (sorted_ && Find(key, index) && duplicates_ == Duplicates::Ignore) return index;
    Insert(index, key, value);
    return index;
}

void TPWStringList::Insert(int index, const std::string& key, int64_t object) {
    Changing();
    items_.insert(items_.begin() + index, Entry{key, object});
    Changed();
}

void TPWStringList::Delete(int index) {
    Changing();
    items_.erase(items_.begin() + index);
    Changed();
}

void TPWStringList::Exchange(int a, int b) {
    Changing();
    std::swap(items_.at(static_cast<size_t>(a)), items_.at(static_cast<size_t>(b)));
    Changed();
}

void TPWStringList::Clear() {
    // An empty list fires neither notification.
    if (items_.empty()) return;
    Changing();
    items_.clear();
    Changed();
}

// Uses neither Ordinal nor StartPosition, so Find always compares whole keys.
int TPWStringList::CompareForFind(std::string_view a, std::string_view b) const {
    if (StringSort) return StringSortCompare(a, b, IgnoreCase);
    return LocaleCompareText(a, b);
}

// StartPosition takes precedence over Ordinal, and Ordinal applies only under StringSort. Without
// StringSort only StartPosition and locale order count.
int TPWStringList::CompareForSort(std::string_view a, std::string_view b) const {
    if (StringSort) {
        if (StartPosition != 0)
            return StringSortCompare(FromPosition(a, StartPosition), FromPosition(b, StartPosition), IgnoreCase);
        if (Ordinal) return OrdinalCompare(a, b);
        return StringSortCompare(a, b, IgnoreCase);
    }
    if (StartPosition != 0) return LocaleCompareText(FromPosition(a, StartPosition), FromPosition(b, StartPosition));
    return LocaleCompareText(a, b);
}

bool TPWStringList::Find(std::string_view key, int& index) const {
    return BinaryFind(Count(), [&](int i) { return CompareForFind(items_[static_cast<size_t>(i)].key, key); }, index);
}

// The unsorted scan uses LocaleCompareText directly, whatever StringSort and IgnoreCase say.
int TPWStringList::IndexOf(std::string_view key) const {
    if (sorted_) {
        int index = 0;
        return Find(key, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (LocaleCompareText(items_[static_cast<size_t>(i)].key, key) == 0) return i;
    return -1;
}

void TPWStringList::Sort() {
    CustomSort([](const TPWStringList& list, int a, int b) { return list.CompareForSort(list.Get(a), list.Get(b)); });
}

void TPWStringList::CustomSort(const CompareFn& compare) {
    // A list already marked sorted is left as it is. This is why SetSorted(true) sorts before
    // setting sorted_.
    if (sorted_ || Count() < 2) return;
    Changing();
    QuickSort(0, Count() - 1, compare);
    Changed();
}

void TPWStringList::QuickSort(int lo, int hi, const CompareFn& compare) {
    QuickSortRange(
        lo, hi, [&](int a, int b) { return compare(*this, a, b); },
        [&](int a, int b) {
            // TrackedIndex is swapped along with its entry, so after the sort it names the same
            // key.
            std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
            if (TrackedIndex == a) TrackedIndex = b;
            else if (TrackedIndex == b) TrackedIndex = a;
        });
}

void TPWStringList::SetSorted(bool sorted) {
    if (sorted == sorted_) return;
    if (sorted) Sort();
    sorted_ = sorted;
}

std::string TPWStringList::Text() const {
    std::string out;
    for (const auto& e : items_) {
        out += e.key;
        // The last key also ends in CR LF, so N keys give N line ends.
        out += "\r\n";
    }
    return out;
}

void TPWStringList::SetText(std::string_view text) {
    // One Changing/Changed pair covers the whole reload.
    Changing();
    items_.clear();
    for (auto& line : SplitLines(text)) {
        if (sorted_) {
            int index = 0;
            if (Find(line, index) && duplicates_ == Duplicates::Ignore) continue;
            // Inserting at Find's position keeps a sorted list ordered line by line.
            items_.insert(items_.begin() + index, Entry{std::move(line), 0});
        } else {
            items_.push_back(Entry{std::move(line), 0});
        }
    }
    Changed();
}

std::string TPWStringList::Name(int index) const {
    const std::string& key = Get(index);
    const auto eq = key.find('=');
    // A key without '=' has an empty name.
    return eq == std::string::npos ? std::string() : key.substr(0, eq);
}

int TPWStringList::IndexOfName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string& key = items_[static_cast<size_t>(i)].key;
        const auto eq = key.find('=');
        if (eq != std::string::npos && LocaleCompareText(std::string_view(key).substr(0, eq), name) == 0) return i;
    }
    return -1;
}

std::string TPWStringList::Value(std::string_view name) const {
    const int i = IndexOfName(name);
    if (i < 0) return {};
    const std::string& key = items_[static_cast<size_t>(i)].key;
    // Everything after the first '='; "a=b=c" gives "b=c".
    return key.substr(key.find('=') + 1);
}

void TPWStringList::SetValue(std::string_view name, const std::string& value) {
    const int i = IndexOfName(name);
    const std::string entry = std::string(name) + "=" + value;
    // Replaces the first entry with that name, otherwise adds "name=value", which a sorted list
    // places by key.
    if (i >= 0) Put(i, entry);
    else Add(entry);
}

bool TPWStringList::SaveToFile(const std::string& fileName) const { return WriteTextToFile(fileName, Text()); }

bool TPWStringList::LoadFromFile(const std::string& fileName) {
    std::string text;
    // On a failed read the list keeps its contents.
    if (!TryReadFileToText(fileName, text)) return false;
    SetText(text);
    return true;
}

std::vector<std::string> TPWStringList::Keys() const {
    std::vector<std::string> out;
    out.reserve(items_.size());
    for (const auto& e : items_) out.push_back(e.key);
    return out;
}

} // namespace shared
