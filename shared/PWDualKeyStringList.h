#pragma once
// Values reachable through two sorted keys. Each key list's data text is the decimal index of the value.
#include <functional>
#include <string>
#include <vector>

#include "shared/PWStringListData.h"

namespace shared {

class TPWDualKeyStringList {
public:
    TPWDualKeyStringList();

    void Add(const std::string& key1, const std::string& key2, const std::string& value);
    int Count() const { return static_cast<int>(values_.size()); }

    // Index of the value (or -1) for a first key; value is set when found.
    int FindByFirstKey(const std::string& key1, std::string& value) const;
    // For a position in the second key's order: the value's index (or -1), the second key and the value.
    int GetBySecondKeyPosition(int position, std::string& key2, std::string& value) const;
    void SetBySecondKeyPosition(int position, const std::string& newKey2, const std::string& newValue);
    void Delete(int index);
    // Deletes the values of all those indices (out-of-range ones are skipped) in one pass over the keys.
    void Delete(std::vector<int> indices);

    const TPWStringListData& FirstKeys() const { return key1_; }
    const TPWStringListData& SecondKeys() const { return key2_; }
    const std::vector<std::string>& Values() const { return values_; }

    // Where the list reports its complaints (the plugin's chat); none by default.
    std::function<void(const std::string&)> OnMessage;

private:
    void Say(const std::string& text) const {
        if (OnMessage) OnMessage(text);
    }
    static void AddKey(TPWStringListData& list, const std::string& key, int index);

    TPWStringListData key1_;
    TPWStringListData key2_;
    std::vector<std::string> values_;
};

} // namespace shared
