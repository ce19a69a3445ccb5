#include "plugin/host/decal/GameMessages.h"
#include "sim/Bitmap.h"
#include "sim/Scenario.h"
#include "sim/SimGame.h"
#include "sim/SimServices.h"
#include "tests/sim/TestPlugin.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace acsim;
namespace msg = plimo::decal::msg;

namespace {
const char* kSmallWorld = R"({
  "name": "small", "server": "Frostfell", "seed": 3,
  "spells": [{"id": 2096, "name": "Infected Caress"}],
  "accounts": [{"name": "acct", "characters": [
    {"name": "Alpha", "id": 1342177281, "packs": [{"name": "Pack", "items": [{"kind": "salvage", "count": 2}]}],
     "items": [{"name": "Iron Sword", "kind": "melee", "id": 2000000001}, {"kind": "armour", "count": 2}],
     "equipped": [{"name": "Worn Helm", "kind": "armour", "slot": 1}]},
    {"name": "Beta", "id": 1342177282, "items": [{"kind": "caster"}]}]}],
  "objects": [{"type": "storage", "name": "Storage", "id": 2100000001, "items": [{"kind": "key"}]},
              {"name": "Drudge", "class": 5, "id": 2100000002, "identifiable": false}]
})";

// Records what the plugin side would see: every echo message and world event in order.
class Listener : public plimo::decal::IEchoEvents, public plimo::decal::IWorldEvents {
public:
    std::vector<std::string> seen;
    void OnEchoServer(const plimo::decal::IMessage2& m) override {
        char buf[64];
        if (m.Type() == msg::GameEvent) std::snprintf(buf, sizeof buf, "event %llX", static_cast<unsigned long long>(m.Long("event")));
        else std::snprintf(buf, sizeof buf, "message %X", m.Type());
        seen.push_back(buf);
        last = m;
    }
    void OnCreateObject(plimo::decal::IWorldObject& o) override { seen.push_back("create " + o.Name()); }
    void OnChangeObject(plimo::decal::IWorldObject& o, int kind) override {
        seen.push_back("change " + o.Name() + " " + std::to_string(kind));
    }
    void OnReleaseObject(plimo::decal::IWorldObject& o) override { seen.push_back("release " + o.Name()); }
    plimo::decal::IMessage2 last;
};

// A plugin that only listens, so tests see the game's messages through the real sinks.
class ListeningPlugin : public plimo::decal::IPlugin2 {
public:
    explicit ListeningPlugin(Listener& l) : l_(l) {}
    int Initialize(plimo::decal::IPluginSite2* site) override {
        site_ = site;
        site->Echo()->Advise(&l_);
        site->World()->Advise(&l_);
        return 0;
    }
    int Terminate() override {
        site_->Echo()->Unadvise(&l_);
        site_->World()->Unadvise(&l_);
        return 0;
    }
    plimo::decal::IPluginSite2* site_ = nullptr;

private:
    Listener& l_;
};

struct Fixture {
    testsupport::TempDir dir;
    SimGame game;
    Listener listener;
    ListeningPlugin* plugin = nullptr;
    Fixture() {
        LoadScenario(kSmallWorld, game);
        game.UsePluginFactory(
            [this] {
                auto p = std::make_unique<ListeningPlugin>(listener);
                plugin = p.get();
                return p;
            },
            dir.File("plugin"));
    }
    plimo::decal::IPluginSite2& Site() { return game.Host().Site2(); }
};

size_t IndexOf(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<size_t>(std::find(v.begin(), v.end(), s) - v.begin());
}
} // namespace

