// What the simulated client shows and where things stand: map points and landcells, what the client knows
// within its view, a character running, health and assessments of creatures, the mouse over the game
// window, enchantments running out, the 3D scene and HUD surfaces as the picture draws them, and the PNG
// files pictures are written as.
#include <cmath>
#include <zlib.h>

#include <gtest/gtest.h>

#include "plugin/host/decal/GameMessages.h"
#include "sim/Canvas.h"
#include "sim/Scenario.h"
#include "sim/SimServices.h"
#include "sim/Snapshot.h"
#include "tests/support/TestSupport.h"

using namespace acsim;
namespace msg = plimo::decal::msg;

namespace {

// One character stands at 12.0N 45.3E, with a drudge 0.05 north of it at 30 of 120 health and an
// olthoi two coordinates north.
const char* kFieldWorld = R"({
  "name": "field", "server": "Frostfell",
  "accounts": [{"name": "acct", "characters": [{"name": "Alpha", "id": 1342177281, "at": "12.0N, 45.3E",
                                                "vitals": [200, 150, 100]}]}],
  "objects": [{"name": "Drudge", "class": 5, "id": 2100000005, "at": "12.05N, 45.3E", "health": [30, 120]},
              {"name": "Olthoi", "class": 5, "id": 2100000006, "at": "14.0N, 45.3E"}]
})";
// These ids must match the ids in the scenario text above.
constexpr int32_t kAlpha = 1342177281, kDrudge = 2100000005, kOlthoi = 2100000006;

// Runs the game for 500 ms after login so the client has received its opening state before each
// test looks at it.
struct Field {
    SimGame game;
    Field() {
        LoadScenario(kFieldWorld, game);
        game.Login("Alpha");
        game.Run(500);
    }
};

// Every server message of one type or game event, as the plugin would see them.
struct Messages : plimo::decal::IEchoEvents {
    std::vector<plimo::decal::IMessage2> seen;
    void OnEchoServer(const plimo::decal::IMessage2& m) override { seen.push_back(m); }
    // An event of -1 matches any event; a non-negative one also has to equal the message's "event"
    // field.
    std::vector<plimo::decal::IMessage2> Of(uint32_t type, int64_t event = -1) const {
        std::vector<plimo::decal::IMessage2> out;
        for (const auto& m : seen)
            if (m.Type() == type && (event < 0 || m.Long("event") == event)) out.push_back(m);
        return out;
    }
};

// PNG stores chunk lengths and sizes most significant byte first. Each byte goes through unsigned
// char so that values of 0x80 and above do not sign-extend.
uint32_t BigEndian(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
           static_cast<unsigned char>(s[at + 3]);
}

TEST(Scene, MapPointsAndLandcellsAgree) {
    // The landcell's x and y bytes, 192 units a block, 240 a coordinate, 0 at 24468 units.
    const MapPoint p = MapPointOf(static_cast<int32_t>(0xA9B4001Fu), 84, 84);
    // Worked through: 0xB4 is 180, and (180 × 192 + 84 − 24468) / 240 = 10176 / 240 = 42.4N; the
    // top byte 0xA9 (169) gives 8064 / 240 = 33.6E.
    EXPECT_DOUBLE_EQ(p.northSouth, (180.0 * 192 + 84 - 24468) / 240);
    EXPECT_DOUBLE_EQ(p.eastWest, (169.0 * 192 + 84 - 24468) / 240);
    // Each point, including south and west negatives and the origin, must survive the round trip
    // through a landcell and local x and y to within 1e-9.
    for (const MapPoint point :
         {MapPoint{12.0, 45.3}, MapPoint{-10.0, 20.0}, MapPoint{42.47, 33.6}, MapPoint{0, 0}}) {
        int32_t landcell = 0;
        double x = 0, y = 0;
        LandcellOf(point, landcell, x, y);
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 192);
        const MapPoint back = MapPointOf(landcell, x, y);
        EXPECT_NEAR(back.northSouth, point.northSouth, 1e-9);
        EXPECT_NEAR(back.eastWest, point.eastWest, 1e-9);
    }
    // 12.0N 45.3E: block B8 8E, 12 units east and 84 north inside it, outdoor cell 4.
    int32_t landcell = 0;
    double x = 0, y = 0;
    LandcellOf({12.0, 45.3}, landcell, x, y);
    // 12.0 × 240 + 24468 = 27348 = 142 × 192 + 84, so the north block is 0x8E. 45.3 × 240 + 24468
    // = 35340 = 184 × 192 + 12, so the east block is 0xB8.
    EXPECT_EQ(static_cast<uint32_t>(landcell), 0xB88E0004u);
    MapPoint parsed;
    // S and W make the coordinates negative; a point without hemisphere letters is refused.
    ASSERT_TRUE(ParseMapPoint("10.5S, 2.25W", parsed));
    EXPECT_DOUBLE_EQ(parsed.northSouth, -10.5);
    EXPECT_DOUBLE_EQ(parsed.eastWest, -2.25);
    EXPECT_FALSE(ParseMapPoint("10.5, 2.25", parsed));
}

