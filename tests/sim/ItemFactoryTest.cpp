// Generated items are what the game's server hands out: every kind is one of the item kind table's rows (its
// name without the material, its class, one of its icons, a stack only where it stacks), and every material,
// skill, weapon type, loot set, imbue and spell they carry is one the game's tables know and means what the
// item's name says.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "plugin/display/DyeReference.h"
#include "plugin/host/decal/GameMessages.h"
#include "plugin/items/VerbageClass.h"
#include "plugin/items/VerbageTables.h"
#include "shared/InventoryInfo.h"
#include "sim/ItemFactory.h"
#include "tests/support/TestSupport.h"

using namespace acsim;

namespace {
bool IsMarker(const std::string& text) {
    return text.empty() || text.rfind("New:", 0) == 0 || text.rfind("LS[", 0) == 0 ||
           text.rfind("GLW[", 0) == 0;
}

std::string Number(int64_t n) {
    return std::to_string(n);
}

constexpr int32_t kIcon = 0xD000001, kStackCount = 0xD000006, kStackMax = 0xD000007, kMissileType = 0xD000011,
                  kSlots = 0xD00000E, kCoverage = 0xD00000D;

const ItemKind kEveryKind[] = {
    ItemKind::MeleeWeapon, ItemKind::MissileWeapon, ItemKind::Caster,  ItemKind::Armour,  ItemKind::Cloak,
    ItemKind::Aetheria,    ItemKind::Jewelry,       ItemKind::Salvage, ItemKind::Key,     ItemKind::Keyring,
    ItemKind::Food,        ItemKind::Gem,           ItemKind::Scroll,  ItemKind::Trinket, ItemKind::Component,
    ItemKind::TradeNote,   ItemKind::Money,         ItemKind::Trophy};

// The row an item was made from: its kind's row of its name (a salvage bag is named for its units).
const ItemKindRow* RowOf(ItemKind kind, const SimObject& o) {
    const std::string name = kind == ItemKind::Salvage ? "Salvage" : o.name;
    return ItemKinds().Find(ItemFactory::KindWord(kind), name);
}
} // namespace

