/*
 * Checks that item records are built from the simulated game in two passes: BuildFromWorld uses
 * what the client world already holds, and BuildFromIdentify uses a world object plus the identify
 * answer the server echoed back. The fixture loads a scenario, logs the character in and runs the
 * sim. It then listens to server echoes for identify answers, keyed by object id, and fills an
 * ItemContext with the character, its packs and the site's world, spells, clock and verbage.
 * Identify sends a request, runs the sim so the answer arrives, and hands both to the mapper.
 * Expected values are read back from the SimObject, so they follow the scenario.
 */
#include "plugin/host/decal/GameMessages.h"
#include "plugin/items/ItemMapper.h"
#include "shared/NumberFormat.h"
#include "sim/Scenario.h"
#include "sim/SimGame.h"
#include "sim/SimServices.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace acsim;
using shared::InventoryInfo;

namespace {
// One character with three items and a side pack holding salvage, plus a storage object and a hook
// in the same landcell, each holding one item. The sword's identify block carries an int64 above
// the 32-bit range and an inscription with a CR LF in it.
const char* kWorld = R"({"server": "Frostfell", "seed": 9,
  "spells": [{"id": 2096, "name": "Infected Caress"}, {"id": 4395, "name": "Incantation of Blood Drinker"}],
  "accounts": [{"name": "a", "characters": [{"name": "Keeper", "id": 1342177301,
    "packs": [{"name": "Pack", "id": 2000000050, "items": [{"name": "Salvaged Steel", "kind": "salvage", "id": 2000000051}]}],
    "items": [
      {"name": "Steel Sword", "kind": "melee", "id": 2000000001, "spellIds": [2096], "tinkers": 0,
       "identify": {"ints": {"179": 2147483649, "353": 1, "265": 0}, "spells": [2096], "enchantments": [4395], "int64s": {"4": 3000000000},
                    "strings": {"7": "For\r\nKeeper", "15": "Sharp."}}},
      {"name": "Ruby Orb", "kind": "caster", "id": 2000000002, "tinkers": 3},
      {"name": "Iron Helm", "kind": "armour", "id": 2000000003}]}]}],
  "objects": [{"type": "storage", "name": "Storage", "id": 2100000001, "landcell": "0xA9B40101", "x": 84, "y": 84,
               "items": [{"name": "Chest Key", "kind": "key", "id": 2100000002}]},
              {"type": "hook", "name": "Wall Hook", "id": 2100000003, "landcell": "0xA9B40101", "x": 96, "y": 120,
               "items": [{"name": "Hooked Axe", "kind": "melee", "id": 2100000004}]}]})";

// Does nothing, so the host can start with no plugin logic running.
class NoPlugin : public plimo::decal::IPlugin2 {
public:
    int Initialize(plimo::decal::IPluginSite2*) override { return 0; }
    int Terminate() override { return 0; }
};

