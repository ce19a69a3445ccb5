#pragma once
// The mule as a subsystem of the hub: the companion's lists (messages 36 and 37), the timer's step "12", the
// storage refusal of the status line, the game's answers to its moves, and the commands "/Mule" and
// "/ShowStorageInfo".
#include <memory>

#include "plugin/automation/MuleClass.h"
#include "plugin/host/Subsystem.h"

namespace plimo {

class TMuleModule final : public TSubsystem {
public:
    void Start(TPluginContext& ctx) override;
    bool TimerStep(const TTick& tick) override;
    bool ObjectChanged(const decal::IWorldObject& object, int changeKind) override;
    void ObjectReleased(const decal::IWorldObject& object) override;
    void ServerMessage(const decal::IMessage2& message) override;
    void StatusText(const std::string& text, bool& eat) override;
    void CompanionMessage(uint8_t code, const std::string& text) override;
    void ChatCommand(std::string_view word, const std::string& text) override;

    TMuleClass& Mule() { return *mule_; }

private:
    TPluginContext* ctx_ = nullptr;
    std::unique_ptr<TMuleClass> mule_;
};

} // namespace plimo
