/*
 * Grades one item record against the best values its kind has reached, and builds the chat texts
 * that describe it. The entries that grade or test an item first copy it into InventoryRec. The
 * value methods read that copy, and the imagineTinkered_ flag set by ComputeGrade decides whether
 * the remaining tinkers are added. ComputeGrade hands the current values to ClassMaxStats, takes
 * the bests back into the StatsMax fields and averages value-to-best ratios. IsAtMaximum and the
 * uber tests read those bests, so a grade for the same item must come first. UberInfoText and
 * IdentifyInfoText join the grade, tier and kind labels, value labels and spell counts into one
 * line.
 */
#include "plugin/items/UberGradeClass.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "plugin/items/ItemText.h"
#include "shared/NumberFormat.h"
#include "shared/TextHelpers.h"
#include "shared/InventoryInfo.h"

namespace plimo {

namespace {

// Percentages below zero are raised to this value, and the labels print only values above it, so a
// floored value and a zero value both print nothing.
constexpr double kFloor = 0.0001;

using shared::FormatFloat;

// A field as the labels show it: "NM" (a value the plugin could not read) shows as nothing.
std::string Shown(const std::string& field) {
    // The trim is used only for the test; any other field is returned as given, including its
    // surrounding blanks.
    return shared::SameText(shared::Trim(field), "NM") ? std::string() : field;
}

// Compared as text against "0" (byte order), the way counts and levels are tested for presence.
bool AboveZeroText(const std::string& field) {
    // "NM" and blank fields are ruled out first. Then the byte comparison decides: "5" passes and
    // "0" fails, "00" passes as the longer text, and "-3" fails because '-' sorts before '0'.
    const std::string shown = Shown(field);
    return !shared::IsBlank(shown) && shown > std::string("0");
}

double Ratio(double value, double best) {
    // A best of zero or less gives a ratio of 0 instead of a division by zero, so a kind without a
    // best adds nothing to the average.
    return best > 0 ? value / best : 0;
}

// A strict conversion for the uber tests: the trimmed text must be a number.
struct StrictNumbers {
    // Holds only the latest failure; the failed lambdas in the uber tests append it to their
    // exception note.
    std::string failure; // the conversion's message once one failed
    std::optional<double> operator()(const std::string& text) {
        if (auto v = shared::ParseFloat(text)) return v;
        // The text is quoted as received, untrimmed, so stray blanks are visible in the chat note.
        failure = "'" + text + "' is not a valid floating point value";
        return std::nullopt;
    }
};

std::vector<std::string> Spells(const ItemRecord& item) {
    // Parts are kept as split; callers that need trimmed names trim them themselves, as
    // CountLvl7Plus does.
    return shared::SplitText(item.SpellNames, ",");
}

// Takes a plain function pointer, so the List methods pass lambdas without captures, which convert
// to it.
std::string JoinSpells(const ItemRecord& item, bool (*take)(const std::string&)) {
    std::vector<std::string> picked;
    for (const auto& s : Spells(item))
        if (take(s)) picked.push_back(s);
    return shared::JoinText(picked, ",");
}

} // namespace

std::string DamageTypeAbbreviations(int32_t flags) {
    // Index i holds the abbreviation for bit i, from bit 0 up to bit 6.
    static constexpr std::string_view kAbbreviations[] = {"SB ", "PB ", "BB ", "CB ", "FB ", "AB ", "LB "};
    std::string text;
    for (int i = 0; i < 7; ++i)
        if (flags & (1 << i)) text = std::string(kAbbreviations[i]) + text;
    return text;
}

// ---- values

double TUberGradeClass::TinkerBonus() const {
    // Without workmanship the item is treated as untinkerable, and no imagined bonus is added to
    // any value.
    if (Workmanship() <= 0) return 0;
    // The remaining tinkers out of ten: a TinkerCount of 3 gives 7, and counts above 10 clamp to
    // 0.
    return std::clamp(10 - ReadInteger(InventoryRec.TinkerCount), 0, 10);
}

double TUberGradeClass::DamageBonus() const {
    // Turns a multiplier into a percentage: 1.2 gives 20. With 7 tinkers left and imagining on, 4
    // * 7 is added, giving 48.
    double v = (ReadDecimal(InventoryRec.WeaponDamageBonus) - 1) * 100;
    if (imagineTinkered_) v += 4 * TinkerBonus();
    return v < 0 ? kFloor : v;
}

double TUberGradeClass::DMWarMonster() const {
    double v = ReadDecimal(InventoryRec.DMWarMonster);
    // Values below 2 other than 0 are read as multipliers (1.15 becomes 15); values of 2 and above
    // are kept as percentages, and 0 stays 0.
    if (v < 2 && v != 0) v = (v - 1) * 100;
    if (imagineTinkered_) v += TinkerBonus();
    return v;
}

double TUberGradeClass::ManaCBonus() const {
    double v = ReadDecimal(InventoryRec.ManaCMod);
    // A fraction is turned into a percentage, 0.05 becoming 5. Values of 1 or more are taken as
    // already in percent.
    if (v < 1) v *= 100;
    if (v < 0) v = kFloor;
    if (imagineTinkered_) v += TinkerBonus();
    return v;
}

double TUberGradeClass::MAXdamage() const {
    // Each imagined tinker adds one point to the maximum damage.
    return ReadDecimal(InventoryRec.WeaponDamage) + (imagineTinkered_ ? TinkerBonus() : 0);
}

double TUberGradeClass::MINdamage() const {
    const double max = MAXdamage();
    // The variance is a share of the maximum: max 20 and variance 0.4 give 20 - 8 = 12. MINdamage
    // goes through MAXdamage, so it includes the imagined tinkers too.
    return max - ReadDecimal(InventoryRec.WeaponVariance) * max;
}

double TUberGradeClass::MODmagicD() const {
    // Carries no tinker bonus, unlike MODmeleeD.
    const double v = (ReadDecimal(InventoryRec.MagicD) - 1) * 100;
    return v < 0 ? kFloor : v;
}

double TUberGradeClass::MODmeleeD() const {
    double v = (ReadDecimal(InventoryRec.MeleeD) - 1) * 100;
    if (v < 0) v = kFloor;
    if (imagineTinkered_) v += TinkerBonus();
    return v;
}

double TUberGradeClass::MODmissileD() const {
    const double v = (ReadDecimal(InventoryRec.MissleD) - 1) * 100;
    // Floors to 0 rather than kFloor; LabelMiD still drops it, since 0 is not above kFloor.
    return v < 0 ? 0 : v;
}

double TUberGradeClass::Workmanship() const {
    const double w = ReadDecimal(InventoryRec.Workmanship);
    const double divisor = ReadDecimal(InventoryRec.WorkmanshipDivisor);
    // Both numbers nonzero: the raw value is divided, so 50 and 10 give 5. Otherwise the raw value
    // is returned unchanged.
    return (w != 0 && divisor != 0) ? w / divisor : w;
}

double TUberGradeClass::AttackMod() const {
    return (ReadDecimal(InventoryRec.WeaponAttackMod) - 1) * 100;
}

// ---- labels

std::string TUberGradeClass::LabelAL() const {
    // Prints the field exactly as stored, untrimmed.
    return AboveZeroText(InventoryRec.ArmourLevel) ? " AL(" + InventoryRec.ArmourLevel + ")" : std::string();
}

std::string TUberGradeClass::LabelTink() const {
    return ReadInteger(InventoryRec.TinkerCount) > 0 ? " Tink(" + InventoryRec.TinkerCount + ")"
                                                     : std::string();
}

std::string TUberGradeClass::LabelDMWarMonster() const {
    // An absent or "NM" value gives no label; a present value of 0 still prints " [0]" with its
    // type abbreviations.
    if (shared::IsBlank(Shown(InventoryRec.DMWarMonster))) return {};
    return " " + DamageTypeAbbreviations(ReadInteger(InventoryRec.DMWarType)) + "[" +
           FormatFloat(DMWarMonster(), "###") + "]";
}

std::string TUberGradeClass::LabelWorkmanShip() const {
    // Workmanship is worked out once for the test and again for the text.
    return Workmanship() > 0 ? "(" + FormatFloat(Workmanship(), "##.##") + ")" : std::string();
}

std::string TUberGradeClass::LabelWield() const {
    const ItemRecord& r = InventoryRec;
    // The amount is checked as a number, but the label prints the raw text.
    if (ReadInteger(r.WieldReqAmount) <= 0) return {};
    // A name the plugin could not read is worked out from the requirement itself.
    std::string name = Shown(r.WieldReqName);
    if (shared::IsBlank(name) && ClassVerbage != nullptr)
        name = ClassVerbage->WieldReqText(r.WieldReqAmount, r.WieldReqType, r.WieldReqAttribute).value_or("");
    const std::string type = shared::Trim(r.WieldReqType);
    std::string kind;
    // Types "1" and "7" show the word "Level" instead of a name; "8" marks a trained requirement.
    if (type == "1" || type == "7") {
        kind = "Level";
    } else if (type == "8") {
        kind = "Trained " + name;
    } else if (type == "2") {
        kind = name;
    } else {
        kind = name;
        // Types not handled above still get a label with the bare name, and their raw attribute
        // and type go to the debug log.
        Log("Wield info attribute=" + r.WieldReqAttribute + " type=" + r.WieldReqType);
    }
    return " Wield " + kind + "(" + r.WieldReqAmount + ")";
}

std::string TUberGradeClass::LabelDmg() const {
    // Weapons without damage get no range; MINdamage is only formatted when the maximum is
    // positive.
    if (MAXdamage() <= 0) return {};
    return " dmg(" + FormatFloat(MINdamage(), "###.#") + "-" + FormatFloat(MAXdamage(), "###.#") + ")";
}

std::string TUberGradeClass::LabelMaD() const {
    return MODmagicD() > kFloor ? " MaD(" + FormatFloat(MODmagicD(), "##0.#") + ")" : std::string();
}

std::string TUberGradeClass::LabelMeD() const {
    return MODmeleeD() > kFloor ? " MeD(" + FormatFloat(MODmeleeD(), "##0.#") + ")" : std::string();
}

std::string TUberGradeClass::LabelMiD() const {
    return MODmissileD() > kFloor ? " MiD(" + FormatFloat(MODmissileD(), "###0.#") + ")" : std::string();
}

std::string TUberGradeClass::LabelMc() const {
    return ManaCBonus() > kFloor ? " Mc(" + FormatFloat(ManaCBonus(), "##0.#") + ")" : std::string();
}

std::string TUberGradeClass::LabelImbue() const {
    const std::string imbue = Shown(InventoryRec.Imbue);
    return shared::IsBlank(imbue) ? std::string() : " [" + imbue + "]";
}

std::string TUberGradeClass::LabelDamageBonus() const {
    return DamageBonus() > kFloor ? " DM(" + FormatFloat(DamageBonus(), "##0.#") + ")" : std::string();
}

std::string TUberGradeClass::LabelAttackMod() const {
    // The threshold is 1 percent here, not kFloor, so attack modifiers up to 1 percent are not
    // shown.
    return AttackMod() > 1 ? " atk(" + FormatFloat(AttackMod(), "##0.#") + ")" : std::string();
}

// ---- grading

void TUberGradeClass::SetMaxima(const MaxStatValues& best) {
    // Missile damage and attack bests are not among the graded maxima and are not copied.
    StatsMaxDMWarMonster = best.DMWarMonster;
    StatsMaxModMeleeD = best.MODmeleeD;
    StatsMaxModMagicD = best.MODmagicD;
    StatsMaxManaCBonus = best.ManaCBonus;
    StatsMaxMaxDamage = best.MAXdamage;
    StatsMaxDamageBonus = best.DamageBonus;
}

bool TUberGradeClass::GetMaxStats(const ItemRecord& item) {
    // Copied first so that the value methods below read this item.
    InventoryRec = item;
    if (ClassMaxStats == nullptr) {
        // Without a table every best becomes zero, so ComputeGrade returns 0 for any item.
        SetMaxima({});
        return false;
    }
    // Must come before IsTracked and PeekMax: PeekMax compares Current() against the stored bests,
    // and the values passed here include imagined tinkers when the flag is set.
    ClassMaxStats->SetCurrent(DamageBonus(), MAXdamage(), ManaCBonus(), MODmagicD(), MODmeleeD(),
                              DMWarMonster());
    if (!ClassMaxStats->IsTracked(InventoryRec)) {
        // Graded against its own kind's bests (read only), never against the last item's kind.
        const auto stored = ClassMaxStats->StoredMax(InventoryRec);
        // A kind with no stored entry keeps all bests at zero, which ComputeGrade treats as having
        // nothing to grade against.
        MaxStatValues best = stored.value_or(MaxStatValues{});
        if (stored) {
            for (double* v : {&best.DMWarMonster, &best.MODmeleeD, &best.MODmagicD, &best.ManaCBonus,
                              &best.MAXdamage, &best.DamageBonus})
                *v = std::max(*v, 1.0);
        }
        SetMaxima(best);
        return false;
    }
    MaxStatValues best;
    // Fills best with the bests for this item's kind and reports whether the current values would
    // change them.
    const bool changed = ClassMaxStats->PeekMax(InventoryRec, ClassMaxStats->Current(), best);
    SetMaxima(best);
    return changed;
}

double TUberGradeClass::ComputeGrade(bool imagineTinkered) {
    // Set before anything else, because Workmanship's users, the value methods and the SetCurrent
    // call inside GetMaxStats all read it.
    imagineTinkered_ = imagineTinkered;
    const double w = Workmanship();
    // Lower workmanship weighs more: 5 gives 0.5, 2.5 gives 1. An unknown 0 counts as 1.
    WorkManShipWeighted = w == 0 ? 1 : 2.5 / w;
    // Passes its own copy; only the bests it leaves in the StatsMax fields are used, and whether
    // they changed is ignored.
    GetMaxStats(InventoryRec);

    enum class Kind { None, Caster, Melee, Missile } kind = Kind::None;
    const std::string skill = shared::Trim(InventoryRec.WeaponSkill);
    // The item-class test comes first, so a class-31 item with a weapon skill is graded as a
    // caster.
    if (ReadInteger(InventoryRec.ItemClass) == 31)
        kind = Kind::Caster;
    else if (skill == "44" || skill == "45" || skill == "46" || skill == "41")
        kind = Kind::Melee;
    else if (skill == "47")
        kind = Kind::Missile;
    // Other items return before the weighted parts are set, so those fields keep the values of the
    // previous grade.
    if (kind == Kind::None) return 0;

    MeleeDWeighted = Ratio(MODmeleeD(), StatsMaxModMeleeD);
    MagicDWeighted = Ratio(MODmagicD(), StatsMaxModMagicD);
    ManaCWeighted = Ratio(ManaCBonus(), StatsMaxManaCBonus);
    double g = 0;
    switch (kind) {
    case Kind::Caster:
        DamageMax = DMWarMonster() * 5 / 4;
        // The 5/4 factor appears in both value and best, so it cancels in the ratio. It matters
        // only for the DamageMax shown in UberInfoText.
        DamageWeighted = Ratio(DamageMax, StatsMaxDMWarMonster * 5 / 4);
        // Average of five parts, for example (0.8 + 0.5 + 0.6 + 0.4 + 0.5) / 5 = 0.56, returned
        // below as 56.
        g = (DamageWeighted + ManaCWeighted + MeleeDWeighted + MagicDWeighted + WorkManShipWeighted) / 5;
        break;
    case Kind::Melee:
        DamageMax = MAXdamage();
        DamageWeighted = Ratio(MAXdamage(), StatsMaxMaxDamage);
        // Melee grades leave out mana conversion and average four parts.
        g = (DamageWeighted + MeleeDWeighted + MagicDWeighted + WorkManShipWeighted) / 4;
        break;
    case Kind::Missile:
        DamageMax = (DMWarMonster() * 5 + DamageBonus()) / 4;
        // The missile best is built like the value, from the war-monster and damage-bonus bests,
        // so both sides of the ratio have the same form.
        DamageWeighted = Ratio(DamageMax, (StatsMaxDMWarMonster * 5 + StatsMaxDamageBonus) / 4);
        g = (DamageWeighted + ManaCWeighted + MeleeDWeighted + MagicDWeighted + WorkManShipWeighted) / 5;
        break;
    case Kind::None:
        break;
    }
    // A kind without any best yet has nothing to be graded against.
    const bool haveMaxima = StatsMaxDMWarMonster > 0 || StatsMaxModMeleeD > 0 || StatsMaxModMagicD > 0 ||
                            StatsMaxManaCBonus > 0 || StatsMaxMaxDamage > 0 || StatsMaxDamageBonus > 0;
    if (!haveMaxima) {
        // DamageMax and WorkManShipWeighted keep what was computed above; only the ratio parts are
        // cleared.
        DamageWeighted = ManaCWeighted = MeleeDWeighted = MagicDWeighted = 0;
        return 0;
    }
    return g * 100;
}

std::string TUberGradeClass::MaxStatsText(const ItemRecord& item) {
    InventoryRec = item;
    // Clears the imagined tinkers so the table judges the item as it is, regardless of an earlier
    // ComputeGrade(true).
    imagineTinkered_ = false;
    if (ClassMaxStats == nullptr) return {};
    ClassMaxStats->SetCurrent(DamageBonus(), MAXdamage(), ManaCBonus(), MODmagicD(), MODmeleeD(),
                              DMWarMonster());
    // Untracked kinds produce no text, though their values were still handed to the table.
    return ClassMaxStats->IsTracked(InventoryRec) ? ClassMaxStats->MaxStatsText(InventoryRec) : std::string();
}

// ---- classification

bool TUberGradeClass::IsMajor(const ItemRecord& item) {
    // Case-insensitive match anywhere in the spell list, so any spell whose name contains "major"
    // counts.
    return ContainsIgnoringCase(item.SpellNames, "MAJOR");
}
bool TUberGradeClass::IsEpic(const ItemRecord& item) {
    // The trailing blank means a word like "Epical" without a following space does not count.
    return ContainsIgnoringCase(item.SpellNames, "EPIC ");
}
bool TUberGradeClass::IsLegendary(const ItemRecord& item) {
    return ContainsIgnoringCase(item.SpellNames, "Legendary ");
}
bool TUberGradeClass::IsCaster(const ItemRecord& item) {
    return shared::Trim(item.ItemType) == "31";
}

bool TUberGradeClass::IsWeapon(const ItemRecord& item) {
    const int32_t skill = ReadInteger(item.WeaponSkill);
    // The same skill codes ComputeGrade grades as melee (41, 44 to 46) or missile (47).
    return skill == 41 || (skill >= 44 && skill <= 47);
}

bool TUberGradeClass::IsTinkered(const ItemRecord& item) {
    // The second argument differs from IsArmour's read; any count above zero means the item was
    // tinkered.
    return ReadInteger(item.TinkerCount, -1) > 0;
}
bool TUberGradeClass::IsArmour(const ItemRecord& item) {
    return ReadInteger(item.ArmourLevel) > 0;
}

bool TUberGradeClass::IsUberArmour(const ItemRecord& item) {
    const int64_t al = ReadInteger(item.ArmourLevel);
    // The fallback 100 makes w * 20 = 2000, so an unreadable workmanship never passes.
    const int64_t w = ReadInteger(item.Workmanship, 100);
    // Armour level against workmanship: AL 550 with workmanship 8 gives 550 + 15 - 160 = 405,
    // which passes; workmanship 9 gives 385, which fails.
    return al > 200 && al + 15 - w * 20 > 400;
}

bool TUberGradeClass::IsCloak(const ItemRecord& item) {
    // Exact text comparisons without trimming; padded fields do not match.
    return item.ItemClass == "3" && item.EquipableSlots == "134217728";
}

std::string TUberGradeClass::AetheriaColour(const ItemRecord& item) {
    if (item.EquipableSlots == "268435456") return "Blue";
    if (item.EquipableSlots == "536870912") return "Yellow";
    if (item.EquipableSlots == "1073741824") return "Red";
    return {};
}

bool TUberGradeClass::IsAetheria(const ItemRecord& item) {
    return !AetheriaColour(item).empty();
}
bool TUberGradeClass::IsLevelledCloak(const ItemRecord& item) {
    // Levelled means a maximum level above 2 for cloaks, and above 3 for aetheria below.
    return IsCloak(item) && ReadInteger(item.ItemLevelMax) > 2;
}
bool TUberGradeClass::IsLevelledAetheria(const ItemRecord& item) {
    return IsAetheria(item) && ReadInteger(item.ItemLevelMax) > 3;
}

bool TUberGradeClass::IsAtMaximum() const {
    // The values in the form the table keeps its bests in, so a value equals the best it set.
    MaxStatValues now = StoredStatValues(
        {DMWarMonster(), MODmeleeD(), MODmagicD(), ManaCBonus(), MAXdamage(), DamageBonus()});
    // Uses the StatsMax fields left by the last GetMaxStats, so the same item must have been
    // graded first for the comparison to be against its own kind.
    const std::pair<double, double> pairs[] = {
        {now.DMWarMonster, StatsMaxDMWarMonster}, {now.MODmeleeD, StatsMaxModMeleeD},
        {now.MODmagicD, StatsMaxModMagicD},       {now.ManaCBonus, StatsMaxManaCBonus},
        {now.MAXdamage, StatsMaxMaxDamage},       {now.DamageBonus, StatsMaxDamageBonus}};
    for (const auto& [value, best] : pairs)
        if (best > 0 && RoundedStatValue(value) == RoundedStatValue(best)) return true;
    return false;
}

std::pair<bool, std::string> TUberGradeClass::isUberCaster(const ItemRecord& item) {
    InventoryRec = item;
    const ItemRecord& r = InventoryRec;
    if (!IsCaster(r)) return {false, {}};
    // The same request is sent for an unidentified record and for any required field read as "NM".
    const std::string idThis = "** IsUberCaster Id this please. I have a NM for a vaule.";
    if (shared::IsBlank(r.IDTime)) {
        Chat(idThis);
        return {false, {}};
    }
    auto isNM = [](const std::string& f) { return shared::Trim(f) == "NM"; };
    // A magic defence of "NM" is read as 0 and only fails its own test; the other three fields
    // stop the check.
    const std::string magicD = isNM(r.MagicD) ? "0" : r.MagicD;
    if (isNM(r.Workmanship) || isNM(r.MeleeD) || isNM(r.ManaCMod)) {
        Chat(idThis);
        return {false, {}};
    }

    bool flag = false;
    StrictNumbers number;
    auto failed = [&] {
        Chat("***Exception in isUberCaster" + number.failure);
        // Returns the flag reached so far but no label, so a war-monster flag set before a failure
        // would still count as uber.
        return std::pair<bool, std::string>{flag, {}};
    };
    auto w = number(r.Workmanship);
    if (!w) return failed();
    // All four tests must pass in turn: workmanship below 8, melee multiplier above 1, and magic
    // and mana values above 0.
    if (*w < 8) {
        auto melee = number(r.MeleeD);
        if (!melee) return failed();
        if (*melee > 1) {
            auto magic = number(magicD);
            if (!magic) return failed();
            if (*magic > 0) {
                auto mana = number(r.ManaCMod);
                if (!mana) return failed();
                if (*mana > 0) flag = true;
            }
        }
    }
    if (!shared::IsBlank(r.DMWarMonster)) {
        auto dm = number(r.DMWarMonster);
        if (!dm) return failed();
        // The raw field is tested here, not DMWarMonster(): 1.05 passes, 1.04 does not.
        if (*dm > 1.04) flag = true;
    }

    std::string label;
    // Tinkered items cannot earn the "+" label, because their values no longer show what they
    // dropped with.
    if (!IsTinkered(r) && IsAtMaximum()) {
        flag = true;
        label = "(Caster+)";
    }
    // The "+" label set above takes priority; a plain flag gets the plain label.
    if (flag && label.empty()) label = "(Caster)";
    return {flag, label};
}

std::pair<bool, std::string> TUberGradeClass::isUberWeapon(const ItemRecord& item) {
    InventoryRec = item;
    const ItemRecord& r = InventoryRec;
    if (!IsWeapon(r)) return {false, {}};
    // The companion never has the world's identify flag; its records show identification by their time.
    const bool identified = r.HasIdData || !shared::IsBlank(r.IDTime);
    if (!identified || shared::Trim(r.Workmanship) == "NM") {
        Chat("** IsUberWeapon Id this please. I have a NM for a vaule.");
        return {false, {}};
    }
    auto zeroIfAbsent = [](const std::string& f) {
        const std::string t = shared::Trim(f);
        // Blank or "NM" defences are read as 0 and fail their tests, instead of stopping the check
        // the way an "NM" workmanship does.
        return (t.empty() || t == "NM") ? std::string("0") : f;
    };
    const std::string meleeD = zeroIfAbsent(r.MeleeD);
    const std::string magicD = zeroIfAbsent(r.MagicD);

    bool flag = false;
    StrictNumbers number;
    auto failed = [&] {
        Chat("***Exception in isUberWeapon" + number.failure);
        return std::pair<bool, std::string>{flag, {}};
    };
    auto w = number(r.Workmanship);
    if (!w) return failed();
    if (*w < 8) {
        auto melee = number(meleeD);
        if (!melee) return failed();
        // Both raw multipliers must exceed 1.07, which means more than 7 percent each.
        if (*melee > 1.07) {
            auto magic = number(magicD);
            if (!magic) return failed();
            if (*magic > 1.07) flag = true;
        }
    }
    auto bonus = number(r.WeaponDamageBonus);
    if (!bonus) return failed();
    // A raw damage bonus above 3 marks the weapon as uber regardless of the defences.
    if (*bonus > 3) flag = true;
    // The war-monster test runs only when a damage type is present; a present type with a blank
    // value fails the strict conversion.
    if (!shared::IsBlank(r.DMWarType)) {
        auto dm = number(r.DMWarMonster);
        if (!dm) return failed();
        if (*dm > 3) flag = true;
    }

    std::string label;
    if (!IsTinkered(r) && IsAtMaximum()) {
        flag = true;
        label = "(Weapon+)";
    }
    if (flag && label.empty()) label = "(Weapon)";
    return {flag, label};
}

// ---- spells

int TUberGradeClass::CountLvl6(const ItemRecord& item) {
    const auto spells = Spells(item);
    // Counts spells whose name test with "VI" passes, one per list entry.
    return static_cast<int>(std::count_if(
        spells.begin(), spells.end(), [](const std::string& s) { return shared::EndsWithText("VI", s); }));
}

int TUberGradeClass::CountLvl8(const ItemRecord& item) {
    const auto spells = Spells(item);
    return static_cast<int>(std::count_if(spells.begin(), spells.end(), [](const std::string& s) {
        // Counts spells starting with "Incantation of ".
        return shared::StartsWithText("Incantation of ", s);
    }));
}

int TUberGradeClass::CountLvl7Plus(const ItemRecord& item) {
    static constexpr std::string_view kTierWords[] = {"Legendary", "Major", "EPIC", "Incantation of "};
    static constexpr std::string_view kNumerals[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII"};
    int count = 0;
    for (const auto& spell : Spells(item)) {
        const std::string name = shared::Trim(spell);
        if (name.empty()) continue;
        // Spells starting with a tier word or "Incantation of " are counted elsewhere and are
        // skipped here.
        if (std::any_of(std::begin(kTierWords), std::end(kTierWords),
                        [&](std::string_view w) { return shared::StartsWithText(w, name); }))
            continue;
        // Only a numeral as the last word marks a levelled spell; words inside the name that begin
        // with I or V ("Invulnerability", "Vision") do not.
        const auto blank = name.rfind(' ');
        // A one-word name has no blank, so its last word is taken as empty and the spell is
        // counted, as "Invulnerability" would be.
        const std::string_view last =
            blank == std::string::npos ? std::string_view() : std::string_view(name).substr(blank + 1);
        // "Strength VI" is skipped, while "Epic Strength" was already skipped above. Everything
        // left is counted, whatever its level.
        if (std::find(std::begin(kNumerals), std::end(kNumerals), last) != std::end(kNumerals)) continue;
        ++count;
    }
    return count;
}

std::string TUberGradeClass::ListMajors(const ItemRecord& item) {
    // Uses the same case-insensitive "MAJOR" match as IsMajor, so the list agrees with the tier.
    return JoinSpells(
        item, [](const std::string& s) { return shared::UpperAscii(s).find("MAJOR") != std::string::npos; });
}

std::string TUberGradeClass::ListEpics(const ItemRecord& item) {
    // A prefix test, while IsEpic looks for "EPIC " anywhere in the spell list.
    return JoinSpells(item, [](const std::string& s) { return shared::StartsWithText("Epic ", s); });
}

std::string TUberGradeClass::ListLegendary(const ItemRecord& item) {
    return JoinSpells(item, [](const std::string& s) { return shared::StartsWithText("Legendary ", s); });
}

// ---- texts

std::string TUberGradeClass::ItemNameText(const ItemRecord& item, bool linked) const {
    const std::string material = Shown(item.MaterialName);
    const std::string name = shared::ShownItemName(material, item.ItemName);
    // The item name serves as both the link text and the shown text; the doubled backslash writes
    // a single one into the closing tag.
    if (linked && MakeGreenEnabled) return "<Tell:IIDString:110011:" + name + ">" + name + "<\\Tell>";
    return name;
}

std::string TUberGradeClass::UberInfoText(ItemRecord& item) {
    InventoryRec = item;
    std::string text;
    // Graded as the item stands. This also sets the bests and clears imagined tinkers, which the
    // uber tests below depend on.
    const double grade = ComputeGrade(false);
    // A grade of 56 becomes "056.00"; it goes both into the working copy and back into the
    // caller's record.
    InventoryRec.UberGrade = FormatFloat(grade, "000.00");
    item.UberGrade = InventoryRec.UberGrade;

    const ItemRecord& r = InventoryRec;
    const bool major = IsMajor(r), epic = IsEpic(r), legendary = IsLegendary(r);
    // Only the highest tier is shown: legendary before epic before major.
    const std::string tier = legendary ? "(Legendary)" : epic ? "(Epic)" : major ? "(Major)" : "";
    // The kind labels judge the item as it is: their maximum test must not see the imagined tinkers,
    // which would make every untinkered item its own best.
    const auto caster = isUberCaster(r);
    const auto weapon = isUberWeapon(r);
    const std::string kindLabels = (caster.first ? caster.second : "") + (weapon.first ? weapon.second : "");
    const int lvl6 = CountLvl6(r), lvl7 = CountLvl7Plus(r), lvl8 = CountLvl8(r);

    auto appendLists = [&] {
        if (legendary) text += " " + ListLegendary(r);
        if (epic) text += " " + ListEpics(r);
        if (major) text += " " + ListMajors(r);
    };
    auto appendCounts = [&] {
        if (lvl6 > 0) text += " VI's " + std::to_string(lvl6);
        if (lvl7 > 0) text += " VII+'s " + std::to_string(lvl7);
        if (lvl8 > 0) text += " VIII+'s " + std::to_string(lvl8);
    };

    if (grade > 0) {
        // The snapshot is taken before ComputeGrade(true) overwrites the weighted parts and
        // DamageMax. Its index order matches kTitles and the after array.
        const std::string before[] = {FormatFloat(DamageWeighted * 100, "##0.#"),
                                      FormatFloat(MeleeDWeighted * 100, "##0.#"),
                                      FormatFloat(MagicDWeighted * 100, "##00.#"),
                                      FormatFloat(ManaCWeighted * 100, "##00.#"),
                                      FormatFloat(DamageMax, "##0.#"),
                                      FormatFloat(MODmeleeD(), "##0.#"),
                                      FormatFloat(MODmagicD(), "##0.#"),
                                      FormatFloat(ManaCBonus(), "##0.#")};
        // Regrades with the remaining tinkers imagined, to show what the item could reach; the
        // flag stays set until the next grade or MaxStatsText.
        ComputeGrade(true);
        const std::string after[] = {FormatFloat(DamageWeighted * 100, "##0.#"),
                                     FormatFloat(MeleeDWeighted * 100, "##0.#"),
                                     FormatFloat(MagicDWeighted * 100, "##0.#"),
                                     FormatFloat(ManaCWeighted * 100, "##0.#"),
                                     FormatFloat(DamageMax, "##0.#"),
                                     FormatFloat(MODmeleeD(), "##0.#"),
                                     FormatFloat(MODmagicD(), "##0.#"),
                                     FormatFloat(ManaCBonus(), "##0.#")};
        static constexpr std::string_view kTitles[] = {" DM% ",    " MeD% ", " MaD% ", " MC% ",
                                                       " Damage ", " MeD ",  " MaD ",  " Mc "};
        text = tier + kindLabels + (IsLevelledCloak(r) ? "(Cloak)" : "");
        text += ItemNameText(r, false) + "(" + FormatFloat(Workmanship(), "##") + ")" + " Grade% " +
                FormatFloat(grade, "##0.#");
        for (int i = 0; i < 8; ++i)
            text += std::string(kTitles[i]) + before[i] + "(" + after[i] + ")";
        appendLists();
        appendCounts();
    } else {
        // Ungraded items are named only when some label applies, so plain items produce empty or
        // list-only text.
        text = tier + kindLabels + (IsUberArmour(r) ? "(Armour)" : "") + (lvl7 > 2 ? "(Spells)" : "");
        if (!shared::IsBlank(text)) text += " " + ItemNameText(r, false);
        // The spell lists are added even when no label was found; the counts follow only when
        // there is text already.
        appendLists();
        if (!shared::IsBlank(text)) appendCounts();
    }
    return text;
}

std::string TUberGradeClass::IdentifyInfoText(ItemRecord& item) {
    InventoryRec = item;
    // Starting with a grade as the item stands also clears the imagined tinkers a previous
    // UberInfoText left, which the labels below read.
    const double grade = ComputeGrade(false);
    InventoryRec.UberGrade = FormatFloat(grade, "000.00");
    item.UberGrade = InventoryRec.UberGrade;
    const ItemRecord& r = InventoryRec;

    std::string text;
    // Unlike UberInfoText, every tier that applies is printed, in the order major, epic,
    // legendary.
    if (IsMajor(r)) text += "(Major)";
    if (IsEpic(r)) text += "(Epic)";
    if (IsLegendary(r)) text += "(Legendary)";
    if (auto c = isUberCaster(r); c.first) text += c.second;
    if (auto w = isUberWeapon(r); w.first) text += w.second;
    text += LabelImbue();
    if (IsUberArmour(r)) text += "(Armour)";
    const int lvl6 = CountLvl6(r), lvl7 = CountLvl7Plus(r);
    if (lvl7 > 2) text += "(Spells)";
    if (IsLevelledCloak(r)) text += "(Cloak)";
    if (IsLevelledAetheria(r)) text += "(Aetheria)";

    const std::string link = ItemNameText(r, true);
    std::string d;
    // The kind checks run in order and each match replaces d, so the last one wins: armour over
    // aetheria over cloak over weapon over caster.
    if (IsCaster(r))
        d = link + LabelWorkmanShip() + " " + LabelDMWarMonster() + LabelTink() + " " + LabelMeD() +
            LabelMaD() + LabelMiD() + LabelMc() + LabelWield();
    if (IsWeapon(r))
        d = link + LabelWorkmanShip() + " " + LabelDMWarMonster() + LabelTink() + " " + LabelDamageBonus() +
            LabelAttackMod() + LabelDmg() + " " + Shown(r.WeaponDamageType) + " " + LabelMeD() + LabelMaD() +
            LabelMiD() + LabelMc() + LabelWield();
    if (IsCloak(r)) {
        std::string set = Shown(r.SetNumber);
        // The set text loses its leading "Loot Set: " before it is shown.
        shared::CutPrefix("Loot Set: ", set);
        d = link + " " + r.ItemLevel + "/" + r.ItemLevelMax + " " + set;
    }
    if (IsAetheria(r)) d = link + " " + AetheriaColour(r) + " " + r.ItemLevel + "/" + r.ItemLevelMax + " ";
    if (IsArmour(r))
        d = link + LabelWorkmanShip() + LabelAL() + " " + LabelDMWarMonster() + LabelTink() + " " +
            LabelWield();
    // Reached when no kind matched; a mix of all value labels is then used.
    if (shared::IsBlank(d))
        d = link + LabelWorkmanShip() + LabelAL() + " " + LabelDMWarMonster() + LabelTink() + " " +
            LabelMeD() + LabelMaD() + LabelMiD() + LabelMc() + LabelWield();
    text += " " + d;

    std::string activation;
    if (!shared::IsBlank(r.ReqSkill) && AboveZeroText(r.ReqSkillLevel)) {
        std::string skill = Shown(r.ReqSkillName);
        // Falls back to the verbage name for the skill code when the record's name is blank or
        // "NM".
        if (shared::IsBlank(skill) && ClassVerbage != nullptr) skill = ClassVerbage->SkillText(r.ReqSkill);
        activation += " Skill " + skill + "(" + r.ReqSkillLevel + ")";
    }
    if (AboveZeroText(r.ReqRank)) activation += " Rank(" + r.ReqRank + ")";
    if (AboveZeroText(r.ReqLore)) activation += " Lore(" + r.ReqLore + ")";
    // The race text is appended as the verbage returns it, with no blank added in front.
    if (AboveZeroText(r.ReqRace) && ClassVerbage != nullptr) activation += ClassVerbage->RaceText(r.ReqRace);
    if (!shared::IsBlank(activation)) text += " Activation " + activation;

    if (AboveZeroText(r.TheValue)) text += " Value(" + r.TheValue + ")";
    if (AboveZeroText(r.Burden)) text += " BU(" + r.Burden + ")";
    if (IsMajor(r)) text += " " + ListMajors(r);
    // The section appears only if there are counted spells or a spell list. The raw list follows
    // the counts.
    if (lvl6 > 0 || lvl7 > 0 || !shared::IsBlank(r.SpellNames)) {
        text += " Spells";
        if (lvl6 > 0) text += " " + std::to_string(lvl6) + "(VIs) ";
        if (lvl7 > 0) text += " " + std::to_string(lvl7) + "(VIIs)";
        if (!shared::IsBlank(r.SpellNames)) text += " " + r.SpellNames;
    }
    if (IsArmour(r)) {
        // Each protection is read as a decimal and printed with up to two decimals.
        auto prot = [](const std::string& v) { return FormatFloat(ReadDecimal(v), "##.##"); };
        text += " S[" + prot(r.ProtSlashing) + "]" + ",P[" + prot(r.ProtPiercing) + "]" + ",B[" +
                prot(r.ProtBludgeon) + "]" + ",F[" + prot(r.ProtFire) + "]" + ",C[ " + prot(r.ProtCold) +
                "]" + ",A[" + prot(r.ProtAcid) + "]" + ",E[" + prot(r.ProtElectrical) + "]";
    }
    return text;
}

void TUberGradeClass::Chat(const std::string& text) const {
    // Every chat note goes out with colour 13; without a handler it is dropped.
    if (OnChat) OnChat(text, 13);
}

void TUberGradeClass::Log(const std::string& text) const {
    // Debug lines are dropped when no handler is set.
    if (OnDebugLog) OnDebugLog(text);
}

} // namespace plimo
