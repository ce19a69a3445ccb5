#pragma once
// Alpha's kitchen, the world of the crafting tests with and without the companion, the plugin's recipe book
// for it, and the player's hands on the "Chef" page.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "plugin/automation/ChiefRecipes.h"
#include "plugin/host/PanelControls.h"
#include "tests/plugin/PluginFixture.h"
#include "tests/support/TestSupport.h"

namespace plugintest {

// Alpha's kitchen: a mortar, wheat and water for flour and bread, cracked glass that never grinds, mana
// shards for wands (the game's book has no mana rule; the plugin's recipe row has one), a healing kit, and
// the three Life Magic spells of her level.
inline const char* kKitchen = R"json({
  "name": "kitchen", "server": "Frostfell", "seed": 11,
  "spells": [{"id": 1101, "name": "Heal Self V", "school": "Life Magic", "difficulty": 150, "mana": 30,
              "vital": "health", "boost": 90},
             {"id": 1102, "name": "Revitalize Self V", "school": "Life Magic", "difficulty": 150, "mana": 30,
              "vital": "stamina", "boost": 90},
             {"id": 1103, "name": "Stamina to Mana Self V", "school": "Life Magic", "difficulty": 150, "mana": 0,
              "vital": "mana", "boost": 80, "drain": "stamina"}],
  "recipes": [{"use": "Mortar and Pestle", "on": "Wheat", "keep": ["use"], "busyMs": 1500,
               "product": {"name": "Flour", "kind": "food", "longs": {"0xD000007": 100}}},
              {"use": "Flour", "on": "Water", "busyMs": 2500,
               "product": {"name": "Bread", "kind": "food", "longs": {"0xD000007": 100}}},
              {"use": "Mortar and Pestle", "on": "Cracked Glass", "keep": ["use"], "chance": 0,
               "product": {"name": "Glass Powder"}},
              {"use": "Mana Shard", "on": "Wand Blank", "product": {"name": "Charged Wand"}}],
  "accounts": [{"name": "acct", "characters": [
    {"name": "Alpha", "id": 1342177281, "vitals": [400, 300, 400], "regen": [1, 2, 1],
     "knownSpells": [1101, 1102, 1103],
     "skills": [{"id": 33, "name": "Life Magic", "buffed": 250}, {"id": 21, "name": "Healing", "buffed": 100}],
     "items": [{"name": "Mortar and Pestle", "id": 2000000001},
               {"name": "Wheat", "kind": "food", "id": 2000000002, "longs": {"0xD000006": 25, "0xD000007": 100}},
               {"name": "Water", "kind": "food", "id": 2000000003, "longs": {"0xD000006": 25, "0xD000007": 100}},
               {"name": "Cracked Glass", "kind": "gem", "id": 2000000004, "longs": {"0xD000006": 10, "0xD000007": 100}},
               {"name": "Healing Kit", "class": 29, "id": 2000000005, "longs": {"92": 20}},
               {"name": "Mana Shard", "kind": "gem", "longs": {"0xD000006": 3, "0xD000007": 100}},
               {"name": "Wand Blank", "kind": "gem", "longs": {"0xD000006": 3, "0xD000007": 100}}]},
    {"name": "Beta", "id": 1342177282}]}]
})json";

inline plimo::TRecipeRow KitchenRow(std::string group, std::string make, std::string src, std::string dest,
                                    std::string mana = "") {
    plimo::TRecipeRow r;
    r.GroupName = std::move(group);
    r.Make = std::move(make);
    r.Src = std::move(src);
    r.Dest = std::move(dest);
    r.Mana = std::move(mana);
    return r;
}

// The plugin's book: bread of flour and water, flour of wheat with the mortar, glass powder that never comes,
// and charged wands that need 300 mana.
inline void WriteKitchenRecipes(const std::string& pluginFolder) {
    std::filesystem::create_directories(pluginFolder + "Recipes");
    testsupport::WriteAll(
        pluginFolder + "Recipes/PlimoChef.xml",
        plimo::RecipeFileText({KitchenRow("Cooking", "Bread", "Flour", "Water"),
                               KitchenRow("Cooking", "Flour", "Mortar and Pestle", "Wheat"),
                               KitchenRow("Cooking", "Glass Powder", "Mortar and Pestle", "Cracked Glass"),
                               KitchenRow("Wands", "Charged Wand", "Mana Shard", "Wand Blank", "300")}));
}

// How many of that name the character carries (stack sizes summed).
inline int64_t Carried(acsim::SimGame& game, const std::string& name) {
    int64_t n = 0;
    for (const auto* o : game.World().CarriedBy(*game.Current()))
        if (o->name == name) n += o->Long(plimo::decal::keys::StackCount, 1);
    return n;
}

// The entry of that text in a choice of the panel, chosen as the player chooses it.
inline void ChooseEntry(PluginFixture& f, const std::string& choice, const std::string& text) {
    auto* c = f.Hub()->Controls().Choice(choice);
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < c->Count(); ++i)
        if (c->Text(i) == text) return f.game.ChooseChoice(choice, i);
    FAIL() << text << " is not in " << choice;
}

// The page is on by default; ticked again when it is not.
inline void EnableChef(PluginFixture& f) {
    if (!f.Hub()->Context().Ticked("checkboxChiefEnable")) f.game.ToggleCheckbox("checkboxChiefEnable");
}

// The page switched on and a product of a group picked.
inline void PickProduct(PluginFixture& f, const std::string& group, const std::string& product) {
    EnableChef(f);
    ChooseEntry(f, "ChoiceChiefGroup", group);
    ChooseEntry(f, "ChoiceFormula", product);
}

// A product and its quantity join the make queue.
inline void AddToQueue(PluginFixture& f, const std::string& group, const std::string& product, int quantity) {
    PickProduct(f, group, product);
    f.game.TypeInto("EditChiefQTY", std::to_string(quantity));
    f.game.ClickButton("ButtonChiefAddQueue");
}

} // namespace plugintest
