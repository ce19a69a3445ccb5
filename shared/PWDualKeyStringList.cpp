#include "shared/PWDualKeyStringList.h"

#include "shared/TextHelpers.h"

#include <optional>

namespace shared {

namespace {
std::optional<int> ParseIndex(const std::string& text) {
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
    list.SetSorted(false);
    list.AddWithData(key, std::to_string(index));
    list.SetSorted(true);
}

void TPWDualKeyStringList::Resort(TPWStringListData& list) {
    list.SetSorted(false);
    list.SetSorted(true);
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
    key2_.Put(position, newKey2);
    Resort(key1_);
    Resort(key2_);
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
