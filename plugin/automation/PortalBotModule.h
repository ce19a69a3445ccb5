#pragma once
// The portal bot as a subsystem of the hub: its tick at step "10" of the timer, the anti-idle at step "13"
// while it is on, the game's speech, tells and channel lines, "/PB", and at login the saved on/off state.
#include <memory>
#include <string>
#include <string_view>

#include "plugin/automation/RiruveRavClass.h"
#include "plugin/host/Subsystem.h"

namespace plimo {

class TPortalBotModule final : public TSubsystem {
public:
    void Start(TPluginContext& ctx) override;
    bool TimerStep(const TTick& tick) override;
    void ChatText(const std::string& text, int colour, int target, bool& eat) override;
    void ConfigApplied(const TAppConfig& config) override;
    void ChatCommand(std::string_view word, const std::string& text) override;

    TRiruveRavClass& Bot() { return *bot_; }

private:
    // The magic recovery the bot needs: every VIA on magic and a Below for each vital (set to half the
    // vital's maximum when it is not a positive number).
    bool RecoveryReady();

    TPluginContext* ctx_ = nullptr;
    std::unique_ptr<TRiruveRavClass> bot_;
};

} // namespace plimo
