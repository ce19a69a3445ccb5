// The crafter on a small recipe book and an inventory of the test's own: the recipe file written and read
// back, the outside format merged, the choice of the next action (the resolve table), check runs that only
// count on paper, the failure streak, stack splitting one step at a time, and the mushroom exchange.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "plugin/automation/Chief.h"
#include "plugin/automation/ChiefRecipes.h"
#include "plugin/host/ObjectRoutines.h"
#include "shared/TextHelpers.h"
#include "tests/support/TestSupport.h"

namespace {

using plimo::TRecipeRow;
using Lines = std::vector<std::string>;

struct Thing {
    int32_t id;
    std::string name;
    int64_t stack = 1;
    bool inStorage = false;
};

// The inventory as the crafter asks it; every game action is written down and changes nothing.
struct Host final : plimo::IChiefHost {
    std::vector<Thing> things;
    Lines actions;
    Lines stackLater;
    int32_t selection = 0;
    bool storageOpen = false;
    int health = 500, mana = 500;

    const Thing* Find(int32_t id) const {
        for (const auto& t : things)
            if (t.id == id) return &t;
        return nullptr;
    }
    int64_t Count(const std::string& name) override {
        int64_t n = 0;
        for (const auto& t : things)
            if (plimo::NameMatches(t.name, name)) n += t.stack;
        return n;
    }
    int32_t IdOf(const std::string& name) override {
        for (const auto& t : things)
            if (plimo::NameMatches(t.name, name)) return t.id;
        return 0;
    }
    std::vector<int32_t> IdsMatching(const std::string& pattern) override {
        std::vector<int32_t> out;
        for (const auto& t : things)
            if (plimo::NameMatches(t.name, pattern)) out.push_back(t.id);
        return out;
    }
    std::string NameWithMaterial(int32_t id) override { return Find(id) ? Find(id)->name : "0"; }
    std::string NormalisedName(int32_t id) override {
        return Find(id) ? plimo::NormaliseName(Find(id)->name) : "";
    }
    int64_t StackSize(int32_t id) override { return Find(id) ? Find(id)->stack : 0; }
    bool StorageOpen() override { return storageOpen; }
    bool InStorage(int32_t id) override { return Find(id) && Find(id)->inStorage; }
    void Select(int32_t id) override {
        actions.push_back("select " + std::to_string(id));
        selection = id;
    }
    int32_t Selection() override { return selection; }
    int SelectedStackCount() override {
        return Find(selection) ? static_cast<int>(Find(selection)->stack) : 0;
    }
    void SetSelectedStackCount(int count) override {
        actions.push_back("split " + std::to_string(selection) + " " + std::to_string(count));
    }
    void MoveToMainPack(int32_t id) override { actions.push_back("move " + std::to_string(id)); }
    void UseOn(int32_t item, int32_t target) override {
        actions.push_back("use " + std::to_string(item) + " " + std::to_string(target));
    }
    void Give(int32_t item, int32_t target) override {
        actions.push_back("give " + std::to_string(item) + " " + std::to_string(target));
    }
    void StackLater(const std::string& name) override { stackLater.push_back(name); }
    bool StackingListEmpty() override { return stackLater.empty(); }
    int Health() override { return health; }
    int Mana() override { return mana; }
    int MaxHealth() override { return 1000; }
    int MaxMana() override { return 1000; }
};

TRecipeRow Row(std::string group, std::string make, std::string src, std::string dest,
               std::string quantity = "") {
    TRecipeRow r;
    r.GroupName = std::move(group);
    r.Make = std::move(make);
    r.Src = std::move(src);
    r.Dest = std::move(dest);
    r.Quantity = std::move(quantity);
    return r;
}

// Bread is made of flour, flour of wheat with a tool; stew has two methods; two loop products make each
// other; a pair of gems makes a necklace.
std::vector<TRecipeRow> Book() {
    return {Row("Food", "Bread", "Flour", "Water"),     Row("Food", "Flour", "Mortar and Pestle", "Wheat"),
            Row("Food", "Stew", "Meat", "Cooking Pot"), Row("Food", "Stew", "Fish", "Cooking Pot"),
            Row("Odd", "Loop A", "Loop B", "Salt"),     Row("Odd", "Loop B", "Loop A", "Salt"),
            Row("Jewels", "Necklace", "Gem", "Gem")};
}

struct Crafter {
    testsupport::TempDir dir;
    platform::ManualClock clock;
    Host host;
    plimo::TChief chief{host, clock, dir.Path().string() + "/"};
    Lines chat, test;

