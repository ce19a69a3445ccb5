#pragma once
// Text lists in which every entry carries a key, a data text and a 32-bit object word.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace shared {

enum class Duplicates : uint8_t { Ignore = 0, Accept = 1, Error = 2 };

// The abstract list: update counter and the operations built on get/put/insert.
class TPWStringsData {
public:
    virtual ~TPWStringsData() = default;

    virtual int Count() const = 0;
    virtual const std::string& Get(int index) const = 0;
    virtual int32_t GetObject(int index) const = 0;
    virtual void PutObject(int index, int32_t value) = 0;
    virtual void Insert(int index, const std::string& key) = 0;
    virtual void Put(int index, const std::string& key) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual int Add(const std::string& key);
    int AddObject(const std::string& key, int32_t value);

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    // Every key followed by CR LF.
    std::string Text() const;
    // Clears, then adds every line (CR, LF or CR LF end a line; a last line without one counts).
    void SetText(std::string_view text);
    // Copies keys and object words (not data) inside one update bracket.
    void Assign(const TPWStringsData& source);
    // Swaps two entries' keys and objects through Get/Put.
    virtual void Exchange(int a, int b);
    void Move(int from, int to);

protected:
    virtual void Changing() {}
    virtual void Changed() {}

private:
    int updateCount_ = 0;
};

class TPWStringListData : public TPWStringsData {
public:
    struct TStringItem {
        std::string key;
        std::string data;
        int32_t object = 0;
    };
    using Notify = std::function<void(TPWStringListData&)>;
    using CompareFn = std::function<int(const TPWStringListData&, int, int)>;

    TPWStringListData() = default;
    TPWStringListData(const TPWStringListData&) = default;
    TPWStringListData& operator=(const TPWStringListData&) = default;

    int Count() const override { return static_cast<int>(items_.size()); }
    int Capacity() const { return capacity_; }
    void SetCapacity(int capacity);

    const std::string& Get(int index) const override { return items_[static_cast<size_t>(index)].key; }
    void Put(int index, const std::string& key) override;
    const std::string& GetData(int index) const { return items_[static_cast<size_t>(index)].data; }
    void SetData(int index, const std::string& data);
    int32_t GetObject(int index) const override { return items_[static_cast<size_t>(index)].object; }
    void PutObject(int index, int32_t value) override;
    void SetObject(int index, int32_t value) { PutObject(index, value); }
    const TStringItem& Item(int index) const { return items_[static_cast<size_t>(index)]; }

    int Add(const std::string& key) override;
    // Adds key with data. On a sorted list the key is appended and the list re-sorted; the answer is the
    // position it was appended at, not where it ends up.
    int AddWithData(const std::string& key, const std::string& data);
    void Insert(int index, const std::string& key) override;
    void Delete(int index) override;
    void Exchange(int a, int b) override;
    void Clear() override;

    // Binary search (sorted lists); the first of equal keys, or on absence the insertion point.
    bool Find(std::string_view key, int& index) const;
    int IndexOf(std::string_view key) const;

    void Sort();
    void CustomSort(const CompareFn& compare);
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    Duplicates DuplicatesMode() const { return duplicates_; }
    void SetDuplicates(Duplicates mode) { duplicates_ = mode; }

    // Keys joined by ","; keys with a character of code 32 or less, a quote or a comma are quoted.
    std::string CommaText() const;

    // Two lines per entry: key CR LF data CR LF.
    std::string SaveToText() const;
    void LoadFromText(std::string_view text);
    bool SaveToFile(const std::string& fileName) const;
    bool LoadFromFile(const std::string& fileName);
    // For each position i, every line of keys[i] is added with data[i].
    void LoadFromLists(const std::vector<std::string>& keys, const std::vector<std::string>& data);

    Notify OnChanging;
    Notify OnChanged;

protected:
    void Changing() override {
        if (UpdateCount() == 0 && OnChanging) OnChanging(*this);
    }
    void Changed() override {
        if (UpdateCount() == 0 && OnChanged) OnChanged(*this);
    }

private:
    void Grow();
    void InsertItem(int index, TStringItem item);
    void QuickSort(int lo, int hi, const CompareFn& compare);

    std::vector<TStringItem> items_;
    int capacity_ = 0;
    bool sorted_ = false;
    Duplicates duplicates_ = Duplicates::Ignore;
};

} // namespace shared
