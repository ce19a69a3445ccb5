// Crafting and vitals recovery of the real plugin in the simulated client, on the game's clock: the "Chef"
// pages drive a queue of a two-level recipe to its end, a failing recipe aborts after its streak, a check
// leaves the world alone and prints the recipe tree; vitals drained below Below come back by rest, kit or
// spell and the recovery stops at Until; a recipe that needs mana waits for it.
#include <algorithm>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "plugin/automation/ChiefModule.h"
#include "plugin/automation/MagicModules.h"
#include "sim/Snapshot.h"
#include "tests/plugin/Kitchen.h"
#include "tests/plugin/PluginFixture.h"

using namespace plugintest;

namespace {

constexpr int32_t kKit = 2000000005;

struct Kitchen : PluginFixture {
    Kitchen() : PluginFixture(kKitchen) {
        WriteKitchenRecipes(folder);
        StartCompanion();
        LoginAndWait();
        game.Run(3000);
    }
    plimo::TChief& Chief() { return Hub()->Subsystems().Get<plimo::TChiefModule>()->Chief(); }
    plimo::TRecoverClass& Recover() { return Hub()->Subsystems().Get<plimo::TRecoverModule>()->Recover(); }
    plimo::TPanelControls& Controls() { return Hub()->Controls(); }
    int64_t Carried(const std::string& name) { return plugintest::Carried(game, name); }
    void Choose(const std::string& choice, const std::string& text) { ChooseEntry(*this, choice, text); }
    void Pick(const std::string& group, const std::string& product) { PickProduct(*this, group, product); }
    void Enable() { EnableChef(*this); }
    std::vector<std::string> ListRows(const std::string& list) {
        std::vector<std::string> rows;
        auto* l = Controls().List(list);
        for (int i = 0; l != nullptr && i < l->Count(); ++i)
            rows.push_back(l->Cell(i, 0));
        return rows;
    }
    // The game actions that change something in the world.
    size_t WorldActions() {
        static const std::set<std::string> changing = {"useon", "move",  "give",  "drop",
                                                       "use",   "split", "select"};
        size_t n = 0;
        for (const auto& r : game.Rec().OfKind("action"))
            n += changing.count(r.text);
        return n;
    }
    size_t Actions(const std::string& what) { return game.Rec().Count("action", what); }
    bool RunUntilChat(const std::string& text, size_t times = 1, uint64_t limit = 600000) {
        return game.RunUntil([&] { return ChatCount(text) >= times; }, limit);
    }
};

} // namespace

TEST(Crafting, AQueueOfTwentyOfATwoLevelRecipeRunsToTheEndThenTheNextEntry) {
    Kitchen f;
    AddToQueue(f, "Cooking", "Bread", 20);
    AddToQueue(f, "Cooking", "Flour", 3);
    EXPECT_EQ(f.ListRows("DecalListFormula"),
              (std::vector<std::string>{"Below Are Items in Queue to be made.",
                                        "Disable Chief To Clear. Use Make to start.", "    20 Bread",
                                        "     3 Flour"}));
    EXPECT_TRUE(acsim::WriteSnapshot(f.game, std::string(PLM_SCREENSHOT_DIR) + "/chef-queue.png", "Chef"));
    f.game.ClickButton("ButtonChiefMakeIt");
    EXPECT_EQ(f.Chief().MakeItemName, "Bread");
    ASSERT_TRUE(f.RunUntilChat("Done.", 2));
    f.game.Run(5000);
    EXPECT_FALSE(f.Chief().AutoMake());

    // Twenty loaves (each flour made first, then baked), then three flour, from 25 wheat and 25 water; the
    // mortar is a tool and stays.
    EXPECT_EQ(f.Carried("Bread"), 20);
    EXPECT_EQ(f.Carried("Flour"), 3);
    EXPECT_EQ(f.Carried("Wheat"), 2);
    EXPECT_EQ(f.Carried("Water"), 5);
    EXPECT_EQ(f.Carried("Mortar and Pestle"), 1);
    EXPECT_EQ(f.Actions("useon"), 43u);
    // The loaves were stacked as they came.
    size_t loaves = 0;
    for (const auto* o : f.game.World().CarriedBy(*f.game.Current()))
        loaves += o->name == "Bread";
    EXPECT_EQ(loaves, 1u);
    EXPECT_TRUE(f.Chief().QueueMake.empty());
    EXPECT_EQ(f.ChatCount("Too many craft attemp failures. Aborting"), 0u);
}