TEST(SimGame, LoginSequenceComesInTheGamesOrder) {
    Fixture f;
    f.game.Login("Alpha");
    auto* stats = f.Site().CharacterStats();
    EXPECT_EQ(stats->CharacterId(), 0); // nothing known before the login event
    f.game.Run(250);
    EXPECT_EQ(stats->CharacterId(), 1342177281);
    EXPECT_EQ(stats->Name(), "LoginNotComplete");
    const auto& seen = f.listener.seen;
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "event 13");
    EXPECT_LT(IndexOf(seen, "event 13"), IndexOf(seen, "create Iron Sword"));
    EXPECT_LT(IndexOf(seen, "create Iron Sword"), IndexOf(seen, "event 196"));
    EXPECT_EQ(IndexOf(seen, "message F74B"), seen.size()); // the portal comes later
    f.game.Run(1500);
    EXPECT_LT(IndexOf(seen, "message F74B"), seen.size());
    EXPECT_EQ(stats->Name(), "LoginNotComplete");
    f.game.Run(1100);
    EXPECT_EQ(stats->Name(), "Alpha");
    EXPECT_EQ(stats->AccountCharacters(), (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST(SimGame, LoginEventListsInventoryAndEquippedAndContentsFollow) {
    Fixture f;
    f.game.Login("Alpha");
    plimo::decal::IMessage2 login, contents;
    struct Grab : plimo::decal::IEchoEvents {
        plimo::decal::IMessage2 *login, *contents;
        void OnEchoServer(const plimo::decal::IMessage2& m) override {
            if (m.Type() != msg::GameEvent) return;
            if (m.Long("event") == msg::event::LoginCharacter) *login = m;
            if (m.Long("event") == msg::event::ContainerContents) *contents = m;
        }
    } grab;
    grab.login = &login;
    grab.contents = &contents;
    f.Site().Echo()->Advise(&grab);
    f.game.Run(300);
    EXPECT_EQ(login["properties"].Text("stringCount"), "1");
    EXPECT_EQ(login["properties"]["strings"].At(0).Text("value"), "Alpha");
    EXPECT_EQ(login.Long("inventoryCount"), 4); // the pack, the sword, two armour pieces
    EXPECT_EQ(login.Long("equippedCount"), 1);
    EXPECT_EQ(login["inventory"].At(1).Long("object"), 2000000001);
    EXPECT_EQ(contents.Long("itemCount"), 2);
    EXPECT_EQ(contents.Long("container"), f.game.World().Character("Alpha")->packs[0]);
    f.Site().Echo()->Unadvise(&grab);
}

TEST(SimGame, IdentifyIsAnsweredAfterItsLatencyAndNeverForInvalidObjects) {
    Fixture f;
    f.game.Login("Alpha");
    f.game.Run(5000);
    auto* hooks = f.Site().Hooks();
    EXPECT_TRUE(hooks->IsValidObject(2000000001));
    EXPECT_FALSE(hooks->IsValidObject(123)); // no such object
    const int32_t betasCaster = f.game.World().CarriedBy(*f.game.World().Character("Beta"))[0]->id;
    EXPECT_FALSE(hooks->IsValidObject(betasCaster)); // carried by another character: out of view
    f.listener.seen.clear();
    hooks->RequestIdentify(2000000001);
    hooks->RequestIdentify(betasCaster);
    hooks->RequestIdentify(2100000002); // the game never answers for this creature
    f.game.Run(299);
    EXPECT_TRUE(f.listener.seen.empty());
    f.game.Run(2000);
    ASSERT_EQ(f.listener.seen, (std::vector<std::string>{"event C9"}));
    const auto& answer = f.listener.last;
    EXPECT_EQ(answer.Long("object"), 2000000001);
    EXPECT_GT(answer.Long("intCount"), 0);
    EXPECT_GT(answer["weapon"].Long("weapSkill"), 0);
    bool hasValue = false;
    for (size_t i = 0; i < answer["ints"].Count(); ++i) hasValue |= answer["ints"].At(i).Long("key") == 19;
    EXPECT_TRUE(hasValue);
    EXPECT_TRUE(f.Site().World()->Object(2000000001)->HasIdData());
}

TEST(SimGame, MovesGivesDropsAndStacksRaiseTheirEventsInOrder) {
    Fixture f;
    f.game.Login("Alpha");
    f.game.Run(5000);
    auto* hooks = f.Site().Hooks();
    const int32_t pack = f.game.World().Character("Alpha")->packs[0];
    f.listener.seen.clear();
    hooks->MoveItem(2000000001, pack, 0, false);
    f.game.Run(200);
    EXPECT_EQ(f.listener.seen, (std::vector<std::string>{"event 22", "change Iron Sword 1"}));
    EXPECT_EQ(f.listener.last.Long("container"), pack);
    auto* sword = f.Site().World()->Object(2000000001);
    EXPECT_EQ(sword->Container(), pack);
    EXPECT_EQ(sword->Long(f.Site().System().ContainerSlotKey()), 0);
    EXPECT_EQ(f.game.World().Contents(pack).size(), 3u);

    f.listener.seen.clear();
    hooks->GiveItem(2000000001, 1342177282);
    f.game.Run(200);
    EXPECT_EQ(f.listener.seen, (std::vector<std::string>{"change Iron Sword 1", "release Iron Sword"}));
    EXPECT_EQ(f.Site().World()->Object(2000000001), nullptr); // now Beta's

    const int32_t armour = f.game.World().Contents(1342177281)[1]->id;
    f.listener.seen.clear();
    hooks->DropItem(armour);
    f.game.Run(200);
    ASSERT_EQ(f.listener.seen.size(), 1u);
    EXPECT_EQ(f.Site().World()->Object(armour)->Container(), 0);

    const int32_t salvage = f.game.World().Contents(pack)[0]->id;
    f.listener.seen.clear();
    f.game.SetStack(salvage, 7);
    EXPECT_EQ(f.listener.seen.size(), 1u);
    EXPECT_EQ(f.Site().World()->Object(salvage)->Long(plimo::decal::keys::StackCount), 7);
}

TEST(SimGame, SelectionScreenIsRecognisedAndAClickedSlotLogsThatCharacterIn) {
    Fixture f;
    f.game.Login("Alpha");
    f.game.Run(5000);
    auto& sys = f.Site().System();
    EXPECT_NE(Crc32NoFinal(sys.CaptureRect(70, 10, 150, 60)), 0x4AE8A4ADu); // in game
    f.Site().Hooks()->Logout();
    EXPECT_TRUE(f.game.Rec().HasText("gamechat", "Logging off..."));
    f.game.Run(1000);
    EXPECT_FALSE(f.game.PluginRunning());
    EXPECT_EQ(f.game.CurrentScreen(), SimGame::Screen::Selection);
    const std::string logo = sys.CaptureRect(70, 10, 150, 60);
    EXPECT_EQ(Crc32NoFinal(logo), 0x4AE8A4ADu);
    EXPECT_EQ(logo.substr(0, 2), "BM");
    EXPECT_NE(Crc32NoFinal(sys.CaptureRect(280, 150, 360, 200)), 0x4AE8A4ADu);

    // Slot 2 (Beta), then the enter-game button, as the plugin's clicks reach the client.
    auto click = [&](int x, int y) {
        plimo::decal::Point p{x, y};
        ASSERT_TRUE(sys.ClientToScreen(sys.GameWindow(), p));
        const auto screen = sys.ScreenSize();
        sys.MouseMoveAbsolute(static_cast<int>(std::lround(65535.0 / screen.x * p.x)),
                              static_cast<int>(std::lround(65535.0 / screen.y * p.y)));
        sys.MouseLeftClick();
    };
    click(120, 230 + 28);
    EXPECT_EQ(f.game.SelectedSlot(), 2);
    click(340, 390);
    f.game.Run(1100);
    EXPECT_TRUE(f.game.PluginRunning());
    ASSERT_NE(f.game.Current(), nullptr);
    EXPECT_EQ(f.game.Current()->name, "Beta");
}

TEST(SimGame, VirtualTimeRunsTimersInOrderAndWaitsDeliverEvents) {
    SimGame game;
    auto& sys = game.Host().Sys();
    std::vector<std::string> log;
    const int fast = sys.SetTimer(100, [&] { log.push_back("fast"); });
    sys.SetTimer(250, [&] {
        log.push_back("slow");
        sys.WaitWithMessages(100); // lets the fast timer run inside
        log.push_back("slow done");
    });
    game.Run(300);
    EXPECT_EQ(log, (std::vector<std::string>{"fast", "fast", "slow", "fast", "slow done"}));
    EXPECT_EQ(game.Clock().ElapsedMs(), 350u); // the wait moved time on
    sys.KillTimer(fast);
    log.clear();
    const uint64_t before = game.Clock().TickCount();
    game.Run(3600 * 1000); // an hour of game time
    EXPECT_EQ(game.Clock().TickCount() - before, 3600u * 1000);
    EXPECT_EQ(std::count(log.begin(), log.end(), "slow"), 14400);
    EXPECT_EQ(std::count(log.begin(), log.end(), "fast"), 0);
}

TEST(SimView, ParsesEveryControlKindAndOnlyThePlayerRaisesEvents) {
    SimView view(testplugin::TestPlugin::ViewXml());
    EXPECT_EQ(view.Title(), "Test Plugin");
    using K = plimo::decal::ControlKind;
    const std::pair<const char*, K> expected[] = {{"ButtonPing", K::PushButton}, {"CheckOn", K::Checkbox},
                                                  {"ChoiceWhat", K::Choice},     {"EditText", K::Edit},
                                                  {"ListItems", K::List},        {"LabelCount", K::StaticText},
                                                  {"Meter", K::Progress},        {"Book", K::Notebook}};
    for (const auto& [name, kind] : expected) {
        ASSERT_NE(view.Control(name), nullptr) << name;
        EXPECT_EQ(view.Control(name)->Kind(), kind) << name;
    }
    EXPECT_EQ(view.Find("ListItems")->page, "Two");
    EXPECT_EQ(view.List("ListItems")->ColumnCount(), 2);
    EXPECT_EQ(view.Edit("EditText")->Name(), "EditText");
    EXPECT_EQ(view.Checkbox("ButtonPing"), nullptr); // wrong kind
    EXPECT_EQ(view.Control("Nothing"), nullptr);
    EXPECT_EQ(view.Static("LabelCount")->Text(), "Count");

    struct Counter : plimo::decal::IControlEvents {
        int changes = 0, accepted = 0;
        void OnChange(plimo::decal::IControl&) override { ++changes; }
        void OnAccepted(plimo::decal::IControl&) override { ++accepted; }
    } counter;
    auto* check = dynamic_cast<SimCheckbox*>(view.Find("CheckOn"));
    check->Advise(&counter);
    check->SetChecked(true);
    EXPECT_EQ(counter.changes, 0);
    check->Toggle();
    EXPECT_EQ(counter.changes, 1);
    EXPECT_FALSE(check->Checked());
    EXPECT_THROW(SimView("<view><control name='x'></view>"), XmlError);
}

TEST(SimGame, TestPluginLibraryRunsTheContractEndToEnd) {
    testsupport::TempDir dir;
    SimGame game;
    LoadScenario(kSmallWorld, game);
    game.UsePlugin(PLM_TEST_PLUGIN, dir.File("plugin"));
    ASSERT_EQ(game.RegisteredPlugins().size(), 1u); // the plugin registered itself in the host's file
    game.Login("Alpha");
    game.Run(6000);
    const auto chat = game.Rec().Texts("chat");
    ASSERT_GE(chat.size(), 2u);
    EXPECT_EQ(chat[0], "[Test] started");
    EXPECT_EQ(game.Rec().Count("chat", "[Test] logged in as Alpha on Frostfell, 7 items known"), 1u);
    EXPECT_GE(game.Rec().OfKind("action").size(), 7u); // the identify requests
    size_t identified = 0;
    for (const auto& line : chat) identified += line.rfind("[Test] identified ", 0) == 0;
    EXPECT_EQ(identified, 7u);

    game.Say("/ping");
    EXPECT_TRUE(game.Rec().HasText("chat", "[Test] pong"));
    EXPECT_FALSE(game.Rec().HasText("command", "/ping")); // eaten: the game never saw it
    game.Say("hello there");
    EXPECT_TRUE(game.Rec().HasText("gamechat", "You say, \"hello there\""));
    game.ClickButton("ButtonPing");
    EXPECT_TRUE(game.Rec().HasText("chat", "[Test] accepted ButtonPing"));
    game.PressKey(plimo::decal::wm::VkF2, true);
    EXPECT_TRUE(game.Rec().HasText("chat", "[Test] paused"));

    game.Logout();
    game.Run(1000);
    EXPECT_TRUE(game.Rec().HasText("chat", "[Test] saw log off"));
    EXPECT_TRUE(game.Rec().HasText("chat", "[Test] terminating"));
    EXPECT_FALSE(game.Rec().HasText("window", "sinks left after Terminate: 1"));
    EXPECT_EQ(game.Host().SinkCount(), 0u);
}

TEST(Scenario, DemoAccountHasThreeCharactersPacksAChestAndHundredsOfItems) {
    SimGame game;
    const Scenario s = LoadScenarioFile(std::string(PLM_SCENARIO_DIR) + "/demo.json", game);
    auto& world = game.World();
    ASSERT_EQ(world.Accounts().size(), 1u);
    EXPECT_EQ(world.Accounts()[0].characters.size(), 3u);
    size_t carried = 0;
    for (const auto& c : world.Characters()) {
        EXPECT_GE(c->packs.size(), 1u) << c->name;
        carried += world.CarriedBy(*c).size();
    }
    EXPECT_GE(carried, 200u);
    bool chest = false;
    for (auto* o : world.AllObjects()) chest |= o->name == "Storage" && !world.Contents(o->id).empty();
    EXPECT_TRUE(chest);
    EXPECT_FALSE(s.script.empty());
    EXPECT_THROW(LoadScenario("{not json", game), std::runtime_error);
    EXPECT_THROW(LoadScenario(R"({"accounts":[{"name":"a","characters":[{"id":"0x12"}]}]})", game), std::runtime_error);
}

TEST(Bitmap, ForcedChecksumHitsItsTargetAndKeepsTheFileValid) {
    for (uint32_t target : {0x4AE8A4ADu, 0u, 0xFFFFFFFFu}) {
        const std::string bmp = MakeBitmapWithCrc(80, 50, 7, target);
        EXPECT_EQ(Crc32NoFinal(bmp), target);
        EXPECT_EQ(bmp.size(), MakeBitmap(80, 50, 7).size());
    }
}
