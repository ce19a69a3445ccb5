#pragma once
// The paper doll's world: the character whose armour goes out and the partner who receives it.
#include <string>

namespace plugintest {

// Alpha wears a cap, carries gloves in her sack and a pair of boots loose, each dyed (model, palette); Zed
// (another account) stands by and hands back what he is given after returnsGiftsAfter seconds (0: never).
inline std::string PaperDollWorld(double returnsAfter) {
    return std::string(R"json({
  "name": "paper doll", "server": "Frostfell", "seed": 9,
  "accounts": [
    {"name": "acct", "characters": [
      {"name": "Alpha", "id": 1342177281,
       "packs": [{"name": "Sack", "id": 2000000410,
                  "items": [{"name": "Leather Gloves", "kind": "armour", "id": 2000000402, "longs": {"0xD00000E": 32},
                             "appearance": {"models": [[0, 4660]], "palettes": [[2116, 24, 8]]}}]}],
       "items": [{"name": "Leather Boots", "kind": "armour", "id": 2000000403, "longs": {"0xD00000E": 256},
                  "appearance": {"models": [[0, 4661]], "palettes": [[2117, 24, 8], [2200, 0, 4]]}}],
       "equipped": [{"name": "Leather Cap", "kind": "armour", "id": 2000000401, "slot": 1, "longs": {"0xD00000E": 1},
                     "appearance": {"models": [[0, 4662]], "palettes": [[2118, 24, 8]]}}]}]},
    {"name": "other", "characters": [{"name": "Zed", "id": 1342177399, "returnsGiftsAfter": )json") +
           std::to_string(returnsAfter) + R"json(}]}],
  "objects": [{"name": "Zed", "class": 24, "id": 1342177399, "landcell": 2847146015, "x": 86, "y": 86}]
})json";
}

} // namespace plugintest
