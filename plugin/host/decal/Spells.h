#pragma once
// The game's spell table.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plimo::decal {

struct SpellInfo {
    int32_t id = 0;
    std::string name;
    std::string description;
    std::string school;
    int difficulty = 0;
    int family = 0;
    int manaCost = 0;
    double duration = 0;
    int flags = 0;
    int generation = 0;
    int type = 0;
    int speed = 0;
    // The spell's icon as an image id of the host (6000000 hex + the game's icon number); 0 when unknown.
    int32_t icon = 0;
};

class ISpells {
public:
    virtual ~ISpells() = default;
    virtual std::optional<SpellInfo> ById(int32_t id) const = 0;
    virtual std::optional<SpellInfo> ByName(const std::string& name) const = 0;
    virtual std::vector<int32_t> AllIds() const = 0;
};

} // namespace plimo::decal
