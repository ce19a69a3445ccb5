/*
 * Connects the vitals recovery, the spell caster and the buff upkeep to the plugin.
 * TContextMagicHost answers IMagicHost from the context's character, world and spell filters and
 * the game hook; each read gives 0, -1, false, empty or nullopt when its source is null. Each
 * module's Start builds its own host and worker and routes chat and the debug log. Buff upkeep
 * finds the caster and recovery through the subsystem registry at each call. SelfUpkeepStep runs
 * recovery first and checks buffs only when recovery is idle.
 */
#include "plugin/automation/MagicModules.h"

#include <algorithm>
#include <cstring>

#include "plugin/host/AppConfig.h"
#include "plugin/host/ObjectRoutines.h"
#include "plugin/host/decal/GameMessages.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace msg = decal::msg;

// ---------------------------------------------------------------- the host

int TContextMagicHost::VitalCurrent(int vital) {
    return ctx_.CharFilter != nullptr ? ctx_.CharFilter->VitalCurrent(vital) : 0;
}

int TContextMagicHost::VitalMax(int vital) {
    return ctx_.CharFilter != nullptr ? ctx_.CharFilter->VitalMax(vital) : 0;
}

int TContextMagicHost::SkillByName(const std::string& name) {
    if (ctx_.CharFilter == nullptr) return -1;
    // Names are compared with case ignored; the first match's buffed value is returned.
    for (const auto& skill : ctx_.CharFilter->Skills())
        if (shared::SameText(skill.name, name)) return skill.buffed;
    return -1;
}

int TContextMagicHost::SkillById(int32_t id) {
    if (ctx_.CharFilter == nullptr) return -1;
    for (const auto& skill : ctx_.CharFilter->Skills())
        if (skill.id == id) return skill.buffed;
    return -1;
}

bool TContextMagicHost::Learned(int32_t spellId) {
    if (ctx_.CharFilter == nullptr) return false;
    const auto known = ctx_.CharFilter->KnownSpells();
    return std::find(known.begin(), known.end(), spellId) != known.end();
}

std::vector<decal::Enchantment> TContextMagicHost::Enchantments() {
    return ctx_.CharFilter != nullptr ? ctx_.CharFilter->Enchantments() : std::vector<decal::Enchantment>{};
}

int TContextMagicHost::CombatMode() {
    return ctx_.ACHook != nullptr ? ctx_.ACHook->CombatMode() : 0;
}

bool TContextMagicHost::Busy() {
    return ctx_.ACHook != nullptr && ctx_.ACHook->BusyState() != 0;
}

int64_t TContextMagicHost::ItemCount(const std::string& name) {
    return TObjectRoutines(ctx_).ItemCountByName(name);
}

int32_t TContextMagicHost::FirstHealingKit() {
    if (ctx_.WorldFilter == nullptr) return 0;
    // The first healing kit in inventory order is returned.
    for (const auto* o : ctx_.WorldFilter->Inventory())
        if (o->ObjectClass() == decal::object_class::HealingKit) return o->Id();
    return 0;
}

std::optional<decal::SpellInfo> TContextMagicHost::SpellById(int32_t id) {
    return ctx_.SpellFilter != nullptr ? ctx_.SpellFilter->ById(id) : std::nullopt;
}

std::optional<decal::SpellInfo> TContextMagicHost::SpellByName(const std::string& name) {
    return ctx_.SpellFilter != nullptr ? ctx_.SpellFilter->ByName(name) : std::nullopt;
}

void TContextMagicHost::Cast(int32_t spellId, int32_t targetId) {
    if (ctx_.ACHook != nullptr) ctx_.ACHook->CastSpell(spellId, targetId);
}

void TContextMagicHost::UseOn(int32_t itemId, int32_t targetId) {
    if (ctx_.ACHook != nullptr) ctx_.ACHook->UseItemOnItem(itemId, targetId);
}

void TContextMagicHost::PeaceMode() {
    // Mode 1 is the mode SetCombatMode(1) sets below, so nothing is done when the character is
    // already in it.
    if (ctx_.ACHook == nullptr || ctx_.ACHook->CombatMode() == 1) return;
    // A raised caster comes down by the hub's rule once WandUp is cleared; anything else is put away now.
    if (ctx_.ACHook->CombatMode() == 8) ctx_.SetWandUp(false);
    else ctx_.ACHook->SetCombatMode(1);
}

TRecoverSettings ReadRecoverSettings(const TAppConfig* config) {
    TRecoverSettings s;
    if (config == nullptr) return s;
    struct TLines {
        int Vital, Below, Until, Via;
    };
    static const TLines lines[] = {{kHealth, cfg::BelowHealth, cfg::UntilHealth, cfg::HealVia},
                                   {kStamina, cfg::BelowStamina, cfg::UntilStamina, cfg::StaminaVia},
                                   {kMana, cfg::BelowMana, cfg::UntilMana, cfg::ManaVia}};
    for (const TLines& l : lines) {
        const auto v = static_cast<size_t>(l.Vital);
        s.Below[v] = config->ReadNumber(l.Below);
        s.Until[v] = config->ReadNumber(l.Until);
        const auto& entries = ViaEntries(l.Vital);
        // The method line is an index into the vital's ViaEntries; text that is not a number, a
        // negative number or an index past the end leaves Via at its default. For example, "2"
        // with three entries picks the third.
        const int64_t index = shared::IntOrDefault(shared::Trim(config->ReadMethod(l.Via)), -1);
        if (index >= 0 && index < static_cast<int64_t>(entries.size()))
            s.Via[v] = entries[static_cast<size_t>(index)];
    }
    return s;
}

