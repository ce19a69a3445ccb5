// The panel's handlers: every bound control's events reach the hub here and run the handler named after the
// control and the event. Handlers that belong to subsystems not built yet are empty until those arrive.
#include <cstring>

#include "plugin/host/DecalComponents.h"
#include "shared/MessageCatalogue.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace {
using Handler = void (TDecalComponents::*)();

} // namespace

void TDecalComponents::ControlEvent(TControlWrapper& control, TControlEvent event, int /*column*/, int row) {
    if (shuttingDown_) return;
    const std::string role = control.Spec().Role;
    using E = TControlEvent;
    try {
        // Checkboxes whose change is only a configuration write.
        static const std::pair<const char*, TConfigFlag> flagBoxes[] = {
            {"checkboxUbersEnable", cfg::UbersEnable},
            {"checkboxUbersMajor", cfg::UbersMajor},
            {"checkboxUbersEpic", cfg::UbersEpic},
            {"checkboxUbersLegendary", cfg::UbersLegendary},
            {"checkboxShowIDInfo", cfg::ShowIDInfo},
            {"checkboxShowGradeInfo", cfg::ShowGradeInfo},
            {"checkboxShowMax", cfg::ShowMax},
            {"checkboxSpam", cfg::Spam},
            {"checkboxClickForInfo", cfg::ClickForInfo},
            {"checkboxClickToFind", cfg::ShowClickToFind},
            {"CheckboxFellow", cfg::Fellow},
        };
        if (event == E::Change)
            for (const auto& [box, flag] : flagBoxes)
                if (role == box) return FlagBoxChange(box, flag);
        static const std::pair<const char*, int> vitalsEdits[] = {
            {"EditBelowHealthQTY", cfg::BelowHealth},   {"EditUntilHealthQTY", cfg::UntilHealth},
            {"EditBelowStaminaQTY", cfg::BelowStamina}, {"EditUntilStaminaQTY", cfg::UntilStamina},
            {"EditBelowManaQTY", cfg::BelowMana},       {"EditUntilManaQTY", cfg::UntilMana}};
        if (event == E::Change)
            for (const auto& [edit, line] : vitalsEdits)
                if (role == edit) return VitalsEditChange(edit, line);
        static const std::pair<const char*, int> vitalsChoices[] = {
            {"ChoiceChiefHealVia", cfg::HealVia},
            {"ChoiceChiefStaminaVia", cfg::StaminaVia},
            {"ChoiceChiefManaVia", cfg::ManaVia}};
        if (event == E::Change)
            for (const auto& [choice, line] : vitalsChoices)
                if (role == choice) return VitalsChoiceChange(choice, line);

        static const struct {
            const char* role;
            TControlEvent event;
            Handler handler;
        } routes[] = {
            {"checkboxChiefEnable", E::Change, &TDecalComponents::checkboxChiefEnableChange},
            {"ChoiceChiefGroup", E::Change, &TDecalComponents::ChoiceChiefGroupChange},
            {"ChoiceFormula", E::Change, &TDecalComponents::ChoiceFormulaChange},
            {"ChoiceFavorite", E::Change, &TDecalComponents::ChoiceFavoriteChange},
            {"ButtonChiefMakeIt", E::Accepted, &TDecalComponents::ButtonChiefMakeItAccepted},
            {"ButtonChiefMakeIt", E::Canceled, &TDecalComponents::ButtonChiefMakeItCanceled},
            {"ButtonChiefStep", E::Accepted, &TDecalComponents::ButtonChiefStepAccepted},
            {"ButtonChiefCheck", E::Accepted, &TDecalComponents::ButtonChiefCheckAccepted},
            {"ButtonChiefPause", E::Accepted, &TDecalComponents::ButtonChiefPauseAccepted},
            {"ButtonChiefAbort", E::Accepted, &TDecalComponents::ButtonChiefAbortAccepted},
            {"ButtonChiefAddQueue", E::Accepted, &TDecalComponents::ButtonChiefAddQueueAccepted},
            {"ButtonAddFavorite", E::Accepted, &TDecalComponents::ButtonAddFavoriteAccepted},
            {"ButtonDelFavorite", E::Accepted, &TDecalComponents::ButtonDelFavoriteAccepted},
            {"ButtonChiefLoadXML", E::Accepted, &TDecalComponents::ButtonChiefLoadXMLAccepted},
            {"ButtonChiefSaveXML", E::Accepted, &TDecalComponents::ButtonChiefSaveXMLAccepted},
            {"CheckboxRunTo", E::Change, &TDecalComponents::CheckboxRunToChange},
            {"CheckboxCritters", E::Change, &TDecalComponents::CheckboxCrittersChange},
            {"CheckboxCrittersShowHealth", E::Change, &TDecalComponents::CheckboxCrittersShowHealthChange},
            {"CheckboxPPLShowHealth", E::Change, &TDecalComponents::CheckboxPPLShowHealthChange},
            {"CheckboxCrittersShowVulns", E::Change, &TDecalComponents::CheckboxCrittersShowVulnsChange},
            {"CheckboxPPLShowVulns", E::Change, &TDecalComponents::CheckboxPPLShowVulnsChange},
            {"CheckboxPPL", E::Change, &TDecalComponents::CheckboxPPLChange},
            {"CheckboxRareBrillTimerEnable", E::Change,
             &TDecalComponents::CheckboxRareBrillTimerEnableChange},
            {"CheckboxAcceptGreenTextRunTo", E::Change,
             &TDecalComponents::CheckboxAcceptGreenTextRunToChange},
            {"ButtonRunTo", E::Accepted, &TDecalComponents::ButtonRunToAccepted},
            {"checkboxInventoryEnable", E::Change, &TDecalComponents::checkboxInventoryEnableChange},
            {"buttonInventorySearch", E::Accepted, &TDecalComponents::buttonInventorySearchAccepted},
            {"buttonInventoryInfoOnSelected", E::Accepted,
             &TDecalComponents::buttonInventoryInfoOnSelectedAccepted},
            {"buttonInvUpdateFull", E::Accepted, &TDecalComponents::buttonInvUpdateFullAccepted},
            {"buttonInvQuickCheck", E::Accepted, &TDecalComponents::buttonInvQuickCheckAccepted},
            {"ButtonChiefStackIt", E::Accepted, &TDecalComponents::ButtonChiefStackItAccepted},
            {"ButtonChiefSortSalvage", E::Accepted, &TDecalComponents::ButtonChiefSortSalvageAccepted},
            {"ButtonSortTornPieces", E::Accepted, &TDecalComponents::ButtonSortTornPiecesAccepted},
            {"ChoiceToonName", E::DropDown, &TDecalComponents::ChoiceToonNameDropDown},
            {"ChoiceToonName", E::Change, &TDecalComponents::ChoiceToonNameChange},
        };
        for (const auto& r : routes)
            if (r.event == event && role == r.role) return (this->*r.handler)();
        if (role == "TheInventoryItems" && (event == E::ListSelect || event == E::Change))
            return TheInventoryItemsChange(row);
        if (event == E::Change &&
            (role == "EditPrimary" || role == "EditSecondary" || role == "EditLS" || role == "EditLifestone"))
            return TieEditChange(control.Spec().Role);
    } catch (const std::exception& e) {
        WriteDebugLog("Exception in " + role + " " + e.what());
    }
}

