/*
 * Hosts the portal bot in the hub. Start seeds the bot's spell file from the supplied copy when
 * none exists. It then builds a TPortalBotHost whose callbacks reach the game hook, the context's
 * chat and the buffing, spell-cast and character-switch subsystems, and each callback copes with a
 * missing hook or module. The timer ticks the bot or keeps it from going idle, but only while it
 * is on. Chat and commands go straight to the bot, and the configuration restores the saved on
 * state. RecoveryReady forces the magic recovery settings the bot depends on.
 */
#include "plugin/automation/PortalBotModule.h"

#include <filesystem>

#include "plugin/automation/MagicModules.h"
#include "plugin/automation/ToonSwitchModule.h"
#include "plugin/host/AppConfig.h"
#include "plugin/host/ObjectRoutines.h"
#include "plugin/host/PanelControls.h"
#include "shared/TextHelpers.h"

namespace plimo {

void TPortalBotModule::Start(TPluginContext& ctx) {
    ctx_ = &ctx;
    // The buff list starts as the one supplied with the plugin.
    std::error_code ec;
    const std::string spells = ctx.ProgramFilesDir + "RiruveRav/RiruveRavSpells.XML";
    const std::string supplied = ctx.ProgramFilesDir + "RiruveRavSpellsInstall.XML";
    // The copy is made only when the player's file is missing, so an edited list is kept. Errors
    // land in ec and are not checked, so a failed copy leaves the bot without the file instead of
    // throwing.
    if (!std::filesystem::exists(spells, ec) && std::filesystem::exists(supplied, ec)) {
        std::filesystem::create_directories(ctx.ProgramFilesDir + "RiruveRav", ec);
        std::filesystem::copy_file(supplied, spells, ec);
    }
    TPortalBotHost host;
    host.OwnName = [&ctx] { return ctx.ToonName; };
    host.OwnId = [&ctx] { return ctx.ToonNameIDNum; };
    host.CombatMode = [&ctx] { return ctx.ACHook != nullptr ? ctx.ACHook->CombatMode() : 0; };
    // Magic or peace through the hub's caster rule, which the recovery and the buffs follow as well.
    host.SetCombatMode = [&ctx](int mode) { ctx.SetWandUp(mode == 8); };
    host.Heading = [&ctx] { return ctx.ACHook != nullptr ? ctx.ACHook->Heading() : 0.0; };
    host.FaceHeading = [&ctx](double heading) {
        if (ctx.ACHook != nullptr) ctx.ACHook->FaceHeading(heading);
    };
    host.UpkeepStep = [&ctx] { return SelfUpkeepStep(ctx); };
    host.SetBuffing = [&ctx](bool on) {
        if (auto* buffing = ctx.Subsystems->Get<TBuffingModule>()) buffing->Buffing().Enabled = on;
    };
    host.RecoveryReady = [this] { return RecoveryReady(); };
    host.Caster = [&ctx]() -> TSpellCastClass* {
        auto* module = ctx.Subsystems->Get<TSpellCastModule>();
        return module != nullptr ? &module->Caster() : nullptr;
    };
    // A fresh TObjectRoutines is built from the context on each count.
    host.ItemCount = [&ctx](const std::string& name) { return TObjectRoutines(ctx).ItemCountByName(name); };
    host.ChatInput = [&ctx](const std::string& text) { ctx.WTS(text); };
    host.SetIdleTime = [&ctx](int seconds) {
        if (ctx.ACHook != nullptr) ctx.ACHook->SetIdleTime(seconds);
    };
    // The character switch takes it from here: switching on, the target pending; the hub's timer logs out
    // and the selection screen clicks the target.
    host.SwitchCharacter = [&ctx](const std::string& target) {
        // Nothing switches here. The flags only ask the character switching to do it, and the
        // request is dropped silently when that module is absent.
        auto* module = ctx.Subsystems->Get<TToonSwitchModule>();
        if (module == nullptr) return;
        TClassToonSwitch& toonSwitch = module->Switch();
        toonSwitch.AutoSwitching = true;
        toonSwitch.SwitchTarget = target;
        toonSwitch.SwitchPending = true;
    };
    host.Version = [] { return shared::FileVersionText("PLIMO.DLL"); };
    // The host is moved into the bot, so its lambdas rely on ctx and this module living as long as
    // the bot.
    bot_ = std::make_unique<TRiruveRavClass>(std::move(host), ctx.Clock(), ctx.ProgramFilesDir + "RiruveRav/");
    bot_->OnChat = ctx.ChatOutput();
    bot_->OnDebugLog = ctx.DebugLogOutput();
    // Read again now that the player hears what it says of a record it leaves out.
    bot_->LoadPortalData();
}

bool TPortalBotModule::TimerStep(const TTick& tick) {
    // A bot that is off gets neither ticks nor anti-idle.
    if (!bot_->On()) return false;
    // Step "13" only keeps the character from idling; every other step runs the bot's tick.
    if (std::string_view(tick.Step) == "13") {
        ctx_->AntiIdle();
        return false;
    }
    bot_->BotTick();
    return false;
}

void TPortalBotModule::ChatText(const std::string& text, int colour, int, bool&) { bot_->ChatLine(text, colour); }

void TPortalBotModule::ConfigApplied(const TAppConfig&) {
    // SetOn can still refuse when there is no record for this character or recovery is not ready,
    // so On() is checked again before the message is shown.
    if (bot_->StatusSaysOn()) {
        bot_->SetOn(true);
        if (bot_->On()) ctx_->WTC("Portal bot is now on.");
    }
}

void TPortalBotModule::ChatCommand(std::string_view, const std::string& text) { bot_->Command(text); }

bool TPortalBotModule::RecoveryReady() {
    TAppConfig* config = ctx_->AppConfigClass;
    if (config == nullptr) return false;
    struct TVia {
        int Vital, Via, Below;
        int Magic; // the VIA choice's entry "Magic"
        const char* Choice;
        const char* Edit;
    };
    // Magic is the position of "Magic" in each vital's VIA entries: 2 in Rest/KIT/Magic and
    // Rest/Pot/Magic, 1 in Rest/Magic, matching ViaEntries.
    static const TVia vias[] = {{kHealth, cfg::HealVia, cfg::BelowHealth, 2, "ChoiceChiefHealVia", "EditBelowHealthQTY"},
                                {kStamina, cfg::StaminaVia, cfg::BelowStamina, 2, "ChoiceChiefStaminaVia",
                                 "EditBelowStaminaQTY"},
                                {kMana, cfg::ManaVia, cfg::BelowMana, 1, "ChoiceChiefManaVia", "EditBelowManaQTY"}};
    bool changed = false;
    for (const TVia& v : vias) {
        // The stored method is compared as trimmed text against that position. For example, mana
        // stored as "0" is rewritten to "1", and the panel choice follows only if it has more
        // entries than the index.
        if (shared::Trim(config->ReadMethod(v.Via)) != std::to_string(v.Magic)) {
            config->WriteMethod(v.Via, std::to_string(v.Magic));
            if (auto* choice = ctx_->Controls ? ctx_->Controls->Choice(v.Choice) : nullptr)
                if (choice->Count() > v.Magic) choice->SetSelected(v.Magic);
            changed = true;
        }
        // A Below that is not positive becomes half the vital's maximum. Maximum health 300 gives
        // 150, and without a character filter the maximum counts as 0 and 0 is written.
        if (config->ReadNumber(v.Below) <= 0) {
            const int max = ctx_->CharFilter != nullptr ? ctx_->CharFilter->VitalMax(v.Vital) : 0;
            config->WriteNumber(v.Below, max / 2);
            if (auto* edit = ctx_->Controls ? ctx_->Controls->Edit(v.Edit) : nullptr)
                edit->SetText(std::to_string(max / 2));
            changed = true;
        }
    }
    const std::string hint = "You need to set all \"VIA\"s to magic and enter numbers for \"Below\". Setting "
                             "\"Until\" values is optional.";
    if (changed) {
        ctx_->WTC("Auto set magic recovery setting. See under Chef->options tab.");
        ctx_->WTC(hint);
    }
    // The answer is read back from the configuration after any rewrite. Each VIA must equal
    // "MAGIC" ignoring case, and each Below must be at least 2 (for stamina, more than 1, which is
    // the same bound for integers).
    const TRecoverSettings s = ReadRecoverSettings(config);
    ctx_->WTC("VIAs Health via " + s.Via[kHealth] + " Stamina via " + s.Via[kStamina] + " Mana via " +
              s.Via[kMana]);
    return shared::SameText(s.Via[kHealth], "MAGIC") && shared::SameText(s.Via[kStamina], "MAGIC") &&
           shared::SameText(s.Via[kMana], "MAGIC") && s.Below[kHealth] >= 2 && s.Below[kMana] >= 2 &&
           s.Below[kStamina] > 1;
}

} // namespace plimo