struct Fixture : plimo::decal::IEchoEvents {
    testsupport::TempDir dir;
    SimGame game;
    plimo::TVerbageClass verbage;
    plimo::ItemContext ctx;
    // Identify answers by the object id they describe; a later answer for the same id replaces the
    // earlier one.
    std::map<int32_t, plimo::decal::IMessage2> answers;
    Fixture() {
        LoadScenario(kWorld, game);
        game.UsePluginFactory([] { return std::make_unique<NoPlugin>(); }, dir.File("plugin"));
        game.Login("Keeper");
        // Gives the login time in the sim before the host site is queried below.
        game.Run(5000);
        auto& site = game.Host().Site2();
        site.Echo()->Advise(this);
        ctx.server = "Frostfell";
        ctx.toon = "Keeper";
        ctx.characterId = 1342177301;
        // The character id first, then its pack. A record's Pack follows this order: 0 for the
        // sword held directly, 1 for the salvage in the pack.
        ctx.packs = {1342177301, 2000000050};
        ctx.slotKey = site.System().ContainerSlotKey();
        ctx.world = site.World();
        ctx.spells = site.Spells();
        ctx.verbage = &verbage;
        ctx.clock = &site.System().Clock();
    }
    // Runs before the members are destroyed, so game is still alive when the listener is removed.
    ~Fixture() override { game.Host().Site2().Echo()->Unadvise(this); }
    // Keeps only game events that are identify answers; every other echo is ignored.
    void OnEchoServer(const plimo::decal::IMessage2& m) override {
        if (m.Type() == plimo::decal::msg::GameEvent && m.Long("event") == plimo::decal::msg::event::IdentifyAnswer)
            answers[static_cast<int32_t>(m.Long("object"))] = m;
    }
    // If no answer arrived, the EXPECT fails and operator[] hands the mapper a default-constructed
    // message.
    InventoryInfo Identify(int32_t id) {
        game.Host().Site2().Hooks()->RequestIdentify(id);
        game.Run(1000);
        EXPECT_TRUE(answers.count(id)) << id;
        return plimo::BuildFromIdentify(*ctx.world->Object(id), answers[id], ctx);
    }
    SimObject& Sim(int32_t id) { return *game.World().Object(id); }
};
} // namespace

TEST(ItemMapper, WorldPassTakesWorldValuesAndMarksTheRest) {
    Fixture f;
    const SimObject& sword = f.Sim(2000000001);
    // Expected values below come from the sim object's longs and doubles, so a change to the
    // scenario's numbers does not break the test.
    const InventoryInfo item = plimo::BuildFromWorld(*f.ctx.world->Object(2000000001), f.ctx);
    EXPECT_EQ(item.GUID, "2000000001");
    EXPECT_EQ(item.ItemName, "Steel Sword");
    EXPECT_EQ(item.ItemType, "1");
    EXPECT_EQ(item.Container, "1342177301");
    EXPECT_EQ(item.ContainerSlot, std::to_string(sword.slot));
    EXPECT_EQ(item.TheValue, std::to_string(sword.longs.at(19)));
    // The world pass formats with a trailing space in the pattern, unlike the identify pass's
    // WeaponAttackMod.
    EXPECT_EQ(item.Workmanship, shared::FormatFloat(static_cast<double>(sword.longs.at(105)), "000.000 "));
    EXPECT_EQ(item.WeaponAttackMod, shared::FormatFloat(sword.doubles.at(0xA00000C), "000.000 "));
    // Without an identify answer the spell stays as its raw id; the identify pass turns it into a
    // name.
    EXPECT_EQ(item.SpellNames, "2096");
    EXPECT_EQ(item.ArmourLevel, "NM"); // a sword has no armour level
    EXPECT_EQ(item.Imbue, "NM");
    EXPECT_EQ(item.UberGrade, "");
    EXPECT_EQ(item.InvToonName, "Frostfell-Keeper");
    const std::string text = shared::ItemToText(item);
    // The text form must hold exactly 116 0xFF bytes, so adding or dropping a field of the text
    // fails here.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\xFF'), 116);
}

