// Crafting beside the real companion and its database: after a queue of twenty loaves (each made of flour
// made first) the companion holds every item the game has, in its place and with its stack size, and
// nothing that was used up.
#include <gtest/gtest.h>

#include "tests/plugin/Kitchen.h"
#include "tests/plugin/companion/PluginAndCompanion.h"

using namespace plugintest;

namespace {

struct Bakery : PluginAndCompanion {
    Bakery() : PluginAndCompanion(kKitchen) { WriteKitchenRecipes(f.folder); }

    // Name and stack size of every item of the character, by id, as the game has them and as the companion
    // stored them.
    std::map<std::string, std::string> GameStacks() {
        std::map<std::string, std::string> out;
        for (const auto* o : f.game.World().CarriedBy(*f.game.Current()))
            out[std::to_string(o->id)] =
                o->name + " " + std::to_string(o->Long(plimo::decal::keys::StackCount, 1));
        return out;
    }
    std::map<std::string, std::string> StoredStacks() {
        std::map<std::string, std::string> out;
        lodemere::db::FbTransaction tx(check, lodemere::db::TxMode::ReadOnly);
        lodemere::db::FbStatement st(tx,
                                     "SELECT GUID, ItemName, Stack FROM INVENTORY WHERE InvToonName = :toon");
        st.SetText("toon", "Frostfell-Alpha");
        auto cur = st.Open();
        while (cur.Next()) {
            const std::string stack = cur.Text("Stack");
            out[cur.Text("GUID")] =
                cur.Text("ItemName") + " " + (stack.empty() || stack == "NM" ? "1" : stack);
        }
        return out;
    }
};

} // namespace

TEST(CraftingWithCompanion, TheCompanionHoldsWhatTheQueueMadeAndNothingItUsedUp) {
    Bakery b;
    ASSERT_NO_FATAL_FAILURE(b.StartAndLogin());
    EXPECT_EQ(b.Settle(120), "") << "login";

    AddToQueue(b.f, "Cooking", "Bread", 20);
    AddToQueue(b.f, "Cooking", "Flour", 3);
    b.f.game.ClickButton("ButtonChiefMakeIt");
    ASSERT_TRUE(b.RunUntil([&] { return b.f.ChatCount("Done.") >= 2; }, 600));
    EXPECT_EQ(Carried(b.f.game, "Bread"), 20);
    EXPECT_EQ(Carried(b.f.game, "Flour"), 3);
    EXPECT_EQ(Carried(b.f.game, "Wheat"), 2);
    EXPECT_EQ(Carried(b.f.game, "Water"), 5);

    EXPECT_EQ(b.Settle(), "") << "after the queue";
    b.RunUntil([&] { return b.StoredStacks() == b.GameStacks(); }, 60);
    EXPECT_EQ(b.StoredStacks(), b.GameStacks());
    EXPECT_EQ(b.Count("SELECT COUNT(*) FROM INVENTORY WHERE ItemName = 'Bread'"), 1);
    EXPECT_EQ(b.Value("SELECT Stack FROM INVENTORY WHERE ItemName = 'Bread'"), "20");
}