TEST(Crafting, AFailureStreakAbortsTheRunAfterTheCountedFailures) {
    Kitchen f;
    f.Pick("Cooking", "Glass Powder");
    f.game.TypeInto("EditChiefQTY", "5");
    f.game.ClickButton("ButtonChiefMakeIt");
    ASSERT_TRUE(f.RunUntilChat("Abort", 1, 120000));
    EXPECT_EQ(f.ChatCount("Too many craft attemp failures. Aborting"), 1u);
    EXPECT_EQ(f.Chief().FailedCraftCount(), 4);
    // Five attempts: the first "Using the " line arms the count, four failures are counted.
    EXPECT_EQ(f.Actions("useon"), 5u);
    EXPECT_EQ(f.game.Rec().Count("status", "Your craft attempt fails."), 5u);
    f.game.Run(10000);
    EXPECT_EQ(f.Actions("useon"), 5u);
    EXPECT_EQ(f.Carried("Cracked Glass"), 10);
    EXPECT_EQ(f.Carried("Glass Powder"), 0);
}

TEST(Crafting, ACheckLeavesTheWorldAndTheRecordedActionsAloneAndPrintsTheRecipeTree) {
    Kitchen f;
    f.Pick("Cooking", "Bread");
    f.game.Run(3000); // the check that choosing the product starts
    EXPECT_EQ(f.Controls().Static("LabelMaxQty")->Text(), "Max Qty: 25");
    const size_t actions = f.WorldActions();
    const size_t records = f.game.Rec().OfKind("action").size();
    f.game.TypeInto("EditChiefQTY", "0");
    f.game.ClickButton("ButtonChiefCheck");
    f.game.Run(10000);
    EXPECT_FALSE(f.Chief().AutoMake());
    EXPECT_EQ(f.WorldActions(), actions);
    EXPECT_EQ(f.game.Rec().OfKind("action").size(), records);
    EXPECT_EQ(f.Carried("Wheat"), 25);
    EXPECT_EQ(f.Carried("Water"), 25);
    EXPECT_EQ(f.Carried("Bread"), 0);

    EXPECT_EQ(f.ChatCount("You might be able to make 25 of Bread"), 1u);
    EXPECT_EQ(f.ChatCount("You need more Wheat to make more."), 1u);
    for (const char* line :
         {"M[1]:Bread", "1:Flour", "2:Water", "M[1]:Flour", "1:Mortar and Pestle", "2:Wheat"})
        EXPECT_EQ(f.ChatCount(line), 1u) << line;
    const auto rows = f.ListRows("DecalListFormula");
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0], "You might be able to make 25 of Bread");
    EXPECT_EQ(rows[2], "ITEMS USED ");
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Mortar and Pestle[1]"), rows.end());
    EXPECT_TRUE(acsim::WriteSnapshot(f.game, std::string(PLM_SCREENSHOT_DIR) + "/chef-check.png", "Chef"));

    // A real run afterwards starts from the game's counts, not from the check's paper ones.
    f.game.TypeInto("EditChiefQTY", "1");
    f.game.ClickButton("ButtonChiefMakeIt");
    ASSERT_TRUE(f.RunUntilChat("Done.", 1, 60000));
    EXPECT_EQ(f.Carried("Bread"), 1);
}

TEST(Crafting, ARecipeThatNeedsManaWaitsForTheRecoveryToBringIt) {
    Kitchen f;
    f.Enable();
    f.Choose("ChoiceChiefManaVia", "Magic");
    f.game.Drain(3, 250); // 150 of 400
    f.game.Run(2000);
    EXPECT_EQ(f.Actions("cast"), 0u); // no Below set: nothing to recover yet
    f.Pick("Wands", "Charged Wand");
    f.game.TypeInto("EditChiefQTY", "1");
    f.game.ClickButton("ButtonChiefMakeIt");
    // The wand is made once mana is above the recipe's 300: the spells bring it there first.
    ASSERT_TRUE(f.game.RunUntil([&] { return f.Actions("useon") > 0; }, 120000));
    EXPECT_GT(f.game.Current()->vitalCurrent[3], 300);
    EXPECT_GE(f.ChatCount("Need Mana"), 1u);
    EXPECT_GE(f.Actions("cast"), 2u);
    ASSERT_TRUE(f.RunUntilChat("Done.", 1, 60000));
    EXPECT_EQ(f.Carried("Charged Wand"), 1);
}

