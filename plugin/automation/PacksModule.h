#pragma once
// The packs subsystems of the hub: the pack list and its questions (TPackClass, which the routing, the
// inventory tracker, cramming and stacking ask), the identify switches of "/IDCHEST" and "/IDSTORAGE", and
// the worn-item cycle of "/Cycle" with its step in the timer ("10").
#include <memory>

#include "plugin/automation/CycleItemsWearingClass.h"
#include "plugin/automation/PackClass.h"
#include "plugin/automation/SetPackContentsClass.h"
#include "plugin/host/Subsystem.h"

namespace plimo {

class TPacksModule final : public TSubsystem {
public:
    void Start(TPluginContext& ctx) override;
    // A container that changes place or leaves changes the pack list: it is read again at its next use.
    bool ObjectChanged(const decal::IWorldObject& object, int changeKind) override;
    void ObjectReleased(const decal::IWorldObject& object) override;

    TPackClass& Packs() { return *packs_; }

private:
    std::unique_ptr<TPackClass> packs_;
};

class TSetPackContentsModule final : public TSubsystem {
public:
    void Start(TPluginContext& ctx) override;
    void ChatCommand(std::string_view word, const std::string& text) override;
    TSetPackContentsClass& Switches() { return switches_; }

private:
    TPluginContext* ctx_ = nullptr;
    TSetPackContentsClass switches_;
};

class TCycleItemsModule final : public TSubsystem {
public:
    void Start(TPluginContext& ctx) override;
    bool TimerStep(const TTick& tick) override;
    void ChatCommand(std::string_view word, const std::string& text) override;
    TCycleItemsWearingClass& Cycle() { return *cycle_; }

private:
    std::unique_ptr<TCycleItemsWearingClass> cycle_;
};

// The pack host of the login: its world, hooks, character and slot key.
TPackHost PackHostOf(const TPluginContext& ctx);

} // namespace plimo
