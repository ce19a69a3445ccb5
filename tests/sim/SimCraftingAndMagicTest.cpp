// The game's crafting, vitals and magic as the simulated client plays them: the recipe book's products,
// used-up ingredients, kept tools and failures with the game's status texts; vitals that drain, come back
// and come back faster lying down; healing kits; casts that land, refresh, surpass, are surpassed, fizzle,
// are resisted or refused, and enchantments that run out on the game's clock.
#include <gtest/gtest.h>

#include "tests/sim/SimListener.h"

using namespace simtest;

namespace {

constexpr int32_t kAlpha = 1342177281, kTool = 2000000001, kChunks = 2000000002, kKit = 2000000003,
                  kScarabs = 2000000004, kGlass = 2000000005, kDrudge = 2100000002;
constexpr int32_t kHeal = 1, kStrength5 = 2, kStrength6 = 3, kStrength7 = 4, kHard = 5, kUnknown = 6;

const char* kWorld = R"json({
  "name": "craft", "server": "Frostfell", "seed": 5,
  "spells": [{"id": 1, "name": "Heal Self VI", "school": "Life Magic", "difficulty": 250, "mana": 40,
              "duration": 0, "vital": "health", "boost": 150},
             {"id": 2, "name": "Strength Self V", "school": "Creature Enchantment", "difficulty": 200,
              "family": 1, "mana": 30, "duration": 600},
             {"id": 3, "name": "Strength Self VI", "school": "Creature Enchantment", "difficulty": 250,
              "family": 1, "mana": 40, "duration": 900, "components": ["Platinum Scarab"]},
             {"id": 4, "name": "Strength Self VII", "school": "Creature Enchantment", "difficulty": 300,
              "family": 1, "mana": 70, "duration": 1800},
             {"id": 5, "name": "Too Hard", "school": "Creature Enchantment", "difficulty": 900, "mana": 10},
             {"id": 6, "name": "Never Learned", "school": "Life Magic", "difficulty": 10, "mana": 10}],
  "recipes": [{"use": "Mortar and Pestle", "on": "Quartz Chunk", "keep": ["use"], "busyMs": 2000,
               "product": {"name": "Powdered Quartz", "kind": "gem", "longs": {"0xD000007": 100}}},
              {"use": "Mortar and Pestle", "on": "Cracked Glass", "keep": ["use"], "chance": 0,
               "product": {"name": "Glass Powder"}}],
  "accounts": [{"name": "acct", "characters": [
    {"name": "Alpha", "id": 1342177281, "vitals": [400, 300, 350], "regen": [2, 3, 1],
     "knownSpells": [1, 2, 3, 4, 5],
     "skills": [{"id": 31, "name": "Creature Enchantment", "buffed": 400},
                {"id": 33, "name": "Life Magic", "buffed": 400}, {"id": 21, "name": "Healing", "buffed": 200}],
     "items": [{"name": "Mortar and Pestle", "id": 2000000001},
               {"name": "Quartz Chunk", "kind": "gem", "id": 2000000002, "longs": {"0xD000006": 3, "0xD000007": 25}},
               {"name": "Healing Kit", "class": 29, "id": 2000000003, "longs": {"92": 2}},
               {"name": "Platinum Scarab", "kind": "gem", "id": 2000000004, "longs": {"0xD000006": 2, "0xD000007": 25}},
               {"name": "Cracked Glass", "id": 2000000005}]}]}],
  "objects": [{"name": "Drudge", "class": 5, "id": 2100000002, "resist": 1.0}]
})json";

struct Game : Fixture {
    Game() : Fixture(kWorld) { LoginAndSettle(); }
    SimCharacter& Alpha() { return *game.Current(); }
    std::vector<std::string> TakeWithoutWorldEvents() { return Messages(listener.Take()); }
};

} // namespace