void TDecalComponents::FlagBoxChange(const char* role, const TConfigFlag& flag) {
    auto* box = controls_.Checkbox(role);
    if (box == nullptr || !appConfig_) return;
    appConfig_->SetFlag(flag, box->Checked());
}

void TDecalComponents::VitalsEditChange(const char* role, int line) {
    auto* edit = controls_.Edit(role);
    if (edit == nullptr || !appConfig_) return;
    appConfig_->WriteNumber(line, static_cast<int>(shared::IntOrDefault(shared::Trim(edit->Text()), 0)));
}

void TDecalComponents::VitalsChoiceChange(const char* role, int line) {
    auto* choice = controls_.Choice(role);
    if (choice == nullptr || !appConfig_) return;
    appConfig_->WriteMethod(line, std::to_string(choice->Selected()));
}

void TDecalComponents::CheckboxAcceptGreenTextRunToChange() {
    auto* box = controls_.Checkbox("CheckboxAcceptGreenTextRunTo");
    if (box == nullptr || !appConfig_) return;
    appConfig_->SetFlag(cfg::AcceptGreenTextRunTo, box->Checked());
    AcceptGreenTextRunTo = box->Checked();
}

void TDecalComponents::checkboxInventoryEnableChange() {
    auto* box = controls_.Checkbox("checkboxInventoryEnable");
    if (box == nullptr) return;
    if (appConfig_) appConfig_->SetFlag(cfg::InventoryEnabled, box->Checked());
    if (!box->Checked()) return;
    if (CompanionWindowExists()) {
        SetCompanionLinked(true);
        SendToCompanion(shared::BuildServerToonsRequest(shared::ServerToonKey(ToonServer, ToonName)));
    } else {
        CompanionHintLines(true);
        SetCompanionLinked(false);
        box->SetChecked(false);
    }
}