// ---------------------------------------------------------------- vitals recovery

void TRecoverModule::Start(TPluginContext& ctx) {
    ctx_ = &ctx;
    host_ = std::make_unique<TContextMagicHost>(ctx);
    recover_ = std::make_unique<TRecoverClass>(*host_, ctx.Clock());
    // Each call of Settings reads the config again; ctx is captured by reference and must outlive
    // recover_.
    recover_->Settings = [&ctx] { return ReadRecoverSettings(ctx.AppConfigClass); };
    recover_->OnChat = ctx.ChatOutput();
    recover_->OnDebugLog = ctx.DebugLogOutput();
}

bool TRecoverModule::TimerStep(const TTick&) {
    TPluginContext& ctx = *ctx_;
    // Nothing is done when another step has already acted this tick or the chief is disabled; the
    // step always returns false, so the tick goes on.
    if (ctx.StackedThisTick || ctx.AppConfigClass == nullptr || !ctx.AppConfigClass->Flag(cfg::ChiefEnable))
        return false;
    try {
        // ctx.Bzy takes RecoverTick's result, and the hub's wand state is set from wandUp after
        // the call.
        bool wandUp = ctx.WandUp();
        bool busy = ctx.Bzy;
        ctx.Bzy = recover_->RecoverTick(wandUp, busy);
        ctx.SetWandUp(wandUp);
    } catch (const std::exception& e) {
        ctx.WriteDebugLog(std::string("Exception in RecoverClass ") + e.what() + " ");
    }
    return false;
}

// ---------------------------------------------------------------- the spell caster

void TSpellCastModule::Start(TPluginContext& ctx) {
    host_ = std::make_unique<TContextMagicHost>(ctx);
    caster_ = std::make_unique<TSpellCastClass>(*host_, ctx.Clock());
    caster_->OnChat = ctx.ChatOutput();
    caster_->OnDebugLog = ctx.DebugLogOutput();
}

void TSpellCastModule::ChatText(const std::string& text, int colour, int, bool&) {
    caster_->ChatText(text, colour);
}

void TSpellCastModule::StatusText(const std::string& text, bool&) {
    caster_->StatusText(text);
}

void TSpellCastModule::ServerMessage(const decal::IMessage2& message) {
    if (message.Type() != msg::GameEvent) return;
    const int64_t event = message.Long("event");
    // GameError is passed on for every GameError event, but for UseDone only when its type is
    // non-zero.
    if (event == msg::event::GameError || (event == msg::event::UseDone && message.Long("type") != 0))
        caster_->GameError(message.Long("type"));
}

// ---------------------------------------------------------------- buff upkeep

void TBuffingModule::Start(TPluginContext& ctx) {
    host_ = std::make_unique<TContextMagicHost>(ctx);
    buffing_ = std::make_unique<TClassBuffing>(*host_, ctx.Clock(),
                                               ctx.ProgramFilesDir + "RiruveRav/RiruveRavSpells.XML");
    // The caster and the recovery are looked up in the registry at each call; the result is null
    // when that module is not registered.
    buffing_->Caster = [&ctx]() -> TSpellCastClass* {
        auto* module = ctx.Subsystems->Get<TSpellCastModule>();
        return module != nullptr ? &module->Caster() : nullptr;
    };
    buffing_->Recover = [&ctx]() -> TRecoverClass* {
        auto* module = ctx.Subsystems->Get<TRecoverModule>();
        return module != nullptr ? &module->Recover() : nullptr;
    };
    buffing_->OnChat = ctx.ChatOutput();
    buffing_->OnDebugLog = ctx.DebugLogOutput();
}

// ---------------------------------------------------------------- recovery and buffs together

bool SelfUpkeepStep(TPluginContext& ctx) {
    bool busy = false;
    if (auto* recover = ctx.Subsystems->Get<TRecoverModule>()) {
        // wandUp starts true and recovering false on every call, whatever the hub's own state is;
        // busy takes RecoverTick's result.
        bool wandUp = true, recovering = false;
        busy = recover->Recover().RecoverTick(wandUp, recovering);
    }
    // Buffs are checked only when recovery has nothing to do, so one call never starts both a
    // vitals action and a buff cast.
    if (!busy)
        if (auto* buffing = ctx.Subsystems->Get<TBuffingModule>())
            busy = buffing->Buffing().RecastLowSelfBuffs();
    // The caster is kept up while busy. It is not let down here: the caller may be casting with it (a portal
    // winding up) and lowers it when its own work is done.
    if (busy) ctx.SetWandUp(true);
    return busy;
}

} // namespace plimo
