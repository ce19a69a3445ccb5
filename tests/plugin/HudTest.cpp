// The item-information HUD: the companion's answer on the note pad (wrapped, limited to 50 lines), the
// request that hides it, dragging and closing it with the mouse, and making its surface again after a lost
// render device, at the place the player left it.
#include <algorithm>

#include <gtest/gtest.h>

#include "plugin/display/HudModule.h"
#include "sim/Snapshot.h"
#include "tests/plugin/PluginFixture.h"

namespace {

using plugintest::PluginFixture;

constexpr int32_t kSword = 2000000001;

struct HudFixture : PluginFixture {
    HudFixture() {
        StartCompanion();
        LoginAndWait();
        game.Run(2000);
    }
    plimo::TVordaHud& Info() {
        return *Hub()->Subsystems().Get<plimo::THudModule>()->Service().ItemInfoHud();
    }
    acsim::SimHud* Surface() { return dynamic_cast<acsim::SimHud*>(Info().Surface()); }
    // The companion's answer about an item (message 25).
    void Answer(const std::vector<std::string>& lines) {
        companion->channel.SendToPlugin(shared::PluginCaption("Frostfell", "Alpha"),
                                        shared::BuildItemInfoAnswer(lines));
        game.Run(1500);
    }
    std::vector<std::string> Drawn() { return Surface() ? Surface()->Texts() : std::vector<std::string>{}; }
    int LastLine() {
        int last = -1;
        for (const auto& item : Info().Items().Items())
            last = std::max(last, item.line);
        return last;
    }
};

std::vector<std::string> SwordLines() {
    std::vector<std::string> lines = {
        "Frostfell-Alpha", "Steel Sword",
        "Slashing damage 12-24, speed 35; a long sword for a knight who trains daily", std::string(120, 'x'),
        "Blade smith\x92s mark"};
    for (int n = 5; n < 70; ++n)
        lines.push_back("Line " + std::to_string(n));
    return lines;
}

TEST(ItemInformationHud, TheAnswerIsWrappedLimitedToFiftyLinesAndDrawnOnTheNotePad) {
    HudFixture f;
    // Asked for: the HUD waits hidden and empty; the companion gets the request.
    f.game.Select(kSword);
    f.game.ClickButton("buttonInventoryInfoOnSelected");
    EXPECT_FALSE(f.Info().Visible());
    const auto& received = f.companion->Received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().Code, shared::ToCompanion::ItemInfo);
    const auto request = shared::ParseItemInfoRequest(received.back().Text);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Guid, "2000000001");

    f.Answer(SwordLines());
    EXPECT_TRUE(f.Info().Visible());
    EXPECT_EQ(f.ChatCount("Steel Sword"), 0u); // not in chat
    EXPECT_EQ(f.LastLine(), 49);
    const auto drawn = f.Drawn();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front(), "Frostfell-Alpha");
    EXPECT_TRUE(std::all_of(drawn.begin(), drawn.end(), [](const std::string& t) { return t.size() <= 50; }));
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Tilt 120"), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Blade smith's mark"), drawn.end());
    EXPECT_EQ(drawn.back(), "Line 48"); // at line 49
    // Text at 16-pixel lines from 20 down, 20 pixels in, on the note pad's picture.
    const auto& frame = f.Surface()->lastFrame;
    EXPECT_TRUE(std::any_of(frame.begin(), frame.end(), [](const acsim::HudOp& op) {
        return op.kind == acsim::HudOp::Kind::Picture && op.alpha == 100;
    }));
    const auto second = std::find_if(frame.begin(), frame.end(),
                                     [](const acsim::HudOp& op) { return op.text == "Steel Sword"; });
    ASSERT_NE(second, frame.end());
    EXPECT_EQ(second->rect.left, 21);
    EXPECT_EQ(second->rect.top, 36);
    EXPECT_EQ(second->font, "Arial");
    EXPECT_TRUE(acsim::WriteSnapshot(f.game, std::string(PLM_SCREENSHOT_DIR) + "/hud-item-info.png"));

    // A new request hides it again until its answer.
    f.game.ClickButton("buttonInventoryInfoOnSelected");
    EXPECT_FALSE(f.Info().Visible());
    EXPECT_EQ(f.Info().Items().Count(), 0u);
}

