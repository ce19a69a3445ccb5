#pragma once
// The HUD windows as a subsystem of the hub: it owns the THudService of the login, makes its HUDs once the
// configuration is applied (they stand where it puts them), redraws them at the hub's timer step "10", and
// takes the lost render device, the game window's mouse and the companion's item information (message 25).
#include <memory>

#include "plugin/display/HudService.h"
#include "plugin/host/Subsystem.h"

namespace plimo {

class THudModule final : public TSubsystem {
public:
    void Start(TPluginContext& ctx) override;
    void ConfigApplied(const TAppConfig& config) override;
    bool TimerStep(const TTick& tick) override;
    void DeviceLost() override;
    void WindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, bool& eat) override;
    void CompanionMessage(uint8_t code, const std::string& text) override;
    void Stop() override;

    // The hub asks the companion about an object (the item-information request).
    void ItemInformationRequested() { service_->ItemInformationRequested(); }
    THudService& Service() { return *service_; }

private:
    std::unique_ptr<THudService> service_;
};

} // namespace plimo
