#pragma once
// The paper doll as a subsystem of the hub: "/PaperDoll", the timer's step "10" (PaperDollTick), the game's
// hand-over lines and created objects, and the giver role the character switching starts.
#include <memory>

#include "plugin/automation/PaperDollClass.h"
#include "plugin/host/Subsystem.h"

namespace plimo {

class TPaperDollModule final : public TSubsystem {
public:
    void Start(TPluginContext& ctx) override;
    bool TimerStep(const TTick& tick) override;
    void ServerMessage(const decal::IMessage2& message) override;
    void ChatText(const std::string& text, int colour, int target, bool& eat) override;
    void ConfigApplied(const TAppConfig& config) override;
    void ChatCommand(std::string_view word, const std::string& text) override;

    TPaperDollClass& PaperDoll() { return *paperDoll_; }

private:
    TPluginContext* ctx_ = nullptr;
    std::unique_ptr<TPaperDollClass> paperDoll_;
};

} // namespace plimo