TEST(ItemFactory, EveryKindIsARowOfTheTableWithTheGamesValues) {
    const plimo::TVerbageClass verbage;
    // Each mastery's ammunition: bows arrows, crossbows bolts, thrown weapons darts.
    const std::map<std::string, int> ammoOf = {{"Bow", 1}, {"Crossbow", 2}, {"Thrown", 4}};
    std::set<std::string> namesSeen;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        ItemFactory factory(seed);
        for (const ItemKind kind : kEveryKind) {
            const auto o = factory.Make(kind);
            SCOPED_TRACE(std::string(ItemFactory::KindWord(kind)) + " " + o->name + " seed " + Number(seed));
            const ItemKindRow* row = RowOf(kind, *o);
            ASSERT_NE(row, nullptr) << "not a row of its kind";
            namesSeen.insert(row->name);
            EXPECT_EQ(o->objectClass, row->objectClass);
            const auto classes = plimo::vocabulary::ObjectClassTable();
            ASSERT_LT(static_cast<size_t>(o->objectClass),
                      classes.size() - 1); // the last is the count of them
            const auto icon = static_cast<int32_t>(o->Long(kIcon));
            EXPECT_NE(std::find(row->icons.begin(), row->icons.end(), icon), row->icons.end())
                << std::hex << icon;
            // Only what stacks carries a stack; the client reads the rest as one of a kind with no largest
            // stack.
            EXPECT_EQ(o->longs.count(kStackMax) != 0, row->Stackable());
            if (row->Stackable()) {
                EXPECT_GE(o->Long(kStackCount), 1);
                EXPECT_LE(o->Long(kStackCount), row->stackMax);
                EXPECT_EQ(o->Long(kStackMax), row->stackMax);
                if (row->value && kind != ItemKind::Gem) {
                    EXPECT_EQ(o->Long(19), *row->value * o->Long(kStackCount));
                }
            } else {
                EXPECT_EQ(o->Long(kStackCount), 1);
                EXPECT_EQ(o->Long(kStackMax), 0);
            }
            EXPECT_EQ(o->Long(kSlots), row->slots);
            EXPECT_EQ(o->Long(kCoverage), row->coverage);
            // The material travels as its own value: a name never starts with it, but a gem is named for it.
            if (o->longs.count(131) != 0) {
                const int32_t material = static_cast<int32_t>(o->longs.at(131));
                const std::string text = verbage.MaterialText(Number(material));
                EXPECT_FALSE(IsMarker(text));
                EXPECT_EQ(o->identify.ints.at(131), material);
                if (kind == ItemKind::Gem) {
                    EXPECT_EQ(o->name, text);
                } else {
                    EXPECT_NE(o->name.rfind(text + " ", 0), 0u) << text;
                }
                if (!row->materialGroup.empty()) {
                    const auto& group = ItemKinds().Materials(row->materialGroup);
                    const auto at = std::find(group.begin(), group.end(), material);
                    ASSERT_NE(at, group.end());
                    EXPECT_EQ(icon, row->IconFor(static_cast<size_t>(at - group.begin())));
                }
            } else {
                EXPECT_TRUE(row->materialGroup.empty() && row->material == 0);
            }
            const auto& ints = o->identify.ints;
            if (row->skill != 0) {
                EXPECT_EQ(o->Long(0xD000020), row->skill);
                EXPECT_FALSE(IsMarker(verbage.SkillText(Number(row->skill))));
                const std::string mastery = verbage.MasteryText(Number(ints.at(353)));
                EXPECT_EQ(ints.at(353), row->mastery);
                EXPECT_FALSE(IsMarker(mastery));
                // Two-handed weapons want two-handed combat, missile weapons missile weapons.
                EXPECT_EQ(mastery == "Two handed", row->skill == 41);
                EXPECT_EQ(o->objectClass == 9, row->skill == 47);
                if (o->objectClass == 1 || o->objectClass == 9) {
                    EXPECT_EQ(o->identify.weapon.at("weapSkill"), row->skill);
                }
                if (o->objectClass == 9) {
                    EXPECT_EQ(o->Long(kMissileType), ammoOf.at(mastery));
                    EXPECT_EQ(row->ammo, ammoOf.at(mastery));
                }
                // A wield requirement names the skill that wields it.
                if (o->longs.count(160) != 0 && o->objectClass != 2) {
                    EXPECT_EQ(o->Long(158), 2);
                    EXPECT_EQ(o->Long(159), row->skill);
                    const auto wield = verbage.WieldReqText(Number(o->Long(160)), "2", Number(o->Long(159)));
                    ASSERT_TRUE(wield.has_value());
                    EXPECT_EQ(*wield, verbage.SkillText(Number(row->skill)));
                }
            }
            if (ints.count(265) != 0) {
                EXPECT_FALSE(IsMarker(verbage.LootSetText(Number(ints.at(265)))));
            }
            if (ints.count(179) != 0) {
                EXPECT_TRUE(shared::ImbueMapped(static_cast<uint32_t>(ints.at(179))));
            }
            std::set<int32_t> spells;
            for (const auto& s : ItemFactory::Spells())
                spells.insert(s.id);
            for (const uint32_t entry : o->identify.spells)
                EXPECT_EQ(spells.count(
                              static_cast<int32_t>(entry & ~plimo::decal::msg::identify::ActiveEnchantment)),
                          1u);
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
                EXPECT_EQ(o->name, "Salvage (" + Number(o->Long(92)) + ")");
                EXPECT_LE(o->Long(92), o->Long(91));
            }
        }
    }
    // Sixty seeds reach every row of the table.
    for (const auto& r : ItemKinds().Rows())
        EXPECT_EQ(namesSeen.count(r.name), 1u) << r.name;
}

