#pragma once
// The item record as grading and the maximum-stats table see it.
//
// The full record (116 text fields) is the shared InventoryInfo; until it is available here this
// stand-in carries the fields grading reads, under the record's own field names, so that the code
// and tests written against it compile unchanged once ItemRecord becomes an alias of InventoryInfo.
#include <string>

namespace plimo {

struct ItemRecord {
    std::string ArmourLevel;
    std::string Burden;
    std::string DMWarType;
    std::string DMWarMonster;
    std::string Imbue;
    std::string ItemName;
    std::string ItemType;
    std::string ManaCMod;
    std::string MeleeD;
    std::string MagicD;
    std::string MissleD;
    std::string MaterialName;
    std::string ProtAcid;
    std::string ProtBludgeon;
    std::string ProtCold;
    std::string ProtElectrical;
    std::string ProtFire;
    std::string ProtPiercing;
    std::string ProtSlashing;
    std::string ReqLore;
    std::string ReqRace;
    std::string ReqRank;
    std::string ReqSkill;
    std::string ReqSkillLevel;
    std::string ReqSkillName;
    std::string SpellDescriptions;
    std::string SpellNames;
    std::string TinkerCount;
    std::string TheValue;
    std::string WeaponAttackMod;
    std::string WeaponDamage;
    std::string WeaponVariance;
    std::string WeaponDamageBonus;
    std::string WeaponDamageType;
    std::string WeaponSkill;
    std::string WieldReqAmount;
    std::string WieldReqAttribute;
    std::string WieldReqName;
    std::string WieldReqType;
    std::string Workmanship;
    std::string WorkmanshipDivisor;
    std::string UberGrade;
    std::string IDTime;
    std::string ItemClass;
    std::string SetNumber;
    bool HasIdData = false;
    std::string ItemLevel;
    std::string EquipableSlots;
    std::string ItemLevelMax;
    std::string Mastery;
};

} // namespace plimo
