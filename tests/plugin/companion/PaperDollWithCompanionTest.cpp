// The paper doll beside a real companion: Alpha hands each piece of her armour to Zed, who puts it on where
// she sees it; each picture taken of him wearing it reaches the companion, which stores it for the item and
// for the item's look; the pieces come back to their places. The stored pictures are written as PNG files
// into the build folder to be looked at.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/BitmapFile.h"
#include "sim/Canvas.h"
#include "tests/plugin/PaperDollWorld.h"
#include "tests/plugin/companion/PluginAndCompanion.h"

using namespace plugintest;

namespace {

constexpr int32_t kZed = 1342177399;

// The picture stored for an item, as bytes of its bitmap file.
std::string Stored(PluginAndCompanion& t, const std::string& sql, const std::string& id) {
    lodemere::db::FbTransaction tx(t.check, lodemere::db::TxMode::ReadOnly);
    lodemere::db::FbStatement st(tx, sql);
    st.SetText("Id", id);
    auto cur = st.Open();
    return cur.Next() ? cur.Text("BMP") : std::string();
}

} // namespace

TEST(PaperDollWithCompanion, EachPieceWornByThePartnerIsStoredAsAPictureAndComesBack) {
    const std::string world = PaperDollWorld(8);
    PluginAndCompanion t(world.c_str());
    t.StartAndLogin();
    const std::map<std::string, int32_t> pieces{{"cap", 2000000401}, {"gloves", 2000000402}, {"boots", 2000000403}};
    // The companion has the armour's rows (the picture of a look is kept by the item's model and colours).
    ASSERT_TRUE(t.RunUntil([&] {
        return t.Count("SELECT COUNT(*) FROM INVENTORY WHERE GUID IN ('2000000401','2000000402','2000000403')") == 3;
    }));
    const auto before = t.World();

    t.f.game.Select(kZed);
    t.f.game.Say("/PaperDoll Giver");
    ASSERT_TRUE(t.RunUntil([&] { return t.f.ChatCount("No items to give.") == 1; }, 300)) << t.f.DebugLog();
    ASSERT_TRUE(t.RunUntil([&] { return t.Count("SELECT COUNT(*) FROM ITEMIMAGE") == 3; }));
    ASSERT_TRUE(t.RunUntil([&] { return t.Count("SELECT COUNT(*) FROM PDIMAGES") == 3; }));

    const std::string dir = std::string(PLM_SCREENSHOT_DIR);
    std::filesystem::create_directories(dir);
    for (const auto& [name, id] : pieces) {
        const std::string item =
            Stored(t, "SELECT BMP FROM ITEMIMAGE WHERE ITEMID = :Id AND Server = 'Frostfell'", std::to_string(id));
        const std::string look = Stored(t, "SELECT BMP FROM PDIMAGES WHERE GUID = :Id", std::to_string(id));
        EXPECT_EQ(item, look) << name;
        platform::Picture picture;
        ASSERT_TRUE(platform::DecodeBitmap(item, picture)) << name;
        EXPECT_EQ(picture.width, 115);
        EXPECT_EQ(picture.height, 217);
        EXPECT_TRUE(shared::WriteTextToFile(dir + "/paperdoll-" + name + ".png", acsim::EncodePng(picture)));
    }
    // The look's picture is kept under the item's model and first colour.
    EXPECT_EQ(t.Value("SELECT Model || ',' || Color1 FROM PDIMAGES WHERE GUID = 2000000401"),
              "4662," + std::to_string(2118 * 65536 + 24));

    // Every piece back in its place, in the game and in the companion's rows.
    EXPECT_EQ(t.World(), before);
    ASSERT_TRUE(t.RunUntil([&] { return t.Database() == t.World(); }, 30));
}
