/*
 * Wires the pack helpers to the login's plugin context and to the hub's other subsystems.
 * TPacksModule owns the shared TPackClass and drops its cached pack list whenever a container
 * changes or leaves. The identify-switch module flips two flags on its chat commands. The cycle
 * module takes the same TPackClass, so the packs subsystem must already exist when the cycle
 * starts.
 */
#include "plugin/automation/PacksModule.h"

#include <stdexcept>

#include "plugin/items/IDRequestorModule.h"
#include "plugin/items/InventoryModule.h"

namespace plimo {

TPackHost PackHostOf(const TPluginContext& ctx) {
    TPackHost host;
    host.World = ctx.WorldFilter;
    host.Hooks = ctx.ACHook;
    // The lambda captures the context by reference and reads the id on each call, so an id the
    // game sends after start-up is picked up. The context must outlive the host.
    host.CharacterId = [&ctx] { return ctx.ToonNameIDNum; };
    // Without a system service the host keeps the default slot key from TPackHost.
    if (ctx.System != nullptr) host.SlotKey = ctx.System->ContainerSlotKey();
    return host;
}

// ---------------------------------------------------------------- the pack list

void TPacksModule::Start(TPluginContext& ctx) {
    packs_ = std::make_unique<TPackClass>(PackHostOf(ctx), ctx.Clock());
    packs_->OnChat = ctx.ChatOutput();
    packs_->OnIdentify = [&ctx](int32_t id) {
        // When no ID requestor subsystem is present, the request is dropped.
        if (auto* requestor = ctx.Subsystems->Get<TIDRequestorModule>()) requestor->Requestor().Request(id);
    };
    // The hub's debug switch is the inventory tracker's ("//Debug").
    packs_->DebugOn = [&ctx] {
        auto* inventory = ctx.Subsystems->Get<TInventoryModule>();
        return inventory != nullptr && inventory->Tracker().Debug;
    };
}

bool TPacksModule::ObjectChanged(const decal::IWorldObject& object, int changeKind) {
    // Only change kind 1 on a container clears the list. Returning false leaves the event to other
    // subsystems.
    if (changeKind == 1 && object.ObjectClass() == decal::object_class::Container) packs_->ForgetPackList();
    return false;
}

void TPacksModule::ObjectReleased(const decal::IWorldObject& object) {
    if (object.ObjectClass() == decal::object_class::Container) packs_->ForgetPackList();
}

// ---------------------------------------------------------------- the identify switches

void TSetPackContentsModule::Start(TPluginContext& ctx) {
    ctx_ = &ctx;
}

void TSetPackContentsModule::ChatCommand(std::string_view word, const std::string&) {
    if (word == "/IDCHEST") {
        // Each command flips its own switch and reports the new state in chat; a repeated command
        // undoes the first.
        switches_.IdentifyChestsAndCorpses = !switches_.IdentifyChestsAndCorpses;
        ctx_->WTC(switches_.IdentifyChestsAndCorpses ? "Will ID Chest and Corpses."
                                                     : "Will not ID Chest and Corpses.");
    } else if (word == "/IDSTORAGE") {
        switches_.IdentifyStorage = !switches_.IdentifyStorage;
        ctx_->WTC(switches_.IdentifyStorage ? "Will ID Storage." : "Will not ID Storage.");
    }
}

// ---------------------------------------------------------------- the worn-item cycle

void TCycleItemsModule::Start(TPluginContext& ctx) {
    auto* packs = ctx.Subsystems->Get<TPacksModule>();
    // Start fails hard here, because the cycle holds a reference into the packs subsystem's
    // TPackClass for its whole life.
    if (packs == nullptr) throw std::runtime_error("the cycle needs the pack list");
    cycle_ = std::make_unique<TCycleItemsWearingClass>(packs->Packs(), PackHostOf(ctx), ctx.Clock());
    cycle_->OnChat = ctx.ChatOutput();
}

bool TCycleItemsModule::TimerStep(const TTick&) {
    cycle_->CycleTick();
    // The cycle advances on every timer step, and the step is never reported as handled.
    return false;
}

void TCycleItemsModule::ChatCommand(std::string_view, const std::string&) {
    // The word is not looked at: any chat command routed to this subsystem starts the cycle.
    cycle_->StartCycle();
}

} // namespace plimo