// With no way to recover mana chosen, a recipe that needs more mana than the character has says so once
// and waits until mana comes back by itself; one that needs more than the character can ever have is
// refused with a line in chat and the run ends.
TEST(Crafting, ANeedIsSaidOnceAndANeedAboveTheMaximumEndsTheRun) {
    Kitchen f;
    f.Enable();
    f.game.Drain(3, 250); // 150 of 400, nothing chosen to recover it
    f.Pick("Wands", "Charged Wand"); // needs 300
    f.game.TypeInto("EditChiefQTY", "1");
    f.game.ClickButton("ButtonChiefMakeIt");
    f.game.Run(30000);
    EXPECT_EQ(f.ChatCount("Need Mana"), 1u);
    EXPECT_EQ(f.Actions("useon"), 0u);
    // Mana comes back a point a second: the wand is made once it is above 300.
    ASSERT_TRUE(f.RunUntilChat("Done.", 1, 300000));
    EXPECT_EQ(f.Carried("Charged Wand"), 1);
    EXPECT_EQ(f.ChatCount("Need Mana"), 1u);

    testsupport::WriteAll(f.folder + "Recipes/PlimoChef.xml",
                          plimo::RecipeFileText({KitchenRow("Wands", "Charged Wand", "Mana Shard", "Wand Blank", "500")}));
    f.game.ClickButton("ButtonChiefLoadXML");
    f.Pick("Wands", "Charged Wand");
    f.game.TypeInto("EditChiefQTY", "1");
    f.game.ClickButton("ButtonChiefMakeIt");
    f.game.Run(10000);
    EXPECT_EQ(f.ChatCount("Charged Wand needs 500 mana, more than this character ever has (400). Stopping."), 1u);
    EXPECT_FALSE(f.Chief().AutoMake());
    EXPECT_EQ(f.ChatCount("Need Mana"), 1u);
    EXPECT_EQ(f.Carried("Charged Wand"), 1);
}

// A fresh install: the plugin folder holds only the supplied starter book and buff list. The Chef page
// installs the book and lists its groups, the bot's buff list is installed beside its files, and the demo
// world's recipe book holds every recipe of the starter book.
TEST(Crafting, AFreshInstallHasTheSuppliedRecipeBookAndBuffList) {
    const std::string data = PLM_PLUGIN_DATA_DIR;
    PluginFixture f(kKitchen);
    std::filesystem::create_directories(f.folder);
    std::filesystem::copy_file(data + "/PlimoChefInstall.xml", f.folder + "PlimoChefInstall.xml");
    std::filesystem::copy_file(data + "/RiruveRavSpellsInstall.XML", f.folder + "RiruveRavSpellsInstall.XML");
    f.LoginAndWait();
    EnableChef(f);
    EXPECT_EQ(f.ChatCount("Recipe count=21"), 1u);
    EXPECT_EQ(f.ChatCount("Yo, could not find receipies file " + f.folder + "Recipes/PlimoChef.xml"), 0u);
    auto* groups = f.Hub()->Controls().Choice("ChoiceChiefGroup");
    ASSERT_NE(groups, nullptr);
    ASSERT_EQ(groups->Count(), 4);
    EXPECT_EQ(groups->Text(1), "Cooking");
    ChooseEntry(f, "ChoiceChiefGroup", "Cooking");
    EXPECT_EQ(f.Hub()->Controls().Choice("ChoiceFormula")->Count(), 8);
    EXPECT_EQ(testsupport::ReadAll(f.folder + "RiruveRav/RiruveRavSpells.XML"),
              testsupport::ReadAll(data + "/RiruveRavSpellsInstall.XML"));

    acsim::SimGame demo;
    acsim::LoadScenario(testsupport::ReadAll(std::string(PLM_SCENARIO_DIR) + "/demo.json"), demo);
    const auto book = plimo::ParseRecipeText(testsupport::ReadAll(data + "/PlimoChefInstall.xml"));
    for (const auto& row : book.Rows) {
        const auto& recipes = demo.World().recipes;
        EXPECT_TRUE(std::any_of(recipes.begin(), recipes.end(), [&](const acsim::SimRecipe& r) {
            return r.use == row.Src && r.on == row.Dest && r.product.name == row.Make;
        })) << row.Src << " on " << row.Dest << " makes " << row.Make << " in the book, not in the demo world";
    }
}

