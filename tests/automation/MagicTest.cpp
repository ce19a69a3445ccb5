// The vitals recovery, the spell caster and the buff upkeep against a character of the test's own: the
// choose-and-act table with its level boundaries, what the game's lines say of a cast, the buff file, the
// best castable spell and the recast of the buff that runs low.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "plugin/automation/BuffingClass.h"
#include "plugin/automation/MagicHost.h"
#include "plugin/automation/RecoverClass.h"
#include "plugin/automation/SpellCastClass.h"
#include "tests/support/TestSupport.h"

namespace {

using plimo::kHealth;
using plimo::kMana;
using plimo::kStamina;
using Lines = std::vector<std::string>;
// The id the character reports as its own. Cast leaves off the " on <id>" suffix only for this
// target, while UseOn always prints the target, so "use 77 on 100" in the tables means a kit used
// on oneself.
constexpr int32_t kMe = 100;

// A character: vitals, skills, spells, enchantments and stances; every game action is written down.
struct Character final : plimo::IMagicHost {
    // Current and maximum vitals are indexed by vital number, and slot 0 is never read. The cases
    // show that index 1 is health, 2 is stamina and 3 is mana: stamina's case lowers index 2 and
    // expects kStamina.
    int cur[4] = {0, 400, 300, 400};
    int max[4] = {0, 400, 300, 400};
    // SkillByName returns this only for "Life Magic". At 275, LifeMagicLevel gives 6, because 6
    // covers 270 to 319. Setting it to -1 makes the character lack the skill.
    int lifeMagic = 275;
    // SkillById reports -1 for any id missing from this map.
    std::map<int32_t, int> skills{{31, 400}, {32, 400}, {33, 275}, {34, 400}};
    // Spell appends here, so each spell's id is its 1-based position.
    std::vector<plimo::decal::SpellInfo> spells;
    std::set<int32_t> learned;
    std::vector<plimo::decal::Enchantment> enchantments;
    // ItemCount reads these and gives 0 for any other name. The buff test shows that 10 Prismatic
    // Tapers are enough to cast and 9 are not.
    std::map<std::string, int64_t> items{{"Platinum Scarab", 5},
                                         {"Prismatic Taper", 50},
                                         {"Silver Scarab", 5},
                                         {"Pyreal Scarab", 5},
                                         {"Copper Scarab", 5}};
    // RestKey sets stance to 20 and PeaceMode sets combat back to 1. The cases use combat 8 when
    // the caster is up and 2 for a melee weapon.
    int stance = 0, combat = 1;
    bool busy = false;
    // FirstHealingKit hands this back; 0 stands for no kit at all, as the lack-of-kit test shows.
    int32_t kit = 0;
    // Every game action is logged here as text, so tests compare what was done with a plain list
    // of lines.
    Lines actions;

    // A spell of the table; learned unless told otherwise.
    int32_t Spell(const std::string& name, const std::string& school = "Life Magic", int difficulty = 0,
                  bool known = true) {
        plimo::decal::SpellInfo s;
        // Ids run 1..n in the order of the calls. Later code depends on this: learned.erase(7) and
        // erase(8) unlearn the seventh and eighth spells added.
        s.id = static_cast<int32_t>(spells.size()) + 1;
        s.name = name;
        s.school = school;
        s.difficulty = difficulty;
        spells.push_back(s);
        // A spell added with known false still resolves through SpellById and SpellByName, but
        // Learned reports it as not learned.
        if (known) learned.insert(s.id);
        return s.id;
    }
    std::string NameOf(int32_t id) const {
        for (const auto& s : spells)
            if (s.id == id) return s.name;
        // An unknown id, 0 included, gives "?". A lookup that found nothing therefore never
        // compares equal to a real spell name.
        return "?";
    }

