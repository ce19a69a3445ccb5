// Subsystems as the hub holds them: a subsystem made only in a test reaches the hub's timer, its command
// table, the panel and the shutdown through the subsystem table alone; the real table's subsystems work
// without a panel; the subsystems stop in the order of the shutdown list.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "shared/InventoryInfo.h"
#include "tests/plugin/PluginFixture.h"

using namespace plugintest;
namespace C = shared::ToCompanion;

namespace {

constexpr int32_t kSword = 2000000001;

// A subsystem that exists only in this test. It takes the mule's name, so the hub runs it where its timer
// and command tables name the mule; it registers a handler for a panel button of its own choosing.
class TestMule final : public plimo::TSubsystem {
public:
    std::vector<std::string>& trace;
    // Runs at its timer step; what it answers ends the tick or not.
    std::function<bool()> atTimerStep = [] { return false; };

    explicit TestMule(std::vector<std::string>& t) : trace(t) {}
    void Start(plimo::TPluginContext& ctx) override {
        trace.push_back("start");
        ctx.Panel->On("ButtonChiefStackIt", plimo::TControlEvent::Accepted,
                      [this](const plimo::TPanelEvent&) { trace.push_back("panel ButtonChiefStackIt"); });
    }
    bool TimerStep(const plimo::TTick& tick) override {
        trace.push_back(std::string("timer ") + tick.Step);
        return atTimerStep();
    }
    void ChatCommand(std::string_view word, const std::string& text) override {
        trace.push_back("command " + std::string(word) + " " + text);
    }
    void Stop() override { trace.push_back("stop"); }
};

size_t Count(const std::vector<std::string>& trace, const std::string& entry) {
    return static_cast<size_t>(std::count(trace.begin(), trace.end(), entry));
}

} // namespace

TEST(Subsystems, ASubsystemOfATestGetsItsTimerStepCommandPanelEventAndStopWithoutAHubChange) {
    PluginFixture f;
    std::vector<std::string> trace;
    TestMule* mule = nullptr;
    f.subsystems = {{plimo::sub::Mule, 19, [&] {
                         auto m = std::make_unique<TestMule>(trace);
                         mule = m.get();
                         return m;
                     }}};
    f.StartCompanion();
    f.LoginAndWait();
    ASSERT_NE(mule, nullptr);
    EXPECT_EQ(trace.front(), "start");
    f.game.Run(3000);
    EXPECT_GE(Count(trace, "timer 12"), 3u);

    // Its place in the tick is step 12: after the companion's messages (6) and the heartbeat (11), before
    // the information of a new selection (14), which does not run on a tick the step ends.
    f.game.ToggleCheckbox("checkboxInventoryAutoInfo");
    f.game.Select(kSword);
    f.companion->channel.SendToPlugin(shared::PluginCaption("Frostfell", "Alpha"),
                                      shared::BuildServerToonsAnswer({"1342177281"}));
    size_t heartbeatsAtStep = 0, toonsAtStep = 0;
    const size_t heartbeatsBefore = f.companion->CountOf(C::Heartbeat);
    mule->atTimerStep = [&] {
        heartbeatsAtStep = f.companion->CountOf(C::Heartbeat);
        toonsAtStep = static_cast<size_t>(f.Hub()->ToonIdsOnServer()->Count());
        return true;
    };
    f.game.Run(1000);
    EXPECT_EQ(heartbeatsAtStep, heartbeatsBefore + 1);
    EXPECT_EQ(f.companion->CountOf(C::Heartbeat), heartbeatsAtStep);
    EXPECT_EQ(toonsAtStep, 1u);
    EXPECT_EQ(f.companion->CountOf(C::ItemInfo), 0u);
    mule->atTimerStep = [] { return false; };
    f.game.Run(1000);
    EXPECT_EQ(f.companion->CountOf(C::ItemInfo), 1u);

    // Its chat commands ("/Mule" and "/ShowStorageInfo" name the mule) and its panel handler.
    f.game.Say("/Mule now");
    f.game.Say("/ShowStorageInfo");
    f.game.ClickButton("ButtonChiefStackIt");
    EXPECT_EQ(Count(trace, "command /Mule /Mule now"), 1u);
    EXPECT_EQ(Count(trace, "command /ShowStorageInfo /ShowStorageInfo"), 1u);
    EXPECT_EQ(Count(trace, "panel ButtonChiefStackIt"), 1u);
    EXPECT_EQ(f.ChatCount("/Mule: not built yet (mule)."), 0u);
    // A subsystem the table does not hold answers for itself: not built yet.
    f.game.Say("/Inventory");
    EXPECT_EQ(f.ChatCount("/Inventory: not built yet (inventory tracker)."), 1u);

    // Shutdown stops it once; after that nothing reaches it.
    f.game.Logout();
    f.game.Run(2000);
    EXPECT_EQ(trace.back(), "stop");
    EXPECT_EQ(Count(trace, "stop"), 1u);
}

