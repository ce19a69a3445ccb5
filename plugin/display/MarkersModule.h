#pragma once
// The 3D markers as a subsystem of the hub: it owns the TD3DClass of the login and wires it to the "Huds"
// page (the display switches, the run-to box and its "Show" button), to the hub's timer (step "9", while the
// character is free and no container is open), to the server's visual effects and health reports, to green
// coordinates clicked in chat, and to the chat commands "/RunTo" and "/Test".
#include <memory>

#include "plugin/display/D3DClass.h"
#include "plugin/host/AppConfig.h"
#include "plugin/host/Subsystem.h"

namespace plimo {

class TMarkersModule final : public TSubsystem {
public:
    void Start(TPluginContext& ctx) override;
    bool TimerStep(const TTick& tick) override;
    void ServerMessage(const decal::IMessage2& message) override;
    void ChatClick(const std::string& text, bool& eat) override;
    void ConfigApplied(const TAppConfig& config) override;
    void ChatCommand(std::string_view word, const std::string& text) override;
    void Stop() override;

    TD3DClass& Markers() { return *markers_; }

private:
    // A switch of the page changed: its configuration line (already written) decides.
    bool SwitchOn(const char* role, const TConfigFlag& flag) const;
    // The target from a typed text; the answer goes into the run-to box, and a target that turned run-to
    // on ticks its box.
    void RunToFrom(const std::string& text);
    void ShowAccepted();
    void OnVisualEffect(const decal::IMessage2& message);
    void OnHealth(const decal::IMessage2& message);
    void OnCreatureAssessed(const decal::IMessage2& message);
    bool IsCreatureOrPlayer(int32_t id) const;

    TPluginContext* ctx_ = nullptr;
    std::unique_ptr<TD3DClass> markers_;
};

} // namespace plimo
