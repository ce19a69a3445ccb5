/*
 * Inline factories return fully filled ItemRecords, every field held as text, for a caster, melee
 * and missile weapon, armour, a cloak and an aetheria. SeedBests loads a three-row maximum-stats
 * table whose rows line up with the three weapons, and Grading ties a vocabulary and that table to
 * a grader. Each call returns a fresh record, so a test may change one without touching another
 * test.
 */
#pragma once
// Plain item records of every graded kind and a maximum-stats table with known bests for them.
#include "platform/Clock.h"
#include "plugin/items/ItemRecord.h"
#include "plugin/items/MaxStatsClass.h"
#include "plugin/items/UberGradeClass.h"
#include "plugin/items/VerbageClass.h"

namespace itemfixtures {

// An identified, untinkered war-magic wand with epic, major and level-seven spells.
inline plimo::ItemRecord Caster() {
    plimo::ItemRecord r;
    r.ItemName = "Wand";
    r.MaterialName = "Ebony";
    r.ItemClass = "31";
    r.ItemType = "31";
    r.WeaponSkill = "0";
    // Mastery, WieldReqName and WieldReqAmount here equal the first row of SeedBests.
    r.Mastery = "";
    r.WieldReqAmount = "180";
    r.WieldReqType = "2";
    r.WieldReqAttribute = "34";
    r.WieldReqName = "WarMagic";
    r.Workmanship = "7";
    r.TinkerCount = "0";
    r.ManaCMod = "0.05";
    r.MeleeD = "1.15";
    r.MagicD = "1.12";
    r.MissleD = "1.1";
    r.DMWarMonster = "1.14";
    r.DMWarType = "16";
    r.Imbue = "NM";
    // Comma-separated. The Epic entry is what the grade tests expect to see as "(Epic)" for this
    // wand.
    r.SpellNames = "Epic Focus,Major Willpower,Hieromancer's Boon,Spirit Drinker Self VI";
    r.SpellDescriptions = "";
    r.IDTime = "43831.5";
    r.HasIdData = true;
    r.ArmourLevel = "0";
    r.Burden = "50";
    r.TheValue = "12000";
    r.ReqSkill = "";
    r.ReqSkillLevel = "0";
    r.ReqRank = "0";
    r.ReqLore = "0";
    r.ReqRace = "0";
    return r;
}

// A heavy two-edged sword with an imbue and a legendary cantrip.
inline plimo::ItemRecord Melee() {
    plimo::ItemRecord r;
    r.ItemName = "Sword";
    r.MaterialName = "Iron";
    r.ItemClass = "1";
    r.ItemType = "1";
    r.WeaponSkill = "44";
    // Mastery, WieldReqName and WieldReqAmount equal the "Heavy", "Sword", 370 row of SeedBests.
    // The grade line shows MaterialName, ItemName and Workmanship as "Iron Sword(8)".
    r.Mastery = "Sword";
    r.WieldReqAmount = "370";
    r.WieldReqType = "2";
    r.WieldReqAttribute = "44";
    r.WieldReqName = "Heavy";
    r.Workmanship = "8";
    r.TinkerCount = "0";
    r.WeaponDamage = "57";
    r.WeaponVariance = "0.4";
    r.WeaponDamageBonus = "1";
    r.WeaponAttackMod = "1.15";
    r.WeaponDamageType = "Slashing Piercing ";
    r.MeleeD = "1.18";
    r.MagicD = "1.14";
    r.MissleD = "NM";
    r.ManaCMod = "0";
    // The trailing space is part of the text. This sword's identify line is expected to start
    // "(Legendary) [Crippling".
    r.Imbue = "Crippling Blow ";
    r.SpellNames = "Legendary Blood Thirst,Blood Drinker Self VI,Heart Seeker Self VI";
    r.SpellDescriptions = "";
    r.IDTime = "43831.5";
    r.HasIdData = true;
    r.ArmourLevel = "0";
    r.Burden = "450";
    r.TheValue = "15000";
    r.ReqSkill = "44";
    r.ReqSkillLevel = "0";
    r.ReqRank = "0";
    r.ReqLore = "0";
    r.ReqRace = "0";
    return r;
}

// A bow with elemental damage against monsters and a damage modifier.
inline plimo::ItemRecord Missile() {
    plimo::ItemRecord r;
    r.ItemName = "Yumi";
    r.MaterialName = "Teak";
    r.ItemClass = "9";
    r.ItemType = "9";
    r.WeaponSkill = "47";
    // Together with WieldReqName and WieldReqAmount this equals the "Missile", "Bow", 375 row of
    // SeedBests.
    r.Mastery = "Bow";
    r.WieldReqAmount = "375";
    r.WieldReqType = "2";
    r.WieldReqAttribute = "47";
    r.WieldReqName = "Missile";
    r.Workmanship = "6";
    r.TinkerCount = "0";
    r.WeaponDamage = "0";
    r.WeaponDamageBonus = "2.4";
    r.WeaponAttackMod = "1";
    r.WeaponDamageType = "Fire ";
    r.DMWarMonster = "22";
    r.DMWarType = "16";
    r.MeleeD = "1.16";
    r.MagicD = "NM";
    r.MissleD = "NM";
    r.ManaCMod = "0";
    r.Imbue = "NM";
    r.SpellNames = "";
    r.SpellDescriptions = "NM";
    r.IDTime = "43831.5";
    r.HasIdData = true;
    r.ArmourLevel = "0";
    r.Burden = "300";
    r.TheValue = "9000";
    r.ReqSkill = "47";
    r.ReqSkillLevel = "0";
    r.ReqRank = "0";
    r.ReqLore = "0";
    r.ReqRace = "0";
    return r;
}

// Heavy body armour with a high armour level and a race restriction.
inline plimo::ItemRecord Armour() {
    plimo::ItemRecord r;
    r.ItemName = "Celdon Breastplate";
    r.MaterialName = "Steel";
    r.ItemClass = "2";
    r.ItemType = "2";
    r.WeaponSkill = "0";
    r.ArmourLevel = "612";
    r.Workmanship = "10";
    r.TinkerCount = "3";
    r.WieldReqAmount = "0";
    r.Imbue = "NM";
    r.SpellNames = "Major Strength,Epic Invulnerability,Legendary Impenetrability";
    r.MeleeD = "NM";
    r.MagicD = "NM";
    r.MissleD = "NM";
    r.ManaCMod = "NM";
    r.ProtSlashing = "1.4";
    r.ProtPiercing = "1";
    r.ProtBludgeon = "0.8";
    r.ProtFire = "0.6";
    r.ProtCold = "0.4";
    r.ProtAcid = "1";
    r.ProtElectrical = "0.45";
    r.IDTime = "43831.5";
    r.HasIdData = true;
    r.Burden = "900";
    r.TheValue = "NM";
    r.ReqSkill = "";
    r.ReqSkillLevel = "0";
    r.ReqRank = "2";
    r.ReqLore = "150";
    r.ReqRace = "4";
    return r;
}

// A levelled cloak of a loot set.
inline plimo::ItemRecord Cloak() {
    plimo::ItemRecord r;
    // The grade tests expect this record's identify line to start "(Cloak) <Tell:", in the default
    // colour.
    r.ItemName = "Cloak";
    r.MaterialName = "Satin";
    r.ItemClass = "3";
    r.ItemType = "3";
    r.EquipableSlots = "134217728";
    r.ItemLevel = "3";
    r.ItemLevelMax = "5";
    r.SetNumber = "Loot Set: Weave of War Magic[81]";
    r.Workmanship = "0";
    r.TinkerCount = "0";
    r.ArmourLevel = "0";
    r.Imbue = "NM";
    r.SpellNames = "";
    r.IDTime = "43831.5";
    r.HasIdData = true;
    r.Burden = "75";
    r.TheValue = "5000";
    return r;
}

// A red aetheria levelled to 2 of 5.
inline plimo::ItemRecord Aetheria() {
    plimo::ItemRecord r;
    r.ItemName = "Coalesced Aetheria";
    r.MaterialName = "NM";
    r.ItemClass = "4";
    r.ItemType = "4";
    r.EquipableSlots = "1073741824";
    r.ItemLevel = "2";
    r.ItemLevelMax = "5";
    r.Workmanship = "0";
    r.TinkerCount = "0";
    r.ArmourLevel = "0";
    r.Imbue = "NM";
    r.SpellNames = "";
    r.IDTime = "43831.5";
    r.HasIdData = true;
    r.Burden = "10";
    r.TheValue = "20000";
    return r;
}

// The bests of the three graded kinds above, as the companion would hand them over.
inline void SeedBests(plimo::TMaxStatsClass& stats) {
    // Each row holds a skill name, a mastery, a wield requirement and six values. The first three
    // equal one weapon fixture's WieldReqName, Mastery and WieldReqAmount, which is how the rows
    // line up with Caster, Melee and Missile.
    stats.LoadFromCompanion(plimo::MaxStatsTablePayload({
        {"WarMagic", "", 180, {16, 18, 15, 6, 0, 0}},
        {"Heavy", "Sword", 370, {0, 20, 18, 0, 60, 0}},
        {"Missile", "Bow", 375, {24, 20, 15, 0, 0, 160}},
    }));
}

// Vocabulary, a seeded table and a grader wired to them.
struct Grading {
    // The manual clock keeps the table away from real time. It is declared before stats, which
    // takes it when built.
    platform::ManualClock clock;
    plimo::TVerbageClass verbage;
    plimo::TMaxStatsClass stats{clock};
    plimo::TUberGradeClass grade;
    Grading() {
        SeedBests(stats);
        // The grader keeps pointers to this object's own members, so it is only usable while this
        // Grading lives. A copy of Grading would still point at the original's members.
        grade.ClassVerbage = &verbage;
        grade.ClassMaxStats = &stats;
    }
};

} // namespace itemfixtures
