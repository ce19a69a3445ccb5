/*
 * Builds a TClassToonSwitch in Start and connects its three callbacks to the inventory module, the
 * paper-doll module and the companion link. Every later hub call is passed straight to that
 * object, so Start must run before any other method here.
 */
#include "plugin/automation/ToonSwitchModule.h"

#include <cstring>

#include "plugin/automation/PaperDollModule.h"
#include "plugin/items/InventoryModule.h"
#include "shared/MessageCatalogue.h"

namespace plimo {

void TToonSwitchModule::Start(TPluginContext& ctx) {
    ctx_ = &ctx;
    switch_ = std::make_unique<TClassToonSwitch>(ctx);
    switch_->StartFullScan = [this] {
        // The inventory module is looked up each time the callback runs, so if it is absent the
        // callback does nothing.
        if (auto* inventory = ctx_->Subsystems->Get<TInventoryModule>()) inventory->FullScan();
    };
    switch_->StartPaperDoll = [this] {
        if (auto* paperDoll = ctx_->Subsystems->Get<TPaperDollModule>())
            paperDoll->PaperDoll().StartGiverWithPartner(switch_->PaperDollPartner);
    };
    // The companion answers with the mule lists; its answer starts muling.
    switch_->StartMuling = [this] {
        ctx_->SendToCompanion(shared::BuildMuleQuery(ctx_->ToonServer + "-" + ctx_->ToonName));
    };
}

bool TToonSwitchModule::TimerStep(const TTick& tick) {
    // Only timer steps "5" and "7" reach the switch; any other step returns false at once.
    if (std::strcmp(tick.Step, "5") == 0) return switch_->FollowUpStep();
    if (std::strcmp(tick.Step, "7") == 0) return switch_->PendingStep();
    return false;
}

void TToonSwitchModule::CompanionMessage(uint8_t code, const std::string& text) {
    switch_->CompanionMessage(code, text);
}

void TToonSwitchModule::ConfigApplied(const TAppConfig&) { switch_->SetAccountCharacters(ctx_->AccountToons); }

void TToonSwitchModule::ChatCommand(std::string_view, const std::string& text) { switch_->Command(text); }

void TToonSwitchModule::Stop() { switch_->Stop(); }

} // namespace plimo
