// The paper doll in the simulated client with a scripted partner: which chat lines are hand-overs, the giver
// handing each piece of armour out and putting it back in its place when it returns (and reporting one that
// never returns), and the receiver wearing a piece, capturing it for the companion and handing it back.
#include <gtest/gtest.h>

#include "plugin/automation/PaperDollModule.h"
#include "shared/MessageCatalogue.h"
#include "tests/plugin/PluginFixture.h"

using namespace plugintest;
using plimo::TPaperDollClass;

namespace {

constexpr int32_t kCap = 2000000401, kGloves = 2000000402, kBoots = 2000000403, kZed = 1342177399;
constexpr int32_t kSack = 2000000410;

// Alpha wears a cap, carries gloves in her sack and a pair of boots loose; Zed (another account) stands by and
// hands back what he is given after returnsGiftsAfter seconds (0: never).
std::string World(double returnsAfter) {
    return std::string(R"json({
  "name": "paper doll", "server": "Frostfell", "seed": 9,
  "accounts": [
    {"name": "acct", "characters": [
      {"name": "Alpha", "id": 1342177281,
       "packs": [{"name": "Sack", "id": 2000000410,
                  "items": [{"name": "Leather Gloves", "kind": "armour", "id": 2000000402, "longs": {"0xD00000E": 32}}]}],
       "items": [{"name": "Leather Boots", "kind": "armour", "id": 2000000403, "longs": {"0xD00000E": 256}}],
       "equipped": [{"name": "Leather Cap", "kind": "armour", "id": 2000000401, "slot": 1, "longs": {"0xD00000E": 1}}]}]},
    {"name": "other", "characters": [{"name": "Zed", "id": 1342177399, "returnsGiftsAfter": )json") +
           std::to_string(returnsAfter) + R"json(}]}],
  "objects": [{"name": "Zed", "class": 24, "id": 1342177399, "landcell": 2847146015, "x": 86, "y": 86}]
})json";
}

TPaperDollClass& PaperDoll(PluginFixture& f) {
    return f.Hub()->Subsystems().Get<plimo::TPaperDollModule>()->PaperDoll();
}

// Where the game has the item: "worn", "<container>/<slot>", or the holder's name.
std::string Place(PluginFixture& f, int32_t id) {
    const acsim::SimObject* o = f.game.World().Object(id);
    if (o == nullptr) return "gone";
    if (o->wielder != 0) return "worn";
    if (const auto* holder = f.game.World().CharacterById(o->container); holder != nullptr && holder->name == "Zed")
        return "Zed";
    return std::to_string(o->container) + "/" + std::to_string(o->slot);
}

} // namespace

TEST(PaperDoll, OnlyTheGamesHandOverLinesCount) {
    struct Case {
        const char* line;
        const char* giver;
        const char* item;
    };
    const Case cases[] = {
        {"Zed gives you Leather Cap.", "Zed", "Leather Cap"},
        {"Zed gives you Mr. Sparkles' Cap.", "Zed", "Mr Sparkles' Cap"},
        {"Zed tells you, \"Bob gives you Leather Cap.\"", nullptr, nullptr},
        {"Bob says, \"Zed gives you Leather Cap.\"", nullptr, nullptr},
        {"You give Zed Leather Cap.", nullptr, nullptr},
        {" gives you .", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const auto h = TPaperDollClass::ParseHandOver(c.line);
        ASSERT_EQ(h.has_value(), c.giver != nullptr) << c.line;
        if (!h) continue;
        EXPECT_EQ(h->Giver, c.giver) << c.line;
        EXPECT_EQ(h->Item, c.item) << c.line;
    }
}

TEST(PaperDoll, GiverHandsEachPieceOutAndPutsItBackWhereItWas) {
    PluginFixture f(World(4).c_str());
    f.LoginAndWait("Alpha");
    const std::string boots = Place(f, kBoots), gloves = Place(f, kGloves);
    f.game.Select(kZed);
    f.game.Say("/PaperDoll Giver");
    EXPECT_EQ(f.ChatCount("Have 3 pieces of armor to do."), 1u);
    ASSERT_TRUE(f.game.RunUntil([&] { return f.ChatCount("No items to give.") == 1; }, 300000));
    EXPECT_EQ(Place(f, kCap), "worn");
    EXPECT_EQ(Place(f, kGloves), gloves);
    EXPECT_EQ(Place(f, kBoots), boots);
    EXPECT_EQ(f.game.Rec().Count("gamechat", "You give Zed Leather Cap."), 1u);
    EXPECT_FALSE(PaperDoll(f).Giver());
}

TEST(PaperDoll, APieceThatNeverComesBackEndsInAReportedTimeOut) {
    PluginFixture f(World(0).c_str());
    f.LoginAndWait("Alpha");
    f.game.Select(kZed);
    f.game.Say("/PaperDoll Giver");
    ASSERT_TRUE(f.game.RunUntil([&] { return f.ChatCount("No items to give.") == 1; }, 3 * 200000));
    // Each piece was handed over once and is reported missing; none came back.
    size_t missing = 0;
    for (const auto& line : f.game.Rec().Texts("chat"))
        missing += line.find("did not come back from Zed.") != std::string::npos;
    EXPECT_EQ(missing, 3u);
    EXPECT_EQ(Place(f, kCap), "Zed");
}

TEST(PaperDoll, ReceiverWearsCapturesAndHandsBack) {
    PluginFixture f(World(0).c_str());
    f.StartCompanion();
    f.LoginAndWait("Alpha");
    f.game.Say("/PaperDoll Receiver");
    EXPECT_EQ(f.ChatCount("PaperDoll Receiver is True"), 1u);
    // Zed hands over a hat; someone else quotes such a line meanwhile.
    f.game.ChatLine("Bob says, \"Zed gives you Leather Cap.\"", 2);
    auto hat = std::make_unique<acsim::SimObject>();
    hat->id = 2000000420;
    hat->name = "Straw Hat";
    hat->objectClass = 2;
    hat->longs[0xD00000E] = 0x4000;
    f.game.GiveToCharacter(std::move(hat), "Zed");
    ASSERT_TRUE(f.game.RunUntil([&] { return Place(f, 2000000420) == "Zed"; }, 60000)) << f.DebugLog();
    // The picture went to the companion under the hat's id.
    std::string picture;
    for (const auto& m : f.companion->Received())
        if (m.Code == shared::ToCompanion::PaperDoll) picture = m.Text;
    const auto doll = shared::ParsePaperDoll(picture);
    EXPECT_EQ(doll.ItemId, "2000000420");
    EXPECT_EQ(doll.Picture.substr(0, 2), "BM");
    EXPECT_EQ(f.ChatCount("ReceiveItem:Zed(1342177399) :Straw Hat"), 1u);
}
