#pragma once
// The identify queue as a subsystem of the hub: it owns the TIDRequestor of the login, set up as the hub
// uses it (the host's queued identify call, no ammunition, no request lines in chat), hands it to the
// inventory tracker, and asks for the due ids at its step of the timer ("10", identify requests).
#include <memory>

#include "plugin/host/Subsystem.h"
#include "plugin/items/IDRequestor.h"

namespace plimo {

class TIDRequestorModule final : public TSubsystem {
public:
    void Start(TPluginContext& ctx) override;
    bool TimerStep(const TTick& tick) override;

    TIDRequestor& Requestor() { return *requestor_; }

private:
    std::unique_ptr<TIDRequestor> requestor_;
};

} // namespace plimo
