// Server messages and text hooks routed by the hub, beyond the inventory: augmentations, game actions,
// animations, allegiance, age and titles; typed commands, status lines and chat clicks.
#include <gtest/gtest.h>

#include "plugin/host/decal/GameMessages.h"
#include "tests/plugin/PluginFixture.h"

using namespace plugintest;
using plimo::decal::IMessage2;
using plimo::decal::MessageMember;
namespace msg = plimo::decal::msg;

namespace {
constexpr int32_t kAlpha = 1342177281, kSword = 2000000001;

IMessage2 GameEvent(int64_t event) {
    IMessage2 m(msg::GameEvent);
    m.Set("character", kAlpha);
    m.Set("event", event);
    return m;
}

shared::CharacterInfo LastStats(PluginFixture& f) {
    shared::CharacterInfo c;
    for (const auto& m : f.companion->Received())
        if (m.Code == shared::ToCompanion::CharacterStats) c = *shared::ParseCharacterStats(m.Text);
    return c;
}
} // namespace

TEST(Routing, ServerMessagesReachTheirHandlers) {
    PluginFixture f;
    f.StartCompanion();
    f.LoginAndWait();
    f.game.Run(2000);

    // An augmentation gem: its number is shown and remembered until the game confirms the augmentation.
    IMessage2 aug(msg::Augmentation);
    aug.Set("key", 340);
    aug.Set("value", 1);
    f.game.SendServer(aug);
    EXPECT_EQ(
        f.ChatCount("If you just used an Aug gem please make note of which Aug you used and the following "
                    "number. $154"),
        1u);
    EXPECT_EQ(f.Hub()->AugmentationNumber(), "154");
    aug.Set("key", 300);
    f.game.SendServer(aug); // not an augmentation gem
    EXPECT_EQ(f.Hub()->AugmentationNumber(), "154");
    f.game.ChatLine("Congratulations! You have succeeded in acquiring the augmentation!");
    EXPECT_EQ(f.Hub()->AugmentationNumber(), "");

    IMessage2 action(msg::GameAction);
    action.Set("event", 0x19);
    action.Set("item", 5);
    action.Set("container", 6);
    action.Set("slot", 7);
    f.game.SendServer(action);
    EXPECT_EQ(f.ChatCount("GameAction Item=5 Container=6 Slot=7"), 1u);

    IMessage2 animation(msg::Animation);
    animation.Set("object", kAlpha);
    animation.Set("animation_type", 0);
    animation.Set("flags", 2);
    animation.Set("animation_1", 61);
    f.game.SendServer(animation);
    EXPECT_EQ(f.Hub()->Context().ActionStance, 61);
    animation.Set("object", kSword); // another object's animation changes nothing
    animation.Set("animation_1", 3);
    f.game.SendServer(animation);
    EXPECT_EQ(f.Hub()->Context().ActionStance, 61);

    IMessage2 allegiance = GameEvent(msg::event::Allegiance);
    allegiance.Set("allegianceSize", 12);
    f.game.SendServer(allegiance);
    EXPECT_EQ(f.Hub()->AllegianceSize(), 12);

    IMessage2 age = GameEvent(msg::event::Age);
    age.Set("age", "40d 2h");
    f.game.SendServer(age);
    EXPECT_EQ(f.ChatCount("Age 40d 2h"), 1u);

    // Titles and the current title go into the character record.
    IMessage2 titles = GameEvent(msg::event::Titles);
    titles.Set("current", 5);
    titles.Set("count", 2);
    MessageMember list;
    for (int t : {1, 2}) {
        MessageMember e;
        e.Set("title", t);
        list.Append(std::move(e));
    }
    titles.Set("titles", std::move(list));
    f.game.SendServer(titles);
    f.game.ClickButton("buttonInvQuickCheck");
    EXPECT_EQ(LastStats(f).TitleCurrent, "5");
    EXPECT_EQ(shared::SplitText(LastStats(f).Titles, "\xFE").size(), 2u);
    IMessage2 title = GameEvent(msg::event::SetTitle);
    title.Set("title", 7);
    f.game.SendServer(title);
    f.game.ClickButton("buttonInvQuickCheck");
    EXPECT_EQ(LastStats(f).TitleCurrent, "7");
}

TEST(Routing, TextHooksEatWhatIsTheirsAndClicksSelectObjects) {
    PluginFixture f;
    f.StartCompanion();
    f.LoginAndWait();
    f.game.Run(2000);

    f.game.Say("//ReloadView");
    f.game.Say("/who");
    EXPECT_FALSE(f.game.Rec().HasText("command", "//ReloadView"));
    EXPECT_TRUE(f.game.Rec().HasText("command", "/who"));

    f.game.StatusLine("You evaded the Drudge's attack");
    f.game.StatusLine("You are now at peace");
    EXPECT_FALSE(f.game.Rec().HasText("status", "You evaded the Drudge's attack"));
    EXPECT_TRUE(f.game.Rec().HasText("status", "You are now at peace"));

    // A chat click on an object's name selects it; a star stands for the rest of the name.
    for (const char* text : {"Iron Sword", "Iron*", "Nothing of that name"}) {
        f.game.Select(0);
        f.game.ClickChat(text);
        EXPECT_EQ(f.game.Selection(), std::string(text) == "Nothing of that name" ? 0 : kSword) << text;
    }

    // With automatic information on, a new selection asks the companion about it at the next tick.
    f.game.ToggleCheckbox("checkboxInventoryAutoInfo");
    f.game.Select(kSword);
    f.game.Run(1500);
    const auto& got = f.companion->Received();
    ASSERT_FALSE(got.empty());
    size_t asked = 0;
    for (const auto& m : got)
        if (m.Code == shared::ToCompanion::ItemInfo)
            asked +=
                m.Text == shared::BuildItemInfoRequest({"Frostfell", "Alpha", std::to_string(kSword)}).Text;
    EXPECT_EQ(asked, 1u);
}
