#include "shared/PWDualKeyStringList.h"

#include "shared/Collation.h"
#include "shared/TextHelpers.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace shared {

namespace {
std::optional<int> ParseIndex(const std::string& text) {
    // The plain digits the list writes itself are read at once; anything else the long way.
    int plain = 0;
    const char* end = text.data() + text.size();
    if (const auto [at, error] = std::from_chars(text.data(), end, plain); error == std::errc() && at == end && !text.empty())
        return plain;
    const auto v = ParseInt(Trim(text));
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
    return static_cast<int>(*v);
}
} // namespace

TPWDualKeyStringList::TPWDualKeyStringList() {
    key1_.SetSorted(true);
    key2_.SetSorted(true);
}

void TPWDualKeyStringList::AddKey(TPWStringListData& list, const std::string& key, int index) {
    // The key goes straight to its place in the list's order (after the keys equal to it): a queue of
    // thousands of entries takes a new one without a sort of the whole list.
    int lo = 0, hi = list.Count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (LocaleCompareText(list.Get(mid), key) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    list.Insert(lo, key);
    list.SetData(lo, std::to_string(index));
}

void TPWDualKeyStringList::Add(const std::string& key1, const std::string& key2, const std::string& value) {
    values_.push_back(value);
    const int index = Count() - 1;
    AddKey(key1_, key1, index);
    AddKey(key2_, key2, index);
}

int TPWDualKeyStringList::FindByFirstKey(const std::string& key1, std::string& value) const {
    const int at = key1_.IndexOf(key1);
    if (at < 0) return -1;
    const auto index = ParseIndex(key1_.GetData(at));
    if (!index) return -1;
    if (*index >= 0 && *index < Count()) value = values_[static_cast<size_t>(*index)];
    return *index;
}

int TPWDualKeyStringList::GetBySecondKeyPosition(int position, std::string& key2, std::string& value) const {
    if (position < 0 || position >= key2_.Count()) return -1;
    key2 = key2_.Get(position);
    const auto index = ParseIndex(key2_.GetData(position));
    if (!index) {
        Say("Getorderedbykey2 invalid Data. (" + key2_.GetData(position) + ")");
        return -1;
    }
    if (*index < 0 || *index >= Count()) {
        Say("Except obtaining data. " + std::to_string(*index) + " " + std::to_string(Count()));
        value.clear();
        return *index;
    }
    value = values_[static_cast<size_t>(*index)];
    return *index;
}

void TPWDualKeyStringList::SetBySecondKeyPosition(int position, const std::string& newKey2, const std::string& newValue) {
    if (position < 0 || position >= key2_.Count()) return;
    const auto index = ParseIndex(key2_.GetData(position));
    if (!index || *index < 0 || *index >= Count()) {
        Say("Invalid Index Data. " + key2_.GetData(position));
        return;
    }
    values_[static_cast<size_t>(*index)] = newValue;
    // The first keys do not change; the second key moves to its new place.
    key2_.Delete(position);
    AddKey(key2_, newKey2, *index);
}

void TPWDualKeyStringList::Delete(std::vector<int> indices) {
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    indices.erase(std::remove_if(indices.begin(), indices.end(), [&](int i) { return i < 0 || i >= Count(); }),
                  indices.end());
    if (indices.empty()) return;
    // An index that stays moves down by the number of deleted indices below it.
    for (TPWStringListData* list : {&key1_, &key2_}) {
        for (int i = list->Count() - 1; i >= 0; --i) {
            const auto stored = ParseIndex(list->GetData(i));
            if (!stored) continue;
            const auto below = std::lower_bound(indices.begin(), indices.end(), *stored);
            if (below != indices.end() && *below == *stored) {
                list->Delete(i);
                continue;
            }
            const auto shift = static_cast<int>(below - indices.begin());
            if (shift > 0) list->SetData(i, std::to_string(*stored - shift));
        }
    }
    for (auto it = indices.rbegin(); it != indices.rend(); ++it)
        values_.erase(values_.begin() + *it);
}

void TPWDualKeyStringList::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    const std::string target = std::to_string(index);
    for (TPWStringListData* list : {&key1_, &key2_}) {
        for (int i = list->Count() - 1; i >= 0; --i) {
            if (list->GetData(i) == target) {
                list->Delete(i);
                continue;
            }
            const auto stored = ParseIndex(list->GetData(i));
            if (stored && *stored > index) list->SetData(i, std::to_string(*stored - 1));
        }
    }
    values_.erase(values_.begin() + index);
}

} // namespace shared
