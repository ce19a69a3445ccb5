#pragma once
// Stacking, sorting and cramming as a subsystem of the hub: the "Stack", "Srt Salvage" and "Srt Torn" buttons
// of the panel's "Misc" page, the commands "/StackThis" and "/Cram", the timer's steps "7" (closing an open
// container), "15" (cramming and the move queue) and "16" (stacking), and the game's answers to its moves.
#include <memory>

#include "plugin/host/Stacking.h"
#include "plugin/host/Subsystem.h"

namespace plimo {

class TStackingModule final : public TSubsystem {
public:
    void Start(TPluginContext& ctx) override;
    bool TimerStep(const TTick& tick) override;
    bool ObjectChanged(const decal::IWorldObject& object, int changeKind) override;
    void ObjectReleased(const decal::IWorldObject& object) override;
    // A failed inventory action (game event 00A0) ends the wait for that move.
    void ServerMessage(const decal::IMessage2& message) override;
    void ChatCommand(std::string_view word, const std::string& text) override;

    TStacking& Stacking() { return *stacking_; }

private:
    TPluginContext* ctx_ = nullptr;
    std::unique_ptr<TStacking> stacking_;
};

} // namespace plimo