// A scenario's name of a row makes that row; another name keeps the kind's drawn row under the scenario's
// name.
TEST(ItemFactory, ANamedKindIsThatRow) {
    ItemFactory factory(5);
    const auto scarab = factory.Make(ItemKind::Component, "Mana Scarab");
    EXPECT_EQ(scarab->name, "Mana Scarab");
    EXPECT_EQ(scarab->Long(kStackMax), ItemKinds().Find("component", "Mana Scarab")->stackMax);
    const auto bow = factory.Make(ItemKind::MissileWeapon, "Atlatl");
    EXPECT_EQ(bow->Long(kMissileType), 4);
    EXPECT_EQ(bow->Long(kIcon), 0x06002374);
    const auto other = factory.Make(ItemKind::MeleeWeapon, "Sword of Lost Light");
    EXPECT_NE(ItemKinds().Find("melee", other->name), nullptr); // the drawn row; the scenario renames it
}

TEST(ItemKindTable, ADamagedRowIsRefusedWithItsLine) {
    const std::string good = "materials\tmetal\t64,61\n"
                             "item\tmelee\tMace\t1\t0x0600161B\tmetal\t-\t-\t-\t44\t4\t0x100000\t-\t-\n";
    EXPECT_EQ(ItemKindTable(good).Rows().size(), 1u);
    const std::pair<std::string, std::string> bad[] = {
        {"item\tmelee\tMace\t1\t0x0600161B\tmetal\t-\t-\t-\t44\t4\t0x100000\t-\n",
         ":1: an item line has 14 fields"},
        {"item\tmelee\tMace\tone\t0x0600161B\t-\t-\t-\t-\t44\t4\t0x100000\t-\t-\n",
         ":1: class is not a number"},
        {"# a comment\nitem\tmelee\tMace\t1\t0x0600161B\twood\t-\t-\t-\t44\t4\t0x100000\t-\t-\n",
         ":2: no materials line for the group \"wood\""},
        {"weapon\tmelee\n", ":1: unknown table \"weapon\""},
    };
    for (const auto& [text, why] : bad) {
        try {
            ItemKindTable table(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
        }
    }
}

// Armour and clothing come with a look the seed decides, in the shipped dye palettes; other items have none.
TEST(ItemFactory, ArmourAndClothingLookAsTheSeedDecidesInShippedDyes) {
    std::set<int64_t> dyes;
    for (const auto& d : plimo::ReferenceDyes())
        dyes.insert(d.palette);
    const auto looks = [](uint32_t seed) {
        ItemFactory f(seed);
        std::vector<std::string> out;
        for (int i = 0; i < 60; ++i) {
            auto o = f.MakeVaried();
            std::string text = o->name + ":" + std::to_string(o->Long(0xD000016));
            for (const auto& p : o->appearance.palettes)
                text += " " + std::to_string(p.palette) + "/" + std::to_string(p.offset) + "/" +
                        std::to_string(p.length);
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

// The companion's template ships a picture for every icon the game gives the table's kinds, drawn as the
// glyph of the kind's item class.
TEST(ItemKindTable, EveryIconHasAPictureOfItsClassInTheCompanionsTemplate) {
    std::map<int32_t, int> shipped; // icon -> item class
    std::istringstream in(testsupport::ReadAll(PLM_ITEM_ICONS));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("icon\t", 0) != 0) continue;
        std::istringstream fields(line.substr(5));
        std::string icon, itemClass;
        std::getline(fields, icon, '\t');
        std::getline(fields, itemClass, '\t');
        shipped[static_cast<int32_t>(std::stoul(icon, nullptr, 0))] = std::stoi(itemClass);
    }
    ASSERT_FALSE(shipped.empty());
    for (const auto& row : ItemKinds().Rows())
        for (const int32_t icon : row.icons) {
            SCOPED_TRACE(row.name);
            ASSERT_EQ(shipped.count(icon), 1u) << std::hex << icon;
            EXPECT_EQ(shipped.at(icon), row.objectClass);
        }
    EXPECT_EQ(shipped.count(static_cast<int32_t>(ItemFactory::MakePack()->Long(kIcon))), 1u);
}