    int32_t CharacterId() override { return kMe; }
    int VitalCurrent(int v) override { return cur[v]; }
    int VitalMax(int v) override { return max[v]; }
    int SkillByName(const std::string& name) override { return name == "Life Magic" ? lifeMagic : -1; }
    // count is checked before operator[], so looking up a missing id never inserts it into the
    // map.
    int SkillById(int32_t id) override { return skills.count(id) ? skills[id] : -1; }
    bool Learned(int32_t id) override { return learned.count(id) != 0; }
    // The list is returned by value on each call, so Buffs::Left can edit it between upkeep
    // passes.
    std::vector<plimo::decal::Enchantment> Enchantments() override { return enchantments; }
    int ActionStance() override { return stance; }
    int CombatMode() override { return combat; }
    bool Busy() override { return busy; }
    int64_t ItemCount(const std::string& name) override { return items.count(name) ? items[name] : 0; }
    int32_t FirstHealingKit() override { return kit; }
    std::optional<plimo::decal::SpellInfo> SpellById(int32_t id) override {
        for (const auto& s : spells)
            if (s.id == id) return s;
        return std::nullopt;
    }
    std::optional<plimo::decal::SpellInfo> SpellByName(const std::string& name) override {
        for (const auto& s : spells)
            if (s.name == name) return s;
        return std::nullopt;
    }
    void Cast(int32_t spell, int32_t target) override {
        // For a creature target the log line carries its id, for example "cast Strength Self VI on
        // 555".
        actions.push_back("cast " + NameOf(spell) + (target == kMe ? "" : " on " + std::to_string(target)));
    }
    void UseOn(int32_t item, int32_t target) override {
        actions.push_back("use " + std::to_string(item) + " on " + std::to_string(target));
    }
    // The game lays a character at peace down.
    void RestKey() override {
        actions.push_back("rest");
        // Stance 20 is what makes the recover code see the character as lying down. Because of it,
        // a second tick during the same cycle presses no second rest key.
        stance = 20;
    }
    void PeaceMode() override {
        actions.push_back("peace");
        // Returning combat to 1 is what lets the tick after "peace" go on to rest in the weapon
        // test.
        combat = 1;
    }
};

// Per-vital settings for indices 1 to 3. The via strings used by the tests are "Rest", "KIT",
// "Magic", "Pot" and the empty string for no method.
struct Vitals {
    int below[4] = {0, 0, 0, 0};
    int until[4] = {0, 0, 0, 0};
    std::string via[4];
};

// The clock, the character and the settings are declared before recover. recover is built from
// references to them, and members initialise in declaration order.
struct Recovery {
    platform::ManualClock clock;
    Character me;
    Vitals settings;
    plimo::TRecoverClass recover{me, clock};
    Lines chat;
    // Both flags are passed to RecoverTick by reference. The tick itself raises or keeps them, and
    // the cases check them afterwards as wandOut and busy.
    bool wandUp = false, busy = false;

    Recovery() {
        // The lambda captures this and rebuilds the settings on every call. Changes a test makes
        // to settings after construction are therefore seen on the next tick.
        recover.Settings = [this] {
            plimo::TRecoverSettings s;
            for (int v = 1; v <= 3; ++v) {
                s.Below[static_cast<size_t>(v)] = settings.below[v];
                s.Until[static_cast<size_t>(v)] = settings.until[v];
                s.Via[static_cast<size_t>(v)] = settings.via[v];
            }
            return s;
        };
        recover.OnChat = [this](const std::string& text, int) { chat.push_back(text); };
        // The spells of every level of the three vitals; Heal Self VI is not learned.
        for (const char* base : {"Heal Self", "Revitalize Self", "Stamina to Mana Self"})
            for (const char* level : {" I", " II", " III", " IV", " V", " VI"})
                me.Spell(std::string(base) + level, "Life Magic", 0,
                         std::string(base) + level != "Heal Self VI");
        // These seventh-level names are what LevelSpellName returns at level 7, once Life Magic
        // reaches 320.
        for (const char* seven : {"Adja's Intervention", "Robustification", "Meditative Trance"})
            me.Spell(seven);
    }
    bool Tick() {
        // One recovery pass, then the clock moves one second, so consecutive ticks are 1000 ms
        // apart as the recover code sees them.
        const bool recovering = recover.RecoverTick(wandUp, busy);
        clock.Advance(1000);
        return recovering;
    }
};

} // namespace

// ---------------------------------------------------------------- vitals recovery

TEST(VitalsLevels, LifeMagicPicksTheSpellLevelAtItsBoundaries) {
    // Pairs of (skill, expected level). They check both sides of each boundary at 50, 100, 150,
    // 200, 270 and 320, with 0 still at level 1 and 999 still at 7.
    const std::pair<int, int> levels[] = {{0, 1},   {49, 1},  {50, 2},  {99, 2},  {100, 3},
                                          {149, 3}, {150, 4}, {199, 4}, {200, 5}, {269, 5},
                                          {270, 6}, {319, 6}, {320, 7}, {999, 7}};
    for (const auto& [skill, level] : levels)
        EXPECT_EQ(plimo::LifeMagicLevel(skill), level) << skill;
    // At level 4 the base name gets " IV" appended. At 7 the second name is returned whole.
    EXPECT_EQ(plimo::LevelSpellName("Heal Self", "Adja's Intervention", 4), "Heal Self IV");
    EXPECT_EQ(plimo::LevelSpellName("Heal Self", "Adja's Intervention", 7), "Adja's Intervention");

    // At 275 the level is 6; Heal Self VI is not learned, so V is cast; without Life Magic there is none.
    Recovery r;
    // The mana spell stays at VI because only Heal Self VI was left unlearned.
    EXPECT_EQ(r.me.NameOf(r.recover.HealSpell()), "Heal Self V");
    EXPECT_EQ(r.me.NameOf(r.recover.ManaSpell()), "Stamina to Mana Self VI");
    // 320 is the first value at level 7, so the stamina spell becomes the seventh-level name.
    r.me.lifeMagic = 320;
    EXPECT_EQ(r.me.NameOf(r.recover.StaminaSpell()), "Robustification");
    r.me.lifeMagic = -1;
    // With no Life Magic there is no level, and HealSpell returns 0.
    EXPECT_EQ(r.recover.HealSpell(), 0);
}

