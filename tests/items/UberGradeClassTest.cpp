/*
 * Tests TUberGradeClass, which turns an item record into a grade, a grade line and an identify
 * line by comparing its stats with the bests held in a TMaxStatsClass. Most tests build
 * itemfixtures::Grading, which pairs a grade object with a seeded stats table. They then either
 * set InventoryRec and call ComputeGrade or a label method, or hand a record to a text method that
 * writes the record's UberGrade. Further groups cover the static classification and spell-count
 * helpers, and how untracked or unread items are graded. Others cover the "+" mark at a real best
 * and the chat notes written when a value cannot be read.
 */
#include "plugin/items/UberGradeClass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "shared/NumberFormat.h"
#include "tests/items/ItemFixtures.h"

namespace {

using itemfixtures::Grading;
using plimo::ItemRecord;
using plimo::TUberGradeClass;

// One kind's golden texts. make builds a fresh record, and uberGrade is what both text methods
// must write into it.
struct Golden {
    const char* kind;
    ItemRecord (*make)();
    const char* uberInfo;
    const char* identifyInfo;
    const char* uberGrade;
};

// The grade line and the identify line of one item of every kind, against the seeded bests.
TEST(UberGradeGolden, TextsOfEveryKind) {
    // Grade% shows the grade to one decimal with trailing zeros dropped: 073.98 gives 74, 073.51
    // gives 73.5 and 042.19 gives 42.2. The armour, cloak and aetheria rows grade 000.00.
    const Golden cases[] = {
        {"caster", itemfixtures::Caster,
         "(Epic)(Caster)Ebony Wand(7) Grade% 74 DM% 87.5(100) MeD% 83.3(100) MaD% 80(80) MC% 83.3(100)"
         " Damage 17.5(30) MeD 15(25) MaD 12(12) Mc 5(15) Epic Focus Major Willpower VI's 1 VII+'s 1",
         "(Major)(Epic)(Caster) <Tell:IIDString:110011:Ebony Wand>Ebony Wand<\\Tell>(7)  FB [14]  MeD(15) "
         "MaD(12)"
         " MiD(10) Mc(5) Wield WarMagic(180) Value(12000) BU(50) Major Willpower Spells 1(VIs)  1(VIIs)"
         " Epic Focus,Major Willpower,Hieromancer's Boon,Spirit Drinker Self VI",
         "073.98"},
        {"melee", itemfixtures::Melee,
         "(Legendary)Iron Sword(8) Grade% 73.5 DM% 95(100) MeD% 90(100) MaD% 77.8(77.8) MC% 00(100)"
         " Damage 57(67) MeD 18(28) MaD 14(14) Mc 0(10) Legendary Blood Thirst VI's 2",
         "(Legendary) [Crippling Blow ] <Tell:IIDString:110011:Iron Sword>Iron Sword<\\Tell>(8)   atk(15)"
         " dmg(34.2-57) Slashing Piercing   MeD(18) MaD(14) Wield Heavy(370) Value(15000) BU(450) Spells "
         "2(VIs) "
         " Legendary Blood Thirst,Blood Drinker Self VI,Heart Seeker Self VI",
         "073.51"},
        {"missile", itemfixtures::Missile,
         "(Weapon)Teak Yumi(6) Grade% 42.2 DM% 89.3(100) MeD% 80(100) MaD% 00(0) MC% 00(100) Damage 62.5(85)"
         " MeD 16(26) MaD 0(0) Mc 0(10)",
         "(Weapon) <Tell:IIDString:110011:Teak Yumi>Teak Yumi<\\Tell>(6)  FB [22]  DM(140) Fire   MeD(16)"
         " Wield Missile(375) Value(9000) BU(300)",
         "042.19"},
        {"armour", itemfixtures::Armour,
         "(Legendary)(Armour) Steel Celdon Breastplate Legendary Impenetrability Epic Invulnerability Major "
         "Strength",
         "(Major)(Epic)(Legendary)(Armour) <Tell:IIDString:110011:Steel Celdon Breastplate>Steel Celdon"
         " Breastplate<\\Tell>(10) AL(612)  Tink(3)  Activation  Rank(2) Lore(150)Viamontian BU(900) Major "
         "Strength"
         " Spells Major Strength,Epic Invulnerability,Legendary Impenetrability"
         " S[1.4],P[1],B[.8],F[.6],C[ .4],A[1],E[.45]",
         "000.00"},
        {"cloak", itemfixtures::Cloak, "",
         "(Cloak) <Tell:IIDString:110011:Satin Cloak>Satin Cloak<\\Tell> 3/5 Weave of War Magic[81] "
         "Value(5000) BU(75)",
         "000.00"},
        {"aetheria", itemfixtures::Aetheria, "",
         "(Aetheria) <Tell:IIDString:110011:Coalesced Aetheria>Coalesced Aetheria<\\Tell> Red 2/5  "
         "Value(20000) BU(10)",
         "000.00"},
    };
    for (const auto& c : cases) {
        // A fresh Grading per kind keeps bests created by one row from touching the next.
        Grading g;
        ItemRecord item = c.make();
        EXPECT_EQ(g.grade.UberInfoText(item), c.uberInfo) << c.kind;
        EXPECT_EQ(item.UberGrade, c.uberGrade) << c.kind;
        // Cleared so the identify line must compute the grade again, rather than leave the first
        // call's value standing.
        item.UberGrade.clear();
        EXPECT_EQ(g.grade.IdentifyInfoText(item), c.identifyInfo) << c.kind;
        EXPECT_EQ(item.UberGrade, c.uberGrade) << c.kind;
        // Only UberGrade of the caller's record is written.
        ItemRecord expected = c.make();
        expected.UberGrade = c.uberGrade;
        EXPECT_EQ(item.ItemName, expected.ItemName);
        EXPECT_EQ(item.SpellNames, expected.SpellNames);
    }
}

// With MakeGreenEnabled off, the name appears plain instead of inside the Tell link markup.
TEST(UberGradeTexts, PlainNameWithoutLinks) {
    Grading g;
    g.grade.MakeGreenEnabled = false;
    ItemRecord cloak = itemfixtures::Cloak();
    EXPECT_EQ(g.grade.IdentifyInfoText(cloak),
              "(Cloak) Satin Cloak 3/5 Weave of War Magic[81] Value(5000) BU(75)");
}

// One formula case: fields to set, whether tinkers are imagined, the computed value to read
// through a member pointer, and its expected number.
struct ValueCase {
    const char* what;
    void (*set)(ItemRecord&);
    bool imagine;
    double (TUberGradeClass::*value)() const;
    double expected;
};

TEST(UberGradeValues, Formulas) {
    // ManaCBonus turns a value below 1 into a percent, keeps 1 and above, and floors negatives at
    // 0.0001. DMWarMonster reads a factor such as 1.08 as (x - 1) times 100, but takes a value
    // such as 5 as it stands.
    const ValueCase cases[] = {
        {"mana conversion below 1 is a fraction", [](ItemRecord& r) { r.ManaCMod = "0.05"; }, false,
         &TUberGradeClass::ManaCBonus, 5},
        {"mana conversion 1 and above stays", [](ItemRecord& r) { r.ManaCMod = "1.2"; }, false,
         &TUberGradeClass::ManaCBonus, 1.2},
        {"negative mana conversion floors", [](ItemRecord& r) { r.ManaCMod = "-0.5"; }, false,
         &TUberGradeClass::ManaCBonus, 0.0001},
        {"damage against monsters as a factor", [](ItemRecord& r) { r.DMWarMonster = "1.08"; }, false,
         &TUberGradeClass::DMWarMonster, 8},
        {"damage against monsters as a value", [](ItemRecord& r) { r.DMWarMonster = "5"; }, false,
         &TUberGradeClass::DMWarMonster, 5},
        {"damage against monsters 0", [](ItemRecord& r) { r.DMWarMonster = "0"; }, false,
         &TUberGradeClass::DMWarMonster, 0},
        {"damage bonus imagines 4 per tinker left",
         [](ItemRecord& r) {
             // 1.1 gives a bonus of 10. With three tinkers done, the imagined part adds 28: four
             // for each of the seven counted as left.
             r.WeaponDamageBonus = "1.1";
             r.Workmanship = "7";
             r.TinkerCount = "3";
         },
         true, &TUberGradeClass::DamageBonus, 10 + 28},
        {"no tinker bonus without workmanship",
         [](ItemRecord& r) {
             // Workmanship 0 drops the imagined part and leaves the 10.
             r.WeaponDamageBonus = "1.1";
             r.Workmanship = "0";
         },
         true, &TUberGradeClass::DamageBonus, 10},
        {"tinker bonus never negative",
         [](ItemRecord& r) {
             // Twelve tinkers leave none to imagine, so the imagined part adds nothing and maximum
             // damage stays at 20.
             r.WeaponDamage = "20";
             r.Workmanship = "7";
             r.TinkerCount = "12";
         },
         true, &TUberGradeClass::MAXdamage, 20},
        {"damage bonus below 0 floors", [](ItemRecord& r) { r.WeaponDamageBonus = "NM"; }, false,
         &TUberGradeClass::DamageBonus, 0.0001},
        {"magic defence is never imagined",
         [](ItemRecord& r) {
             // Even with imagination on and no tinkers done, magic defence stays at the 10 from
             // 1.1.
             r.MagicD = "1.1";
             r.Workmanship = "5";
             r.TinkerCount = "0";
         },
         true, &TUberGradeClass::MODmagicD, 10},
        {"missile defence floors at 0", [](ItemRecord& r) { r.MissleD = "0.9"; }, false,
         &TUberGradeClass::MODmissileD, 0},
        {"minimum damage from variance",
         [](ItemRecord& r) {
             // 50 times (1 - 0.25) gives 37.5.
             r.WeaponDamage = "50";
             r.WeaponVariance = "0.25";
         },
         false, &TUberGradeClass::MINdamage, 37.5},
        {"salvage workmanship per item",
         [](ItemRecord& r) {
             // 45 divided by 6 gives 7.5.
             r.Workmanship = "45";
             r.WorkmanshipDivisor = "6";
         },
         false, &TUberGradeClass::Workmanship, 7.5},
        {"attack modifier", [](ItemRecord& r) { r.WeaponAttackMod = "1.2"; }, false,
         &TUberGradeClass::AttackMod, 20},
    };
    // Each case starts from a fresh Grading and an empty record. Results are compared within 1e-9
    // to absorb floating-point error.
    for (const auto& c : cases) {
        Grading g;
        ItemRecord r;
        c.set(r);
        g.grade.InventoryRec = r;
        g.grade.ComputeGrade(c.imagine);
        EXPECT_NEAR((g.grade.*c.value)(), c.expected, 1e-9) << c.what;
    }
}

// One label case: fields to set, the label method to call through a member pointer, and its exact
// text, leading space included.
struct LabelCase {
    const char* what;
    void (*set)(ItemRecord&);
    std::string (TUberGradeClass::*label)() const;
    const char* expected;
};

TEST(UberGradeLabels, Cases) {
    // Most values show as (x - 1) times 100: 1.2 gives 20, 1.125 gives 12.5 and 1.22 gives 22.
    // Mana conversion 0.045 shows as 4.5, and an attack of 1.005 is under 1 % and shows nothing.
    const LabelCase cases[] = {
        {"armour level", [](ItemRecord& r) { r.ArmourLevel = "100"; }, &TUberGradeClass::LabelAL, " AL(100)"},
        {"armour level 0", [](ItemRecord& r) { r.ArmourLevel = "0"; }, &TUberGradeClass::LabelAL, ""},
        {"armour level empty", [](ItemRecord& r) { r.ArmourLevel = ""; }, &TUberGradeClass::LabelAL, ""},
        {"armour level negative", [](ItemRecord& r) { r.ArmourLevel = "-5"; }, &TUberGradeClass::LabelAL, ""},
        {"armour level compared as text", [](ItemRecord& r) { r.ArmourLevel = "00"; },
         &TUberGradeClass::LabelAL, " AL(00)"},
        {"armour level not read", [](ItemRecord& r) { r.ArmourLevel = "NM"; }, &TUberGradeClass::LabelAL, ""},
        {"tinkers", [](ItemRecord& r) { r.TinkerCount = "4"; }, &TUberGradeClass::LabelTink, " Tink(4)"},
        {"no tinkers", [](ItemRecord& r) { r.TinkerCount = "NM"; }, &TUberGradeClass::LabelTink, ""},
        {"damage types 3",
         [](ItemRecord& r) {
             // 1.08 shows as [8]; the type mask picks the abbreviations placed before it.
             r.DMWarMonster = "1.08";
             r.DMWarType = "3";
         },
         &TUberGradeClass::LabelDMWarMonster, " PB SB [8]"},
        {"damage types 70 hex",
         [](ItemRecord& r) {
             // 112 is 0x70. 12.6 is taken as a value and shown rounded as [13].
             r.DMWarMonster = "12.6";
             r.DMWarType = "112";
         },
         &TUberGradeClass::LabelDMWarMonster, " LB AB FB [13]"},
        {"no damage against monsters", [](ItemRecord& r) { r.DMWarType = "3"; },
         &TUberGradeClass::LabelDMWarMonster, ""},
        {"workmanship", [](ItemRecord& r) { r.Workmanship = "8.125"; }, &TUberGradeClass::LabelWorkmanShip,
         "(8.13)"},
        {"wield level",
         [](ItemRecord& r) {
             // Type 7 shows the amount as a level.
             r.WieldReqAmount = "150";
             r.WieldReqType = "7";
         },
         &TUberGradeClass::LabelWield, " Wield Level(150)"},
        {"wield trained",
         [](ItemRecord& r) {
             // Type 8 adds Trained and the requirement's name.
             r.WieldReqAmount = "2";
             r.WieldReqType = "8";
             r.WieldReqName = "WarMagic";
         },
         &TUberGradeClass::LabelWield, " Wield Trained WarMagic(2)"},
        {"wield skill name not read",
         [](ItemRecord& r) {
             // The unread name NM is not shown; type 2 with attribute 46 gives Finesse instead.
             r.WieldReqAmount = "300";
             r.WieldReqType = "2";
             r.WieldReqAttribute = "46";
             r.WieldReqName = "NM";
         },
         &TUberGradeClass::LabelWield, " Wield Finesse(300)"},
        {"no wield", [](ItemRecord& r) { r.WieldReqAmount = "0"; }, &TUberGradeClass::LabelWield, ""},
        {"damage range",
         [](ItemRecord& r) {
             // 40 times (1 - 0.33) gives 26.8.
             r.WeaponDamage = "40";
             r.WeaponVariance = "0.33";
         },
         &TUberGradeClass::LabelDmg, " dmg(26.8-40)"},
        {"magic defence", [](ItemRecord& r) { r.MagicD = "1.125"; }, &TUberGradeClass::LabelMaD,
         " MaD(12.5)"},
        {"magic defence absent", [](ItemRecord& r) { r.MagicD = "NM"; }, &TUberGradeClass::LabelMaD, ""},
        {"melee defence", [](ItemRecord& r) { r.MeleeD = "1.2"; }, &TUberGradeClass::LabelMeD, " MeD(20)"},
        {"missile defence", [](ItemRecord& r) { r.MissleD = "1.05"; }, &TUberGradeClass::LabelMiD, " MiD(5)"},
        {"mana conversion", [](ItemRecord& r) { r.ManaCMod = "0.045"; }, &TUberGradeClass::LabelMc,
         " Mc(4.5)"},
        {"imbue", [](ItemRecord& r) { r.Imbue = "Armor Render "; }, &TUberGradeClass::LabelImbue,
         " [Armor Render ]"},
        {"imbue not read", [](ItemRecord& r) { r.Imbue = "NM"; }, &TUberGradeClass::LabelImbue, ""},
        {"damage bonus", [](ItemRecord& r) { r.WeaponDamageBonus = "1.22"; },
         &TUberGradeClass::LabelDamageBonus, " DM(22)"},
        {"attack modifier", [](ItemRecord& r) { r.WeaponAttackMod = "1.18"; },
         &TUberGradeClass::LabelAttackMod, " atk(18)"},
        {"attack modifier below 1 %", [](ItemRecord& r) { r.WeaponAttackMod = "1.005"; },
         &TUberGradeClass::LabelAttackMod, ""},
    };
    // No grading runs before a label is read; only the case's fields are set on a fresh record.
    for (const auto& c : cases) {
        Grading g;
        ItemRecord r;
        c.set(r);
        g.grade.InventoryRec = r;
        EXPECT_EQ((g.grade.*c.label)(), c.expected) << c.what;
    }
    // The helper behind the damage-type label, called directly with the two masks used above.
    EXPECT_EQ(plimo::DamageTypeAbbreviations(3), "PB SB ");
    EXPECT_EQ(plimo::DamageTypeAbbreviations(0x70), "LB AB FB ");
}

TEST(UberGradeLabels, OtherWieldTypesAreLogged) {
    Grading g;
    std::vector<std::string> log;
    g.grade.OnDebugLog = [&](const std::string& t) { log.push_back(t); };
    // Type 6 is none of the named cases: the label uses WieldReqName, and the attribute and type
    // go to the debug log.
    g.grade.InventoryRec.WieldReqAmount = "10";
    g.grade.InventoryRec.WieldReqType = "6";
    g.grade.InventoryRec.WieldReqAttribute = "3";
    g.grade.InventoryRec.WieldReqName = "Stamina";
    EXPECT_EQ(g.grade.LabelWield(), " Wield Stamina(10)");
    EXPECT_EQ(log, std::vector<std::string>{"Wield info attribute=3 type=6"});
}

TEST(UberGradeClassification, Tests) {
    ItemRecord r;
    // Lowercase prefixes still count, so the prefix match ignores case.
    r.SpellNames = "major Strength,epic Focus";
    EXPECT_TRUE(TUberGradeClass::IsMajor(r));
    EXPECT_TRUE(TUberGradeClass::IsEpic(r));
    EXPECT_FALSE(TUberGradeClass::IsLegendary(r));
    r.ArmourLevel = "201";
    r.Workmanship = "NM"; // counts as 100: never uber
    EXPECT_FALSE(TUberGradeClass::IsUberArmour(r));
    // AL 600 with workmanship 10 is uber armour; one more point, 11, is not.
    r.ArmourLevel = "600";
    r.Workmanship = "10";
    EXPECT_TRUE(TUberGradeClass::IsUberArmour(r));
    r.Workmanship = "11";
    EXPECT_FALSE(TUberGradeClass::IsUberArmour(r));
    // A tinker count that is not a number counts as untinkered.
    r.TinkerCount = "x";
    EXPECT_FALSE(TUberGradeClass::IsTinkered(r));

    ItemRecord cloak = itemfixtures::Cloak();
    EXPECT_TRUE(TUberGradeClass::IsLevelledCloak(cloak));
    // An ItemLevelMax of 2 no longer counts as a levelled cloak.
    cloak.ItemLevelMax = "2";
    EXPECT_FALSE(TUberGradeClass::IsLevelledCloak(cloak));
    ItemRecord a = itemfixtures::Aetheria();
    // The colour comes from EquipableSlots: 2^28, 2^29 and 2^30 give the three colours, and any
    // other value gives none.
    for (auto [slots, colour] :
         {std::pair{"268435456", "Blue"}, {"536870912", "Yellow"}, {"1073741824", "Red"}, {"4", ""}}) {
        a.EquipableSlots = slots;
        EXPECT_EQ(TUberGradeClass::AetheriaColour(a), colour);
    }
    a.EquipableSlots = "268435456";
    // ItemLevelMax 3 is not levelled aetheria, even with a known colour.
    a.ItemLevelMax = "3";
    EXPECT_FALSE(TUberGradeClass::IsLevelledAetheria(a));
}

TEST(UberGradeSpells, CountsAndLists) {
    ItemRecord r;
    // Ten names mixing numbered levels, names without a numeral, and Major, Epic and Legendary
    // prefixes.
    r.SpellNames =
        "Hieromancer's Boon,Blood Drinker Self VI,Strength Other VII,Major Strength,Incantation of Focus,"
        "Might of the Virindi,Invulnerability Self I,Spirit of Izexi,Epic Swift Hunter,Legendary Defender";
    EXPECT_EQ(TUberGradeClass::CountLvl6(r), 1);
    EXPECT_EQ(TUberGradeClass::CountLvl8(r), 1);
    // Counted: the three names whose last word is no numeral, even with words beginning with I or V.
    EXPECT_EQ(TUberGradeClass::CountLvl7Plus(r), 3);
    // Each list keeps only the names with its own prefix.
    EXPECT_EQ(TUberGradeClass::ListMajors(r), "Major Strength");
    EXPECT_EQ(TUberGradeClass::ListEpics(r), "Epic Swift Hunter");
    EXPECT_EQ(TUberGradeClass::ListLegendary(r), "Legendary Defender");
    r.SpellNames = "";
    // An empty list counts nothing.
    EXPECT_EQ(TUberGradeClass::CountLvl7Plus(r), 0);
}

TEST(UberGradeGrades, MeleeIgnoresManaConversion) {
    Grading g;
    ItemRecord a = itemfixtures::Melee(), b = itemfixtures::Melee();
    // Only mana conversion differs between the two swords, so equal grades show that the melee
    // grade gives it no weight.
    a.ManaCMod = "0.02";
    b.ManaCMod = "0.09";
    g.grade.InventoryRec = a;
    const double ga = g.grade.ComputeGrade(false);
    g.grade.InventoryRec = b;
    EXPECT_DOUBLE_EQ(g.grade.ComputeGrade(false), ga);
}

TEST(UberGradeGrades, GetMaxStatsOfANewKindCreatesItsEntry) {
    Grading g;
    ItemRecord sword = itemfixtures::Melee();
    // A new mastery gives a kind the seeded table lacks. GetMaxStats adds it, with the sword's own
    // 57 as its best maximum damage, and returns false once the entry exists.
    sword.Mastery = "Axe";
    EXPECT_TRUE(g.grade.GetMaxStats(sword));
    EXPECT_EQ(g.stats.Table().Count(), 4);
    EXPECT_DOUBLE_EQ(g.grade.StatsMaxMaxDamage, 57);
    EXPECT_FALSE(g.grade.GetMaxStats(sword));
}

// A grade needs bests to divide by: a kind without any is 0, never infinite or not a number.
TEST(UberGradeMends, GradeWithoutMaximaIsZero) {
    plimo::TVerbageClass verbage;
    platform::ManualClock clock;
    plimo::TMaxStatsClass empty{clock};
    // The verbage and the empty table are wired in by pointer before any grading.
    TUberGradeClass grade;
    grade.ClassVerbage = &verbage;
    grade.ClassMaxStats = &empty;
    ItemRecord tinkered = itemfixtures::Melee();
    // Tinkered, so the table does not track it, and the empty table offers no best to divide by.
    tinkered.TinkerCount = "2";
    grade.InventoryRec = tinkered;
    const double g = grade.ComputeGrade(false);
    EXPECT_EQ(g, 0);
    EXPECT_TRUE(std::isfinite(grade.DamageWeighted));
    // With a zero grade the line carries no Grade% or stat part, only the rarity label, the name
    // and the legendary spells.
    EXPECT_EQ(grade.UberInfoText(tinkered), "(Legendary) Iron Sword Legendary Blood Thirst VI's 2");
    EXPECT_EQ(tinkered.UberGrade, "000.00");
}

// An item the table does not track (tinkered) is graded against its own kind's bests, not against
// those of whatever tracked item was graded before it.
TEST(UberGradeMends, UntrackedItemsUseTheirOwnKind) {
    Grading g;
    ItemRecord wand = itemfixtures::Caster();
    g.grade.UberInfoText(wand); // leaves the caster's bests behind
    ItemRecord sword = itemfixtures::Melee();
    g.grade.InventoryRec = sword;
    const double untinkered = g.grade.ComputeGrade(false);
    sword.TinkerCount = "2";
    // Grading the wand between the two calls would leave caster bests in place if the tinkered
    // sword reused them.
    g.grade.InventoryRec = wand;
    g.grade.ComputeGrade(false);
    g.grade.InventoryRec = sword;
    EXPECT_DOUBLE_EQ(g.grade.ComputeGrade(false), untinkered);
    // 60 is the seeded sword best, reached by looking up the sword's own kind.
    EXPECT_DOUBLE_EQ(g.grade.StatsMaxMaxDamage, 60);
    EXPECT_EQ(g.stats.Table().Count(), 3); // looked up, not created
}

// "+" marks an item at a real best: the imagined tinkers of the grade line do not count, and a value
// equals the best it set after that best went through the stored text.
TEST(UberGradeMends, PlusLabelOnlyAtARealMaximum) {
    Grading g;
    ItemRecord wand = itemfixtures::Caster();
    // Before the table holds the wand's values, the label has no "+".
    EXPECT_NE(g.grade.UberInfoText(wand).find("(Caster)"), std::string::npos);

    ItemRecord best = itemfixtures::Caster();
    best.MagicD = "1.175"; // 17.499999999999993 against a stored 17.5
    plimo::TMaxStatsClass& stats = g.stats;
    // A WarMagic best whose magic defence of 17.5 the raised wand meets.
    stats.LoadFromCompanion(plimo::MaxStatsTablePayload({{"WarMagic", "", 180, {16, 18, 17.5, 6, 0, 0}}}));
    EXPECT_NE(g.grade.UberInfoText(best).find("(Caster+)"), std::string::npos);
    EXPECT_NE(g.grade.IdentifyInfoText(best).find("(Caster+)"), std::string::npos);
    // Only magic defence is at its best, so the max line lists just MaD.
    EXPECT_EQ(g.grade.MaxStatsText(best), "Ebony Wand Max:  MaD(017.50/017.50)");
}

// The companion's records never carry the world's identify flag; their identify time shows they were
// identified.
TEST(UberGradeMends, CompanionRecordsAreIdentifiedByTheirTime) {
    Grading g;
    std::vector<std::string> notes;
    g.grade.OnChat = [&](const std::string& t, int) { notes.push_back(t); };
    ItemRecord bow = itemfixtures::Missile();
    // HasIdData off but IDTime set: counted as identified, with no note.
    bow.HasIdData = false;
    EXPECT_EQ(g.grade.isUberWeapon(bow), (std::pair<bool, std::string>{true, "(Weapon)"}));
    EXPECT_TRUE(notes.empty());
    // With IDTime blank the item is not uber, and the note asks for it to be identified.
    bow.IDTime = "";
    EXPECT_EQ(g.grade.isUberWeapon(bow), (std::pair<bool, std::string>{false, ""}));
    EXPECT_EQ(notes, std::vector<std::string>{"** IsUberWeapon Id this please. I have a NM for a vaule."});
}

TEST(UberGradeNotes, UberTestsReportWhatTheyCannotRead) {
    Grading g;
    std::vector<std::string> notes;
    g.grade.OnChat = [&](const std::string& t, int) { notes.push_back(t); };
    ItemRecord wand = itemfixtures::Caster();
    wand.MeleeD = "NM";
    EXPECT_FALSE(g.grade.isUberCaster(wand).first);
    wand = itemfixtures::Caster();
    // An IDTime of a single space counts as blank.
    wand.IDTime = " ";
    EXPECT_FALSE(g.grade.isUberCaster(wand).first);
    wand = itemfixtures::Caster();
    // Unparseable text raises an exception that isUberCaster catches and reports along with the
    // text.
    wand.MeleeD = "high";
    EXPECT_FALSE(g.grade.isUberCaster(wand).first);
    wand = itemfixtures::Caster();
    wand.DMWarMonster = "x"; // the defence test already set the flag
    // The exception for "x" is still reported, but the result stays true, with an empty label.
    EXPECT_EQ(g.grade.isUberCaster(wand), (std::pair<bool, std::string>{true, ""}));
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "** IsUberCaster Id this please. I have a NM for a vaule.",
                         "** IsUberCaster Id this please. I have a NM for a vaule.",
                         "***Exception in isUberCaster'high' is not a valid floating point value",
                         "***Exception in isUberCaster'x' is not a valid floating point value",
                     }));
}

} // namespace
