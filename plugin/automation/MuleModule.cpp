/*
 * Connects the mule to the hub. Start builds it and wires its callbacks to the packs, identify
 * requestor, stacking and character-switch subsystems. The event handlers forward ticks, object
 * changes, refused inventory actions, status lines, companion lists and chat commands to it.
 */
#include "plugin/automation/MuleModule.h"

#include "plugin/automation/PacksModule.h"
#include "plugin/automation/ToonSwitchModule.h"
#include "plugin/host/StackingModule.h"
#include "plugin/host/decal/GameMessages.h"
#include "plugin/items/IDRequestorModule.h"

namespace plimo {

void TMuleModule::Start(TPluginContext& ctx) {
    ctx_ = &ctx;
    mule_ = std::make_unique<TMuleClass>(ctx);
    auto& subsystems = *ctx.Subsystems;
    // Each callback looks its subsystem up when called, so a missing one only disables that
    // callback; subsystems is captured by reference and must outlive the mule.
    mule_->Packs = [&subsystems]() -> TPackClass* {
        auto* packs = subsystems.Get<TPacksModule>();
        return packs ? &packs->Packs() : nullptr;
    };
    mule_->PendingIdentifies = [&subsystems] {
        auto* ids = subsystems.Get<TIDRequestorModule>();
        return ids ? ids->Requestor().IDCount() : 0;
    };
    mule_->Identify = [&subsystems](int32_t id) {
        if (auto* ids = subsystems.Get<TIDRequestorModule>()) ids->Requestor().Request(id);
    };
    mule_->CloseContainer = [&subsystems] {
        if (auto* stacking = subsystems.Get<TStackingModule>()) stacking->Stacking().RequestCloseContainer();
    };
    mule_->OnDone = [&subsystems] {
        if (auto* toonSwitch = subsystems.Get<TToonSwitchModule>()) toonSwitch->Switch().MulingFinished();
    };
    // The stacking hooks are set only if stacking exists at Start; they capture this and read
    // mule_ when called.
    if (auto* stacking = subsystems.Get<TStackingModule>()) {
        stacking->Stacking().MuleRunning = [this] { return mule_ && mule_->Active(); };
        // Stacking's last resort for a stack of the open storage: the first storage container with room.
        stacking->Stacking().ChestSlotFor = [this](int32_t) { return mule_ ? mule_->ChestSlot() : 0; };
    }
}

bool TMuleModule::TimerStep(const TTick&) {
    // The partner name is refreshed on every tick before the step, so the next partner lookup sees
    // the character switching's current choice.
    if (auto* toonSwitch = ctx_->Subsystems->Get<TToonSwitchModule>())
        mule_->PartnerName = toonSwitch->Switch().MulePartner;
    mule_->MuleTick();
    return false;
}

bool TMuleModule::ObjectChanged(const decal::IWorldObject& object, int) {
    mule_->ObjectChanged(object.Id());
    return false;
}

// A released object has left the client's view, which is how CheckAwaited confirms a give or a
// merge into a stack.
void TMuleModule::ObjectReleased(const decal::IWorldObject& object) { mule_->ObjectChanged(object.Id()); }

void TMuleModule::ServerMessage(const decal::IMessage2& message) {
    namespace msg = decal::msg;
    // Only the game event for a failed inventory action is used; its object id marks the awaited
    // move as failed.
    if (message.Type() == msg::GameEvent && message.Long("event") == msg::event::InventoryFailed)
        mule_->ActionFailed(static_cast<int32_t>(message.Long("object")));
}

void TMuleModule::StatusText(const std::string& text, bool&) { mule_->StatusText(text); }

void TMuleModule::CompanionMessage(uint8_t code, const std::string& text) {
    // MuleList replaces the pick-up list; MuleChestList starts a run with the put-away list.
    if (code == shared::ToPlugin::MuleList) mule_->SetPickupList(text);
    if (code == shared::ToPlugin::MuleChestList) mule_->BeginMuling(text);
}

void TMuleModule::ChatCommand(std::string_view word, const std::string&) {
    // Command words match exactly, case included.
    if (word == "/Mule") mule_->MuleCommand();
    if (word == "/ShowStorageInfo") mule_->ShowStorageInfo();
}

} // namespace plimo
