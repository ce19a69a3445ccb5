#include "plugin/items/IDRequestor.h"
#include "sim/Scenario.h"
#include "sim/SimGame.h"
#include "sim/SimServices.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace acsim;

namespace {
// A logged-in character carrying 25 salvage bags, plus ammunition, on the simulated client.
const char* kWorld = R"({"accounts": [{"name": "a", "characters": [
  {"name": "Quartermaster", "id": 1342177300, "items": [
     {"kind": "salvage", "count": 25},
     {"name": "Arrow", "class": 9, "id": 2000000100, "longs": {"0xD00001A": 3}},
     {"name": "Throwing Axe", "class": 9, "id": 2000000101},
     {"name": "Longbow", "class": 9, "id": 2000000102}]}]}]})";

class NoPlugin : public plimo::decal::IPlugin2 {
public:
    int Initialize(plimo::decal::IPluginSite2*) override { return 0; }
    int Terminate() override { return 0; }
};

struct Fixture {
    testsupport::TempDir dir;
    SimGame game;
    std::unique_ptr<plimo::TIDRequestor> requestor;
    std::vector<int32_t> salvage;
    Fixture() {
        LoadScenario(kWorld, game);
        game.UsePluginFactory([] { return std::make_unique<NoPlugin>(); }, dir.File("plugin"));
        game.Login("Quartermaster");
        game.Run(5000);
        auto& site = game.Host().Site2();
        requestor = std::make_unique<plimo::TIDRequestor>(site.Hooks(), site.World(), site.System().Clock());
        for (auto* o : game.World().CarriedBy(*game.Current()))
            if (o->objectClass == 39) salvage.push_back(o->id);
    }
    // Ids the game was asked to identify since the last call.
    std::vector<int32_t> Asked() {
        std::vector<int32_t> out;
        for (const auto& r : game.Rec().OfKind("action"))
            if (r.text == "identify") out.push_back(r.a);
        game.Rec().Clear();
        return out;
    }
    void Step(uint64_t ms = 1000) {
        requestor->Tick();
        game.Sched().RunFor(ms);
    }
};
} // namespace

TEST(IDRequestor, PacesTenPerStepAndAsksAgainOnlyAfterThePause) {
    Fixture f;
    for (int32_t id : f.salvage) EXPECT_TRUE(f.requestor->Request(id));
    EXPECT_FALSE(f.requestor->Request(f.salvage[0])); // already posted: queued once
    f.game.Timing().identify = 1000000;              // no answers in this test
    struct Expect {
        int step;
        size_t asked;
    } steps[] = {{1, 10}, {2, 10}, {3, 5}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 10}, {12, 10}, {13, 5}};
    std::vector<int32_t> first;
    for (const auto& s : steps) {
        f.Step();
        auto asked = f.Asked();
        std::sort(asked.begin(), asked.end()); // equal due times keep no order among themselves
        EXPECT_EQ(asked.size(), s.asked) << "step " << s.step;
        if (s.step == 1) first = asked;
        if (s.step == 11) {
            EXPECT_EQ(asked, first) << "the longest-waiting ids come first";
        }
    }
    EXPECT_EQ(f.requestor->IDCount(), 25);
}

TEST(IDRequestor, DropsAfterTwelveTriesAndForgetsAnsweredOrVanishedObjects) {
    Fixture f;
    f.game.Timing().identify = 1000000;
    const int32_t never = f.salvage[0], answered = f.salvage[1], vanished = f.salvage[2];
    for (int32_t id : {never, answered, vanished}) f.requestor->Request(id);
    f.Step();
    EXPECT_EQ(f.Asked().size(), 3u);
    f.requestor->Answered(answered);
    f.game.World().RemoveObject(vanished); // destroyed: no longer a valid object
    int asks = 1;
    for (int i = 0; i < 200; ++i) {
        f.Step();
        for (int32_t id : f.Asked()) {
            EXPECT_EQ(id, never);
            ++asks;
        }
    }
    EXPECT_EQ(asks, 12);
    EXPECT_EQ(f.requestor->IDCount(), 0);
    EXPECT_EQ(f.requestor->RequestAbortedCount, 2); // the vanished one and the one never answered
    EXPECT_FALSE(f.requestor->IsQueued(never));
}

