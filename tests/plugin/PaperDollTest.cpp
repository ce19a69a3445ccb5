// The paper doll in the simulated client with a scripted partner: which chat lines are hand-overs; the giver
// handing each piece of armour out, photographing it when the game shows the partner wearing it and putting
// it back in its place when it returns (and reporting one that never returns); the receiver wearing a piece,
// capturing it as soon as the game shows it worn and handing it back.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "platform/BitmapFile.h"
#include "plugin/automation/PaperDollModule.h"
#include "plugin/host/decal/GameMessages.h"
#include "shared/MessageCatalogue.h"
#include "tests/plugin/PaperDollWorld.h"
#include "tests/plugin/PluginFixture.h"

using namespace plugintest;
using plimo::TPaperDollClass;
namespace msg = plimo::decal::msg;

namespace {

constexpr int32_t kCap = 2000000401, kGloves = 2000000402, kBoots = 2000000403, kZed = 1342177399;


TPaperDollClass& PaperDoll(PluginFixture& f) {
    return f.Hub()->Subsystems().Get<plimo::TPaperDollModule>()->PaperDoll();
}

// Where the game has the item: "worn", "<container>/<slot>", or the holder's name.
std::string Place(PluginFixture& f, int32_t id) {
    const acsim::SimObject* o = f.game.World().Object(id);
    if (o == nullptr) return "gone";
    if (const auto* holder = f.game.World().CharacterById(o->wielder != 0 ? o->wielder : o->container);
        holder != nullptr && holder->name == "Zed")
        return o->wielder != 0 ? "worn by Zed" : "Zed";
    if (o->wielder != 0) return "worn";
    return std::to_string(o->container) + "/" + std::to_string(o->slot);
}

// What the character sees of Zed and of the pieces, in the order the game shows it: Zed's look ("Zed wears"
// and the pieces whose palettes it shows, or "nothing") and the pieces as they are created in its inventory.
struct Observer : plimo::decal::IEchoEvents {
    acsim::SimWorld* world = nullptr;
    std::vector<std::string> seen;
    std::vector<std::pair<uint64_t, int32_t>> wielded; // when the character put something on
    acsim::VirtualClock* clock = nullptr;
    void OnEchoServer(const plimo::decal::IMessage2& m) override {
        if (m.Type() == msg::GameEvent && m.Long("event") == msg::event::ObjectWielded)
            wielded.emplace_back(clock->ElapsedMs(), static_cast<int32_t>(m.Long("object")));
        const auto id = static_cast<int32_t>(m.Long("object"));
        if (m.Type() == msg::ObjectCreated && (id == kCap || id == kGloves || id == kBoots))
            seen.push_back("created " + world->Object(id)->name);
        if (m.Type() != msg::ObjectDescription || id != kZed) return;
        std::set<int64_t> palettes;
        for (size_t i = 0; i < m["palettes"].Count(); ++i) palettes.insert(m["palettes"].At(i).Long("palette"));
        std::string line = "Zed wears";
        for (const int32_t piece : {kCap, kGloves, kBoots}) {
            const acsim::SimObject* o = world->Object(piece);
            if (o != nullptr && palettes.count(o->appearance.palettes.front().palette) != 0) line += " " + o->name;
        }
        seen.push_back(line == "Zed wears" ? "Zed wears nothing" : line);
    }
};

struct PaperDollRun : PluginFixture {
    Observer observer;
    explicit PaperDollRun(double returnsAfter) : PluginFixture(PaperDollWorld(returnsAfter).c_str()) {
        observer.world = &game.World();
        observer.clock = &game.Clock();
        game.Host().Site2().Echo()->Advise(&observer);
        StartCompanion();
        LoginAndWait("Alpha");
        observer.seen.clear();
    }
    ~PaperDollRun() { game.Host().Site2().Echo()->Unadvise(&observer); }
    // The pictures the companion was sent, by item id.
    std::map<std::string, std::string> Pictures() {
        std::map<std::string, std::string> out;
        for (const auto& m : companion->Received())
            if (m.Code == shared::ToCompanion::PaperDoll) {
                const auto doll = shared::ParsePaperDoll(m.Text);
                out[shared::Trim(doll.ItemId)] = doll.Picture;
            }
        return out;
    }
};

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

TEST(PaperDoll, GiverSeesEachPieceWornOnThePartnerPhotographsItAndPutsItBack) {
    PaperDollRun f(8);
    const std::string boots = Place(f, kBoots), gloves = Place(f, kGloves);
    f.game.Select(kZed);
    const std::string bare = f.game.Host().Sys().CaptureRect(765, 55, 765 + 115, 55 + 217);
    f.game.Say("/PaperDoll Giver");
    EXPECT_EQ(f.ChatCount("Have 3 pieces of armor to do."), 1u);
    ASSERT_TRUE(f.game.RunUntil([&] { return f.ChatCount("No items to give.") == 1; }, 300000)) << f.DebugLog();

    // Each piece in turn: Zed is seen putting it on and taking it off, then it comes back.
    EXPECT_EQ(f.observer.seen,
              (std::vector<std::string>{"Zed wears Leather Cap", "Zed wears nothing", "created Leather Cap",
                                        "Zed wears Leather Gloves", "Zed wears nothing", "created Leather Gloves",
                                        "Zed wears Leather Boots", "Zed wears nothing", "created Leather Boots"}));
    for (const std::string name : {"Leather Cap", "Leather Gloves", "Leather Boots"}) {
        EXPECT_EQ(f.game.Rec().Count("gamechat", "You give Zed " + name + "."), 1u) << name;
        size_t worn = 0; // "Zed wears Steel Leather Cap.": the piece's name with its material
        for (const auto& line : f.game.Rec().Texts("chat"))
            worn += line.rfind("[Plimo] Zed wears ", 0) == 0 && line.size() > name.size() &&
                    line.compare(line.size() - name.size() - 1, name.size() + 1, name + ".") == 0;
        EXPECT_EQ(worn, 1u) << name;
    }
    // One picture of each, taken while Zed wore it, under the piece's id and its colour key.
    const auto pictures = f.Pictures();
    ASSERT_EQ(pictures.size(), 3u);
    std::set<std::string> distinct{bare};
    for (const int32_t piece : {kCap, kGloves, kBoots}) {
        const std::string& picture = pictures.at(std::to_string(piece));
        platform::Picture decoded;
        EXPECT_TRUE(platform::DecodeBitmap(picture, decoded)) << piece;
        EXPECT_EQ(decoded.width, 115);
        EXPECT_EQ(decoded.height, 217);
        distinct.insert(picture);
    }
    EXPECT_EQ(distinct.size(), 4u); // each shows its piece on Zed, none is Zed bare
    const std::string folder = f.folder + "/PaperDoll/";
    EXPECT_TRUE(std::filesystem::exists(folder + "ID4662." + std::to_string(2118 * 65536 + 24) + ".4662.0.4662.0.4662.0.bmp"));
    EXPECT_TRUE(std::filesystem::exists(folder + "ID4661." + std::to_string(2117 * 65536 + 24) + ".4661." +
                                        std::to_string(2200 * 65536) + ".4661.0.4661.0.bmp"));

    // Everything back where it was.
    EXPECT_EQ(Place(f, kCap), "worn");
    EXPECT_EQ(Place(f, kGloves), gloves);
    EXPECT_EQ(Place(f, kBoots), boots);
    EXPECT_FALSE(PaperDoll(f).Giver());
}

TEST(PaperDoll, APieceThatNeverComesBackEndsInAReportedTimeOut) {
    PaperDollRun f(0);
    f.game.Select(kZed);
    f.game.Say("/PaperDoll Giver");
    ASSERT_TRUE(f.game.RunUntil([&] { return f.ChatCount("No items to give.") == 1; }, 3 * 200000));
    // Each piece was handed over once and is reported missing; Zed kept them all without a sign.
    size_t missing = 0;
    for (const auto& line : f.game.Rec().Texts("chat"))
        missing += line.find("did not come back from Zed.") != std::string::npos;
    EXPECT_EQ(missing, 3u);
    EXPECT_EQ(Place(f, kCap), "Zed");
    EXPECT_TRUE(f.observer.seen.empty());
    EXPECT_TRUE(f.Pictures().empty());
}

TEST(PaperDoll, ReceiverCapturesAsSoonAsThePieceIsWornAndHandsItBack) {
    PaperDollRun f(0);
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
    // The picture went to the companion under the hat's id, taken at the step after the game showed the
    // hat worn; a hat without a recorded look is saved under zeros.
    const auto pictures = f.Pictures();
    ASSERT_EQ(pictures.count("2000000420"), 1u);
    EXPECT_EQ(pictures.at("2000000420").substr(0, 2), "BM");
    EXPECT_EQ(f.ChatCount("ReceiveItem:Zed(1342177399) :Straw Hat"), 1u);
    ASSERT_EQ(f.observer.wielded.size(), 1u);
    uint64_t saved = 0;
    for (const auto& r : f.game.Rec().OfKind("chat"))
        if (r.text.find("Saved to ") != std::string::npos && r.text.find("ID0.0.0.0.0.0.0.0.bmp") != std::string::npos)
            saved = r.timeMs;
    ASSERT_NE(saved, 0u);
    EXPECT_LE(saved - f.observer.wielded.front().first, TPaperDollClass::kStepMs);
}