TEST(Scene, TheClientKnowsWhatStandsWithinViewAndMeasuresInCoordinates) {
    Field f;
    auto& world = *f.game.Host().Site2().World();
    EXPECT_NE(world.Object(kDrudge), nullptr);
    EXPECT_EQ(world.Object(kOlthoi), nullptr); // two coordinates north: out of view
    // Distances come in map coordinates; the drudge stands 0.05 north.
    EXPECT_NEAR(world.Distance(kAlpha, kDrudge), 0.05, 1e-9);
    // Ran north, the character sees the olthoi and no longer the drudge.
    int32_t landcell = 0;
    double x = 0, y = 0;
    LandcellOf({13.9, 45.3}, landcell, x, y);
    // Portal moves the character at once. At 13.9N the olthoi is 0.1 away and the drudge 1.85
    // away, past the view.
    f.game.Portal(landcell, x, y);
    EXPECT_NE(world.Object(kOlthoi), nullptr);
    EXPECT_EQ(world.Object(kDrudge), nullptr);
}

TEST(Scene, ARunningCharacterIsReportedAsItGoesAcrossLandblocks) {
    Field f;
    Messages messages;
    // The listener is a local object, so it is unadvised at the end of the test before it goes out
    // of scope.
    f.game.Host().Site2().Echo()->Advise(&messages);
    f.game.RunToPoint(12.0, 46.2, 5); // 0.9 east: into the next landblock
    f.game.Run(6000);
    const auto positions = messages.Of(msg::Position);
    EXPECT_EQ(positions.size(), 20u); // four a second
    const auto* hooks = f.game.Host().Site2().Hooks();
    const MapPoint at = MapPointOf(hooks->Landcell(), hooks->LocationX(), hooks->LocationY());
    EXPECT_NEAR(at.northSouth, 12.0, 1e-9);
    EXPECT_NEAR(at.eastWest, 46.2, 1e-9);
    // 46.2E is 46.2 × 240 + 24468 = 35556 units; divided by 192 that is block 185 (0xB9), one past
    // the start's 0xB8.
    EXPECT_EQ(static_cast<uint32_t>(hooks->Landcell()) >> 24, 0xB9u);
    EXPECT_EQ(positions.back().Long("landcell"), hooks->Landcell());
    f.game.Host().Site2().Echo()->Unadvise(&messages);
}

TEST(Scene, SelectingACreatureBringsItsHealthAndItsAssessmentCarriesItsProfile) {
    Field f;
    Messages messages;
    f.game.Host().Site2().Echo()->Advise(&messages);
    f.game.Select(kDrudge);
    f.game.Run(500);
    const auto health = messages.Of(msg::GameEvent, msg::event::Health);
    ASSERT_EQ(health.size(), 1u);
    EXPECT_EQ(health[0].Long("object"), kDrudge);
    // The health event carries a fraction: 30 of 120 is 0.25.
    EXPECT_DOUBLE_EQ(health[0].Double("health"), 0.25);
    f.game.Host().Site2().Hooks()->RequestIdentify(kDrudge);
    f.game.Host().Site2().Hooks()->RequestIdentify(kAlpha);
    f.game.Run(500);
    const auto answers = messages.Of(msg::GameEvent, msg::event::IdentifyAnswer);
    // Answers arrive in the order they were requested: the drudge first, then the character.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_NE(answers[0].Long("flags") & msg::identify::Creature, 0);
    EXPECT_EQ(answers[0]["creature"].Long("health"), 30);
    EXPECT_EQ(answers[0]["creature"].Long("healthMax"), 120);
    // A character's creature profile takes its maximum health from its first vital, 200.
    EXPECT_EQ(answers[1]["creature"].Long("healthMax"), 200); // a character: its vitals
    // Selecting an item asks for no health.
    messages.seen.clear();
    f.game.Select(kAlpha + 1000);
    f.game.Run(500);
    EXPECT_TRUE(messages.Of(msg::GameEvent, msg::event::Health).empty());
    f.game.Host().Site2().Echo()->Unadvise(&messages);
}