    explicit Crafter(const std::vector<TRecipeRow>& rows = Book()) {
        std::filesystem::create_directories(dir.Path() / "Recipes");
        testsupport::WriteAll(dir.File("Recipes/PlimoChef.xml"), plimo::RecipeFileText(rows));
        chief.OnChat = [this](const std::string& text, int) { chat.push_back(text); };
        chief.OnTestLine = [this](const std::string& text) { test.push_back(text); };
        chief.SetEnabled(true);
        chief.ActiveGame = true;
        chat.clear();
    }
    bool Said(const std::string& text) const {
        return std::find(chat.begin(), chat.end(), text) != chat.end();
    }
};

} // namespace

// ---------------------------------------------------------------- the recipe file

TEST(RecipeFile, WrittenAndReadBackHoldsTheSameRowsOrderedByGroupThenProduct) {
    std::vector<TRecipeRow> rows = {Row("Tinkering", "Zircon Ring", "Zircon", "Ring", "1"),
                                    Row("alchemy", "Mana Potion", "Mana Herb", "Water", "3"),
                                    Row("Tinkering", "Amber Ring", "Amber", "Ring"),
                                    Row("alchemy", "Health Potion", "Health Herb", "Water")};
    rows[0].Health = "50";
    rows[0].Mana = "75";
    rows[1].Skill = "Alchemy";
    rows[1].Diff = "200";
    size_t written = 0;
    const std::string text = plimo::RecipeFileText(rows, &written);
    EXPECT_EQ(written, 4u);
    EXPECT_EQ(text.rfind("<Plimo>\r\n<formulas>\r\n   <formula>\r\n      <Make>Health Potion</Make>\r\n"
                         "      <Src>Health Herb</Src>\r\n",
                         0),
              0u);
    EXPECT_EQ(text.substr(text.size() - 38), "   </formula>\r\n</formulas>\r\n</Plimo>\r\n");
    EXPECT_NE(text.find("      <diff>200</diff>\r\n      <Health></Health>\r\n      <Mana></Mana>\r\n"),
              std::string::npos);

    const plimo::TRecipeFile back = plimo::ParseRecipeText(text);
    ASSERT_EQ(back.Rows.size(), 4u);
    Lines order;
    for (const auto& r : back.Rows)
        order.push_back(r.GroupName + "/" + r.Make);
    EXPECT_EQ(order, (Lines{"alchemy/Health Potion", "alchemy/Mana Potion", "Tinkering/Amber Ring",
                            "Tinkering/Zircon Ring"}));
    EXPECT_EQ(back.Rows[3].Health, "50");
    EXPECT_EQ(back.Rows[3].Mana, "75");
    EXPECT_EQ(back.Rows[3].Quantity, "1");
    EXPECT_EQ(back.Rows[1].Diff, "200");
    EXPECT_EQ(back.Rows[1].Skill, "Alchemy");
    EXPECT_EQ(back.Rows[1].Count, "0");
    // Written again it is the same text.
    EXPECT_EQ(plimo::RecipeFileText(back.Rows), text);
}

TEST(RecipeFile, ReadingTrimsMatchesTagsInAnyCaseDropsSecondRowsOfOneIdentityAndNamesBlanks) {
    const std::string text =
        "junk\n<formula>\n <MAKE>Bread</make>\n<src>Flour</src>\n<DestType>x</DestType>\n"
        "<Dest>Water</Dest>\n<GroupName>Food</GroupName>\n</formula>\n"
        "<formula>\n<Make>bread</Make>\n<Src>FLOUR</Src>\n<Dest>water</Dest>\n"
        "<GroupName>food</GroupName>\n</formula>\n"
        "<formula>\n<Src>Salt</Src>\n<Dest>Water</Dest>\n<Mana>no closing tag\n</formula>\n";
    const plimo::TRecipeFile file = plimo::ParseRecipeText(text);
    ASSERT_EQ(file.Rows.size(), 2u);
    EXPECT_EQ(file.Rows[0].Make, "Bread");
    EXPECT_EQ(file.Rows[0].Dest, "Water"); // "<DestType>" never sets Dest
    EXPECT_EQ(file.Rows[0].DestType, "x");
    EXPECT_EQ(file.Duplicates, Lines{"FOOD|BREAD|FLOUR|WATER"});
    EXPECT_EQ(file.Rows[1].Make, "empty");
    EXPECT_EQ(file.Rows[1].GroupName, "empty");
    EXPECT_EQ(file.Rows[1].Mana, "");
}

