/*
 * Creates the identify requestor on start and wires its chat and debug outputs. It lends the
 * requestor to the inventory subsystem when that exists, and each timer step runs one requestor
 * step.
 */
#include "plugin/items/IDRequestorModule.h"

#include "plugin/items/InventoryModule.h"

namespace plimo {

void TIDRequestorModule::Start(TPluginContext& ctx) {
    requestor_ = std::make_unique<TIDRequestor>(ctx.ACHook, ctx.WorldFilter, ctx.Clock());
    requestor_->UseIDQueueAdd = true;
    requestor_->NoIDArrowOrQuarrel = true;
    requestor_->ShowRequests = false;
    requestor_->OnChat = ctx.ChatOutput();
    requestor_->OnDebugLog = ctx.DebugLogOutput();
    // The tracker, made before the requestor, queues its identify requests here.
    if (auto* inventory = ctx.Subsystems->Get<TInventoryModule>())
        inventory->Tracker().SetRequestor(requestor_.get());
}

bool TIDRequestorModule::TimerStep(const TTick&) {
    // Start must run first, because requestor_ stays empty until then.
    requestor_->Tick();
    return false;
}

} // namespace plimo