struct VitalsCase {
    const char* name;
    int below[4], until[4];
    // A null via entry is turned into an empty string when the case is applied.
    const char* via[4];
    int cur[4];
    int combat;
    bool wandUp;
    // What one tick does: the game actions, whether it recovers, whether the caster must be raised, and
    // the vital it works on.
    Lines actions;
    // wandOut is the expected value of wandUp after the tick, not before it.
    bool recovering, wandOut;
    // The vital the cycle works on, as CycleVital reports it; 0 means no cycle.
    int vital;
};

TEST(VitalsChooseAndAct, OneTickActsOnTheRightVitalByItsMethod) {
    // Maxima: health 400, stamina 300, mana 400. Life Magic 275.
    // One case a line.
    // clang-format off
    const VitalsCase cases[] = {
        {"health under Below rests at peace", {0, 100, 0, 0}, {}, {"", "Rest", "", ""}, {0, 80, 300, 400}, 1, false,
         {"rest"}, true, false, kHealth},
        {"all fine: nothing", {0, 100, 100, 100}, {}, {"", "Rest", "Rest", "Rest"}, {0, 400, 300, 400}, 1, false,
         {}, false, false, 0},
        {"a kit on oneself", {0, 100, 0, 0}, {}, {"", "KIT", "", ""}, {0, 80, 300, 400}, 1, false, {"use 77 on 100"},
         true, false, kHealth},
        {"magic raises the caster first", {0, 100, 0, 0}, {}, {"", "Magic", "", ""}, {0, 80, 300, 400}, 1, false, {},
         true, true, kHealth},
        {"magic with the caster up casts the learned level", {0, 100, 0, 0}, {}, {"", "Magic", "", ""},
         {0, 80, 300, 400}, 8, true, {"cast Heal Self V"}, true, true, kHealth},
        {"with the wand up and out of magic mode nothing goes", {0, 100, 0, 0}, {}, {"", "Magic", "", ""},
         {0, 80, 300, 400}, 1, true, {}, false, true, 0},
        {"the lowest against its Until first", {0, 350, 0, 200}, {}, {"", "KIT", "", "Magic"}, {0, 300, 300, 100}, 8,
         false, {"cast Stamina to Mana Self VI"}, true, true, kMana},
        {"stamina last, by its own default", {0, 0, 200, 0}, {}, {"", "", "Magic", ""}, {0, 400, 150, 400}, 8,
         false, {"cast Revitalize Self VI"}, true, true, kStamina},
        {"a Below above the maximum is the maximum", {0, 500, 0, 0}, {0, 1000, 0, 0}, {"", "Rest", "", ""},
         {0, 400, 300, 400}, 1, false, {}, false, false, 0},
        {"stamina by Pot has nothing to act with", {0, 0, 200, 0}, {}, {"", "", "Pot", ""}, {0, 400, 100, 400}, 1,
         false, {}, false, false, 0},
        {"no method chosen", {0, 100, 0, 0}, {}, {"", "", "", ""}, {0, 80, 300, 400}, 1, false, {}, false, false, 0},
    };
    // clang-format on
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Each case runs on a fresh fixture, so no cycle, rest or message carries over from the
        // case before.
        Recovery r;
        // Kit id 77 is what the "KIT" case expects to see in "use 77 on 100".
        r.me.kit = 77;
        r.me.combat = tc.combat;
        r.wandUp = tc.wandUp;
        for (int v = 1; v <= 3; ++v) {
            r.settings.below[v] = tc.below[v];
            r.settings.until[v] = tc.until[v];
            r.settings.via[v] = tc.via[v] ? tc.via[v] : "";
            r.me.cur[v] = tc.cur[v];
        }
        EXPECT_EQ(r.Tick(), tc.recovering);
        // Busy is expected only when the tick recovers, and then only if the combat mode is 8 or
        // the wand was not already up. The "magic raises the caster first" case is busy with no
        // action; the wand-up case outside mode 8 recovers nothing and is not busy.
        EXPECT_EQ(r.busy, tc.recovering && (tc.combat == 8 || !tc.wandUp));
        EXPECT_EQ(r.me.actions, tc.actions);
        EXPECT_EQ(r.wandUp, tc.wandOut);
        EXPECT_EQ(r.recover.CycleVital(), tc.vital);
    }
}

