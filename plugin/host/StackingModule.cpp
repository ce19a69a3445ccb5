/*
 * Owns the TStacking made in Start and routes each hub callback to one call on it. Start must run
 * before any other hook, since all of them dereference stacking_.
 */
#include "plugin/host/StackingModule.h"

#include <cstring>

#include "plugin/host/PanelControls.h"
#include "plugin/host/decal/GameMessages.h"

namespace plimo {

void TStackingModule::Start(TPluginContext& ctx) {
    ctx_ = &ctx;
    stacking_ = std::make_unique<TStacking>(ctx);
    using E = TControlEvent;
    auto& panel = *ctx.Panel;
    panel.On("ButtonChiefStackIt", E::Accepted, [this](const TPanelEvent&) { stacking_->StackButton(); });
    panel.On("ButtonChiefSortSalvage", E::Accepted,
             [this](const TPanelEvent&) { stacking_->SortSalvageButton(); });
    panel.On("ButtonSortTornPieces", E::Accepted,
             [this](const TPanelEvent&) { stacking_->SortTornButton(); });
}

bool TStackingModule::TimerStep(const TTick& tick) {
    // Steps 7 and 15 return their result, so true ends the tick. Step 16 only records in
    // StackedThisTick whether anything was stacked, and the tick goes on.
    if (std::strcmp(tick.Step, "7") == 0) return stacking_->CloseContainerStep();
    if (std::strcmp(tick.Step, "15") == 0) return stacking_->MoveQueueStep();
    if (std::strcmp(tick.Step, "16") == 0) ctx_->StackedThisTick = stacking_->StackingStep();
    return false;
}

bool TStackingModule::ObjectChanged(const decal::IWorldObject& object, int) {
    return stacking_->ObjectChanged(object.Id());
}

void TStackingModule::ObjectReleased(const decal::IWorldObject& object) {
    stacking_->ObjectReleased(object.Id());
}

void TStackingModule::ServerMessage(const decal::IMessage2& message) {
    namespace msg = decal::msg;
    // Only the inventory-failed game event is used; its object id ends the matching wait.
    if (message.Type() == msg::GameEvent && message.Long("event") == msg::event::InventoryFailed)
        stacking_->ActionFailed(static_cast<int32_t>(message.Long("object")));
}

void TStackingModule::ChatCommand(std::string_view word, const std::string& text) {
    if (word == "/StackThis")
        stacking_->StackThis(text);
    else if (word == "/Cram")
        stacking_->ToggleCram();
}

} // namespace plimo
