#pragma once
// The kinds of items the simulated game hands out, read from the table data/ItemKinds.tsv (compiled into
// acsim): for every kind the game's name, object class, icon ids, material, stack maximum, value, burden,
// skill, weapon type, slots, coverage and ammunition.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace acsim {

struct ItemKindRow {
    std::string kind; // the generator's kind word ("melee", "salvage", ...)
    std::string name; // the game's name, without the material
    int objectClass = 0;
    std::vector<int32_t> icons;
    std::string materialGroup; // a group of materials drawn from; empty for none or one
    int32_t material = 0;      // the one material, when the row names one
    int64_t stackMax = 0;      // 0: not stackable
    std::optional<int64_t> value, burden;
    int skill = 0, mastery = 0;
    int64_t slots = 0, coverage = 0;
    int ammo = 0;
    int line = 0; // where the row stands in the table

    bool Stackable() const { return stackMax > 0; }
    // The icon for a material at this place of its group (the first icon without a material).
    int32_t IconFor(size_t materialPlace) const { return icons.at(materialPlace % icons.size()); }
};

class ItemKindTable {
public:
    // Reads the table's text; throws std::runtime_error naming the line of a damaged row.
    explicit ItemKindTable(std::string_view text);

    const std::vector<ItemKindRow>& Rows() const { return rows_; }
    // The rows of a kind in table order (empty for a kind the table does not know).
    const std::vector<const ItemKindRow*>& Kind(const std::string& kind) const;
    // A kind's row of that name, or nullptr.
    const ItemKindRow* Find(const std::string& kind, const std::string& name) const;
    // The material ids of a group in drawing order; throws for a group the table does not know.
    const std::vector<int32_t>& Materials(const std::string& group) const;

private:
    std::vector<ItemKindRow> rows_;
    std::map<std::string, std::vector<const ItemKindRow*>> byKind_;
    std::map<std::string, std::vector<int32_t>> materials_;
};

// The table compiled into the program.
const ItemKindTable& ItemKinds();

} // namespace acsim