// A subsystem that could not start answers its commands with why, not as if it were not built.
TEST(Subsystems, OneThatCouldNotStartSaysSoAndWhyWhenItsCommandIsTyped) {
    class Broken final : public plimo::TSubsystem {
    public:
        void Start(plimo::TPluginContext&) override { throw std::runtime_error("the pack list cannot be read"); }
    };
    PluginFixture f;
    f.subsystems = {{plimo::sub::Mule, 19, [] { return std::make_unique<Broken>(); }}};
    f.LoginAndWait();
    f.game.Say("/Mule");
    EXPECT_EQ(f.ChatCount("/Mule: could not start (mule): the pack list cannot be read."), 1u);
    EXPECT_EQ(f.ChatCount("/Mule: not built yet (mule)."), 0u);
}

TEST(Subsystems, GradingReadsItsOptionsFromTheConfigurationWithoutAPanel) {
    PluginFixture f;
    f.StartCompanion();
    f.LoginAndWait();
    f.game.Run(3000);
    auto* config = f.Hub()->AppConfigClass();
    ASSERT_NE(config, nullptr);
    // The sword's grade as the companion receives it with the record of an identify answer.
    auto gradeOfAnswer = [&f] {
        const size_t from = f.companion->Received().size();
        f.game.Host().Site2().Hooks()->RequestIdentify(kSword);
        f.game.Run(1000);
        std::optional<std::string> grade;
        const auto& got = f.companion->Received();
        for (size_t i = from; i < got.size(); ++i)
            if (got[i].Code == C::ItemSeen)
                if (auto item = shared::ParseItem(got[i].Text); item && item->GUID == std::to_string(kSword))
                    grade = item->UberGrade;
        return grade;
    };

    // The panel goes away; the configuration still says to grade, and to show every item, not only the
    // majors, epics and legendaries.
    f.Hub()->Controls().DisconnectAll({});
    f.Hub()->Controls().ForgetControls();
    EXPECT_FALSE(f.Hub()->Context().Ticked("checkboxUbersEnable"));
    ASSERT_TRUE(config->Flag(plimo::cfg::UbersEnable));
    for (const auto& only : {plimo::cfg::UbersMajor, plimo::cfg::UbersEpic, plimo::cfg::UbersLegendary})
        config->SetFlag(only, false);
    const size_t chat = f.game.Rec().OfKind("chat").size();
    const auto graded = gradeOfAnswer();
    ASSERT_TRUE(graded.has_value());
    EXPECT_EQ(graded->size(), 6u); // "000.00"
    EXPECT_GT(f.game.Rec().OfKind("chat").size(), chat);

    // Switched off in the configuration, the next answer is not graded.
    config->SetFlag(plimo::cfg::UbersEnable, false);
    EXPECT_EQ(gradeOfAnswer(), std::optional<std::string>(""));
}

TEST(Subsystems, TheyStopInTheOrderOfTheShutdownListAndAreFreedAfterAll) {
    PluginFixture f;
    std::vector<std::string> trace;
    struct Recorder final : plimo::TSubsystem {
        std::vector<std::string>& trace;
        std::string name;
        bool failStart;
        Recorder(std::vector<std::string>& t, std::string n, bool fail)
            : trace(t), name(std::move(n)), failStart(fail) {}
        ~Recorder() override { trace.push_back("free " + name); }
        void Start(plimo::TPluginContext&) override {
            if (failStart) throw std::runtime_error("cannot start");
        }
        void Stop() override { trace.push_back("stop " + name); }
    };
    auto row = [&](plimo::TSubsystemName name, int stopOrder, bool failStart = false) {
        return plimo::TSubsystemRow{name, stopOrder, [&trace, name, failStart] {
                                        return std::make_unique<Recorder>(trace, name.Name, failStart);
                                    }};
    };
    // Creation order: HUDs, crafting, markers; the shutdown list: crafting, HUDs, markers. The mule cannot
    // start: it is left out of every call and only freed.
    f.subsystems = {row(plimo::sub::HudService, 26), row(plimo::sub::Chief, 3), row(plimo::sub::Markers, 27),
                    row(plimo::sub::Mule, 19, true)};
    f.LoginAndWait();
    EXPECT_NE(f.DebugLog().find("Exception in Start TMuleClass cannot start"), std::string::npos);
    EXPECT_EQ(f.Hub()->Subsystems().Find(plimo::sub::Mule.Name), nullptr);
    f.game.Logout();
    f.game.Run(2000);
    EXPECT_EQ(trace,
              (std::vector<std::string>{"stop TChief", "stop THudService", "stop TD3DClass", "free TD3DClass",
                                        "free TChief", "free THudService", "free TMuleClass"}));
}