TEST(VitalsChooseAndAct, UntilDefaultsToMostOfTheMaximumAndNeverExceedsIt) {
    Recovery r;
    r.settings.below[kHealth] = 100;
    r.recover.RefreshVitals();
    // Only Below is set for health. The targets come from the defaults: 360 of 400 for health, 225
    // of 300 for stamina and 360 of 400 for mana.
    EXPECT_EQ(r.recover.Target(kHealth), 360);
    EXPECT_EQ(r.recover.Target(kStamina), 225);
    EXPECT_EQ(r.recover.Target(kMana), 360);
    r.settings.below[kHealth] = 500;
    r.settings.until[kHealth] = 1000;
    r.settings.until[kMana] = 50;
    r.settings.below[kMana] = 80;
    r.recover.RefreshVitals();
    // Both Below 500 and Until 1000 are cut to the maximum of 400.
    EXPECT_EQ(r.recover.Below(kHealth), 400);
    EXPECT_EQ(r.recover.Target(kHealth), 400);
    // Until 50 lies under Below 80, so the target is lifted to 80.
    EXPECT_EQ(r.recover.Target(kMana), 80); // a cycle goes at least as far as where it starts
    // The crafter may ask for more than Until, never more than the maximum.
    r.recover.RequestRecovery(kMana, 300);
    EXPECT_EQ(r.recover.Target(kMana), 300);
    r.recover.RequestRecovery(kMana, 900);
    EXPECT_EQ(r.recover.Target(kMana), 400);
}

TEST(VitalsChooseAndAct, ACycleGoesOnUntilItsVitalReachesUntilThenStops) {
    Recovery r;
    r.settings.below[kHealth] = 100;
    r.settings.until[kHealth] = 200;
    r.settings.via[kHealth] = "Rest";
    r.me.cur[kHealth] = 80;
    EXPECT_TRUE(r.Tick());
    EXPECT_EQ(r.me.actions, Lines{"rest"});
    // Above Below, under Until: still recovering, lying down already (no second key).
    r.me.cur[kHealth] = 150;
    EXPECT_TRUE(r.Tick());
    EXPECT_TRUE(r.busy);
    EXPECT_TRUE(r.recover.Resting());
    r.me.cur[kHealth] = 199;
    EXPECT_TRUE(r.Tick());
    EXPECT_EQ(r.me.actions, Lines{"rest"});
    // Reaching Until exactly ends the cycle: 200 against an Until of 200 stops it.
    r.me.cur[kHealth] = 200;
    EXPECT_FALSE(r.Tick());
    EXPECT_FALSE(r.busy);
    EXPECT_FALSE(r.recover.Resting());
    EXPECT_EQ(r.recover.CycleVital(), 0);
    // A new drop starts a new cycle.
    r.me.cur[kHealth] = 90;
    // A bare RecoverTick without the clock step is enough for a drop to 90, under Below 100, to
    // start a new cycle.
    r.recover.RecoverTick(r.wandUp, r.busy);
    EXPECT_TRUE(r.recover.Recovering());
}

TEST(VitalsChooseAndAct, NothingToActWithIsSaidOnceAndLeavesNobodyBusy) {
    Recovery r;
    r.settings.below[kHealth] = 100;
    r.settings.via[kHealth] = "KIT";
    r.me.cur[kHealth] = 50;
    // With "KIT" and kit 0 each tick returns false, sets nobody busy and clears the need to
    // recover. The lack is reported only on the first tick.
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(r.Tick());
        EXPECT_FALSE(r.busy);
        EXPECT_FALSE(r.recover.NeedsRecovery());
    }
    EXPECT_EQ(r.chat, Lines{"Nothing to recover health with."});
    // A kit turns up: it is used, and a later lack is said again.
    r.me.kit = 9;
    EXPECT_TRUE(r.Tick());
    EXPECT_EQ(r.me.actions, Lines{"use 9 on 100"});
    r.me.kit = 0;
    EXPECT_FALSE(r.Tick());
    EXPECT_EQ(r.chat.size(), 2u);
}

// Only a character at peace lies down: one with a weapon out puts it away first, then rests.
TEST(VitalsChooseAndAct, RestingPutsAWeaponAwayFirst) {
    Recovery r;
    r.settings.below[kHealth] = 100;
    r.settings.via[kHealth] = "Rest";
    r.me.cur[kHealth] = 50;
    // The first tick only puts the weapon away. PeaceMode sets combat to 1, so the second tick
    // rests.
    r.me.combat = 2; // melee
    EXPECT_TRUE(r.Tick());
    EXPECT_TRUE(r.Tick());
    EXPECT_EQ(r.me.actions, (Lines{"peace", "rest"}));
}

