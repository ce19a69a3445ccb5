/*
 * Builds one TD3DClass from the context's services at Start and routes everything to it: the Huds
 * page switches and Show button, the configuration flags on ConfigApplied, the timer tick, run-to
 * text from the edit box, chat command or clicked chat, and the server's visual-effect, health and
 * assessment messages. Health arrives as a fraction or as current and maximum values and is passed
 * on as percentage text. ctx_ and markers_ are used without checks by every later hook, so Start
 * must run first.
 */
#include "plugin/display/MarkersModule.h"

#include "plugin/host/AppConfig.h"
#include "plugin/host/ChatCommands.h"
#include "plugin/host/PanelControls.h"
#include "plugin/host/decal/GameMessages.h"
#include "plugin/items/IDRequestorModule.h"
#include "shared/NumberFormat.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace msg = decal::msg;

namespace {
// Scales by 100 before formatting, so a fraction of 0.25 is formatted as 25.
std::string PercentText(double fraction) {
    return shared::FormatFloat(100 * fraction, "0.###");
}
} // namespace

void TMarkersModule::Start(TPluginContext& ctx) {
    ctx_ = &ctx;
    TMarkerHost host;
    host.D3D = ctx.D3D;
    host.World = ctx.WorldFilter;
    host.Hooks = ctx.ACHook;
    host.Spells = ctx.SpellFilter;
    host.Stats = ctx.CharFilter;
    host.System = ctx.System;
    // A lambda, so the marker class reads the current character ID each time rather than the value
    // at Start.
    markers_ = std::make_unique<TD3DClass>(host, ctx.Clock(), [&ctx] { return ctx.ToonNameIDNum; });
    markers_->OnChat = ctx.ChatOutput();
    markers_->OnDebugLog = ctx.DebugLogOutput();
    // Health is read by assessing the object: the identify queue paces the requests, and the player's
    // selection is never touched for it.
    markers_->OnHealthWanted = [&ctx](int32_t id) {
        // Without a subsystem registry or an ID requestor module, the request is dropped silently.
        if (auto* requestor = ctx.Subsystems ? ctx.Subsystems->Get<TIDRequestorModule>() : nullptr)
            requestor->Requestor().Request(id);
    };

    using E = TControlEvent;
    auto& panel = *ctx.Panel;
    // Binds one checkbox role to one TD3DClass setter. On each Change event, the switch is re-read
    // through SwitchOn and passed to the setter. role is a string literal, so the captured pointer
    // outlives the handler.
    auto on = [this, &panel](const char* role, const TConfigFlag& flag, void (TD3DClass::*set)(bool)) {
        panel.On(role, E::Change, [this, role, flag, set](const TPanelEvent&) {
            (markers_.get()->*set)(SwitchOn(role, flag));
        });
    };
    on("CheckboxRunTo", cfg::RunTo, &TD3DClass::SetRunToShown);
    on("CheckboxCritters", cfg::Critters, &TD3DClass::SetCritterNames);
    on("CheckboxCrittersShowHealth", cfg::CrittersShowHealth, &TD3DClass::SetCritterHealth);
    on("CheckboxCrittersShowVulns", cfg::CrittersShowVulns, &TD3DClass::SetCritterVulns);
    on("CheckboxPPL", cfg::PPL, &TD3DClass::SetPeopleNames);
    on("CheckboxPPLShowHealth", cfg::PPLShowHealth, &TD3DClass::SetPeopleHealth);
    on("CheckboxPPLShowVulns", cfg::PPLShowVulns, &TD3DClass::SetPeopleVulns);
    on("CheckboxFellow", cfg::Fellow, &TD3DClass::SetFellowNames);
    on("CheckboxRareBrillTimerEnable", cfg::RareBrillTimerEnabled, &TD3DClass::SetRareTimer);
    panel.On("ButtonRunTo", E::Accepted, [this](const TPanelEvent&) { ShowAccepted(); });
}

bool TMarkersModule::SwitchOn(const char* role, const TConfigFlag& flag) const {
    // A loaded configuration wins. Before one exists, the checkbox's own ticked state decides.
    if (ctx_->AppConfigClass != nullptr) return ctx_->AppConfigClass->Flag(flag);
    return ctx_->Ticked(role);
}

void TMarkersModule::ConfigApplied(const TAppConfig& config) {
    auto& m = *markers_;
    // Applies the same nine switches that Start wires to checkboxes, this time from the
    // configuration.
    m.SetRareTimer(config.Flag(cfg::RareBrillTimerEnabled));
    m.SetRunToShown(config.Flag(cfg::RunTo));
    m.SetCritterNames(config.Flag(cfg::Critters));
    m.SetCritterHealth(config.Flag(cfg::CrittersShowHealth));
    m.SetPeopleHealth(config.Flag(cfg::PPLShowHealth));
    m.SetPeopleVulns(config.Flag(cfg::PPLShowVulns));
    m.SetCritterVulns(config.Flag(cfg::CrittersShowVulns));
    m.SetFellowNames(config.Flag(cfg::Fellow));
    m.SetPeopleNames(config.Flag(cfg::PPL));
}

bool TMarkersModule::TimerStep(const TTick&) {
    // Only while the character is free for it and no container is open.
    if (const auto* hooks = ctx_->ACHook;
        hooks != nullptr && (hooks->PreviousState() != 0 || hooks->OpenedContainer() != 0))
        return false;
    // Also reached when there is no hook object, since the skip needs a hook that reports a
    // non-zero previous state or an open container.
    markers_->MarkerTick();
    return false;
}