TEST(RecipeFile, TheCrafterSavesWholeAndNeverSavesOverAFileItCouldNotRead) {
    Crafter c;
    ASSERT_EQ(c.chief.Count(), 7);
    EXPECT_TRUE(c.chief.SaveRecipes());
    EXPECT_TRUE(c.Said("Recipe count=7 Saved count=7"));
    EXPECT_EQ(plimo::ParseRecipeText(testsupport::ReadAll(c.dir.File("Recipes/PlimoChef.xml"))).Rows.size(),
              7u);
    // No temporary file is left beside it.
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(c.dir.Path() / "Recipes"))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1u);

    // A recipe file that exists but cannot be read (here: a folder of that name) is reported and kept.
    std::filesystem::create_directories(c.dir.Path() / "Recipes/PlimoChefRecipes.xml");
    c.chat.clear();
    c.chief.LoadRecipes();
    EXPECT_EQ(c.chief.Count(), 0);
    ASSERT_FALSE(c.chat.empty());
    EXPECT_EQ(c.chat[0].rfind("Exception in Load Recipes XML: ", 0), 0u);
    // An import on top of it would save the imported rows alone over it: it is refused.
    testsupport::WriteAll(c.dir.File("Recipes/Recipes.xml"),
                          "<Recipe name=\"Pie\" use=\"Dough\" on=\"Apple\"/>\n");
    c.chat.clear();
    EXPECT_FALSE(c.chief.ImportRecipes());
    EXPECT_TRUE(c.Said("Recipes.xml not imported: " + c.dir.File("Recipes/PlimoChefRecipes.xml") +
                       " could not be read."));
    EXPECT_TRUE(std::filesystem::is_directory(c.dir.Path() / "Recipes/PlimoChefRecipes.xml"));
    EXPECT_EQ(plimo::ParseRecipeText(testsupport::ReadAll(c.dir.File("Recipes/PlimoChef.xml"))).Rows.size(),
              7u);
}

TEST(RecipeFile, TheInstalledBookIsCopiedInWhenThereIsNoneAndAMissingOneIsSaid) {
    testsupport::TempDir dir;
    platform::ManualClock clock;
    Host host;
    plimo::TChief chief(host, clock, dir.Path().string() + "/");
    Lines chat;
    chief.OnChat = [&](const std::string& text, int) { chat.push_back(text); };
    std::filesystem::create_directories(dir.Path() / "Recipes");
    chief.LoadRecipes();
    EXPECT_EQ(chat, (Lines{"Yo, could not find receipies file " + dir.File("Recipes/PlimoChef.xml"),
                           "Recipe count=0"}));
    testsupport::WriteAll(dir.File("PlimoChefInstall.xml"), plimo::RecipeFileText(Book()));
    chief.LoadRecipes();
    EXPECT_EQ(chief.Count(), 7);
    EXPECT_TRUE(std::filesystem::exists(dir.File("Recipes/PlimoChef.xml")));
}

// The starter book supplied with the plugin is in the form the crafter saves (saving it changes nothing),
// holds no row twice and makes its products from what its groups name.
TEST(RecipeFile, TheSuppliedStarterBookIsInItsSavedFormAndChecksOnPaper) {
    const std::string text = testsupport::ReadAll(std::string(PLM_PLUGIN_DATA_DIR) + "/PlimoChefInstall.xml");
    const plimo::TRecipeFile book = plimo::ParseRecipeText(text);
    EXPECT_TRUE(book.Duplicates.empty());
    ASSERT_GE(book.Rows.size(), 20u);
    EXPECT_EQ(plimo::RecipeFileText(book.Rows), text);
    EXPECT_EQ(plimo::RecipeGroups(book.Rows), (Lines{"Alchemy", "Cooking", "Fletching", "Tinkering"}));

    Crafter c(book.Rows);
    c.host.things = {{1, "Flour", 3}, {2, "Water", 2}, {3, "Cheese", 5}};
    c.chief.MakeItemName = "Pizza";
    c.chief.MakeQty = 200000;
    c.chief.StartCheck();
    c.chief.MakeTick();
    EXPECT_EQ(c.chief.MaxCanMake, 2); // dough of flour and water first, then the pizza
}

