#include "plugin/items/MaxStatsClass.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "tests/support/TestSupport.h"

namespace {

using plimo::ItemRecord;
using plimo::MaxStatValues;
using plimo::TMaxStatsClass;

ItemRecord Sword() {
    ItemRecord r;
    r.MaterialName = "Iron";
    r.ItemName = "Sword";
    r.WeaponSkill = "44";
    r.ItemClass = "1";
    r.Mastery = "Sword";
    r.WieldReqAmount = "250";
    r.WieldReqAttribute = "0";
    r.TinkerCount = "0";
    r.Workmanship = "7";
    r.SpellDescriptions = "";
    return r;
}

ItemRecord Wand() {
    ItemRecord r = Sword();
    r.ItemName = "Wand";
    r.WeaponSkill = "0";
    r.ItemClass = "31";
    r.Mastery = "";
    r.WieldReqAmount = "180";
    return r;
}

// The clock of tables that never touch a file.
platform::ManualClock& AnyClock() {
    static platform::ManualClock clock;
    return clock;
}

// A table in a private folder that records what it sends and says.
struct MaxStatsFixture : ::testing::Test {
    testsupport::TempDir dir;
    std::string file = dir.File("MaxStats.dat");
    std::vector<std::string> sent, chat, log;
    platform::ManualClock clock;
    TMaxStatsClass stats{clock, file};