// ---------------------------------------------------------------- run-to

void TMarkersModule::RunToFrom(const std::string& text) {
    // Read before SetRunTo so that only a text that turns run-to from off to on ticks the checkbox
    // and writes the flag. A run-to already on leaves both alone.
    const bool wasShown = markers_->Switches().RunTo;
    const std::string answer = markers_->SetRunTo(text);
    // The edit box is overwritten with SetRunTo's answer, not with the typed text.
    if (auto* edit = ctx_->Controls ? ctx_->Controls->Edit("EditRunTo") : nullptr) edit->SetText(answer);
    if (!wasShown && markers_->Switches().RunTo) {
        ctx_->SetCheckbox("CheckboxRunTo", true);
        try {
            // A failed flag write is only logged; the checkbox stays ticked, so panel and
            // configuration can disagree until the next ConfigApplied.
            if (ctx_->AppConfigClass != nullptr) ctx_->AppConfigClass->SetFlag(cfg::RunTo, true);
        } catch (const std::exception& e) {
            ctx_->WriteDebugLog(std::string("Exception in AppConfig ") + e.what());
        }
    }
}

void TMarkersModule::ShowAccepted() {
    const auto* edit = ctx_->Controls ? ctx_->Controls->Edit("EditRunTo") : nullptr;
    // A missing edit box reads as blank text, which clears the run-to target.
    const std::string text = edit ? shared::Trim(edit->Text()) : std::string();
    if (shared::IsBlank(text))
        markers_->ClearRunTo();
    else
        RunToFrom(text);
}

void TMarkersModule::ChatCommand(std::string_view word, const std::string& text) {
    // "/Test" is matched exactly; every other word routed here is handled as a run-to command.
    if (word == "/Test") {
        markers_->TestText();
        return;
    }
    // "/RunTo": the command has put its argument into the run-to box; without a panel the argument itself.
    const auto* edit = ctx_->Controls ? ctx_->Controls->Edit("EditRunTo") : nullptr;
    // When the panel's edit box exists, its text wins over the argument in the chat text.
    const std::string point = shared::Trim(edit ? edit->Text() : CommandArgument(text, 7));
    if (point.empty())
        markers_->ClearRunTo();
    else
        RunToFrom(point);
}

void TMarkersModule::ChatClick(const std::string& text, bool& eat) {
    // Acts only while run-to is on and green-text run-to is accepted. The text must also begin
    // with a digit, so "12.3N, 45.6E" passes and "N 12" does not.
    if (!markers_->Switches().RunTo || !ctx_->AcceptGreenTextRunTo) return;
    if (text.empty() || text[0] < '0' || text[0] > '9') return;
    RunToFrom(text);
    // Marks the click as handled once it has been used as a target.
    eat = true;
}

// ---------------------------------------------------------------- what the server reports

bool TMarkersModule::IsCreatureOrPlayer(int32_t id) const {
    // Health is recorded only for monsters and players; reports about any other object are
    // ignored.
    const int objectClass = ctx_->ObjectClassOf(id);
    return objectClass == decal::object_class::Monster || objectClass == decal::object_class::Player;
}

void TMarkersModule::ServerMessage(const decal::IMessage2& message) {
    if (message.Type() == msg::VisualEffect) {
        OnVisualEffect(message);
    } else if (message.Type() == msg::GameEvent) {
        const int64_t event = message.Long("event");
        if (event == msg::event::Health) OnHealth(message);
        if (event == msg::event::IdentifyAnswer) OnCreatureAssessed(message);
    }
}

void TMarkersModule::OnVisualEffect(const decal::IMessage2& message) {
    try {
        // Effects are ignored unless a vulnerability display is on. A code of 0 means the effect
        // marks no vulnerability.
        if (!markers_->ShowsVulnerabilities()) return;
        if (const char code = VulnerabilityCode(message.Long("effect")); code != 0)
            markers_->AddVulnerability(static_cast<int32_t>(message.Long("object")), code);
    } catch (...) {
        // Any exception, including one from the message lookups, is only logged.
        ctx_->WriteDebugLog("Exception in EchoVisualSoundEffectEvent");
    }
}

void TMarkersModule::OnHealth(const decal::IMessage2& message) {
    const auto id = static_cast<int32_t>(message.Long("object"));
    if (IsCreatureOrPlayer(id)) markers_->SetHealth(id, PercentText(message.Double("health")));
}

void TMarkersModule::OnCreatureAssessed(const decal::IMessage2& message) {
    // The assessment of a creature or player carries its health, as the health report does.
    if ((message.Long("flags") & msg::identify::Creature) == 0 || message.Long("success") == 0) return;
    const auto id = static_cast<int32_t>(message.Long("object"));
    const auto& creature = message["creature"];
    const double maximum = creature.Double("healthMax");
    // A non-positive maximum is skipped, which avoids dividing by zero. For example, health 30 of
    // 120 gives 0.25, passed on as 25.
    if (maximum > 0 && IsCreatureOrPlayer(id))
        markers_->SetHealth(id, PercentText(creature.Double("health") / maximum));
}

void TMarkersModule::Stop() {
    markers_->TakeDown();
}

} // namespace plimo