TEST(RecipeImport, MergesByWholeAttributeNamesAndAddsTheRest) {
    std::vector<TRecipeRow> rows = {Row("Old", "Old Name", "Knife", "Wood")};
    rows[0].Quantity = "4";
    // "icon=" and "ons=" come before "on=" on the line: only the whole name counts.
    const std::string text =
        "<Category name=\"Carving\" display=\"true\">\n"
        "  <Recipe name=\"Bowl\" icon=\"123\" ons=\"x\" use=\"knife\" on=\"WOOD\" skill=\"Fletching\" "
        "diff=\"\"/>\n"
        "</Category>\n"
        "<Category name=\"Hidden\" display=\"False\">\n"
        "  <Recipe name=\"Arrow\" use=\"Shaft\" on=\"Head\" skill=\"Fletching\" diff=\"50\"/>\n";
    Lines report;
    EXPECT_EQ(plimo::ImportRecipeText(text, rows, report), 2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Make, "Bowl");
    EXPECT_EQ(rows[0].GroupName, "Carving");
    EXPECT_EQ(rows[0].Skill, "Fletching");
    EXPECT_EQ(rows[0].Quantity, "4");
    EXPECT_EQ(rows[1].GroupName, "zHidden");
    EXPECT_EQ(rows[1].Src, "Shaft");
    EXPECT_EQ(rows[1].Dest, "Head");
    EXPECT_EQ(report, (Lines{"Merge Bowl skill=Fletching Diff= qty=4",
                             "Add 4 Make=Arrow skill=Fletching Diff=50 qty="}));
    EXPECT_EQ(plimo::AttributeValue("<Recipe icon=\"7\" on=\"Wood\"", "on"), "Wood");
    EXPECT_EQ(plimo::AttributeValue("<Recipe icon=\"7\"", "on"), "");
}

TEST(RecipeImport, TheCrafterSavesTheMergedBookUnderItsOwnName) {
    Crafter c;
    testsupport::WriteAll(c.dir.File("Recipes/Recipes.xml"),
                          "<Category name=\"Cooking\" display=\"True\">\n<Recipe name=\"Pie\" use=\"Dough\" "
                          "on=\"Apple\" skill=\"Cooking\" diff=\"100\"/>\n");
    ASSERT_TRUE(c.chief.ImportRecipes());
    EXPECT_TRUE(c.Said("Imported 1 recipe names. Formulas=8"));
    EXPECT_EQ(c.chief.RecipeFile(), c.dir.File("Recipes/PlimoChefRecipes.xml"));
    EXPECT_EQ(plimo::ParseRecipeText(testsupport::ReadAll(c.chief.RecipeFile())).Rows.size(), 8u);
    // The next load reads the merged book.
    c.chief.LoadRecipes();
    EXPECT_EQ(c.chief.Count(), 8);
}

// ---------------------------------------------------------------- choosing the action

struct ResolveCase {
    const char* name;
    const char* product;
    std::vector<Thing> things;
    // The action of one make step, or none; the product of the chosen step; what is said.
    const char* action;
    const char* itemName;
    Lines said;
};

