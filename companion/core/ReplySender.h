#pragma once
// Sends the work thread's answers to the plugins from threads of their own. Each plugin window has its
// queue, sent in order by one lane (a thread) at a time; a lane takes the next window that has answers
// when it is done with one, so a plugin that does not take its messages (a stopped game client) delays
// only its own answers, never the storing nor another plugin's answers. There are at most a bound of
// lanes, a lane with nothing to send for a while ends, and an answer wakes one lane only. A window keeps
// at most a bound of answers; past it the oldest are dropped and logged.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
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
                          std::chrono::milliseconds idleEnd = std::chrono::seconds(30), size_t maxLanes = 16);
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
    // The lanes running now, and the most that ever ran at once.
    size_t Lanes() const;
    size_t PeakLanes() const;

private:
    struct Window {
        std::deque<shared::TMessage> queue;
        bool waiting = false; // listed in ready_
        bool serving = false; // a lane sends its answers
        std::uint64_t dropped = 0;
    };
    struct Lane {
        std::thread thread;
        bool ended = false;
    };
    void Run(Lane* lane);
    void Serve(std::unique_lock<std::mutex>& lock, const std::string& caption);
    void JoinEnded(); // under mutex_: joins lanes whose threads have ended and forgets them

    shared::TLodemereMsgClass& channel_;
    const size_t maxQueued_;
    const std::chrono::milliseconds idleEnd_;
    const size_t maxLanes_;
    mutable std::mutex mutex_;
    std::condition_variable work_;    // an idle lane waits here for a window with answers
    std::condition_variable changed_; // Stop waits here for the queues to empty
    std::map<std::string, Window> windows_; // only windows with answers queued or being sent
    std::deque<std::string> ready_;         // windows with answers and no lane, in the order they got them
    std::list<std::unique_ptr<Lane>> lanes_;
    size_t idleLanes_ = 0;
    size_t peakLanes_ = 0;
    std::vector<std::string> notes_;
    bool stopping_ = false;
};

} // namespace lodemere
