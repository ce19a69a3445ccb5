#pragma once
// The vitals recovery, the spell caster and the buff upkeep as subsystems of the hub. The recovery runs in
// the timer's step "17" while the crafting page is enabled; the caster follows the game's chat, status
// lines and errors; the buff upkeep is stepped by whoever keeps the character buffed (the portal bot).
#include <memory>

#include "plugin/automation/BuffingClass.h"
#include "plugin/automation/MagicHost.h"
#include "plugin/automation/RecoverClass.h"
#include "plugin/automation/SpellCastClass.h"
#include "plugin/host/Subsystem.h"

namespace plimo {

class TAppConfig;

// The character and the game as the plugin's host services give them.
class TContextMagicHost final : public IMagicHost {
public:
    explicit TContextMagicHost(TPluginContext& ctx) : ctx_(ctx) {}
    int32_t CharacterId() override { return ctx_.ToonNameIDNum; }
    int VitalCurrent(int vital) override;
    int VitalMax(int vital) override;
    int SkillByName(const std::string& name) override;
    int SkillById(int32_t id) override;
    bool Learned(int32_t spellId) override;
    std::vector<decal::Enchantment> Enchantments() override;
    int ActionStance() override { return ctx_.ActionStance; }
    int CombatMode() override;
    bool Busy() override;
    int64_t ItemCount(const std::string& name) override;
    int32_t FirstHealingKit() override;
    std::optional<decal::SpellInfo> SpellById(int32_t id) override;
    std::optional<decal::SpellInfo> SpellByName(const std::string& name) override;
    void Cast(int32_t spellId, int32_t targetId) override;
    void UseOn(int32_t itemId, int32_t targetId) override;
    void RestKey() override { ctx_.SendKey('b'); }
    // The hub keeps the caster raised while WandUp is set; a weapon stance is left at once.
    void PeaceMode() override;

private:
    TPluginContext& ctx_;
};

// The thresholds and VIA choices the configuration holds (the panel's edits and choices write them).
TRecoverSettings ReadRecoverSettings(const TAppConfig* config);

class TRecoverModule final : public TSubsystem {
public:
    void Start(TPluginContext& ctx) override;
    // Step "17": one recovery step while the crafting page is enabled and nothing was stacked this tick.
    bool TimerStep(const TTick& tick) override;
    TRecoverClass& Recover() { return *recover_; }

private:
    TPluginContext* ctx_ = nullptr;
    std::unique_ptr<TContextMagicHost> host_;
    std::unique_ptr<TRecoverClass> recover_;
};

class TSpellCastModule final : public TSubsystem {
public:
    void Start(TPluginContext& ctx) override;
    void ChatText(const std::string& text, int colour, int target, bool& eat) override;
    void StatusText(const std::string& text, bool& eat) override;
    // Game errors (028A) and refused actions (01C7) answer the cast.
    void ServerMessage(const decal::IMessage2& message) override;
    TSpellCastClass& Caster() { return *caster_; }

private:
    std::unique_ptr<TContextMagicHost> host_;
    std::unique_ptr<TSpellCastClass> caster_;
};

// What keeps a caster character going between its own work (the portal bot's recovery step): the vitals
// recovery with the caster taken as raised, then, when it is not recovering, the buff upkeep; while either
// is busy the caster is kept raised (WandUp). True while one of them is busy.
bool SelfUpkeepStep(TPluginContext& ctx);

class TBuffingModule final : public TSubsystem {
public:
    void Start(TPluginContext& ctx) override;
    TClassBuffing& Buffing() { return *buffing_; }

private:
    std::unique_ptr<TContextMagicHost> host_;
    std::unique_ptr<TClassBuffing> buffing_;
};

} // namespace plimo
