#pragma once
// Sends the work thread's answers to the plugins from threads of their own: one lane per plugin window,
// each sending its answers in order. A plugin that does not take its messages (a stopped game client)
// delays only its own answers, never the storing nor another plugin's answers. A lane keeps at most a
// bound of answers; past it the oldest are dropped and logged. A lane with nothing to send for a while ends.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/LodemereMsgClass.h"

namespace lodemere {

class TReplySender {
public:
    explicit TReplySender(shared::TLodemereMsgClass& channel, size_t maxQueuedPerWindow = 1000,
                          std::chrono::milliseconds idleEnd = std::chrono::seconds(30));
    // Stop(0): answers not sent yet are dropped; a send in progress is waited for.
    ~TReplySender();
    TReplySender(const TReplySender&) = delete;
    TReplySender& operator=(const TReplySender&) = delete;

    void Post(const std::string& caption, shared::TMessage message);
    // Waits until every answer has been sent or the wait passes, then ends the lanes. True when everything
    // was sent; false leaves lanes that are still in a send running until it returns.
    bool Stop(std::chrono::milliseconds wait);
    // Nothing queued and no send in progress.
    bool Idle() const;
    // Lines about dropped answers since the last call.
    std::vector<std::string> TakeNotes();

private:
    struct Lane {
        std::deque<shared::TMessage> queue;
        bool sending = false;
        bool ended = false;
        std::uint64_t dropped = 0;
        std::thread thread;
    };
    void Run(const std::string& caption, Lane* lane);
    void JoinEnded(); // under mutex_: joins lanes whose threads have ended and forgets them

    shared::TLodemereMsgClass& channel_;
    const size_t maxQueued_;
    const std::chrono::milliseconds idleEnd_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::unique_ptr<Lane>> lanes_;
    std::vector<std::string> notes_;
    bool stopping_ = false;
};

} // namespace lodemere
