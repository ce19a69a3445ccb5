#pragma once
// The trackers as subsystems of the hub: the allegiance tracker (its heartbeat at step "11" of the timer,
// the game's chat and status lines, "/ScanAllegiance"), the hand-in counters (status lines) and the friends
// list (the game's friends lists in chat, "/Friends Load" and one pending name per tick at step "19").
#include <memory>
#include <string>
#include <string_view>

#include "plugin/display/AllegianceInfo.h"
#include "plugin/display/ClassTheDeepCounter.h"
#include "plugin/display/FriendsClass.h"
#include "plugin/host/Subsystem.h"

namespace plimo {

class TAllegianceModule final : public TSubsystem {
public:
    void Start(TPluginContext& ctx) override;
    // "11": CheckHeartBeat, once a second.
    bool TimerStep(const TTick& tick) override;
    void ChatText(const std::string& text, int colour, int target, bool& eat) override;
    void StatusText(const std::string& text, bool& eat) override;
    // "/ScanAllegiance" switches the scan on and off.
    void ChatCommand(std::string_view word, const std::string& text) override;

    TAllegianceInfo& Tracker() { return *tracker_; }

private:
    TPluginContext* ctx_ = nullptr;
    std::unique_ptr<TAllegianceInfo> tracker_;
};

class TCountersModule final : public TSubsystem {
public:
    void Start(TPluginContext& ctx) override;
    void StatusText(const std::string& text, bool& eat) override;

    TClassTheDeepCounter& Counters() { return *counters_; }

private:
    std::unique_ptr<TClassTheDeepCounter> counters_;
};

class TFriendsModule final : public TSubsystem {
public:
    void Start(TPluginContext& ctx) override;
    // "19": one waiting name goes to the game's friends list ("/Friends Add " + name).
    bool TimerStep(const TTick& tick) override;
    // Only the game's own lines (system lines) feed the list: what other players say or tell never does.
    void ChatText(const std::string& text, int colour, int target, bool& eat) override;
    // "/Friends Load".
    void ChatCommand(std::string_view word, const std::string& text) override;

    TFriendsClass& Friends() { return *friends_; }

private:
    TPluginContext* ctx_ = nullptr;
    std::unique_ptr<TFriendsClass> friends_;
};

} // namespace plimo
