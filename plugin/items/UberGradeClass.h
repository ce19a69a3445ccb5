#pragma once
// TUberGradeClass judges one item record and turns it into short chat texts: a grade in percent of the
// best values seen for items of its kind, tier and kind labels ("(Epic)", "(Caster+)", "(Armour)", ...)
// and compact value labels (" dmg(12.5-25)", " MaD(15.5)", ...). The bests come from TMaxStatsClass,
// names of races, skills and wield requirements from TVerbageClass; both belong to the owner.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "plugin/items/ItemRecord.h"
#include "plugin/items/MaxStatsClass.h"
#include "plugin/items/VerbageClass.h"

namespace plimo {

// Damage-type abbreviations of a flag word: for the bits 1, 2, 4, 8, 10, 20, 40 hex in this order
// "SB ", "PB ", "BB ", "CB ", "FB ", "AB ", "LB " are put in front of the text so far.
std::string DamageTypeAbbreviations(int32_t flags);

class TUberGradeClass {
public:
    // Notes meant for the chat window (text, colour) and for the debug log; unset ones drop them.
    std::function<void(const std::string& text, int colour)> OnChat;
    std::function<void(const std::string& text)> OnDebugLog;
    ItemRecord InventoryRec;      // the record under judgement; every operation copies its item here first
    bool MakeGreenEnabled = true; // item names in the identify text become chat links
    TVerbageClass* ClassVerbage = nullptr;
    TMaxStatsClass* ClassMaxStats = nullptr;

    // The parts of the last grade.
    double DamageWeighted = 0, ManaCWeighted = 0, MeleeDWeighted = 0, MagicDWeighted = 0,
           WorkManShipWeighted = 0;
    double DamageMax = 0;
    // The bests of the item's kind as the last GetMaxStats left them (0: the kind has none).
    double StatsMaxDMWarMonster = 0, StatsMaxModMeleeD = 0, StatsMaxModMagicD = 0, StatsMaxManaCBonus = 0,
           StatsMaxMaxDamage = 0, StatsMaxDamageBonus = 0;

    // Values worked out from InventoryRec. While ImagineTinkered() holds, DamageBonus, DMWarMonster,
    // ManaCBonus, MAXdamage and MODmeleeD include what the remaining tinkers would add.
    double DamageBonus() const;
    double DMWarMonster() const;
    double ManaCBonus() const;
    double MAXdamage() const;
    double MINdamage() const;
    double MODmagicD() const;
    double MODmeleeD() const;
    double MODmissileD() const;
    double Workmanship() const;
    double AttackMod() const;
    bool ImagineTinkered() const { return imagineTinkered_; }

    // Value labels of InventoryRec; each is empty when its value is absent.
    std::string LabelAL() const;
    std::string LabelTink() const;
    std::string LabelDMWarMonster() const;
    std::string LabelWorkmanShip() const;
    std::string LabelWield() const;
    std::string LabelMeD() const;
    std::string LabelMaD() const;
    std::string LabelMiD() const;
    std::string LabelDmg() const;
    std::string LabelMc() const;
    std::string LabelImbue() const;
    std::string LabelDamageBonus() const;
    std::string LabelAttackMod() const;

    // Grade in percent of InventoryRec against its kind's bests; 0 for items of no graded kind and
    // for a kind without bests. Sets the weighted parts, DamageMax, the bests and ImagineTinkered.
    double ComputeGrade(bool imagineTinkered);
    // Hands the current values to the table and fills the bests of the item's kind. True when the
    // kind is tracked and new or one of its values is above the stored best.
    bool GetMaxStats(const ItemRecord& item);
    // The table's "NEW MAX!!!" / "Max" / "Near Max" text for a tracked item, else empty.
    std::string MaxStatsText(const ItemRecord& item);
    // The grade line; writes the grade ("000.00") into the caller's UberGrade.
    std::string UberInfoText(ItemRecord& item);
    // The identify-info line; writes the grade ("000.00") into the caller's UberGrade.
    std::string IdentifyInfoText(ItemRecord& item);

    // Classification of the item given.
    static bool IsMajor(const ItemRecord& item);
    static bool IsEpic(const ItemRecord& item);
    static bool IsLegendary(const ItemRecord& item);
    static bool IsCaster(const ItemRecord& item);
    static bool IsWeapon(const ItemRecord& item);
    static bool IsTinkered(const ItemRecord& item);
    static bool IsArmour(const ItemRecord& item);
    static bool IsUberArmour(const ItemRecord& item);
    static bool IsCloak(const ItemRecord& item);
    static std::string AetheriaColour(const ItemRecord& item); // "Blue", "Yellow", "Red" or empty
    static bool IsAetheria(const ItemRecord& item);
    static bool IsLevelledCloak(const ItemRecord& item);
    static bool IsLevelledAetheria(const ItemRecord& item);
    // At least one value of InventoryRec equals its kind's best (compared in the stored form).
    bool IsAtMaximum() const;

    // (flag, label "(Caster+)" / "(Caster)" or empty); notes go to OnChat.
    std::pair<bool, std::string> isUberCaster(const ItemRecord& item);
    // (flag, label "(Weapon+)" / "(Weapon)" or empty); notes go to OnChat.
    std::pair<bool, std::string> isUberWeapon(const ItemRecord& item);

    // Spell counts and lists over the item's SpellNames split at ",".
    static int CountLvl6(const ItemRecord& item);
    static int CountLvl8(const ItemRecord& item);
    static int CountLvl7Plus(const ItemRecord& item);
    static std::string ListMajors(const ItemRecord& item);
    static std::string ListEpics(const ItemRecord& item);
    static std::string ListLegendary(const ItemRecord& item);

    // MaterialName + " " + ItemName; as a link when linked and MakeGreenEnabled.
    std::string ItemNameText(const ItemRecord& item, bool linked) const;

private:
    double TinkerBonus() const;
    void SetMaxima(const MaxStatValues& best);
    void Chat(const std::string& text) const;
    void Log(const std::string& text) const;

    bool imagineTinkered_ = false;
};

} // namespace plimo