TEST(ChiefResolve, OneMakeStepTakesTheDeepestMakeableActionOrNamesWhatIsMissing) {
    // One case a line.
    // clang-format off
    const ResolveCase cases[] = {
        {"both components held", "Bread", {{1, "Flour", 2}, {2, "Water"}}, "use 1 2", "Bread", {}},
        {"a component made first", "Bread", {{1, "Mortar and Pestle"}, {2, "Wheat", 3}, {3, "Water"}}, "use 1 2",
         "Flour", {}},
        {"a base component missing", "Bread", {{1, "Mortar and Pestle"}, {3, "Water"}}, "", "Flour",
         {"Out of Wheat"}},
        {"the second method", "Stew", {{4, "Fish"}, {5, "Cooking Pot"}}, "use 4 5", "Stew", {}},
        {"a recipe loop ends", "Loop A", {{6, "Salt", 5}}, "", "Loop B", {"Out of Loop A"}},
        {"two singles of one thing", "Necklace", {{7, "Gem"}, {8, "Gem"}}, "use 7 8", "Necklace", {}},
        {"one single is not used on itself", "Necklace", {{7, "Gem"}}, "", "Necklace", {"Out of Gem"}},
        {"no recipe", "Cake", {{1, "Flour"}}, "", "", {"No recipe for Cake"}},
    };
    // clang-format on
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Crafter c;
        c.host.things = tc.things;
        c.chief.MakeItemName = tc.product;
        c.chief.MakeQty = 1;
        const bool acted = c.chief.MakeStep();
        EXPECT_EQ(acted, std::string(tc.action) != "");
        EXPECT_EQ(c.host.actions, std::string(tc.action).empty() ? Lines{} : Lines{tc.action});
        EXPECT_EQ(c.chief.ItemName, tc.itemName);
        EXPECT_EQ(c.chat, tc.said);
        EXPECT_EQ(c.chief.OutOfComp, !acted);
        if (acted) {
            EXPECT_TRUE(c.chief.Bzy());
            EXPECT_EQ(c.chief.AttemptToCreateItemName, tc.itemName);
            EXPECT_EQ(c.chief.ProcessMsg.back().rfind("Mana= Health= Qty= Skill=", 0), 0u);
        }
    }
}

TEST(ChiefResolve, TheTraceNamesEveryMethodTriedAndTestLinesTellTheSecondMethod) {
    Crafter c;
    c.host.things = {{4, "Fish"}, {5, "Cooking Pot"}};
    c.chief.MakeItemName = "Stew";
    ASSERT_TRUE(c.chief.MakeStep());
    EXPECT_EQ(c.chief.ProcessMsg,
              (Lines{"Stew(0) Method=1", "   Meat(0),Cooking Pot(1)", "Stew(0) Method=2",
                     "   Fish(1),Cooking Pot(1)", "Make -> Fish,Cooking Pot", "Mana= Health= Qty= Skill="}));
    EXPECT_EQ(c.test, (Lines{"begin make Stew", "1 Stew Meat Cooking Pot", "Multiple  *Stew*Fish*Cooking Pot",
                             "2 Stew Fish Cooking Pot"}));
}

TEST(ChiefResolve, AStackOfTwoNeededThingsIsSplitOneStepAtATimeAndTheMakeWaits) {
    Crafter c;
    c.host.things = {{7, "Gem", 5}};
    c.chief.MakeItemName = "Necklace";
    EXPECT_FALSE(c.chief.MakeStep());
    EXPECT_FALSE(c.chief.OutOfComp);
    EXPECT_TRUE(c.chief.Splitting());
    EXPECT_EQ(c.host.actions, Lines{"select 7"});
    // The split goes on at the next steps: selected, cut to one and moved to the main pack.
    EXPECT_TRUE(c.chief.SplitStep());
    EXPECT_EQ(c.host.actions, (Lines{"select 7", "split 7 1", "move 7"}));
    EXPECT_FALSE(c.chief.Splitting());

    // A selection that never takes is given up after its tries, nothing split.
    c.host.actions.clear();
    c.chief.SplitOne(99);
    c.host.selection = 0;
    int steps = 0;
    while (c.chief.SplitStep() && steps < 200) {
        c.host.selection = 0;
        ++steps;
    }
    EXPECT_EQ(steps, plimo::TChief::kSplitSelectTries - 1);
    EXPECT_EQ(std::count(c.host.actions.begin(), c.host.actions.end(), "select 99"),
              plimo::TChief::kSplitSelectTries);
    EXPECT_EQ(std::count_if(c.host.actions.begin(), c.host.actions.end(),
                            [](const std::string& a) { return a.rfind("split", 0) == 0; }),
              0);
}

