// Generated items carry the game's own numbers: every material, skill, weapon type, loot set, imbue and
// spell they name is one the game's tables know, and means what the item's name says.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "plugin/host/decal/GameMessages.h"
#include "plugin/items/VerbageClass.h"
#include "shared/InventoryInfo.h"
#include "plugin/display/DyeReference.h"
#include "sim/ItemFactory.h"

using namespace acsim;

namespace {
bool IsMarker(const std::string& text) {
    return text.empty() || text.rfind("New:", 0) == 0 || text.rfind("LS[", 0) == 0;
}

std::string Number(int64_t n) {
    return std::to_string(n);
}

// The name part that the material gives: the name itself for a gem, else the words before the item kind.
// A salvage bag is named for its units alone.
bool NameStartsWithMaterial(const SimObject& o, const std::string& material) {
    if (o.objectClass == 39) return o.name.rfind("Salvage (", 0) == 0;
    return o.name.rfind(material, 0) == 0 && (o.name.size() == material.size() || o.name[material.size()] == ' ');
}
} // namespace

TEST(ItemFactory, GeneratedIdsAgreeWithTheGamesTables) {
    const plimo::TVerbageClass verbage;
    std::set<int32_t> spells;
    for (const auto& s : ItemFactory::Spells())
        spells.insert(s.id);
    const std::set<int> weaponSkills = {41, 44, 45, 46, 47};
    const std::set<std::string> meleeMasteries = {"UA",    "Sword",   "Axe",    "Mace",
                                                  "Spear", "Daggers", "Staves", "Two handed"};
    const std::set<std::string> missileMasteries = {"Bow", "Crossbow", "Thrown"};

    const ItemKind kinds[] = {
        ItemKind::MeleeWeapon, ItemKind::MissileWeapon, ItemKind::Caster,  ItemKind::Armour, ItemKind::Cloak,
        ItemKind::Aetheria,    ItemKind::Jewelry,       ItemKind::Salvage, ItemKind::Key,    ItemKind::Food,
        ItemKind::Gem,         ItemKind::Scroll,        ItemKind::Trinket};
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        ItemFactory factory(seed);
        for (const ItemKind kind : kinds) {
            const auto o = factory.Make(kind);
            SCOPED_TRACE(o->name);
            const auto& ints = o->identify.ints;
            if (o->longs.count(131) != 0) {
                const std::string material = verbage.MaterialText(Number(o->longs.at(131)));
                EXPECT_FALSE(IsMarker(material));
                EXPECT_TRUE(NameStartsWithMaterial(*o, material)) << material;
                EXPECT_EQ(ints.at(131), o->longs.at(131));
            }
            if (o->objectClass == 1 || o->objectClass == 9) {
                const int skill = static_cast<int>(o->longs.at(0xD000020));
                EXPECT_EQ(weaponSkills.count(skill), 1u) << skill;
                EXPECT_EQ(o->identify.weapon.at("weapSkill"), skill);
                const std::string mastery = verbage.MasteryText(Number(ints.at(353)));
                EXPECT_EQ((o->objectClass == 1 ? meleeMasteries : missileMasteries).count(mastery), 1u)
                    << mastery;
                // The weapon type and the skill agree: two-handed weapons need two-handed combat, missile
                // weapons missile weapons.
                EXPECT_EQ(mastery == "Two handed", skill == 41);
                EXPECT_EQ(o->objectClass == 9, skill == 47);
                if (o->longs.count(159) != 0) {
                    EXPECT_EQ(o->longs.at(159), skill); // wielded by that skill
                }
            }
            if (o->objectClass == 31) {
                EXPECT_EQ(verbage.SkillText(Number(o->longs.at(0xD000020))), "WarMagic");
                EXPECT_EQ(verbage.MasteryText(Number(ints.at(353))), "Magical Spells");
            }
            if (ints.count(265) != 0) {
                EXPECT_FALSE(IsMarker(verbage.LootSetText(Number(ints.at(265)))));
            }
            if (ints.count(179) != 0) {
                EXPECT_TRUE(shared::ImbueMapped(static_cast<uint32_t>(ints.at(179))));
            }
            for (const uint32_t entry : o->identify.spells) {
                EXPECT_EQ(spells.count(static_cast<int32_t>(entry & ~plimo::decal::msg::identify::ActiveEnchantment)), 1u) << entry;
            }
            for (const int32_t id : o->spellIds) {
                EXPECT_EQ(spells.count(id), 1u) << id;
            }
            // Armour and clothing have an armour profile; times tinkered is there only once tinkered.
            if (o->objectClass == 2 || o->objectClass == 3) {
                EXPECT_EQ(o->identify.protection.size(), 7u);
            }
            if (ints.count(171) != 0) {
                EXPECT_GT(ints.at(171), 0);
            }
            if (o->objectClass == 39) {
                EXPECT_GE(ints.at(105), ints.at(170)); // a bag sums its items' workmanship
                EXPECT_DOUBLE_EQ(o->Double(0xA000009), static_cast<double>(o->Long(105)) / o->Long(170));
            }
        }
    }
}

// Armour and clothing come with a look the seed decides, in the shipped dye palettes; other items have none.
TEST(ItemFactory, ArmourAndClothingLookAsTheSeedDecidesInShippedDyes) {
    std::set<int64_t> dyes;
    for (const auto& d : plimo::ReferenceDyes()) dyes.insert(d.palette);
    const auto looks = [](uint32_t seed) {
        ItemFactory f(seed);
        std::vector<std::string> out;
        for (int i = 0; i < 60; ++i) {
            auto o = f.MakeVaried();
            std::string text = o->name + ":" + std::to_string(o->Long(0xD000016));
            for (const auto& p : o->appearance.palettes)
                text += " " + std::to_string(p.palette) + "/" + std::to_string(p.offset) + "/" + std::to_string(p.length);
            out.push_back(text);
        }
        return out;
    };
    EXPECT_EQ(looks(7), looks(7));
    EXPECT_NE(looks(7), looks(8));
    ItemFactory f(11);
    int dressed = 0;
    for (int i = 0; i < 200; ++i) {
        const auto o = f.MakeVaried();
        const auto& a = o->appearance;
        const bool wearable = o->objectClass == 2 || o->objectClass == 3;
        EXPECT_EQ(!a.palettes.empty(), wearable) << o->name;
        if (!wearable) continue;
        ++dressed;
        EXPECT_FALSE(a.models.empty());
        EXPECT_EQ(a.textures.size(), a.palettes.size()) << o->name;
        for (const auto& p : a.palettes) {
            EXPECT_EQ(dyes.count(p.palette), 1u) << o->name;
            EXPECT_GE(p.offset, 0);
            EXPECT_LT(p.offset, plimo::kReferencePaletteEntries);
        }
    }
    EXPECT_GT(dressed, 20);
}