TEST(ItemInformationHud, DraggedClampedAtTheEdgeClosedAndMadeAgainAtItsPlaceAfterALostDevice) {
    HudFixture f;
    f.Answer(SwordLines());
    EXPECT_EQ(f.Info().Left(), 300);
    EXPECT_EQ(f.Info().Top(), 80);
    // Dragged by its top-left corner past the window's left edge: it stops at 0.
    f.game.MouseDown(305, 85);
    f.game.MouseMove(-100, 40);
    f.game.MouseUp(-100, 40);
    EXPECT_EQ(f.Info().Left(), 0);
    EXPECT_EQ(f.Info().Top(), 35);
    f.game.Run(1500);
    ASSERT_NE(f.Surface(), nullptr);
    EXPECT_EQ(f.Surface()->Region().left, 0);
    EXPECT_EQ(f.Surface()->Region().top, 35);
    EXPECT_EQ(f.game.Host().RenderSvc().huds.size(), 1u);
    const auto saved = f.Hub()->AppConfigClass()->ReadPosition(7);
    EXPECT_EQ(saved.left, 0);
    EXPECT_EQ(saved.top, 35);

    // Pressed elsewhere and released over the close box: still open. Pressed and released there: closed.
    f.game.MouseDown(100, 300);
    f.game.MouseUp(340, 40);
    EXPECT_TRUE(f.Info().Visible());
    f.game.MouseDown(340, 40);
    f.game.MouseUp(340, 40);
    EXPECT_FALSE(f.Info().Visible());
    EXPECT_EQ(f.Info().Items().Count(), 0u);

    // Shown again, the device is lost: the surface is made again where it stood, with its lines.
    f.Answer(SwordLines());
    f.game.Host().RenderSvc().LoseDevice();
    f.game.Run(1500);
    ASSERT_NE(f.Surface(), nullptr);
    EXPECT_FALSE(f.Surface()->lost);
    EXPECT_EQ(f.Surface()->Region().left, 0);
    EXPECT_EQ(f.Surface()->Region().top, 35);
    EXPECT_EQ(f.Drawn().at(1), "Steel Sword");
    EXPECT_EQ(f.game.Host().RenderSvc().huds.size(), 1u);

    // The next login puts it where it was left.
    f.game.Logout();
    f.game.Run(2000);
    f.LoginAndWait();
    EXPECT_EQ(f.Info().Left(), 0);
    EXPECT_EQ(f.Info().Top(), 35);
    EXPECT_NE(f.DebugLog().find("Hud Create 7 0,35 350x585"), std::string::npos);
}

TEST(ItemInformationHud, ADeviceLostWhileTheSurfaceIsMadeOnlyAsksForAnotherRebuild) {
    HudFixture f;
    f.Answer(SwordLines());
    auto& render = f.game.Host().RenderSvc();
    // The device goes again inside the call that makes the new surface: that call must not wait for itself.
    render.loseDeviceOnCreate = true;
    render.LoseDevice();
    EXPECT_TRUE(f.Info().RebuildPending());
    EXPECT_TRUE(f.Info().Ready());
    f.game.Run(1500);
    EXPECT_FALSE(f.Info().RebuildPending());
    EXPECT_EQ(render.huds.size(), 1u);
    EXPECT_EQ(f.Drawn().at(1), "Steel Sword");
}

TEST(ItemInformationHud, AddLines) {
    plimo::THudHost host; // no render service: the HUD keeps its items all the same
    plimo::TVordaHud hud(7, 350, 550, host);
    int32_t line = 0;
    hud.AddLines(1, line, 0, 0xFF010101u, "short");
    EXPECT_EQ(line, 1);
    // Started at 49, a text of three pieces fills 49, 50 and 51 (the limit is tested once per call).
    line = 49;
    hud.AddLines(1, line, 0, 0,
                 std::string(40, 'a') + " " + std::string(40, 'b') + " " + std::string(40, 'c'));
    EXPECT_EQ(line, 52);
    ASSERT_EQ(hud.Items().ItemsOnLine(51).size(), 1u);
    EXPECT_EQ(hud.Items().ItemsOnLine(51)[0].text, std::string(40, 'c'));
    // From line 50 on nothing is added.
    line = 50;
    hud.AddLines(1, line, 0, 0, "late");
    EXPECT_EQ(line, 50);
    EXPECT_EQ(hud.Items().ItemsOnLine(50)[0].text, std::string(40, 'b'));
    // A blank text empties its line and leaves the line number.
    line = 49;
    hud.AddLines(1, line, 0, 0, "   ");
    EXPECT_EQ(line, 49);
    EXPECT_TRUE(hud.Items().ItemsOnLine(49).empty());
    // The same place again replaces the item; a word longer than the width shows its length.
    line = 0;
    hud.AddLines(1, line, 7, 0xFF00FF00u, std::string(120, 'x'));
    ASSERT_EQ(hud.Items().ItemsOnLine(0).size(), 1u);
    EXPECT_EQ(hud.Items().ItemsOnLine(0)[0].text, "Tilt 120");
    EXPECT_EQ(hud.Items().ItemsOnLine(0)[0].icon, 7);
}

} // namespace