void TDecalComponents::checkboxChiefEnableChange() {}
void TDecalComponents::ChoiceChiefGroupChange() {}
void TDecalComponents::ChoiceFormulaChange() {}
void TDecalComponents::ChoiceFavoriteChange() {}
void TDecalComponents::ButtonChiefMakeItAccepted() {}
void TDecalComponents::ButtonChiefMakeItCanceled() {}
void TDecalComponents::ButtonChiefStepAccepted() {}
void TDecalComponents::ButtonChiefCheckAccepted() {}
void TDecalComponents::ButtonChiefPauseAccepted() {}
void TDecalComponents::ButtonChiefAbortAccepted() {}
void TDecalComponents::ButtonChiefAddQueueAccepted() {}
void TDecalComponents::ButtonAddFavoriteAccepted() {}
void TDecalComponents::ButtonDelFavoriteAccepted() {}
void TDecalComponents::ButtonChiefLoadXMLAccepted() {}
void TDecalComponents::ButtonChiefSaveXMLAccepted() {}
// The marker options write their flag here; switching the markers themselves joins with the markers.
void TDecalComponents::CheckboxRunToChange() {
    FlagBoxChange("CheckboxRunTo", cfg::RunTo);
}
void TDecalComponents::CheckboxCrittersChange() {
    FlagBoxChange("CheckboxCritters", cfg::Critters);
}
void TDecalComponents::CheckboxCrittersShowHealthChange() {
    FlagBoxChange("CheckboxCrittersShowHealth", cfg::CrittersShowHealth);
}
void TDecalComponents::CheckboxPPLShowHealthChange() {
    FlagBoxChange("CheckboxPPLShowHealth", cfg::PPLShowHealth);
}
void TDecalComponents::CheckboxCrittersShowVulnsChange() {
    FlagBoxChange("CheckboxCrittersShowVulns", cfg::CrittersShowVulns);
}
void TDecalComponents::CheckboxPPLShowVulnsChange() {
    FlagBoxChange("CheckboxPPLShowVulns", cfg::PPLShowVulns);
}
void TDecalComponents::CheckboxPPLChange() {
    FlagBoxChange("CheckboxPPL", cfg::PPL);
}
void TDecalComponents::CheckboxRareBrillTimerEnableChange() {
    FlagBoxChange("CheckboxRareBrillTimerEnable", cfg::RareBrillTimerEnabled);
}

// The handlers below are filled in with crafting, the markers, the inventory, stacking and the ties.
void TDecalComponents::ButtonRunToAccepted() {}
void TDecalComponents::buttonInventorySearchAccepted() {}
void TDecalComponents::TheInventoryItemsChange(int) {}
void TDecalComponents::buttonInventoryInfoOnSelectedAccepted() {}
void TDecalComponents::buttonInvUpdateFullAccepted() {}
void TDecalComponents::buttonInvQuickCheckAccepted() {}
void TDecalComponents::ButtonChiefStackItAccepted() {}
void TDecalComponents::ButtonChiefSortSalvageAccepted() {}
void TDecalComponents::ButtonSortTornPiecesAccepted() {}
void TDecalComponents::ChoiceToonNameDropDown() {}
void TDecalComponents::ChoiceToonNameChange() {}
void TDecalComponents::TieEditChange(const char*) {}

} // namespace plimo
