// The saved views the companion ships: item searches built on the view macros, with "+" in their names.
#include "companion/core/ReferenceData.h"

namespace lodemere {

namespace {
// Every line gets its own CR LF, the last included: {"a", "b"} gives "a\r\nb\r\n", and an empty
// list gives an empty string.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* l : lines) out += std::string(l) + "\r\n";
    return out;
}
} // namespace

const std::vector<CoreView>& CoreViews() {
    // A function-local static, built once on the first call with thread-safe initialisation; the
    // reference stays valid for the program's life. Every name starts with "+", which CoreView
    // marks as refreshed from the template rather than saved over by the user, and each filter is
    // a single line calling one view macro.
    static const std::vector<CoreView> views = {
        {"+Near Max Armour", Lines({"(Exists(@NearMaxArmour))"}), Lines({"ItemName", "ArmourLevel DESC"}),
         Lines({"ItemName", "ArmourLevel", "WieldReqAmount", "SpellDescriptions", "Workmanship"}),
         Lines({"Untinkered armour at the highest armour level seen for its name and wield requirement."})},
        {"+Near Max Casters", Lines({"(Exists(@NearMaxCasters))"}), Lines({"WieldReqAmount DESC", "ItemName"}),
         Lines({"ItemName", "WieldReqAmount", "DMWarMonster", "Mastery", "Workmanship"}),
         Lines({"Untinkered war magic casters within 5% of the best damage bonus seen."})},
        {"+Near Max Melee", Lines({"(Exists(@NearMaxMelee))"}), Lines({"WieldReqAmount DESC", "ItemName"}),
         Lines({"ItemName", "WieldReqAmount", "WeaponDamage", "Mastery", "Workmanship"}),
         Lines({"Untinkered melee weapons within 5% of the best damage seen."})},
        {"+Near Max Missile", Lines({"(Exists(@NearMaxMissile))"}), Lines({"WieldReqAmount DESC", "ItemName"}),
         Lines({"ItemName", "WieldReqAmount", "DMWarMonster", "WeaponDamageBonus", "Workmanship"}),
         Lines({"Untinkered missile weapons within 5% of the best seen."})},
        {"+Salvage", Lines({"(ItemName STARTING WITH 'Salvage')"}), Lines({"MaterialName", "Workmanship DESC"}),
         Lines({"MaterialName", "ItemName", "Workmanship", "Stack"}), Lines({"Every bag of salvage."})},
    };
    return views;
}

} // namespace lodemere