TEST(VitalsChooseAndAct, AMagicActionWaitsWhileTheGameIsBusy) {
    Recovery r;
    r.settings.below[kMana] = 200;
    r.settings.via[kMana] = "Magic";
    r.me.cur[kMana] = 100;
    r.me.combat = 8;
    r.wandUp = true;
    // The caster is up in mode 8, so the first tick casts at once.
    EXPECT_TRUE(r.Tick());
    r.me.busy = true;
    // While the game is busy the tick still reports recovering but casts nothing new, so only the
    // first cast is in the log.
    EXPECT_TRUE(r.Tick());
    EXPECT_EQ(r.me.actions, Lines{"cast Stamina to Mana Self VI"});
    r.me.busy = false;
    EXPECT_TRUE(r.Tick());
    // Once the game is free the next tick casts again, making two casts.
    EXPECT_EQ(r.me.actions.size(), 2u);
}

// ---------------------------------------------------------------- what the game says of a cast

TEST(CastRecognition, TheGamesLinesAndErrorsSayHowACastWent) {
    struct Case {
        // where picks the reader. colour reaches only the chat reader; status lines carry none,
        // and errors are plain numbers.
        const char* where; // chat, status or error
        const char* text;
        int colour;
        const char* failure;
        bool success;
    };
    // Every line is read as the answer to a cast of "Strength Self VI". A success line for Armor
    // Self VI is therefore neither success nor failure. Case differences are ignored, and lines
    // spoken by people or on channels never count, whatever they quote. Error 5 maps to no text.
    const Case cases[] = {
        {"chat", "You cast Strength Self VI on yourself", 7, "", true},
        {"chat", "You cast Strength Self VI on yourself, refreshing Strength Self VI", 7, "", true},
        {"chat", "You cast Strength Self VI on yourself, surpassing Strength Self V", 7, "", true},
        {"chat", "You cast Strength Self VI on yourself, but it is surpassed by Might of the Lugians", 7, "",
         true},
        {"chat", "you cast strength self vi on Drudge", 7, "", true},
        {"chat", "You cast Armor Self VI on yourself", 7, "", false},
        {"chat", "Drudge resists your spell", 7, "Resist", false},
        {"chat", "Drudge is an invalid target.", 0, "Invalid Target", false},
        {"chat", "You don't have enough Mana to cast this spell.", 0, "not enough mana.", false},
        {"chat", "You fail to summon the portal!", 0, "fail to summon the portal", false},
        // What people say never counts.
        {"chat", "Bob says, \"Drudge resists your spell\"", 2, "", false},
        {"chat", "Bob tells you, \"You cast Strength Self VI on yourself\"", 3, "", false},
        {"chat", "[Trade] Bob says, \"is an invalid target\"", 8, "", false},
        {"status", "Drudge resists your spell", 0, "Resist", false},
        {"status", "Your target is out of range!", 0, "Your target is out of range!", false},
        {"status", "You do not have all of this spell's components.", 0, "Need comps.", false},
        {"status", "The Wand has no appropriate targets equipped for this spell.", 0, "Invalid Target",
         false},
        {"status", "You cast Strength Self VI on yourself", 0, "", true},
        {"error", "1026", 0, "Your spell fizzled.", false},
        {"error", "1024", 0, "You do not have all the components for this spell.", false},
        {"error", "1025", 0, "You do not have enough Mana to cast this spell.", false},
        {"error", "29", 0, "You are too busy!", false},
        {"error", "1022", 0, "You do not know that spell!", false},
        {"error", "5", 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.where) + ": " + c.text);
        const std::string where = c.where;
        plimo::TCastLine line;
        if (where == "chat")
            line = plimo::ReadCastChatLine(c.text, c.colour, "Strength Self VI");
        else if (where == "status")
            line = plimo::ReadCastStatusLine(c.text, "Strength Self VI");
        else
            line.Failure = plimo::CastErrorText(std::stoi(c.text));
        EXPECT_EQ(line.Failure, c.failure);
        EXPECT_EQ(line.Success, c.success);
    }
}