TEST(IDRequestor, AmmunitionIsSkippedAndInactiveQueuesNothing) {
    Fixture f;
    f.requestor->NoIDArrowOrQuarrel = true;
    for (int32_t id : {2000000100, 2000000101, 2000000102}) f.requestor->Request(id);
    f.Step();
    EXPECT_EQ(f.Asked(), (std::vector<int32_t>{2000000102}));

    f.requestor->Active = false;
    EXPECT_FALSE(f.requestor->Request(f.salvage[5]));
    f.requestor->Tick();
    EXPECT_TRUE(f.Asked().empty());
}

TEST(IDRequestor, RealAnswersEmptyTheQueue) {
    Fixture f;
    struct Answers : plimo::decal::IEchoEvents {
        plimo::TIDRequestor* r;
        void OnEchoServer(const plimo::decal::IMessage2& m) override {
            if (m.Type() == 0xF7B0 && m.Long("event") == 0xC9) r->Answered(static_cast<int32_t>(m.Long("object")));
        }
    } answers;
    answers.r = f.requestor.get();
    f.game.Host().Site2().Echo()->Advise(&answers);
    for (int32_t id : f.salvage) f.requestor->Request(id);
    // 10, 10 and 5 asked; each step also drops the answers of the step before.
    const int expectedCounts[] = {25, 15, 5, 0};
    for (int expected : expectedCounts) {
        f.Step();
        EXPECT_EQ(f.requestor->IDCount(), expected);
    }
    EXPECT_EQ(f.Asked().size(), 25u);
    f.game.Host().Site2().Echo()->Unadvise(&answers);
}

TEST(IDRequestor, ARequestAfterTheAnswerCameKeepsTheIdToAskAgainWhenDue) {
    Fixture f;
    f.game.Timing().identify = 1000000;
    const int32_t id = f.salvage[0];
    f.requestor->Request(id);
    f.Step();
    EXPECT_EQ(f.Asked(), std::vector<int32_t>{id});
    f.requestor->Answered(id);
    EXPECT_TRUE(f.requestor->Request(id)); // asked for anew before the answer left the queue
    EXPECT_FALSE(f.requestor->Request(id));
    std::vector<int> askedAt;
    for (int step = 2; step <= 12; ++step) {
        f.Step();
        EXPECT_TRUE(f.requestor->IsQueued(id)) << step;
        if (!f.Asked().empty()) askedAt.push_back(step);
    }
    EXPECT_EQ(askedAt, std::vector<int>{11}); // when due again, not at once
}

// A full scan posts every carried item at once; a step queues at most a hundred of them, the rest wait
// (counted, and refused as already posted), and an answer that comes for a waiting id takes it out unasked.
TEST(IDRequestor, AStepQueuesAHundredPostedIdsAndTheRestWait) {
    testsupport::TempDir dir;
    SimGame game;
    LoadScenario(R"({"accounts": [{"name": "a", "characters": [
      {"name": "Hoarder", "id": 1342177301, "items": [{"kind": "varied", "count": 101}],
       "packs": [{"name": "Pack", "items": [{"kind": "varied", "count": 24}]},
                 {"name": "Pack", "items": [{"kind": "varied", "count": 24}]},
                 {"name": "Pack", "items": [{"kind": "varied", "count": 24}]}]}]}]})",
                 game);
    game.UsePluginFactory([] { return std::make_unique<NoPlugin>(); }, dir.File("plugin"));
    game.Login("Hoarder");
    game.Run(5000);
    game.Timing().identify = 1000000; // no answers from the game
    auto& site = game.Host().Site2();
    plimo::TIDRequestor requestor(site.Hooks(), site.World(), site.System().Clock());
    std::vector<int32_t> ids;
    for (auto* o : game.World().CarriedBy(*game.Current())) ids.push_back(o->id);
    ASSERT_GT(ids.size(), 150u);
    for (int32_t id : ids) requestor.Request(id);
    requestor.Tick();
    EXPECT_EQ(requestor.IDCount(), static_cast<int>(ids.size()));
    EXPECT_EQ(requestor.WaitingCount(), static_cast<int>(ids.size()) - 100);
    EXPECT_TRUE(requestor.IsQueued(ids.back()));        // waiting counts as queued
    EXPECT_FALSE(requestor.Request(ids.back()));         // and as posted
    requestor.Answered(ids[150]);                        // answered before it was queued
    requestor.Tick();
    EXPECT_EQ(requestor.IDCount(), static_cast<int>(ids.size()) - 1);
    EXPECT_EQ(requestor.WaitingCount(), std::max(0, static_cast<int>(ids.size()) - 201));
    EXPECT_FALSE(requestor.IsQueued(ids[150]));
}
