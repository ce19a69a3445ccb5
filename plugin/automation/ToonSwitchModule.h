#pragma once
// Character switching as a subsystem of the hub: the companion's job switches and next-character answers,
// the timer's steps "5" (starting the wanted jobs) and "7" (acting on a pending switch), the command
// "/ToonSwitch", and the account list given at login.
#include <memory>

#include "plugin/automation/ClassToonSwitch.h"
#include "plugin/host/Subsystem.h"

namespace plimo {

class TToonSwitchModule final : public TSubsystem {
public:
    void Start(TPluginContext& ctx) override;
    bool TimerStep(const TTick& tick) override;
    void CompanionMessage(uint8_t code, const std::string& text) override;
    void ConfigApplied(const TAppConfig& config) override;
    void ChatCommand(std::string_view word, const std::string& text) override;
    void Stop() override;

    TClassToonSwitch& Switch() { return *switch_; }

private:
    TPluginContext* ctx_ = nullptr;
    std::unique_ptr<TClassToonSwitch> switch_;
};

} // namespace plimo