// ---------------------------------------------------------------- vitals

namespace {
struct VitalsCase {
    const char* name;
    int vital;                 // 1 health, 2 stamina, 3 mana
    const char* choice;        // the VIA choice
    const char* via;           // its entry
    const char *below, *until; // the edits
    int drain;
    const char* action; // the game action that recovers ("key", "useon", "cast")
};
} // namespace

TEST(Vitals, ADrainBelowBelowIsRecoveredByTheChosenMethodUntilUntil) {
    const VitalsCase cases[] = {
        {"health by rest", 1, "ChoiceChiefHealVia", "Rest", "EditBelowHealthQTY", "EditUntilHealthQTY", 300,
         "key"},
        {"health by kit", 1, "ChoiceChiefHealVia", "KIT", "EditBelowHealthQTY", "EditUntilHealthQTY", 300,
         "useon"},
        {"health by spell", 1, "ChoiceChiefHealVia", "Magic", "EditBelowHealthQTY", "EditUntilHealthQTY", 300,
         "cast"},
        {"mana by spell", 3, "ChoiceChiefManaVia", "Magic", "EditBelowManaQTY", "EditUntilManaQTY", 300,
         "cast"},
        {"stamina by rest", 2, "ChoiceChiefStaminaVia", "Rest", "EditBelowStaminaQTY", "EditUntilStaminaQTY",
         250, "key"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Kitchen f;
        f.Enable();
        f.Choose(tc.choice, tc.via);
        f.game.TypeInto(tc.below, "200");
        f.game.TypeInto(tc.until, "280");
        auto vital = [&] { return f.game.Current()->vitalCurrent[tc.vital]; };
        auto acted = [&] {
            return std::string(tc.action) == "key" ? f.game.Rec().OfKind("input").size()
                                                   : f.Actions(tc.action);
        };
        f.game.Run(3000);
        const size_t before = acted();
        EXPECT_EQ(before, 0u);

        f.game.Drain(tc.vital, tc.drain);
        ASSERT_LT(vital(), 200);
        ASSERT_TRUE(f.game.RunUntil([&] { return vital() >= 280; }, 600000));
        EXPECT_GT(acted(), before);
        if (std::string(tc.action) == "key") {
            // Control+B laid her down.
            const auto key = f.game.Rec().OfKind("input").back();
            EXPECT_EQ(key.a, 'B');
            EXPECT_EQ(key.b, plimo::decal::kControl);
            EXPECT_EQ(f.ChatCount("resting"), 1u);
        }
        // Once at Until nothing more is done for it; the cycle then tops up what else it spent (mana for the
        // spells, by rest) and ends: nobody waits for it any more.
        const size_t atUntil = acted();
        ASSERT_TRUE(
            f.game.RunUntil([&] { return !f.Recover().Recovering() && !f.Hub()->Context().Bzy; }, 120000));
        f.game.Run(20000);
        EXPECT_EQ(acted(), atUntil);
        EXPECT_FALSE(f.Recover().Recovering());
        if (std::string(tc.action) == "cast") {
            EXPECT_EQ(f.game.CombatMode(), 1); // the caster went down again
        }
    }
}

TEST(Vitals, WithNothingToRecoverWithItIsSaidOnceAndTheCrafterIsNotHeldUp) {
    Kitchen f;
    f.Enable();
    f.Choose("ChoiceChiefHealVia", "KIT");
    f.game.TypeInto("EditBelowHealthQTY", "200");
    f.game.Drop(kKit);
    f.game.Run(2000);
    f.game.Drain(1, 300);
    f.Pick("Cooking", "Flour");
    f.game.TypeInto("EditChiefQTY", "2");
    f.game.ClickButton("ButtonChiefMakeIt");
    ASSERT_TRUE(f.RunUntilChat("Done.", 1, 60000));
    EXPECT_EQ(f.ChatCount("Nothing to recover health with."), 1u);
    EXPECT_EQ(f.Carried("Flour"), 2);
    EXPECT_FALSE(f.Hub()->Context().Bzy);
}

// ---------------------------------------------------------------- commands

namespace {
constexpr int32_t kWheat = 2000000002;

// The stack sizes of the things of that name the character carries, largest first.
std::vector<int64_t> Stacks(acsim::SimGame& game, const std::string& name) {
    std::vector<int64_t> out;
    for (const auto* o : game.World().CarriedBy(*game.Current()))
        if (o->name == name) out.push_back(o->Long(plimo::decal::keys::StackCount, 1));
    std::sort(out.rbegin(), out.rend());
    return out;
}
} // namespace

TEST(ChefCommands, SplitAndVudezezuzTakeSinglesOffTheSelectedStackOneStepAtATime) {
    Kitchen f;
    f.game.Select(kWheat);
    f.game.Say("/SPLIT");
    EXPECT_EQ(Stacks(f.game, "Wheat"), (std::vector<int64_t>{25})); // nothing waits inside the command
    f.game.Run(3000);
    EXPECT_EQ(Stacks(f.game, "Wheat"), (std::vector<int64_t>{24, 1}));
    EXPECT_EQ(f.ChatCount("Gonna split now"), 1u);

    f.game.Select(kWheat);
    f.game.Say("/Vudezezuz");
    EXPECT_EQ(f.ChatCount("Splitting"), 1u);
    f.game.Run(3000);
    EXPECT_EQ(Stacks(f.game, "Wheat"), (std::vector<int64_t>{23, 1, 1}));
    f.game.Say("/Vudezezuz");
    EXPECT_EQ(f.ChatCount("Should have 2 stacks of one now."), 1u);
    f.game.Select(0);
    f.game.Say("/SPLIT");
    f.game.Run(3000);
    EXPECT_EQ(Stacks(f.game, "Wheat").size(), 3u);
}

TEST(ChefCommands, ImportChefMergesTheOutsideBookAndThePageShowsIt) {
    Kitchen f;
    testsupport::WriteAll(
        f.folder + "Recipes/Recipes.xml",
        "<Recipes>\r\n<Category name=\"Baking\" display=\"True\">\r\n"
        "  <Recipe name=\"Pie\" icon=\"9\" use=\"Dough\" on=\"Apple\" skill=\"Cooking\" diff=\"150\"/>\r\n"
        "  <Recipe name=\"Fine Flour\" use=\"Mortar and Pestle\" on=\"Wheat\" skill=\"Cooking\"/>\r\n"
        "</Category>\r\n</Recipes>\r\n");
    f.game.Say("/Import Chef");
    EXPECT_EQ(f.ChatCount("Importing Recipes.xml"), 1u);
    EXPECT_EQ(f.ChatCount("Imported 2 recipe names. Formulas=5"), 1u);
    EXPECT_EQ(f.ChatCount("Done."), 1u);
    const auto rows =
        plimo::ParseRecipeText(testsupport::ReadAll(f.folder + "Recipes/PlimoChefRecipes.xml")).Rows;
    ASSERT_EQ(rows.size(), 5u);
    // The group choice shows the new group; flour from wheat is now "Fine Flour" of "Baking".
    auto* groups = f.Controls().Choice("ChoiceChiefGroup");
    std::vector<std::string> names;
    for (int i = 0; i < groups->Count(); ++i)
        names.push_back(groups->Text(i));
    EXPECT_EQ(names, (std::vector<std::string>{"Baking", "Cooking", "Wands"}));
    f.Pick("Baking", "Fine Flour");
    EXPECT_EQ(f.Chief().GroupOf("Pie"), "Baking");
}