TEST(SimCrafting, ARecipeUsesUpItsIngredientsKeepsItsToolAndMakesItsProductWhileTheCharacterWorks) {
    Game g;
    auto* hooks = g.Site().Hooks();
    hooks->UseItemOnItem(kTool, kChunks);
    g.game.Run(150);
    EXPECT_EQ(g.TakeWithoutWorldEvents(), Lines{"status Using the Mortar and Pestle on the Quartz Chunk."});
    EXPECT_EQ(hooks->BusyState(), 1);
    g.game.Run(1999);
    EXPECT_TRUE(g.listener.seen.empty());
    g.game.Run(1);
    EXPECT_EQ(hooks->BusyState(), 0);
    const auto made = g.game.World().SlotSpace(kAlpha, false).front();
    EXPECT_EQ(made->name, "Powdered Quartz");
    EXPECT_EQ(g.TakeWithoutWorldEvents(),
              (Lines{"0197 Quartz Chunk 2", "F745 Powdered Quartz", "event 22 Powdered Quartz in Alpha at 0",
                     "status You make Powdered Quartz.", "event 1C7 0"}));
    EXPECT_NE(g.game.World().Object(kTool), nullptr);

    // The last chunk goes whole; a product of the same kind as one carried is a stack of its own.
    for (int i = 0; i < 2; ++i) {
        hooks->UseItemOnItem(kTool, kChunks);
        g.game.Run(2500);
    }
    EXPECT_EQ(g.game.World().Object(kChunks), nullptr);
    int products = 0;
    for (const auto* o : g.game.World().CarriedBy(g.Alpha()))
        products += o->name == "Powdered Quartz";
    EXPECT_EQ(products, 3);

    // A failure keeps everything and says so; things without a recipe are refused at once.
    g.listener.Take();
    hooks->UseItemOnItem(kTool, kGlass);
    g.game.Run(2000);
    EXPECT_EQ(g.TakeWithoutWorldEvents(), (Lines{"status Using the Mortar and Pestle on the Cracked Glass.",
                                                 "status Your craft attempt fails.", "event 1C7 0"}));
    EXPECT_NE(g.game.World().Object(kGlass), nullptr);
    hooks->UseItemOnItem(kGlass, kTool);
    g.game.Run(200);
    EXPECT_EQ(g.TakeWithoutWorldEvents(),
              (Lines{"status The Cracked Glass cannot be used on the Mortar and Pestle.", "event 1C7 5"}));
}

TEST(SimVitals, DrainedVitalsComeBackFasterLyingDownAndAKitHeals) {
    Game g;
    auto* stats = g.Site().CharacterStats();
    g.game.Drain(1, 300);
    EXPECT_EQ(stats->VitalCurrent(1), 100);
    EXPECT_EQ(g.TakeWithoutWorldEvents(), Lines{"02E9 2=100"});
    g.game.Run(1000);
    EXPECT_EQ(stats->VitalCurrent(1), 102);

    // Control+B lays the character down (only at peace); a stance gets it up again.
    g.Site().System().KeyPress('B', plimo::decal::kNoModifier);
    g.game.Run(1);
    EXPECT_FALSE(g.game.Resting());
    g.Site().System().KeyPress('B', plimo::decal::kControl);
    EXPECT_TRUE(g.game.Resting());
    g.listener.Take();
    g.game.Run(1000);
    EXPECT_EQ(stats->VitalCurrent(1), 112);
    g.Site().Hooks()->SetCombatMode(8);
    EXPECT_FALSE(g.game.Resting());
    EXPECT_EQ(g.TakeWithoutWorldEvents(), (Lines{"02E9 2=112", "F74C Alpha 0"}));
    g.Site().Hooks()->SetCombatMode(1);
    g.Site().System().KeyPress('B', plimo::decal::kControl);
    EXPECT_EQ(g.TakeWithoutWorldEvents(), Lines{"F74C Alpha 20"});

    // A kit on the character heals by its healer's skill and is used up after its last use.
    g.Site().Hooks()->UseItemOnItem(kKit, kAlpha);
    g.game.Run(1350);
    EXPECT_FALSE(g.game.Resting());
    EXPECT_EQ(stats->VitalCurrent(1), 224);
    EXPECT_TRUE(g.game.Rec().HasText(
        "gamechat", "You heal yourself for 110 Health points. Your Healing Kit has 1 uses left."));
    g.Site().Hooks()->UseItemOnItem(kKit, kAlpha);
    g.game.Run(1350);
    EXPECT_EQ(g.game.World().Object(kKit), nullptr);
    EXPECT_TRUE(g.game.Rec().HasText("gamechat", "Your Healing Kit is used up."));
}

