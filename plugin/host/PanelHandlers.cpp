// The panel's events: a change of a control paired with a configuration line writes that line, then every
// handler registered for the control and event runs. The hub registers its own here; each subsystem
// registers the handlers of its controls when it starts.
#include "plugin/host/ConfigControls.h"
#include "plugin/host/DecalComponents.h"
#include "shared/MessageCatalogue.h"

namespace plimo {

void TDecalComponents::ControlEvent(TControlWrapper& control, const TPanelEvent& event) {
    if (shuttingDown_) return;
    const std::string role = control.Binding().Role;
    try {
        if (event.Event == TControlEvent::Change && appConfig_)
            if (const TConfigControl* pair = FindConfigControl(role))
                WriteControlToConfig(*pair, controls_, *appConfig_);
        // A button that nothing answers would do nothing when pressed: the log says so.
        if (!panelHandlers_.Run(role, event) && event.Event == TControlEvent::Accepted &&
            control.Binding().Kind == decal::ControlKind::PushButton)
            WriteDebugLog("No handler for " + role);
    } catch (const std::exception& e) {
        WriteDebugLog("Exception in " + role + " " + e.what());
    }
}

void TDecalComponents::ChangeEvent(const std::string& role) {
    if (TControlWrapper* control = controls_.Find(role); control != nullptr && control->Connected())
        return ControlEvent(*control, {TControlEvent::Change});
    panelHandlers_.Run(role, {TControlEvent::Change});
}

void TDecalComponents::RegisterPanelHandlers() {
    using E = TControlEvent;
    panelHandlers_.Clear();
    panelHandlers_.On("checkboxInventoryEnable", E::Change,
                      [this](const TPanelEvent&) { checkboxInventoryEnableChange(); });
    panelHandlers_.On("CheckboxAcceptGreenTextRunTo", E::Change, [this](const TPanelEvent&) {
        context_.AcceptGreenTextRunTo = context_.Ticked("CheckboxAcceptGreenTextRunTo");
    });
}

void TDecalComponents::checkboxInventoryEnableChange() {
    auto* box = controls_.Checkbox("checkboxInventoryEnable");
    if (box == nullptr || !box->Checked()) return;
    if (CompanionWindowExists()) {
        SetCompanionLinked(true);
        SendToCompanion(shared::BuildServerToonsRequest(shared::ServerToonKey(ToonServer, ToonName)));
    } else {
        CompanionHintLines(true);
        SetCompanionLinked(false);
        box->SetChecked(false);
    }
}

} // namespace plimo
