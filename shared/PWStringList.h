/*
 * Declares TPWStringList: key texts each paired with a 64-bit object word, with sort switches,
 * change callbacks, a tracked index and "name=value" helpers.
 */
#pragma once
// The ordinary text list (keys and object words) with its own sort options.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/PWStringListData.h"

namespace shared {

class TPWStringList {
public:
    struct Entry {
        std::string key;
        int64_t object = 0;
    };
    using CompareFn = std::function<int(const TPWStringList&, int, int)>;
    using Notify = std::function<void(TPWStringList&)>;

    TPWStringList() = default;
    explicit TPWStringList(std::vector<std::string> keys);

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    // at() throws std::out_of_range for a bad index.
    const std::string& Get(int index) const { return items_.at(static_cast<size_t>(index)).key; }
    const std::string& operator[](int index) const { return Get(index); }
    void Put(int index, const std::string& key);
    int64_t GetObject(int index) const { return items_.at(static_cast<size_t>(index)).object; }
    void PutObject(int index, int64_t value);

    int Add(const std::string& key);
    int AddObject(const std::string& key, int64_t value);
    void Insert(int index, const std::string& key, int64_t object = 0);
    void Delete(int index);
    void Exchange(int a, int b);
    void Clear();

    bool Find(std::string_view key, int& index) const;
    int IndexOf(std::string_view key) const;
    void Sort();
    void CustomSort(const CompareFn& compare);

    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    Duplicates DuplicatesMode() const { return duplicates_; }
    void SetDuplicates(Duplicates mode) { duplicates_ = mode; }

    // Sort options; see Sort for how they combine.
    bool StringSort = true;
    // Used only while StringSort is set.
    bool IgnoreCase = false;
    // Used only with StringSort and StartPosition 0.
    bool Ordinal = false;
    // Sorting only; Find and IndexOf compare whole keys.
    int StartPosition = 0; // 1-based; 0 compares whole texts
    // Only swaps made while sorting move it; inserts and deletes leave it as it was.
    int TrackedIndex = -1; // follows its entry through a sort

    // Every key followed by CR LF; SetText adds each line.
    std::string Text() const;
    void SetText(std::string_view text);
    // "name=value" entries.
    std::string Value(std::string_view name) const;
    void SetValue(std::string_view name, const std::string& value);
    std::string Name(int index) const;
    int IndexOfName(std::string_view name) const;

    bool SaveToFile(const std::string& fileName) const;
    bool LoadFromFile(const std::string& fileName);
    const std::vector<Entry>& Entries() const { return items_; }
    std::vector<std::string> Keys() const;

    // Called with the list before and after each change; Clear on an empty list calls neither.
    Notify OnChanging;
    Notify OnChanged;

private:
    int CompareForFind(std::string_view a, std::string_view b) const;
    int CompareForSort(std::string_view a, std::string_view b) const;
    void QuickSort(int lo, int hi, const CompareFn& compare);
    void Changing() {
        if (OnChanging) OnChanging(*this);
    }
    void Changed() {
        if (OnChanged) OnChanged(*this);
    }

    std::vector<Entry> items_;
    // Set through SetSorted, which sorts the list before setting this flag.
    bool sorted_ = false;
    Duplicates duplicates_ = Duplicates::Ignore;
};

} // namespace shared