TEST(ItemMapper, IdentifyPassFillsFromTheAnswer) {
    Fixture f;
    const InventoryInfo sword = f.Identify(2000000001);
    const SimObject& s = f.Sim(2000000001);
    EXPECT_EQ(sword.Imbue, "Critical Strike Phantasmal ");
    EXPECT_EQ(sword.ImbueID, "80000001");
    // 3000000000 is beyond a 32-bit int, so it must come through the int64 table intact.
    EXPECT_EQ(sword.ItemXP, "3000000000");
    EXPECT_EQ(sword.ItemLevel, "2");
    EXPECT_EQ(sword.ItemXPMax, "0");
    EXPECT_EQ(sword.TinkerCount, "0"); // never tinkered: the answer has no times-tinkered value
    EXPECT_EQ(sword.SpellNames, "Infected Caress");
    // Each enchantment name is appended with a leading comma, so a single enchantment starts with
    // one.
    EXPECT_EQ(sword.SpellDescriptions, ",Incantation of Blood Drinker");
    // The CR and LF of "For\r\nKeeper" are removed, not replaced by a space.
    EXPECT_EQ(sword.Inscription, "ForKeeper");
    EXPECT_NE(sword.Description.find("Sharp. A well made piece. "), std::string::npos); // strings 15, then 16
    EXPECT_EQ(sword.WeaponSkill, std::to_string(static_cast<int>(s.identify.weapon.at("weapSkill"))));
    EXPECT_EQ(sword.WeaponAttackMod, shared::FormatFloat(s.identify.weapon.at("weapAttack"), "000.000"));
    EXPECT_EQ(sword.MeleeD, shared::FormatFloat(s.identify.floats.at(29), "0.####"));
    EXPECT_EQ(sword.MaterialName, f.verbage.MaterialText(std::to_string(s.identify.ints.at(131))));
    EXPECT_NE(sword.MaterialName.substr(0, 4), "New:");
    EXPECT_EQ(sword.Mastery, f.verbage.MasteryText("1"));
    EXPECT_EQ(sword.Pack, "0");
    EXPECT_EQ(sword.OwnerID, "1342177301");
    EXPECT_FALSE(sword.IDTime.empty());

    const InventoryInfo orb = f.Identify(2000000002);
    EXPECT_EQ(orb.ManaCMod, shared::FormatFloat(f.Sim(2000000002).identify.floats.at(144), "0.####"));
    EXPECT_EQ(orb.Range, "NM"); // no weapon block
    EXPECT_EQ(orb.TinkerCount, "3");
    EXPECT_EQ(orb.LastTinkerer, "Smith Bertan");

    const InventoryInfo helm = f.Identify(2000000003);
    EXPECT_EQ(helm.ArmourLevel, std::to_string(f.Sim(2000000003).identify.ints.at(28)));
    EXPECT_EQ(helm.ProtSlashing, shared::FormatFloat(f.Sim(2000000003).identify.protection.at("protSlashing"), "000.000"));

    // The salvage sits in the side pack, the second entry of ctx.packs.
    const InventoryInfo bag = f.Identify(2000000051);
    EXPECT_EQ(bag.Pack, "1");
    EXPECT_EQ(bag.WorkmanshipDivisor, std::to_string(f.Sim(2000000051).identify.ints.at(170)));
}

TEST(ItemMapper, ChestAndHookItemsBelongToTheServersChest) {
    Fixture f;
    // Using the storage opens it, and the run lets its contents arrive so the key can be
    // identified.
    f.game.Use(2100000001);
    f.game.Run(500);
    // Items in storage are filed under a Chest toon of the server, while the owner stays the
    // character; Pack -10 marks them.
    const InventoryInfo key = f.Identify(2100000002);
    EXPECT_EQ(key.Pack, "-10");
    EXPECT_EQ(key.Chest, "42.400N 33.600E"); // the chest's own position: landblock A9B4, offsets (84, 84)
    EXPECT_EQ(key.InvToonName, "Frostfell-Chest");
    EXPECT_EQ(key.Toon, "Chest");
    EXPECT_EQ(key.OwnerID, "1342177301");

    const InventoryInfo chest = f.Identify(2100000001);
    EXPECT_EQ(chest.Pack, "-10");

    // Hook items get Pack -40 and a Hook position of their own. The hook's offsets (96, 120) lie
    // 12 and 36 units from the chest's (84, 84), and the text moves by 0.050E and 0.150N: 240
    // units to a degree on both axes.
    const InventoryInfo axe = f.Identify(2100000004);
    EXPECT_EQ(axe.Pack, "-40");
    EXPECT_EQ(axe.Hook, "42.550N 33.650E");
    EXPECT_EQ(axe.InvToonName, "Frostfell-Chest");
}
