#pragma once
// The paced queue of identify requests: at most a set number of ids asked for per timer step, the same id
// again only after a pause, dropped after a set number of tries or once the object is gone.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/Clock.h"
#include "plugin/host/decal/ACHooks.h"
#include "plugin/host/decal/World.h"
#include "shared/PWDualKeyStringList.h"
#include "shared/ThreadStringList.h"

namespace plimo {

class TIDRequestor {
public:
    // The hooks ask the game and tell valid objects; the world gives names, classes and containers.
    // Due times run on the clock's monotonic tick, so a change of local time never stalls or floods the queue.
    TIDRequestor(decal::IACHooks* hooks, decal::IWorld* world, const platform::Clock& clock);
    // The hub creates the requestor before it has connected the host's services and hands them in here.
    // Without hooks the timer step does nothing (posted ids wait).
    void SetHost(decal::IACHooks* hooks, decal::IWorld* world) {
        hooks_ = hooks;
        world_ = world;
    }

    // Posts id for queueing at the next step; false when inactive or already queued or posted. An id whose
    // answer has arrived but which is still queued (it leaves at the next step) stays queued instead and is
    // asked for again when due; that counts as posted.
    bool Request(int32_t id);
    // Queued, or taken from the posted ids and waiting for a step to queue it.
    bool IsQueued(int32_t id) const;
    // The identify answer for id arrived; it leaves the queue at the next step.
    void Answered(int32_t id);
    // One timer step.
    void Tick();
    // The ids queued or waiting to be; of them, those waiting.
    int IDCount() const { return queue_.Count() + WaitingCount(); }
    int WaitingCount() const { return static_cast<int>(waiting_.size()); }
    // The queued ids that are items: creatures and players assessed for their health are left out.
    int ItemIDCount() const;

    bool Active = true;
    bool UseIDQueueAdd = false;
    bool ShowRequests = false;
    bool NoIDArrowOrQuarrel = false;
    int RequestAbortedCount = 0;
    int RequestPerEventAllowed = 10;
    int RemoveIfRequestMoreThen = 12;
    int RequestAgainInSeconds = 10;

    // Where the requestor reports: chat lines (text, colour) and debug-log lines.
    std::function<void(const std::string&, int)> OnChat;
    std::function<void(const std::string&)> OnDebugLog;

private:
    struct Entry {
        int32_t id = -1;
        int attempts = 0;
        std::string stamp;
    };
    static std::string DueText(uint64_t tick);
    static std::string EncodeData(int32_t id, int attempts, const std::string& stamp);
    Entry DecodeData(const std::string& data) const;
    void Enqueue(int32_t id);
    bool ShouldSkip(int32_t id) const;
    // A creature or player, queued for its health rather than as an item.
    bool IsAssessed(int32_t id) const;
    void Chat(const std::string& text, int colour = 8) const {
        if (OnChat) OnChat(text, colour);
    }

    decal::IACHooks* hooks_;
    decal::IWorld* world_;
    const platform::Clock& clock_;
    shared::TPWDualKeyStringList queue_;
    shared::TThreadStringList toQueue_;
    shared::TThreadStringList answered_;
    // Posted ids taken from toQueue_ that a step has not queued yet, oldest first: a step queues a bounded
    // number, so a full scan that posts every carried item at once does not hold the game's frame.
    std::deque<int32_t> waiting_;
    std::unordered_set<int32_t> waitingIds_;
    // The pending ids that are creatures or players (ItemIDCount leaves them out).
    std::unordered_set<int32_t> assessed_;
};

} // namespace plimo