TEST(Scene, MouseMessagesReachTheSinksWithTheCursorWhereTheyHappened) {
    Field f;
    struct Sink : plimo::decal::IWindowsMessageSink {
        std::vector<std::pair<uint32_t, intptr_t>> got;
        void WindowMessage(intptr_t, uint32_t message, uintptr_t, intptr_t lParam, bool&) override {
            got.emplace_back(message, lParam);
        }
    } sink;
    f.game.Host().Site2().RegisterSinks(&sink);
    f.game.MouseDown(10, 20);
    f.game.MouseMove(30, 40);
    f.game.MouseUp(30, 40);
    ASSERT_EQ(sink.got.size(), 3u);
    EXPECT_EQ(sink.got[0],
              std::make_pair(plimo::decal::wm::LButtonDown, static_cast<intptr_t>(20 << 16 | 10)));
    EXPECT_EQ(sink.got[1].first, plimo::decal::wm::MouseMove);
    EXPECT_EQ(sink.got[2].first, plimo::decal::wm::LButtonUp);
    auto& sys = f.game.Host().Site2().System();
    plimo::decal::Point cursor = sys.CursorPosition();
    // In screen coordinates the cursor is offset from the game window by 200 and 100: 30 + 200 and
    // 40 + 100. ScreenToClient removes that offset again.
    EXPECT_EQ(cursor.x, 230);
    EXPECT_EQ(cursor.y, 140);
    ASSERT_TRUE(sys.ScreenToClient(sys.GameWindow(), cursor));
    EXPECT_EQ(cursor.x, 30);
    EXPECT_EQ(cursor.y, 40);
    // The sink is local, so it is unregistered before it goes out of scope.
    f.game.Host().messageSinks.clear();
}

TEST(Scene, EnchantmentsRunOutOnGameTime) {
    Field f;
    // Grants the spell for 10 seconds of game time.
    f.game.Enchant(3204, 10);
    f.game.Run(4000);
    auto enchantments = f.game.Host().Site2().CharacterStats()->Enchantments();
    ASSERT_EQ(enchantments.size(), 1u);
    EXPECT_EQ(enchantments[0].spellId, 3204);
    // After 4000 ms, 10 − 4 = 6 seconds remain.
    EXPECT_DOUBLE_EQ(enchantments[0].secondsLeft, 6.0);
    // Another 6000 ms reaches the end, and the enchantment is removed rather than kept at zero.
    f.game.Run(6000);
    EXPECT_TRUE(f.game.Host().Site2().CharacterStats()->Enchantments().empty());
}

TEST(Scene, PngFilesCarryThePictureRowByRow) {
    Canvas canvas(3, 2, 0xFF000000u);
    canvas.FillRect(1, 0, 1, 1, 0xFF102030u);
    // The bottom row blends half-transparent white over black.
    canvas.FillRect(0, 1, 3, 1, 0x80FFFFFFu); // half white over black
    const std::string png = EncodePng(canvas.Picture());
    ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(BigEndian(png, 16), 3u);
    EXPECT_EQ(BigEndian(png, 20), 2u);
    const size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // A chunk's length is the four bytes just before its type.
    const uint32_t length = BigEndian(png, idat - 4);
    // Each row holds one filter byte plus three colour bytes for each of its three pixels, 10
    // bytes a row and 20 in all, so alpha is not stored.
    std::string raw(2 * (1 + 3 * 3), '\0');
    uLongf rawSize = static_cast<uLongf>(raw.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                         reinterpret_cast<const Bytef*>(png.data() + idat + 4), length),
              Z_OK);
    EXPECT_EQ(rawSize, raw.size());
    // The first row is filter 0, black, then 0x10 0x20 0x30 from 0xFF102030, then black: the red,
    // green and blue bytes come from below the alpha byte in that order.
    EXPECT_EQ(raw.substr(0, 10), std::string("\0\0\0\0\x10\x20\x30\0\0\0", 10));
    // Byte 10 is the bottom row's filter byte, so byte 11 is its first red: white at alpha 0x80
    // over black gives 128.
    EXPECT_EQ(static_cast<unsigned char>(raw[11]), 128u);
    // The last chunk's type sits 8 bytes from the end, before its 4-byte checksum.
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}