TEST(ChiefResolve, PairingFindsTwoSinglesOrSplitsThePairBeforeABiggerStack) {
    Crafter c;
    c.host.things = {{7, "Gem", 5}, {8, "Gem", 2}, {9, "Gem"}};
    int32_t id1 = 9, id2 = 0;
    EXPECT_TRUE(c.chief.PairSingles(id1, id2));
    EXPECT_EQ(c.host.actions, Lines{"select 8"});
    c.host.things = {{7, "Gem", 5}, {9, "Gem"}, {10, "Gem"}};
    c.host.actions.clear();
    id1 = 7;
    EXPECT_FALSE(c.chief.PairSingles(id1, id2));
    EXPECT_EQ(id1, 9);
    EXPECT_EQ(id2, 10);
    EXPECT_TRUE(c.host.actions.empty());
}

TEST(ChiefResolve, ThingsInTheOpenStorageComeToTheMainPackFirst) {
    Crafter c;
    c.host.things = {{1, "Flour", 2, true}, {2, "Water"}};
    c.host.storageOpen = true;
    c.chief.MakeItemName = "Bread";
    EXPECT_FALSE(c.chief.MakeStep());
    EXPECT_EQ(c.host.actions, Lines{"move 1"});
    EXPECT_EQ(c.test.back(), "Move item1 from chest");
}

TEST(ChiefResolve, TheNeedsOfARecipeHoldTheStepWithoutAVitalsRecovery) {
    std::vector<TRecipeRow> rows = {Row("Food", "Bread", "Flour", "Water")};
    rows[0].Mana = "100";
    rows[0].Health = "x"; // not a number: 900
    Crafter c(rows);
    c.host.things = {{1, "Flour"}, {2, "Water"}};
    c.chief.MakeItemName = "Bread";
    c.host.mana = 100;
    EXPECT_FALSE(c.chief.MakeStep());
    EXPECT_EQ(c.chief.ResultMsg, "Need Mana ");
    c.host.mana = 101;
    EXPECT_FALSE(c.chief.MakeStep());
    EXPECT_EQ(c.chief.ResultMsg, "Need Health ");
    c.host.health = 901;
    EXPECT_TRUE(c.chief.MakeStep());
    EXPECT_EQ(c.host.actions, Lines{"use 1 2"});
}

// ---------------------------------------------------------------- runs

TEST(ChiefCheck, ACheckCountsOnPaperKeepsToolsAndReportsTheTreeWithoutAnyGameAction) {
    Crafter c;
    c.host.things = {{1, "Mortar and Pestle"}, {2, "Wheat", 3}, {3, "Water", 2}, {4, "Bread", 1}};
    c.chief.MakeItemName = "Bread";
    c.chief.MakeQty = 200000;
    c.chief.StartCheck(true);
    EXPECT_TRUE(c.chief.AutoMake());
    EXPECT_TRUE(c.chief.Checking());
    c.chief.MakeTick();
    EXPECT_FALSE(c.chief.AutoMake());
    EXPECT_TRUE(c.host.actions.empty());
    EXPECT_EQ(c.chief.MaxCanMake, 2);
    const Lines& report = c.chief.ProcessMsg;
    ASSERT_GE(report.size(), 3u);
    EXPECT_EQ(report[0], "You might be able to make 2 of Bread");
    EXPECT_EQ(report[1], "You need more Water to make more.");
    const Lines tree(report.begin() + 2, report.end());
    EXPECT_EQ(tree, (Lines{"ITEMS USED ", "Flour[1]", "Mortar and Pestle[1]", "Water[1]", "Wheat[1]",
                           "FORMULAS:", "M[1]:Bread", " 1:Flour", " 2:Water", "M[1]:Flour",
                           " 1:Mortar and Pestle", " 2:Wheat"}));
    // The button's check says its result and the formulas in chat.
    EXPECT_TRUE(c.Said("You might be able to make 2 of Bread"));
    EXPECT_TRUE(c.Said(" 1:Mortar and Pestle"));
    // The inventory was not touched: a real run starts from the game's counts.
    EXPECT_EQ(c.host.Count("Bread"), 1);
}

