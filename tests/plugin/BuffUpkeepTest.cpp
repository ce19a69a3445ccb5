// Buff upkeep of the real plugin in the simulated client, stepped as the portal bot steps it: an hour of the
// game's clock with buffs that run out, casts that fizzle about one time in seven, and the spell caster
// following the game's own answers; then a component that runs out.
#include <cstring>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "plugin/automation/MagicModules.h"
#include "tests/plugin/PluginFixture.h"

using namespace plugintest;

namespace {

constexpr int32_t kStrength = 2001, kEndurance = 2002, kArmor = 2003, kLeadScarabs = 2000000006,
                  kDrudge = 2100000001;

// Alpha's skills put her buffs just within reach: about one cast in seven fizzles. Every cast takes a taper,
// the armour spell a lead scarab as well.
const char* kCaster = R"json({
  "name": "caster", "server": "Frostfell", "seed": 23,
  "spells": [{"id": 2001, "name": "Strength Self VI", "school": "Creature Enchantment", "difficulty": 275,
              "family": 1, "mana": 40, "duration": 600, "components": ["Prismatic Taper"]},
             {"id": 2002, "name": "Endurance Self VI", "school": "Creature Enchantment", "difficulty": 275,
              "family": 2, "mana": 40, "duration": 900, "components": ["Prismatic Taper"]},
             {"id": 2003, "name": "Armor Self VI", "school": "Life Magic", "difficulty": 275,
              "family": 3, "mana": 40, "duration": 1200, "components": ["Prismatic Taper", "Lead Scarab"]},
             {"id": 2004, "name": "Imperil Other VI", "school": "Item Enchantment", "difficulty": 100,
              "mana": 20, "duration": 300}],
  "accounts": [{"name": "acct", "characters": [
    {"name": "Alpha", "id": 1342177281, "vitals": [300, 300, 600], "regen": [1, 2, 2],
     "knownSpells": [2001, 2002, 2003, 2004],
     "skills": [{"id": 31, "name": "Creature Enchantment", "buffed": 300},
                {"id": 32, "name": "Item Enchantment", "buffed": 300},
                {"id": 33, "name": "Life Magic", "buffed": 300}],
     "items": [{"name": "Prismatic Taper", "kind": "gem", "longs": {"0xD000006": 200, "0xD000007": 1000}},
               {"name": "Platinum Scarab", "kind": "gem", "longs": {"0xD000006": 5, "0xD000007": 100}},
               {"name": "Silver Scarab", "kind": "gem", "longs": {"0xD000006": 10, "0xD000007": 100}},
               {"name": "Pyreal Scarab", "kind": "gem", "longs": {"0xD000006": 10, "0xD000007": 100}},
               {"name": "Copper Scarab", "kind": "gem", "longs": {"0xD000006": 5, "0xD000007": 100}},
               {"name": "Lead Scarab", "kind": "gem", "id": 2000000006, "longs": {"0xD000006": 40, "0xD000007": 100}}]},
    {"name": "Beta", "id": 1342177282}]}],
  "objects": [{"name": "Drudge", "class": 5, "id": 2100000001, "resist": 1.0}]
})json";

// The buff file: the three buffs at level 6, and one of level "?", which is never kept.
const char* kBuffFile =
    "<RiruveRav>\r\n<CritterSelf>\r\n<Spell>\r\n<CastLevel>6</CastLevel>\r\n"
    "<lvl6Name>Strength Self</lvl6Name>\r\n<lvl7Name>Might of the Lugians</lvl7Name>\r\n</Spell>\r\n"
    "<Spell>\r\n<CastLevel>6</CastLevel>\r\n<lvl6Name>Endurance Self</lvl6Name>\r\n"
    "<lvl7Name>Perseverance</lvl7Name>\r\n</Spell>\r\n<LifeSelf>\r\n<Spell>\r\n"
    "<CastLevel>6</CastLevel>\r\n<lvl6Name>Armor Self</lvl6Name>\r\n"
    "<lvl7Name>Impenetrability</lvl7Name>\r\n</Spell>\r\n<Spell>\r\n<CastLevel>?</CastLevel>\r\n"
    "<lvl6Name>Imperil Other</lvl6Name>\r\n</Spell>\r\n</RiruveRav>\r\n";

// The portal bot's place in the timer (step 10), taken by a stand-in that only keeps the character up:
// recovery, then buffs, with the buff upkeep switched on as the bot switches it on.
class BotStandIn final : public plimo::TSubsystem {
public:
    void Start(plimo::TPluginContext& ctx) override { ctx_ = &ctx; }
    bool TimerStep(const plimo::TTick& tick) override {
        if (std::strcmp(tick.Step, "10") != 0) return false;
        if (auto* buffs = ctx_->Subsystems->Get<plimo::TBuffingModule>()) buffs->Buffing().Enabled = true;
        plimo::SelfUpkeepStep(*ctx_);
        return false;
    }

private:
    plimo::TPluginContext* ctx_ = nullptr;
};

