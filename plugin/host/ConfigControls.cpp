/*
 * Holds the single table that pairs panel controls with configuration lines, and moves values both
 * ways between them. The three builders make one row per control kind. A flag row takes its line
 * from the flag, and the other kinds leave the flag default and name the line. FindConfigControl
 * looks a role up in that table. The write and show functions switch on the row's kind to reach
 * the matching checkbox, edit box or choice.
 */
#include "plugin/host/ConfigControls.h"

#include "shared/TextHelpers.h"

namespace plimo {

namespace {
using K = TConfigControl::TKind;
using A = TConfigControl::TApply;

// Apply defaults to Set; only rows that InitUI treats differently pass ThroughChange or OwnStep.
constexpr TConfigControl FlagBox(const char* role, TConfigFlag flag, A apply = A::Set) {
    return {role, K::Flag, flag, flag.Line, apply};
}
constexpr TConfigControl NumberEdit(const char* role, int line) {
    return {role, K::Number, {}, line, A::Set};
}
constexpr TConfigControl MethodChoice(const char* role, int line) {
    return {role, K::Method, {}, line, A::Set};
}
} // namespace

const std::vector<TConfigControl>& ConfigControls() {
    // Built once on the first call and kept for the program's life, so the pointers
    // FindConfigControl returns stay valid.
    static const std::vector<TConfigControl> controls = {
        FlagBox("checkboxChiefEnable", cfg::ChiefEnable, A::ThroughChange),
        MethodChoice("ChoiceChiefHealVia", cfg::HealVia),
        MethodChoice("ChoiceChiefStaminaVia", cfg::StaminaVia),
        MethodChoice("ChoiceChiefManaVia", cfg::ManaVia),
        FlagBox("checkboxUbersEnable", cfg::UbersEnable),
        FlagBox("checkboxUbersMajor", cfg::UbersMajor),
        FlagBox("checkboxUbersEpic", cfg::UbersEpic),
        FlagBox("checkboxUbersLegendary", cfg::UbersLegendary),
        FlagBox("checkboxShowIDInfo", cfg::ShowIDInfo),
        FlagBox("checkboxShowGradeInfo", cfg::ShowGradeInfo),
        FlagBox("CheckboxRareBrillTimerEnable", cfg::RareBrillTimerEnabled),
        FlagBox("CheckboxRunTo", cfg::RunTo),
        FlagBox("CheckboxCritters", cfg::Critters),
        FlagBox("CheckboxCrittersShowHealth", cfg::CrittersShowHealth),
        FlagBox("CheckboxPPLShowHealth", cfg::PPLShowHealth),
        FlagBox("CheckboxPPLShowVulns", cfg::PPLShowVulns),
        FlagBox("CheckboxCrittersShowVulns", cfg::CrittersShowVulns),
        FlagBox("CheckboxFellow", cfg::Fellow),
        FlagBox("CheckboxPPL", cfg::PPL),
        FlagBox("checkboxSpam", cfg::Spam),
        FlagBox("checkboxShowMax", cfg::ShowMax),
        FlagBox("checkboxClickToFind", cfg::ShowClickToFind),
        FlagBox("checkboxClickForInfo", cfg::ClickForInfo),
        NumberEdit("EditBelowHealthQTY", cfg::BelowHealth),
        NumberEdit("EditUntilHealthQTY", cfg::UntilHealth),
        NumberEdit("EditBelowStaminaQTY", cfg::BelowStamina),
        NumberEdit("EditUntilStaminaQTY", cfg::UntilStamina),
        NumberEdit("EditBelowManaQTY", cfg::BelowMana),
        NumberEdit("EditUntilManaQTY", cfg::UntilMana),
        // InitUI sets these in steps 3 and 5.
        FlagBox("checkboxInventoryEnable", cfg::InventoryEnabled, A::OwnStep),
        FlagBox("CheckboxAcceptGreenTextRunTo", cfg::AcceptGreenTextRunTo, A::OwnStep),
    };
    return controls;
}

const TConfigControl* FindConfigControl(const std::string& role) {
    // Roles compare exactly, letter case included, so a row's role must be spelled as the panel
    // names it; both "checkbox" and "Checkbox" forms occur. If two rows share a role, the first
    // row wins.
    for (const auto& c : ConfigControls())
        if (role == c.Role) return &c;
    return nullptr;
}

void WriteControlToConfig(const TConfigControl& pair, const TPanelControls& controls, TAppConfig& config) {
    switch (pair.Kind) {
    case K::Flag:
        if (const auto* box = controls.Checkbox(pair.Role)) config.SetFlag(pair.Flag, box->Checked());
        break;
    case K::Number:
        // The text is trimmed before parsing, so " 45 " writes 45, and "abc" or an empty box
        // writes 0.
        if (const auto* edit = controls.Edit(pair.Role))
            config.WriteNumber(pair.Line,
                               static_cast<int>(shared::IntOrDefault(shared::Trim(edit->Text()), 0)));
        break;
    case K::Method:
        // The selected index is stored as decimal text, index 2 as "2", which ShowConfigOnControl
        // parses back.
        if (const auto* choice = controls.Choice(pair.Role))
            config.WriteMethod(pair.Line, std::to_string(choice->Selected()));
        break;
    }
}

void ShowConfigOnControl(const TConfigControl& pair, const TPanelControls& controls,
                         const TAppConfig& config) {
    switch (pair.Kind) {
    case K::Flag:
        if (auto* box = controls.Checkbox(pair.Role)) box->SetChecked(config.Flag(pair.Flag));
        break;
    case K::Number:
        if (auto* edit = controls.Edit(pair.Role))
            edit->SetText(std::to_string(config.ReadNumber(pair.Line)));
        break;
    case K::Method:
        // A method line that does not parse, an empty one for instance, selects index 0.
        if (auto* choice = controls.Choice(pair.Role))
            choice->SetSelected(
                static_cast<int>(shared::IntOrDefault(shared::Trim(config.ReadMethod(pair.Line)), 0)));
        break;
    }
}

} // namespace plimo