TEST(SimMagic, CastsLandRefreshSurpassAndRunOutOrAreRefusedFizzledAndResistedInTheGamesWords) {
    Game g;
    auto* hooks = g.Site().Hooks();
    auto* stats = g.Site().CharacterStats();
    // What a cast brought, the vitals' second-by-second regeneration left out.
    auto cast = [&](int32_t spell, int32_t target = kAlpha) {
        g.listener.Take();
        hooks->CastSpell(spell, target);
        g.game.Run(1600);
        Lines out;
        for (const auto& line : g.TakeWithoutWorldEvents())
            if (line.rfind("02E9", 0) != 0) out.push_back(line);
        return out;
    };
    // Nothing goes off outside the magic stance.
    EXPECT_TRUE(cast(kStrength6).empty());
    hooks->SetCombatMode(8);

    EXPECT_EQ(cast(kStrength6), (Lines{"0197 Platinum Scarab 1", "event 2C2 3 1",
                                       "chat You cast Strength Self VI on yourself"}));
    EXPECT_EQ(stats->VitalCurrent(3), 310);
    ASSERT_EQ(stats->Enchantments().size(), 1u);
    EXPECT_NEAR(stats->Enchantments()[0].secondsLeft, 899.9, 0.01);
    g.game.Run(100000);
    EXPECT_EQ(cast(kStrength6).back(),
              "chat You cast Strength Self VI on yourself, refreshing Strength Self VI");
    EXPECT_EQ(cast(kStrength7).back(),
              "chat You cast Strength Self VII on yourself, surpassing Strength Self VI");
    EXPECT_EQ(cast(kStrength5).back(),
              "chat You cast Strength Self V on yourself, but it is surpassed by Strength Self VII");
    EXPECT_EQ(stats->Enchantments().size(), 3u);

    // The last scarab went with the refresh: the next cast is refused before it starts.
    EXPECT_EQ(g.game.World().Object(kScarabs), nullptr);
    EXPECT_EQ(cast(kStrength6), Lines{"event 1C7 1024"});
    EXPECT_EQ(cast(kUnknown), Lines{"event 28A 1022"});
    const Lines fizzled = cast(kHard);
    EXPECT_EQ(fizzled.back(), "event 28A 1026");
    EXPECT_EQ(cast(kStrength7, kDrudge).back(), "chat Drudge resists your spell");
    hooks->CastSpell(kHeal, kAlpha);
    hooks->CastSpell(kHeal, kAlpha);
    g.game.Run(200);
    EXPECT_EQ(g.TakeWithoutWorldEvents(), Lines{"event 28A 29"});
    g.game.Run(1500);
    g.game.Drain(3, 1000);
    EXPECT_EQ(cast(kHeal).back(), "event 1C7 1025");

    // A heal restores health; enchantments run out on the game's clock.
    g.game.Drain(1, 200);
    g.game.Run(2000000);
    EXPECT_TRUE(stats->Enchantments().empty());
    EXPECT_TRUE(g.game.Rec().HasText("gamechat", "Strength Self VII has expired."));
    g.game.Drain(1, 200);
    EXPECT_EQ(cast(kHeal).back(), "chat You cast Heal Self VI and restore 150 points of your Health.");
}