    MaxStatsFixture() { Wire(stats); }
    void Wire(TMaxStatsClass& s) {
        s.OnSendMaxStats = [this](const std::string& t) { sent.push_back(t); };
        s.OnChat = [this](const std::string& t, int) { chat.push_back(t); };
        s.OnDebugLog = [this](const std::string& t) { log.push_back(t); };
    }
    // SetCurrent order: damage bonus, maximum damage, mana conversion, magic defence, melee defence,
    // damage against monsters.
    std::string Text(const ItemRecord& item, double dmg, double meleeD, double magicD = 0) {
        stats.SetCurrent(0, dmg, 0, magicD, meleeD, 0);
        return stats.MaxStatsText(item);
    }
};

TEST(MaxStatsKeys, KindsAndTracking) {
    TMaxStatsClass s{AnyClock()};
    ItemRecord wand = Wand();
    EXPECT_EQ(s.KeyOf(wand), "Caster||180|");
    wand.WieldReqAttribute = " 34 ";
    EXPECT_EQ(s.KeyOf(wand), "WarMagic||180|");
    EXPECT_EQ(s.KeyOf(Sword()), "Weapon|Sword|250|");
    ItemRecord both = Sword();
    both.ItemClass = "31";
    EXPECT_EQ(s.KeyOf(both), "Weapon|Sword|250|");
    ItemRecord armour;
    armour.ArmourLevel = "300";
    EXPECT_EQ(s.KeyOf(armour), "");

    struct Case {
        const char* what;
        void (*change)(ItemRecord&);
        bool tracked;
    };
    const Case cases[] = {
        {"plain", [](ItemRecord&) {}, true},
        {"tinkered", [](ItemRecord& r) { r.TinkerCount = "1"; }, false},
        {"tinker count not exactly 0", [](ItemRecord& r) { r.TinkerCount = " 0"; }, false},
        {"no workmanship", [](ItemRecord& r) { r.Workmanship = "0"; }, false},
        {"workmanship not an integer", [](ItemRecord& r) { r.Workmanship = "007.000 "; }, false},
        {"spell descriptions NM", [](ItemRecord& r) { r.SpellDescriptions = "nm"; }, true},
        {"spell descriptions", [](ItemRecord& r) { r.SpellDescriptions = ",Blood Drinker VI"; }, false},
        {"not a weapon", [](ItemRecord& r) { r.WeaponSkill = "6"; }, false},
    };
    for (const auto& c : cases) {
        ItemRecord r = Sword();
        c.change(r);
        EXPECT_EQ(s.IsTracked(r), c.tracked) << c.what;
    }
}

TEST(MaxStatsValues, SetCurrentZeroesAndRounds) {
    TMaxStatsClass s{AnyClock()};
    s.SetCurrent(0.0001, 0.00005, 4.5, 0.0002, 12.49, 7.5);
    EXPECT_EQ(s.Current(), (MaxStatValues{8, 12, 0.0002, 5, 0, 0}));
    EXPECT_EQ(plimo::MaxStatsEntryText({0, 0, 0, 0, 0, 0}), "0|0|0|0|0|0|");
    EXPECT_EQ(plimo::MaxStatsEntryText({8, 12, 17.5, 0.00001, 1e20, 22.7}), "8|12|17.5|1E-5|1E20|22.7|");
    EXPECT_EQ(plimo::ReadMaxStatsEntry("1|x||4"), (MaxStatValues{1, 0, 0, 4, 0, 0}));
}

TEST_F(MaxStatsFixture, FirstItemOfAKindIsANewMaxSentOnce) {
    EXPECT_EQ(Text(Sword(), 50, 12, 5.5),
              "Iron Sword NEW MAX!!!:  MeD(012.00/012.00) MaD(005.50/005.50) Dmg(050.00/050.00)");
    EXPECT_EQ(sent, std::vector<std::string>{"Weapon|Sword|250|0|12|5.5|0|50|0|"});
    EXPECT_EQ(testsupport::ReadAll(file), "Weapon|Sword|250|\r\n0|12|5.5|0|50|0|\r\n");

    // The same item again is at the maximum, not new, and nothing is sent.
    EXPECT_EQ(Text(Sword(), 50, 12, 5.5),
              "Iron Sword Max:  MeD(012.00/012.00) MaD(005.50/005.50) Dmg(050.00/050.00)");
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(MaxStatsFixture, RaisedBestIsSavedAndSentOnce) {
    Text(Sword(), 50, 40);
    sent.clear();
    EXPECT_EQ(Text(Sword(), 55, 40), "Iron Sword NEW MAX!!!:  MeD(040.00/040.00) Dmg(055.00/055.00)");
    EXPECT_EQ(sent, std::vector<std::string>{"Weapon|Sword|250|0|40|0|0|55|0|"});
    TMaxStatsClass reread(clock, file);
    MaxStatValues best;
    EXPECT_FALSE(reread.PeekMax(Sword(), {0, 40, 0, 0, 55, 0}, best));
    EXPECT_EQ(best, (MaxStatValues{1, 40, 1, 1, 55, 1}));
}

TEST_F(MaxStatsFixture, NearMaxListsInOrderFromNinetySixPercent) {
    Text(Sword(), 50, 40);
    EXPECT_EQ(Text(Sword(), 48, 39), "Iron Sword  Near Max:  MeD(039.00/040.00) Dmg(048.00/050.00)");
    EXPECT_EQ(Text(Sword(), 47.95, 40), "Iron Sword Max:  MeD(040.00/040.00)"); // 95.9 % of 50 is not near
    EXPECT_EQ(Text(Sword(), 50, 38), "Iron Sword Max:  Dmg(050.00/050.00)");
    EXPECT_EQ(Text(Sword(), 10, 10), "");
}

TEST_F(MaxStatsFixture, BestOfOneAndTinkeredItemsShowNothing) {
    EXPECT_EQ(Text(Sword(), 1, 0.5), ""); // bests of 1 are never listed
    ItemRecord tinkered = Sword();
    tinkered.TinkerCount = "2";
    EXPECT_EQ(Text(tinkered, 80, 40), "");
    ItemRecord armour;
    EXPECT_EQ(Text(armour, 80, 40), "");
}

// A best that went through the file or the companion's single-precision column comes back as a
// slightly different double; the item that set it must still be at the maximum, not near it or new.
TEST_F(MaxStatsFixture, ValuesAreComparedInTheirStoredForm) {
    const double magicD = (1.175 - 1) * 100; // 17.499999999999993
    Text(Sword(), 22.7, 0, magicD);
    sent.clear();
    stats.LoadFromCompanion("Weapon|Sword|250|\r\n\xFF"
                            "0|0|17.5|0|22.7000007629395|0|\r\n");
    sent.clear();
    TMaxStatsClass reread(clock, file);
    Wire(reread);
    reread.SetCurrent(0, 22.7, 0, magicD, 0, 0);
    EXPECT_EQ(reread.MaxStatsText(Sword()), "Iron Sword Max:  MaD(017.50/017.50) Dmg(022.70/022.70)");
    EXPECT_TRUE(sent.empty());
}

TEST_F(MaxStatsFixture, CompanionTableMergesKeepingTheHigherValue) {
    Text(Sword(), 60, 30); // local: Weapon|Sword|250| dmg 60 meleeD 30
    Text(Wand(), 0, 20);   // local only: Caster||180|
    sent.clear();
    const std::string companion = plimo::MaxStatsTablePayload({
        {"Weapon", "Sword", 250, {0, 35, 0, 0, 55, 0}},
        {"WarMagic", "", 180, {12, 0, 0, 9, 0, 0}},
    });
    EXPECT_EQ(stats.LoadFromCompanion(companion), 3);
    EXPECT_EQ(chat, std::vector<std::string>{"Loaded MaxStats=3"});
    const auto& t = stats.Table();
    ASSERT_EQ(t.Count(), 3);
    EXPECT_EQ(t.Get(0), "Caster||180|");
    EXPECT_EQ(t.Get(1), "WarMagic||180|");
    EXPECT_EQ(t.GetData(1), "12|0|0|9|0|0|");
    EXPECT_EQ(t.Get(2), "Weapon|Sword|250|");
    EXPECT_EQ(t.GetData(2), "0|35|0|0|60|0|");
    // What the companion lacked or held lower goes back to it.
    EXPECT_EQ(sent,
              (std::vector<std::string>{"Caster||180|0|20|0|0|0|0|", "Weapon|Sword|250|0|35|0|0|60|0|"}));
    TMaxStatsClass reread(clock, file);
    reread.Load();
    EXPECT_EQ(reread.Table().Count(), 3);
}

TEST_F(MaxStatsFixture, OldLayoutFileIsDropped) {
    testsupport::WriteAll(file, "Sword250\r\n1|2|3|4|5|6|\r\n");
    EXPECT_TRUE(stats.Load());
    EXPECT_EQ(stats.Table().Count(), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(MaxStatsFixture, FileFailuresNeverWaitAndAreTriedAgainLater) {
    std::filesystem::create_directory(file); // a folder where the file should be: unreadable, unwritable
    EXPECT_FALSE(stats.Load());
    // A file that could not be read is not overwritten with a table that lacks its entries.
    EXPECT_EQ(Text(Sword(), 50, 40), "Iron Sword NEW MAX!!!:  MeD(040.00/040.00) Dmg(050.00/050.00)");
    EXPECT_TRUE(std::filesystem::is_directory(file));
    EXPECT_FALSE(log.empty());

    // A write that fails is tried again by a later operation once 100 ms have passed, never by waiting.
    std::filesystem::remove(file);
    const std::string missing = dir.File("missing/MaxStats.dat");
    TMaxStatsClass unwritable(clock, missing);
    Wire(unwritable);
    log.clear();
    MaxStatValues best;
    EXPECT_TRUE(unwritable.PeekMax(Sword(), {0, 40, 0, 0, 50, 0}, best)); // a new kind: saved at once
    EXPECT_TRUE(unwritable.SavePending());
    EXPECT_EQ(log, std::vector<std::string>{"MaxStats could not write " + missing});
    std::filesystem::create_directory(dir.File("missing"));
    clock.Advance(99);
    unwritable.StoredMax(Sword());
    EXPECT_TRUE(unwritable.SavePending()); // too soon
    EXPECT_FALSE(std::filesystem::exists(missing));
    clock.Advance(1);
    unwritable.StoredMax(Sword());
    EXPECT_FALSE(unwritable.SavePending());
    EXPECT_EQ(testsupport::ReadAll(missing), "Weapon|Sword|250|\r\n0|40|0|0|50|0|\r\n");
}

// Both sides build a kind's key with one function, so a blank wield amount meets the companion's 0.
TEST_F(MaxStatsFixture, ABlankWieldAmountMeetsTheCompanionsZero) {
    EXPECT_EQ(plimo::MaxStatsKindKey("Caster", "", ""), "Caster||0|");
    EXPECT_EQ(plimo::MaxStatsKindKey("Weapon", "Sword", " NM "), "Weapon|Sword|0|");
    EXPECT_EQ(plimo::MaxStatsKindKey("Caster", "", "180"), "Caster||180|");
    ItemRecord wand = Wand();
    wand.WieldReqAmount = "";
    EXPECT_EQ(stats.KeyOf(wand), "Caster||0|");
    // The companion's row of that kind (amount 0) is found, not added again.
    EXPECT_EQ(stats.LoadFromCompanion(plimo::MaxStatsTablePayload({{"Caster", "", 0, {0, 20, 0, 0, 0, 0}}})),
              1);
    MaxStatValues best;
    EXPECT_FALSE(stats.PeekMax(wand, {0, 20, 0, 0, 0, 0}, best));
    EXPECT_EQ(best.MODmeleeD, 20);

    // A file written with the old key takes the common form; two entries that meet keep the higher values.
    testsupport::WriteAll(file, "Caster|||\r\n0|30|0|0|0|0|\r\nCaster||0|\r\n5|20|0|0|0|0|\r\n");
    TMaxStatsClass reread(clock, file);
    ASSERT_TRUE(reread.Load());
    ASSERT_EQ(reread.Table().Count(), 1);
    EXPECT_EQ(reread.Table().Get(0), "Caster||0|");
    EXPECT_EQ(reread.Table().GetData(0), "5|30|0|0|0|0|");
}

TEST(MaxStatsPayloads, BothDirections) {
    EXPECT_EQ(plimo::MaxStatsUpdatePayload("Weapon|Sword|250|", {8, 12, 17.5, 5, 50, 22}),
              "Weapon|Sword|250|8|12|17.5|5|50|22|");
    const auto row = plimo::ParseMaxStatsUpdate("WarMagic||180|7.5|0.00005|3.25|4.4|x|");
    EXPECT_EQ(row.WeaponSkill, "WarMagic");
    EXPECT_EQ(row.Mastery, "");
    EXPECT_EQ(row.WieldReqAmount, 180);
    EXPECT_EQ(row.Max, (MaxStatValues{8, 0, 3.25, 4, 0, 0}));

    const std::string table =
        plimo::MaxStatsTablePayload({{"Weapon", "Sword", 250, {0, 35, 0, 0, 22.7000007629395, 0}}});
    EXPECT_EQ(table, "Weapon|Sword|250|\r\n\xFF"
                     "0|35|0|0|22.7|0|\r\n");
    const auto entries = plimo::ParseMaxStatsTablePayload("A|1|\r\nB|2|\r\n\xFF"
                                                          "1|\r\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (std::pair<std::string, std::string>{"A|1|", "1|"}));
    EXPECT_EQ(entries[1], (std::pair<std::string, std::string>{"B|2|", ""}));
}

} // namespace