TEST(SpellCast, AFailureIsRetriedWithTheSameSpellAndEveryCastStartsUnanswered) {
    platform::ManualClock clock;
    Character me;
    const int32_t strength = me.Spell("Strength Self VI", "Creature Enchantment");
    const int32_t armor = me.Spell("Armor Self VI", "Creature Enchantment");
    plimo::TSpellCastClass caster(me, clock);
    Lines chat;
    caster.OnChat = [&](const std::string& text, int) { chat.push_back(text); };

    // Casting on kMe logs no target and leaves the caster waiting for an answer.
    caster.Cast("100", 0, kMe, strength);
    EXPECT_TRUE(caster.Waiting());
    // An error that arrives while waiting marks the cast failed and keeps its text.
    caster.GameError(1026);
    EXPECT_TRUE(caster.Failed());
    EXPECT_EQ(caster.FailureText(), "Your spell fizzled.");
    // The retry casts the same spell again, clears the failure and counts 1. The log therefore
    // holds two identical casts.
    caster.RetryCast();
    EXPECT_EQ(caster.RetryCount(), 1);
    EXPECT_FALSE(caster.Failed());
    EXPECT_EQ(me.actions, (Lines{"cast Strength Self VI", "cast Strength Self VI"}));
    // Another spell's line is shown and the cast is still awaited; its own line ends the wait.
    caster.ChatText("You cast Armor Self VI on yourself", 7);
    // A line about another spell is passed on, prefixed with the awaited spell's name and a colon.
    EXPECT_EQ(chat, Lines{"Strength Self VI:You cast Armor Self VI on yourself"});
    EXPECT_TRUE(caster.Waiting());
    caster.ChatText("You cast Strength Self VI on yourself, refreshing Strength Self VI", 7);
    EXPECT_TRUE(caster.Succeeded());
    EXPECT_FALSE(caster.Waiting());
    // Lines that come when nothing is awaited change nothing.
    caster.GameError(1026);
    EXPECT_FALSE(caster.Failed());

    // The next cast is not taken as succeeded by the last one's line.
    caster.Cast("100", 0, kMe, armor);
    // A new cast clears the last success and the retry count.
    EXPECT_FALSE(caster.Succeeded());
    EXPECT_EQ(caster.RetryCount(), 0);
    EXPECT_TRUE(caster.InFlight());
    // After kAnswerMs with no answer the cast is no longer in flight.
    clock.Advance(plimo::TSpellCastClass::kAnswerMs);
    EXPECT_FALSE(caster.InFlight());

    // Resists on a creature are counted as they are retried.
    caster.Cast("100", 0, 555, strength);
    caster.ChatText("Drudge resists your spell", 7);
    EXPECT_EQ(caster.FailureText(), "Resist");
    // Casting the same spell on the same creature after a resist counts that resist, making
    // ResistCount 1.
    caster.Cast("100", 0, 555, strength);
    EXPECT_EQ(caster.ResistCount(), 1);
    caster.StatusText("You are too busy!");
    // The busy status line and error 29 together are expected to leave IsTooBusy set.
    caster.GameError(29);
    EXPECT_TRUE(caster.IsTooBusy());
}

// ---------------------------------------------------------------- buffs

TEST(BuffFile, CategoriesHoldUntilTheNextAndASpellsValuesNeverCarryOver) {
    // The closing </LVL6NAME> differs in case from its opening tag, and CastLevel has leading
    // spaces. A category tag applies to every spell after it: <CritterSelf> gives "0" and
    // <ProtectsSelf> gives "1".
    const std::string text =
        "<CritterSelf>\n<Spell>\n  <CastLevel>7</CastLevel>\n<lvl6Name>Strength Self</LVL6NAME>\n"
        "<lvl7Name>Might of the Lugians</lvl7Name>\n</Spell>\n<Spell>\n<CastLevel>?</CastLevel>\n"
        "<lvl6Name>Endurance Self</lvl6Name>\n</Spell>\n<ProtectsSelf>\n<Spell>\n"
        "<lvl6Name>Armor Self</lvl6Name>\n</Spell>\n";
    const auto entries = plimo::ParseBuffFile(text);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Category, "0");
    EXPECT_EQ(entries[0].Level, "7");
    EXPECT_EQ(entries[0].Level6Name, "Strength Self");
    EXPECT_EQ(entries[0].Level7Name, "Might of the Lugians");
    EXPECT_EQ(entries[1].Level, "?");
    // The second spell has no level-7 name. It stays empty rather than taking the first spell's.
    EXPECT_EQ(entries[1].Level7Name, "");
    EXPECT_EQ(entries[2].Category, "1");
    // The third spell has no CastLevel, so its level is empty and not the "?" before it.
    EXPECT_EQ(entries[2].Level, "");
}

// The buff list supplied with the plugin: the usual self buffs, each entry with its own level and names.
TEST(BuffFile, TheSuppliedListHoldsTheUsualSelfBuffs) {
    const auto entries =
        plimo::ParseBuffFile(testsupport::ReadAll(std::string(PLM_PLUGIN_DATA_DIR) + "/RiruveRavSpellsInstall.XML"));
    // The supplied list should hold 20 entries. Each has level 6 or 7 and a level-6 name used only
    // once, and the categories count 9, 8 and 3.
    ASSERT_EQ(entries.size(), 20u);
    std::map<std::string, int> byCategory;
    std::set<std::string> names;
    for (const auto& e : entries) {
        ++byCategory[e.Category];
        EXPECT_TRUE(e.Level == "6" || e.Level == "7") << e.Level6Name;
        EXPECT_TRUE(names.insert(e.Level6Name).second) << e.Level6Name << " twice";
    }
    EXPECT_EQ(byCategory, (std::map<std::string, int>{{"0", 9}, {"1", 8}, {"4", 3}}));
    EXPECT_EQ(entries[0].Level6Name, "Strength Self");
    EXPECT_EQ(entries[0].Level7Name, "Might of the Lugians");
}