TEST(Scene, ThePictureDrawsTheMarksTheVisibleHudsAndThePanelPage) {
    Field f;
    auto& site = f.game.Host().PluginSite();
    ASSERT_NE(site.LoadView(R"(<?xml version="1.0"?><view title="Plimo 1" width="350" height="340">
      <control progid="DecalControls.Notebook" name="Notebook1">
        <page label="Misc"><control progid="DecalControls.FixedLayout"/></page>
        <page label="Huds"><control progid="DecalControls.FixedLayout">
          <control name="CheckboxRunTo" progid="DecalControls.Checkbox" left="5" top="10" width="60" height="17" text="RunTo"/>
        </control></page></control></view>)"),
              nullptr);
    // The checkbox is toggled before the first snapshot, so that snapshot already includes it and
    // the comparison further down counts only the label and marks.
    f.game.ToggleCheckbox("CheckboxRunTo");
    const Canvas before = RenderSnapshot(f.game, "Huds");
    auto* d3d = f.game.Host().Site2().D3D();
    auto* label = d3d->NewObject();
    label->Set3DText("Drudge", "Palatino Linotype");
    label->SetColour(0xFFF0F0F0u);
    label->SetScale(0.3);
    label->AnchorToObject(kDrudge, 0.5);
    d3d->PointToCoordinates(12.3, 45.6, 0.1, 0xFF7FC87Fu);
    auto* render = f.game.Host().Site2().Render();
    // A 200 by 100 HUD at 100,500, which the fill below covers completely.
    auto* shown = render->CreateHud({100, 500, 300, 600});
    auto* hidden = render->CreateHud({400, 500, 600, 600});
    for (auto* hud : {shown, hidden}) {
        hud->BeginRender();
        hud->Fill({0, 0, 200, 100}, 0xFF0000FFu);
        hud->SelectFont("Arial", 14);
        hud->WriteText({20, 20, 180, 40}, 0xFFFFFFFFu, "A HUD");
        hud->EndRender();
    }
    hidden->SetEnabled(false);
    // The scene lists only the 3D objects, with the anchor given by object id and height; HUDs are
    // not part of it.
    EXPECT_EQ(f.game.Host().Scene().Describe(),
              (std::vector<std::string>{"text 'Drudge' over 2100000005 at 0.5", "arrow to 12.3 45.6"}));
    // The run's record reads each text once it stands over something, again whenever it reads differently.
    label->AnchorToObject(kDrudge, 0.5);
    EXPECT_EQ(f.game.Rec().Texts("marker"),
              (std::vector<std::string>{"text 'Drudge' over Drudge", "arrow to 12.3 45.6"}));
    label->Set3DText("Drudge 25%", "Palatino Linotype");
    EXPECT_EQ(f.game.Rec().Texts("marker").back(), "text 'Drudge 25%' over Drudge");
    // The plain label is restored before the second picture is drawn.
    label->Set3DText("Drudge", "Palatino Linotype");

    const Canvas picture = RenderSnapshot(f.game, "Huds");
    EXPECT_EQ(picture.At(110, 590), 0xFF0000FFu); // the shown HUD
    EXPECT_NE(picture.At(410, 590), 0xFF0000FFu); // the hidden one
    // The drudge's label stands above it (120 pixels north of the character in the middle).
    int changed = 0;
    // Counts pixels that changed in a 100 by 84 box above the middle of the picture, where the
    // drudge's label is drawn.
    for (int y = 150; y < 234; ++y)
        for (int x = 462; x < 562; ++x)
            changed += picture.At(x, y) != before.At(x, y);
    EXPECT_GT(changed, 300);
    EXPECT_TRUE(picture.WritePng(std::string(PLM_SCREENSHOT_DIR) + "/acsim-scene.png"));

    // The device is lost: a surface shows nothing until it is drawn again.
    f.game.Host().RenderSvc().LoseDevice();
    EXPECT_TRUE(dynamic_cast<SimHud*>(shown)->Lost());
    EXPECT_NE(RenderSnapshot(f.game).At(110, 590), 0xFF0000FFu);
}

} // namespace