TEST(ChiefCheck, ACheckOfAQuantityEndsDoneAndAQuantityFromAYieldCounts) {
    std::vector<TRecipeRow> rows = {Row("Alchemy", "Potion", "Herb", "Flask", "3")};
    Crafter c(rows);
    c.host.things = {{1, "Herb", 4}, {2, "Flask", 10}};
    c.chief.MakeItemName = "Potion";
    c.chief.MakeQty = 200000;
    c.chief.StartCheck();
    c.chief.MakeTick();
    EXPECT_EQ(c.chief.MaxCanMake, 12);
    // Running out on paper is no news of the game: a check the page starts says nothing in chat.
    EXPECT_TRUE(c.chat.empty()) << c.chat.front();
    c.chief.MakeQty = 5;
    c.chief.StartCheck();
    c.chief.MakeTick();
    EXPECT_TRUE(c.Said("Done."));
    EXPECT_FALSE(c.Said("You might be able to make 12 of Potion")); // only the button's check chats
}

TEST(ChiefRun, ARunMakesUntilTheQuantityWaitsWhileBusyAndTakesTheQueueAfter) {
    Crafter c;
    c.host.things = {{1, "Flour", 5}, {2, "Water", 5}};
    c.chief.MakeItemName = "Bread";
    c.chief.MakeQty = 2;
    c.chief.QueueMake = {"Stew"};
    c.chief.QueueMakeQty = {" 1 "};
    c.chief.StartMake();
    c.chief.MakeTick();
    EXPECT_EQ(c.host.actions, Lines{"use 1 2"});
    EXPECT_TRUE(c.chief.Bzy());
    // The product appears: the crafter is free again.
    c.host.things.push_back({20, "Bread"});
    c.chief.ObjectSeen("Bread");
    EXPECT_FALSE(c.chief.Bzy());
    c.chief.MakeTick();
    EXPECT_EQ(c.host.actions.size(), 2u);
    // No answer: busy ends with the deadline.
    c.clock.Advance(plimo::TChief::kBusyMs);
    EXPECT_TRUE(c.chief.Bzy());
    c.clock.Advance(1);
    EXPECT_FALSE(c.chief.Bzy());
    c.host.things.push_back({21, "Bread"});
    c.chief.MakeTick();
    EXPECT_TRUE(c.Said("Done."));
    // The queue's next product starts at once; without its components it ends.
    EXPECT_EQ(c.chief.MakeItemName, "Stew");
    EXPECT_EQ(c.chief.MakeQty, 1);
    EXPECT_TRUE(c.chief.QueueMake.empty());
    EXPECT_TRUE(c.chief.AutoMake());
    c.chief.MakeTick();
    EXPECT_TRUE(c.Said("Out of Fish"));
    EXPECT_TRUE(c.Said("Out of Cooking Pot"));
    c.chief.MakeTick();
    EXPECT_FALSE(c.chief.AutoMake());
}

TEST(ChiefRun, AbortPauseAndAFailureStreakEndTheRun) {
    Crafter c;
    c.host.things = {{1, "Flour", 50}, {2, "Water", 50}};
    c.chief.MakeItemName = "Bread";
    c.chief.MakeQty = 10;
    c.chief.StartMake();
    c.chief.Pause = true;
    c.chief.MakeTick();
    EXPECT_TRUE(c.Said("Pause"));
    EXPECT_FALSE(c.chief.AutoMake());

    c.chief.StartMake();
    // The same "Using the " line before every attempt arms the count; five failures make four counted.
    const std::string using_ = "Using the Flour on the Water.";
    for (int i = 0; i < 5; ++i) {
        c.chief.StatusText(using_);
        c.chief.StatusText("Your craft attempt fails.");
    }
    EXPECT_EQ(c.chief.FailedCraftCount(), 4);
    EXPECT_TRUE(c.chief.Abort);
    EXPECT_TRUE(c.Said("Too many craft attemp failures. Aborting"));
    c.chief.MakeTick();
    EXPECT_TRUE(c.Said("Abort"));
    EXPECT_FALSE(c.chief.AutoMake());

    // A new "Using the " line starts the count again; a product in between breaks the streak.
    c.chief.StartMake();
    c.chief.StatusText("Using the Wheat on the Water.");
    EXPECT_EQ(c.chief.FailedCraftCount(), 0);
    c.chief.StatusText("Your craft attempt fails."); // not armed yet
    c.chief.StatusText("Using the Wheat on the Water.");
    c.chief.StatusText("Your craft attempt fails.");
    EXPECT_EQ(c.chief.FailedCraftCount(), 1);
    c.chief.ItemName = "Bread";
    c.chief.ObjectSeen("Bread");
    EXPECT_EQ(c.chief.FailedCraftCount(), 0);
}

