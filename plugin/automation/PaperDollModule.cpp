/*
 * Connects the paper-doll job to the hub. Start creates the TPaperDollClass and gives it lookups
 * for the packs and dye-colour subsystems, plus a callback into the character switching. The hub
 * then forwards its timer, server messages, chat lines, configuration and chat commands to it.
 * Object descriptions become look changes, wield events pass on the item id, and created objects
 * pass on their id and their name from the world filter.
 */
#include "plugin/automation/PaperDollModule.h"

#include "plugin/automation/PacksModule.h"
#include "plugin/automation/ToonSwitchModule.h"
#include "plugin/display/ColoursModule.h"
#include "plugin/host/AppConfig.h"
#include "plugin/host/decal/GameMessages.h"

namespace plimo {

void TPaperDollModule::Start(TPluginContext& ctx) {
    ctx_ = &ctx;
    paperDoll_ = std::make_unique<TPaperDollClass>(ctx);
    auto& subsystems = *ctx.Subsystems;
    // The subsystem is looked up on every call, not once at Start, so a module the hub starts
    // later is still found. The lambdas hold a reference to the hub's subsystems, which must
    // outlive this module.
    paperDoll_->Packs = [&subsystems]() -> TPackClass* {
        auto* packs = subsystems.Get<TPacksModule>();
        return packs ? &packs->Packs() : nullptr;
    };
    paperDoll_->Colours = [&subsystems]() -> const TColorSystemClass* {
        auto* colours = subsystems.Get<TColoursModule>();
        return colours ? &colours->Colours() : nullptr;
    };
    // When no character-switching module exists, the end of the giver role reaches nobody.
    paperDoll_->OnGiverDone = [&subsystems] {
        if (auto* toonSwitch = subsystems.Get<TToonSwitchModule>()) toonSwitch->Switch().PaperDollFinished();
    };
}

bool TPaperDollModule::TimerStep(const TTick&) {
    paperDoll_->PaperDollTick();
    return false;
}

void TPaperDollModule::ServerMessage(const decal::IMessage2& message) {
    // Each message type goes to one handler only, and the return ends the method there.
    if (message.Type() == decal::msg::ObjectDescription) return paperDoll_->LookChanged(AppearanceOf(message));
    if (message.Type() == decal::msg::GameEvent && message.Long("event") == decal::msg::event::ObjectWielded)
        return paperDoll_->Wielded(static_cast<int32_t>(message.Long("object")));
    // A created object is only reported when the world filter knows it, because its name comes
    // from there.
    if (message.Type() != decal::msg::ObjectCreated || ctx_->WorldFilter == nullptr) return;
    const auto id = static_cast<int32_t>(message.Long("object"));
    if (const auto* o = ctx_->WorldFilter->Object(id)) paperDoll_->ObjectCreated(id, o->Name());
}

void TPaperDollModule::ChatText(const std::string& text, int, int, bool&) { paperDoll_->ChatText(text); }

void TPaperDollModule::ConfigApplied(const TAppConfig& config) {
    // The capture rectangle of the character's configuration.
    const decal::Rect r = config.ReadPaperDollPosition();
    // The configured rectangle replaces the whole capture area at once.
    paperDoll_->Capture = {r.left, r.top, r.right, r.bottom};
}

void TPaperDollModule::ChatCommand(std::string_view, const std::string& text) { paperDoll_->Command(text); }

} // namespace plimo