struct Caster : PluginFixture {
    explicit Caster(bool bot = true) : PluginFixture(kCaster) {
        std::filesystem::create_directories(folder + "RiruveRav");
        testsupport::WriteAll(folder + "RiruveRav/RiruveRavSpells.XML", kBuffFile);
        if (bot)
            ReplaceSubsystem({plimo::sub::PortalBot, 24, [] { return std::make_unique<BotStandIn>(); }});
        StartCompanion();
        LoginAndWait();
    }
    // Seconds left on each buff the character wears (0 for one it does not).
    std::map<int32_t, double> Left() {
        std::map<int32_t, double> out{{kStrength, 0}, {kEndurance, 0}, {kArmor, 0}};
        for (const auto& e : Hub()->Context().CharFilter->Enchantments())
            out[e.spellId] = e.secondsLeft;
        return out;
    }
    size_t Casts(int32_t spell) {
        size_t n = 0;
        for (const auto& r : game.Rec().OfKind("action"))
            n += r.text == "cast" && r.a == spell;
        return n;
    }
    plimo::TSpellCastClass& SpellCaster() {
        return Hub()->Subsystems().Get<plimo::TSpellCastModule>()->Caster();
    }
};

const std::map<int32_t, std::string> kNames = {
    {kStrength, "Strength Self VI"}, {kEndurance, "Endurance Self VI"}, {kArmor, "Armor Self VI"}};
const std::map<int32_t, double> kDurations = {{kStrength, 600}, {kEndurance, 900}, {kArmor, 1200}};

} // namespace

TEST(BuffUpkeep, AnHourKeepsEveryBuffUpWithTheFewestCastsRetryingFizzles) {
    Caster f;
    // The three buffs go up one after another; the one of level "?" is not cast.
    ASSERT_TRUE(f.game.RunUntil(
        [&] {
            const auto left = f.Left();
            return left.at(kStrength) > 0 && left.at(kEndurance) > 0 && left.at(kArmor) > 0;
        },
        120000));
    EXPECT_EQ(f.ChatCount("Base Buff Spells count is 4"), 1u);

    // An hour, looked at every second: no buff falls far under the line of 120 s, and a buff lands only when
    // it had less than 120 s left.
    std::map<int32_t, double> lowest{{kStrength, 1e9}, {kEndurance, 1e9}, {kArmor, 1e9}};
    std::map<int32_t, size_t> landed, castsBefore;
    for (const auto& [spell, name] : kNames)
        castsBefore[spell] = f.Casts(spell);
    auto previous = f.Left();
    size_t seen = f.game.Rec().All().size();
    for (int second = 0; second < 3600; ++second) {
        f.game.Run(1000);
        const auto& all = f.game.Rec().All();
        for (; seen < all.size(); ++seen) {
            if (all[seen].kind != "gamechat" || all[seen].text.rfind("You cast ", 0) != 0) continue;
            for (const auto& [spell, name] : kNames)
                if (all[seen].text.rfind("You cast " + name + " on yourself", 0) == 0) {
                    ++landed[spell];
                    EXPECT_LT(previous.at(spell), 120.0) << name << " recast at second " << second;
                }
        }
        previous = f.Left();
        for (auto& [spell, low] : lowest)
            low = std::min(low, previous.at(spell));
    }
    size_t fizzles = 0;
    for (const auto& [spell, name] : kNames) {
        SCOPED_TRACE(name);
        // Recast at the line, the buff never drops below it by more than a cast and a retry take.
        EXPECT_GT(lowest.at(spell), 110.0);
        // The fewest casts that keep it: one landing for each time it came down to the line.
        const double duration = kDurations.at(spell);
        EXPECT_GE(landed[spell], static_cast<size_t>(3600 / (duration - 110)));
        EXPECT_LE(landed[spell], static_cast<size_t>(3600 / (duration - 125)) + 1);
        // A cast that did not land fizzled, and was tried again.
        const size_t casts = f.Casts(spell) - castsBefore[spell];
        EXPECT_GE(casts, landed[spell]);
        fizzles += casts - landed[spell];
    }
    EXPECT_GE(fizzles, 1u);
    EXPECT_EQ(f.game.Rec().Count("gamechat", "Strength Self VI has expired."), 0u);
    EXPECT_EQ(f.ChatCount("Out of comps"), 0u);

    // A component runs out: the armour's next cast is refused by the game, and that is said.
    f.game.Drop(kLeadScarabs);
    ASSERT_TRUE(f.game.RunUntil([&] { return f.ChatCount("Need comps. for Armor Self VI") == 1; }, 1500000));
    EXPECT_GT(f.Left().at(kStrength), 100.0);
    f.game.Run(60000);
    EXPECT_EQ(f.ChatCount("Need comps. for Armor Self VI"), 1u);
}

TEST(BuffUpkeep, AResistedCastIsCountedAsItIsRetriedFromTheGamesOwnLine) {
    Caster f(false);
    f.game.Run(3000);
    f.Hub()->Context().SetWandUp(true);
    auto& caster = f.SpellCaster();
    caster.ResetCast();
    caster.Cast(std::to_string(1342177281), 0, kDrudge, 2004);
    ASSERT_TRUE(f.game.RunUntil([&] { return caster.Failed(); }, 10000));
    EXPECT_EQ(caster.FailureText(), "Resist");
    EXPECT_TRUE(f.game.Rec().HasText("gamechat", "Drudge resists your spell"));
    caster.RetryCast();
    EXPECT_EQ(caster.RetryCount(), 1);
    EXPECT_EQ(caster.ResistCount(), 1);
    ASSERT_TRUE(f.game.RunUntil([&] { return caster.Failed(); }, 10000));
    EXPECT_EQ(f.Casts(2004), 2u);
    // A player who says the same words is no answer to the cast.
    caster.RetryCast();
    f.game.ChatLine("Bob says, \"Drudge resists your spell\"", 2);
    EXPECT_FALSE(caster.Failed());
}