TEST(BuffFile, TheBestCastableSpellIsTheHighestLearnedWithinTheSkill) {
    Character me;
    // Skill 31 at 260 covers difficulties up to 250 in this test's spells, but not 300.
    me.skills[31] = 260;
    // Added in order, these get ids 1 to 8, so Might of the Lugians is 7 and Incantation is 8.
    for (const auto& [name, difficulty] :
         std::vector<std::pair<std::string, int>>{{"Strength Self I", 1},
                                                  {"Strength Self II", 50},
                                                  {"Strength Self III", 100},
                                                  {"Strength Self IV", 150},
                                                  {"Strength Self V", 200},
                                                  {"Strength Self VI", 250},
                                                  {"Might of the Lugians", 300},
                                                  {"Incantation of Strength Self", 350}})
        me.Spell(name, "Creature Enchantment", difficulty);
    auto best = [&](int level) {
        return me.NameOf(plimo::BestCastableSpell(me, level, "Strength Self", "Might of the Lugians"));
    };
    // Level 7 would be Might at difficulty 300, which is beyond 260. The best castable spell is
    // therefore VI at 250.
    EXPECT_EQ(best(7), "Strength Self VI"); // the level-7 spell is beyond the skill
    EXPECT_EQ(best(4), "Strength Self IV");
    me.skills[31] = 400;
    EXPECT_EQ(best(7), "Might of the Lugians");
    // Level 8 reaches past the named seventh-level spell to the Incantation, difficulty 350, once
    // the skill is 400.
    EXPECT_EQ(best(8), "Incantation of Strength Self");
    me.learned.erase(8);
    me.learned.erase(7);
    // With 7 and 8 unlearned, even level 9 falls back to the highest learned spell, VI.
    EXPECT_EQ(best(9), "Strength Self VI");
    // None of these names is among the spells, so the result is 0.
    EXPECT_EQ(plimo::BestCastableSpell(me, 7, "Armor Self", "Impenetrability"), 0);

    // An Arcanum spell stands in for a Nuhmudira spell when nothing better is learned.
    const int32_t arcanum = me.Spell("Arcanum Enlightenment VI", "Item Enchantment", 250);
    // Arcanum Enlightenment VI, id 9, is accepted for the Nuhmudira names while no Nuhmudira spell
    // is learned.
    EXPECT_EQ(plimo::BestCastableSpell(me, 7, "Something", "Nuhmudira's Enlightenment"), arcanum);
    const int32_t nuhmudira = me.Spell("Nuhmudira Enlightenment I", "Item Enchantment", 1);
    // Once a Nuhmudira spell is learned it wins, even at difficulty 1.
    EXPECT_EQ(plimo::BestCastableSpell(me, 7, "Something", "Nuhmudira's Enlightenment"), nuhmudira);
}

namespace {

struct Buffs {
    testsupport::TempDir dir;
    platform::ManualClock clock;
    Character me;
    plimo::TSpellCastClass caster{me, clock};
    // buffing gets the file path before the constructor writes the file. The first Step still
    // loads it, as the "Loading Base Buff Spells" line shows, so the file is read on the first
    // upkeep pass and not at construction.
    plimo::TClassBuffing buffing{me, clock, dir.File("buffs.xml")};
    Lines chat;
    int32_t strength = 0, armor = 0, endurance = 0;

    Buffs() {
        testsupport::WriteAll(
            dir.File("buffs.xml"),
            "<CritterSelf>\n<Spell>\n<CastLevel>6</CastLevel>\n<lvl6Name>Strength Self</lvl6Name>\n"
            "</Spell>\n<Spell>\n<CastLevel>?</CastLevel>\n<lvl6Name>Endurance Self</lvl6Name>\n"
            "</Spell>\n<ProtectsSelf>\n<Spell>\n<CastLevel>6</CastLevel>\n"
            "<lvl6Name>Armor Self</lvl6Name>\n</Spell>\n");
        // Ids 1, 2 and 3, in this order, are what BuffIds is compared against.
        strength = me.Spell("Strength Self VI", "Creature Enchantment", 250);
        armor = me.Spell("Armor Self VI", "Life Magic", 250);
        endurance = me.Spell("Endurance Self VI", "Creature Enchantment", 250);
        me.skills[33] = 300;
        // Combat mode 8 has the caster up. The fizzle test drops it to 1 to show that a retry
        // waits.
        me.combat = 8;
        buffing.Enabled = true;
        // Buffing reaches the fixture's own caster through this callback. Tests can then feed game
        // lines and errors straight into the cast buffing awaits.
        buffing.Caster = [this] { return &caster; };
        buffing.OnChat = [this](const std::string& text, int) { chat.push_back(text); };
        Left(strength, 500);
        Left(armor, 500);
        // Endurance is only 5 s from expiry, yet its level is "?" and it is never recast. BuffIds
        // lists only strength and armor.
        Left(endurance, 5); // level "?": never kept up
    }
    void Left(int32_t spell, double seconds) {
        auto& list = me.enchantments;
        // Any earlier enchantment of the spell is removed first, so each spell has exactly one
        // entry with the given seconds.
        list.erase(
            std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e.spellId == spell; }),
            list.end());
        plimo::decal::Enchantment e;
        e.spellId = spell;
        e.secondsLeft = seconds;
        list.push_back(e);
    }
    bool Step(uint64_t ms = 1000) {
        // One upkeep pass, then the clock moves (1000 ms by default). The tests read the return
        // value as "still busy with buffs".
        const bool busy = buffing.RecastLowSelfBuffs();
        clock.Advance(ms);
        return busy;
    }
};

} // namespace

