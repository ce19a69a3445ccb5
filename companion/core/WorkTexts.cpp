/*
 * Builds texts the work thread sends or logs. Item information is made in two steps:
 * ItemInformationSections assembles section heads and value lines from an item record, and
 * ItemInformationLines wraps them for the plugin's panel. ModifierText turns multiplier or
 * fraction values into percent-like text and is used for defence, attack and damage values.
 * ReadAugmentationDump reads a dump as line pairs, and CutForLog shortens text for the activity
 * log.
 */
#include "companion/core/WorkTexts.h"

#include <algorithm>
#include <cstdio>

#include "shared/NumberFormat.h"
#include "shared/TextHelpers.h"

namespace lodemere {

using shared::Trim;

std::string ModifierText(const std::string& value) {
    const std::string v = Trim(value);
    if (v == "NM" || v == "1" || v.empty()) return "0";
    const auto number = shared::ParseFloat(v);
    if (!number) return "Tilt" + value;
    // A value starting with "1" or "2" is read as a multiplier and anything else as a fraction:
    // "1.15" gives (1.15 - 1) * 100 = 15, "0.05" gives 5, and "12" gives 1100.
    const double n = (v[0] == '1' || v[0] == '2') ? (*number - 1) * 100 : *number * 100;
    if (n < 0) return "0";
    const std::string text = shared::FormatFloat(n, "##.0");
    return text == ".0" ? "0" : text;
}

namespace {
std::string TwoDecimals(const std::string& value) {
    const auto n = shared::ParseFloat(Trim(value));
    // A value that does not parse is passed through trimmed, not replaced.
    return n ? shared::FormatFloat(*n, "0.00") : Trim(value);
}
std::string Hex(int64_t value, int digits) {
    char buffer[32];
    // The value is zero-padded to at least `digits` uppercase hex digits but never cut: Hex(255,
    // 4) gives "00FF", and Hex(70000, 4) gives "11170".
    std::snprintf(buffer, sizeof buffer, "%0*llX", digits, static_cast<unsigned long long>(value));
    return buffer;
}
} // namespace

std::vector<std::string> ItemInformationSections(const shared::InventoryInfo& a, const std::string& comment,
                                                 const plimo::TVerbageClass& verbage) {
    std::vector<std::string> out;
    try {
        out.push_back("   " + a.InvToonName);
        // The hook and chest lines can both appear; the pack line stands in only when neither is
        // set.
        if (!shared::IsBlank(a.Hook)) out.push_back("   Hook : " + a.Hook + "  Chest: " + a.Chest);
        if (!shared::IsBlank(a.Chest)) out.push_back("   Chest: " + a.Chest + " Slot:" + Trim(a.ContainerSlot));
        if (shared::IsBlank(a.Hook) && shared::IsBlank(a.Chest))
            out.push_back("  Pack: " + Trim(a.Pack) + " Slot:" + Trim(a.ContainerSlot));
        out.push_back(a.ItemName);
        if (!shared::IsBlank(comment)) out.push_back("   MyComments: " + comment);
        // A workmanship of "-001.000" leaves the label with no value.
        const std::string work =
            Trim(a.Workmanship) != "-001.000" ? Trim("   Work: " + a.Workmanship) : std::string("   Work: ");
        out.push_back(work + " Stack: " + Trim(a.Stack) + " AL: " + a.ArmourLevel + " BU: " + a.Burden +
                      " Value: " + a.TheValue);
        out.push_back(">Required");
        out.push_back("   Lore: " + a.ReqLore + " Rank: " + a.ReqRank + " Race: " + verbage.RaceText(Trim(a.ReqRace)));
        out.push_back("   Skill: " + Trim(a.ReqSkillName) + " " + a.ReqSkillLevel);
        out.push_back("   Wield: " + a.WieldReqName + " " + a.WieldReqAmount);
        out.push_back("   Attr: " + a.WieldReqAttribute);
        out.push_back("   Spell Craft : " + a.Spellcraft);
        out.push_back(">Profile");
        if (Trim(a.Imbue) != "NM") out.push_back("   Imbue: " + a.Imbue);
        out.push_back("   Tinks " + a.TinkerCount + " Tinked By: " + a.LastTinkerer);
        const auto coverage = shared::ParseInt(Trim(a.Coverage));
        // Coverage is shown only when it parses as an integer above zero.
        if (coverage && *coverage > 0) out.push_back("   Coverage: " + verbage.CoverageText(Trim(a.Coverage)));
        out.push_back("   Class : " + a.ItemClass + " Icon: " + Hex(shared::IntOrDefault(Trim(a.Icon), 0), 4));
        if (!shared::IsBlank(a.DMWarType)) {
            out.push_back("   Elemental Damage Bonus");
            const std::string dmb = Trim(a.DMWarMonster);
            // A DMB containing a dot goes through ModifierText; a whole number is shown as it
            // stands.
            out.push_back("   DM TYPE " + verbage.DamageTypeText(Trim(a.DMWarType)) + " DMB " +
                          (dmb.find('.') != std::string::npos ? ModifierText(dmb) : dmb));
        }
        if (!shared::IsBlank(a.Slayer) && Trim(a.Slayer) != "0")
            out.push_back("   Slayer[" + verbage.SlayerText(Trim(a.SlayerID)) + "]");
        out.push_back(">Protection");
        const auto al = shared::ParseFloat(Trim(a.ArmourLevel));
        const std::string prots[] = {a.ProtAcid, a.ProtBludgeon, a.ProtCold, a.ProtElectrical,
                                     a.ProtFire, a.ProtPiercing, a.ProtSlashing};
        const bool anyProt = std::any_of(std::begin(prots), std::end(prots),
                                         [](const std::string& p) { return Trim(p) != "000.000"; });
        // Protections are shown only for armour with a positive level and at least one protection
        // other than "000.000". Any other item gets the four defence modifiers instead.
        if (al && *al > 0 && anyProt) {
            out.push_back("   Acid: " + TwoDecimals(a.ProtAcid) + " Bludge: " + TwoDecimals(a.ProtBludgeon) +
                          " Cold: " + TwoDecimals(a.ProtCold) + " Elect: " + TwoDecimals(a.ProtElectrical) +
                          " Fire: " + TwoDecimals(a.ProtFire) + " Pierc: " + TwoDecimals(a.ProtPiercing) +
                          " Slash: " + TwoDecimals(a.ProtSlashing));
        } else {
            out.push_back("   MeleeD: " + ModifierText(a.MeleeD) + " MagicD: " + ModifierText(a.MagicD) +
                          " ManaC: " + ModifierText(a.ManaCMod) + " MissleD: " + ModifierText(a.MissleD));
        }
        // The weapon section needs a skill other than "0". Its attack line appears only when the
        // attack modifier is non-zero or a range is known.
        if (Trim(a.WeaponSkill) != "0") {
            out.push_back(">" + verbage.SkillText(Trim(a.WeaponSkill)) + " Weapon");
            if (ModifierText(a.WeaponAttackMod) != "0" || a.Range != "NM")
                out.push_back("   Attack: " + ModifierText(a.WeaponAttackMod) + " Range: " + a.Range +
                              " Speed: " + a.WeaponSpeed);
            out.push_back("   W Damage: " + Trim(a.WeaponDamage) + " Variance: " + a.WeaponVariance);
            out.push_back("   DM: " + ModifierText(Trim(a.WeaponDamageBonus)));
            out.push_back("  Damge Type : " + a.WeaponDamageType);
        }
        out.push_back(">Verbage");
        out.push_back("   Inscript: " + a.Inscription);
        out.push_back("   Inscriber: " + a.InscriptionAuthor);
        out.push_back("   Desc: " + a.Description);
        out.push_back("   Spells:" + Trim(a.SpellNames));
    } catch (const std::exception&) {
        // The list stops where building it failed.
    }
    return out;
}

std::vector<std::string> ItemInformationLines(const shared::InventoryInfo& a, const std::string& comment,
                                              const plimo::TVerbageClass& verbage) {
    std::vector<std::string> wrapped;
    for (auto line : ItemInformationSections(a, comment, verbage)) {
        // Each 0x92 byte becomes an ASCII apostrophe before the line is wrapped at 50 columns and
        // split into separate lines.
        std::replace(line.begin(), line.end(), '\x92', '\'');
        for (auto& piece : shared::SplitLines(shared::WrapLines(line, 50, true))) wrapped.push_back(piece);
    }
    return wrapped;
}

TAugmentationDump ReadAugmentationDump(const std::vector<std::string>& lines, const std::string& character,
                                       const plimo::TVerbageClass& verbage) {
    TAugmentationDump dump;
    dump.character = character;
    // Lines are taken as pairs; with an odd count the last line is ignored, and an empty list
    // skips the loop.
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        const std::string& line = lines[i];
        const auto pieces = shared::SplitText(line, "|");
        const auto next = shared::SplitText(lines[i + 1], "|");
        const auto piece = [](const std::vector<std::string>& p, size_t k) { return k < p.size() ? p[k] : std::string(); };
        if (shared::StartsWithText("properties.dwords.", line)) {
            const std::string key = piece(pieces, 3);
            const int64_t value = shared::IntOrDefault(Trim(piece(next, 3)), 0);
            // Only values 1 to 10, read from the fourth piece of the following line, make a line.
            // For example, key "218" with value "3" gives "0DA value=3  " followed by the padded
            // name and the text.
            if (value > 0 && value < 11) {
                const int64_t k = shared::IntOrDefault(Trim(key), 0);
                dump.lines.push_back(Hex(k, 3) + " value=" + shared::PadRight(std::to_string(value), 3) + " " +
                                     shared::PadRight(verbage.AugmentationName(Trim(key)), 20) + " " +
                                     verbage.AugmentationText(Trim(key)));
            }
        } else if (shared::StartsWithText("properties.strings.", line)) {
            // A strings entry with key "1" names the character from the third piece of its
            // following line; a later entry replaces an earlier one.
            if (Trim(piece(pieces, 3)) == "1") dump.character = piece(next, 2);
        }
    }
    // Each line starts with a fixed-width hex key, so sorting the text orders the lines by key.
    std::sort(dump.lines.begin(), dump.lines.end());
    return dump;
}

std::string CutForLog(std::string_view text, size_t limit) {
    if (text.size() <= limit) return std::string(text);
    // A 1500-byte text with limit 1000 gives its first 1000 bytes, then " ... (1500 bytes)".
    return std::string(text.substr(0, limit)) + " ... (" + std::to_string(text.size()) + " bytes)";
}

} // namespace lodemere