// Abort stops the queue: nothing queued starts until "Make it". Pause holds it the same way, keeps what was
// left of the product it stopped at the queue's front, and "Make it" or "Step" lets the queue go on.
TEST(ChiefRun, AbortStopsTheQueueAndPauseHoldsItUntilMakeOrStep) {
    Crafter c;
    c.host.things = {{1, "Flour", 50}, {2, "Water", 50}, {3, "Meat", 5}, {4, "Cooking Pot"}};
    const auto tick = [&](int n = 1) {
        for (int i = 0; i < n; ++i) {
            c.clock.Advance(plimo::TChief::kBusyMs + 1);
            c.chief.MakeTick();
        }
    };
    c.chief.MakeItemName = "Bread";
    c.chief.MakeQty = 10;
    c.chief.QueueMake = {"Stew"};
    c.chief.QueueMakeQty = {"2"};
    c.chief.StartMake();
    tick();
    c.chief.Abort = true;
    tick(5);
    EXPECT_TRUE(c.Said("Abort"));
    EXPECT_FALSE(c.chief.AutoMake()) << c.chief.MakeItemName << " started after the abort";
    EXPECT_EQ(c.chief.QueueMake, Lines{"Stew"});
    EXPECT_EQ(c.host.actions.size(), 1u);

    // "Make it" takes the queue up again (the page hands the crafter its first entry).
    c.chief.MakeItemName = "Stew";
    c.chief.MakeQty = 2;
    c.chief.QueueMake = {"Bread"};
    c.chief.QueueMakeQty = {"3"};
    c.chief.StartMake();
    EXPECT_TRUE(c.chief.AutoMake());
    tick();
    c.host.things.push_back({20, "Stew"});
    c.chief.Pause = true;
    tick(5);
    EXPECT_TRUE(c.Said("Pause"));
    EXPECT_FALSE(c.chief.AutoMake());
    // What was left of the stew waits first in the queue.
    EXPECT_EQ(c.chief.QueueMake, (Lines{"Stew", "Bread"}));
    EXPECT_EQ(c.chief.QueueMakeQty, (Lines{"1", "3"}));

    // One step by hand; then the queue goes on by itself.
    c.chief.MakeItemName = "Bread";
    c.chief.StepMake();
    tick();
    EXPECT_TRUE(c.chief.AutoMake());
    EXPECT_EQ(c.chief.MakeItemName, "Stew");
}

TEST(ChiefChat, TheMushroomExchangeTakesOnlyTheGamesOwnLines) {
    Crafter c;
    c.host.things = {{30, "Tiriun Mushroom"}, {31, "Doruuk"}};
    // What players say, tell or emote never counts.
    for (const auto& [line, colour] : std::vector<std::pair<std::string, int>>{
             {"Bob says, \"Doruuk gives you Tiriun Mushroom Stalk.\"", 2},
             {"Bob tells you, \"Doruuk gives you Tiriun Mushroom Stalk.\"", 3},
             {"Doruuk gives you Tiriun Mushroom Stalk.", 12},
             {"[General] Bob says, \"Doruuk gives you Tiriun Mushroom Stalk.\"", 8}})
        c.chief.ChatText(line, colour);
    EXPECT_TRUE(c.host.stackLater.empty());
    c.chief.ChatText("Doruuk gives you Tiriun Mushroom Stalk.", 0);
    EXPECT_EQ(c.host.stackLater,
              (Lines{"Tiriun Mushroom Spores", "Tiriun Mushroom Cap", "Tiriun Mushroom Stalk"}));
    // The mushroom goes back once the stacking list is empty.
    c.chief.MakeTick();
    EXPECT_TRUE(c.host.actions.empty());
    c.host.stackLater.clear();
    c.chief.MakeTick();
    EXPECT_EQ(c.host.actions, Lines{"give 30 31"});
    c.chief.MakeTick();
    EXPECT_EQ(c.host.actions.size(), 1u);
}