TEST(BuffUpkeep, ABuffUnder120SecondsIsRecastAndOneAt120IsNot) {
    Buffs b;
    // Every kept buff has 500 s left, so the first pass only loads the file and casts nothing.
    EXPECT_FALSE(b.Step());
    EXPECT_EQ(b.chat, (Lines{"Loading Base Buff Spells", "Base Buff Spells count is 3"}));
    EXPECT_EQ(b.buffing.BuffIds(), (std::vector<int32_t>{b.strength, b.armor}));
    // A buff at 120 s is not cast; the next look then comes at once, not a minute on.
    b.Left(b.armor, 120);
    // A full minute passes, so the 120 s armor is looked at and left alone.
    b.clock.Advance(60000);
    EXPECT_FALSE(b.Step());
    b.Left(b.armor, 119.9);
    // 119.9 s is under the line, and it is cast on the very next pass.
    EXPECT_TRUE(b.Step());
    EXPECT_EQ(b.me.actions, Lines{"cast Armor Self VI"});
    // Waiting for the answer casts nothing more; the landing ends the wait and looks again at once.
    EXPECT_TRUE(b.Step());
    b.caster.ChatText("You cast Armor Self VI on yourself, refreshing Armor Self VI", 7);
    b.Left(b.armor, 1800);
    // After the landing the armor has 1800 s, so nothing more is cast: one action in all.
    EXPECT_FALSE(b.Step());
    EXPECT_EQ(b.me.actions.size(), 1u);
}

TEST(BuffUpkeep, FizzlesAreRetriedABoundedNumberOfTimesAndMissingComponentsAreSaid) {
    Buffs b;
    b.Left(b.strength, 30);
    EXPECT_TRUE(b.Step());
    // Each fizzle is followed by one retry, so with the first cast there are 1 + kRetries casts.
    for (int i = 0; i < plimo::TClassBuffing::kRetries; ++i) {
        b.caster.GameError(1026);
        EXPECT_TRUE(b.Step());
    }
    EXPECT_EQ(b.me.actions.size(), 1u + plimo::TClassBuffing::kRetries);
    b.caster.GameError(1026);
    // One fizzle past the retries gives up, says so with the failure text and stops being busy.
    EXPECT_FALSE(b.Step());
    EXPECT_EQ(b.chat.back(), "Giving up on Strength Self VI for now: Your spell fizzled.");
    // Left alone for a while: the other buffs are still kept.
    b.clock.Advance(plimo::TClassBuffing::kCheckMs);
    b.Left(b.armor, 10);
    EXPECT_TRUE(b.Step());
    EXPECT_EQ(b.me.actions.back(), "cast Armor Self VI");
    b.caster.GameError(1024);
    // Missing components end at once with no retry, so the action count rises by just one.
    EXPECT_FALSE(b.Step());
    EXPECT_EQ(b.chat.back(), "Need comps. for Armor Self VI");
    EXPECT_EQ(b.me.actions.size(), 2u + plimo::TClassBuffing::kRetries);
    // With the caster down a retry waits for it.
    b.clock.Advance(plimo::TClassBuffing::kSetAsideMs);
    EXPECT_TRUE(b.Step());
    b.caster.GameError(1026);
    // With the caster lowered, the pass stays busy but the cast count does not change.
    b.me.combat = 1;
    const size_t casts = b.me.actions.size();
    EXPECT_TRUE(b.Step());
    EXPECT_EQ(b.me.actions.size(), casts);
}

TEST(BuffUpkeep, WithoutItsComponentsOrSwitchedOffNothingIsCast) {
    Buffs b;
    b.Left(b.strength, 30);
    b.me.items["Prismatic Taper"] = 9;
    // With 9 tapers nothing is cast and "Out of comps" is said.
    EXPECT_FALSE(b.Step());
    EXPECT_EQ(b.chat.back(), "Out of comps");
    b.me.items["Prismatic Taper"] = 10;
    b.buffing.Enabled = false;
    b.clock.Advance(plimo::TClassBuffing::kCheckMs);
    // Enough tapers, but switched off: even after kCheckMs there has still been no cast at all.
    EXPECT_FALSE(b.Step());
    EXPECT_TRUE(b.me.actions.empty());
}
