// The panel's handlers: every bound control's events reach the hub here and run the handler named after the
// control and the event. Handlers that belong to subsystems not built yet are empty until those arrive.
#include <cstring>

#include "plugin/host/DecalComponents.h"
#include "plugin/items/Inventory.h"
#include "shared/MessageCatalogue.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace {
using Handler = void (TDecalComponents::*)();

// Sets a flag for the life of a scope.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
};

} // namespace

void TDecalComponents::ControlEvent(TControlWrapper& control, TControlEvent event, int /*column*/, int row) {
    if (shuttingDown_) return;
    const std::string role = control.Binding().Role;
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
            return TieEditChange(control.Binding().Role);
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

void TDecalComponents::buttonInventorySearchAccepted() {
    try {
        if (!inventory_) return;
        if (auto* list = controls_.List("TheInventoryItems")) list->Clear();
        searchListReady_ = false;
        const auto* edit = controls_.Edit("TheInventorySearchEdit");
        inventory_->SendSearch(edit ? edit->Text() : std::string());
    } catch (const std::exception& e) {
        WTC(std::string("Exception in InventorySearch. ") + e.what());
    }
}

void TDecalComponents::TheInventoryItemsChange(int row) {
    if (!inventory_ || !searchListReady_ || searchClickBusy_ || row < 0 ||
        row >= static_cast<int>(inventory_->DisplayItemsID().size()))
        return;
    FlagGuard busy(searchClickBusy_);
    try {
        const auto index = static_cast<size_t>(row);
        const auto idOf = [](const std::string& text) {
            return static_cast<int32_t>(shared::IntOrDefault(shared::Trim(text), 0));
        };
        const int32_t item = idOf(inventory_->DisplayItemsID()[index]);
        if (Ticked("checkboxClickToFind") && ACHook != nullptr) {
            auto valid = [this](int32_t id) { return id != 0 && ACHook->IsValidObject(id) ? id : 0; };
            const int32_t found = valid(item);
            const int32_t container = valid(idOf(inventory_->DisplayContainerID()[index]));
            const int32_t owner = valid(idOf(inventory_->DisplayOwnerID()[index]));
            // Open what holds the item, so that the game can select it.
            int32_t open = 0;
            if (owner != 0 && ObjectClassOf(owner) == decal::object_class::Container)
                open = owner;
            else if (container != 0 && ObjectClassOf(container) == decal::object_class::Container)
                open = container;
            if (open != 0) ACHook->UseItem(open, 0);
            if (auto* sys = System()) sys->WaitWithMessages(100);
            if (shuttingDown_) return;
            if (found != 0 && ACHook != nullptr) ACHook->SelectItem(found);
        }
        if (Ticked("checkboxClickForInfo")) ItemInformationRequest(item);
    } catch (const std::exception& e) {
        WTC(std::string("Exception Inventory Item Change. ") + e.what());
    }
}

void TDecalComponents::buttonInventoryInfoOnSelectedAccepted() {
    if (ACHook == nullptr) return;
    const int32_t selection = ACHook->CurrentSelection();
    if (selection != 0) ItemInformationRequest(selection);
}

void TDecalComponents::buttonInvUpdateFullAccepted() {
    InventoryFullScan();
}

void TDecalComponents::buttonInvQuickCheckAccepted() {
    InventoryQuickCheck();
}

void TDecalComponents::InventoryFullScan() {
    if (!inventory_) return;
    const int count = inventory_->FullScan();
    if (count < 0) return;
    SetCheckbox("checkboxInventoryEnable", true);
    identifyMeterMax_ = count;
    SetMeter(count, 0);
    SetTimerEnabled(true);
}

void TDecalComponents::InventoryQuickCheck() {
    if (!inventory_) return;
    WTC("Quick Check Inventory.");
    SetCheckbox("checkboxInventoryEnable", true);
    try {
        LoadStats();
    } catch (...) {
        WTC("Except LoadStats");
    }
    // The dye colour data is refreshed here once the colour system exists.
    try {
        inventory_->SendSlotSync();
    } catch (...) {
        WTC("Except SlotSync");
    }
    SendToCompanion(shared::BuildItemCountRequest(shared::ServerToonKey(ToonServer, ToonName)));
}

// The handlers below are filled in with crafting, the markers, stacking and the ties.
void TDecalComponents::ButtonRunToAccepted() {}
void TDecalComponents::ButtonChiefStackItAccepted() {}
void TDecalComponents::ButtonChiefSortSalvageAccepted() {}
void TDecalComponents::ButtonSortTornPiecesAccepted() {}
void TDecalComponents::ChoiceToonNameDropDown() {}
void TDecalComponents::ChoiceToonNameChange() {}
void TDecalComponents::TieEditChange(const char*) {}

} // namespace plimo
