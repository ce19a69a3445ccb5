/*
 * Runs events in virtual-time order: entries_ holds each event's callback and repeat interval by
 * id, queue_ orders ids by a (due time, sequence) key so events due at the same millisecond run in
 * the order they were queued, and queued_ maps each id back to its key so it can be found and
 * taken out. RunOne pops the earliest due event, moves the clock to its time, re-queues a
 * repeating event and then calls it. RunFor and RunUntil loop over RunOne, and may be entered
 * again from inside a running event.
 */
#include "sim/Scheduler.h"

#include <chrono>
#include <thread>

namespace acsim {

// The due time is now plus the delay. Ids come from a counter that only grows, so an id is never
// reused, even after Cancel.
int Scheduler::After(uint64_t delayMs, std::function<void()> fn) {
    const int id = nextId_++;
    entries_[id] = Entry{clock_.ElapsedMs() + delayMs, 0, std::move(fn)};
    const auto key = std::make_pair(clock_.ElapsedMs() + delayMs, sequence_++);
    queue_.emplace(key, id);
    queued_[id] = key;
    return id;
}

int Scheduler::Every(uint64_t intervalMs, std::function<void()> fn) {
    // A zero interval becomes 1 ms, so a repeating timer cannot fall due again at the very instant
    // it ran and keep RunFor from ever getting past that moment.
    if (intervalMs == 0) intervalMs = 1;
    const int id = After(intervalMs, std::move(fn));
    entries_[id].interval = intervalMs;
    return id;
}

// Unknown ids and a zero interval are ignored. The next run counts from now, not from the old due
// time: interval 1000 set at t=2500 falls due at 3500.
void Scheduler::SetInterval(int id, uint64_t intervalMs) {
    auto it = entries_.find(id);
    if (it == entries_.end() || intervalMs == 0) return;
    it->second.interval = intervalMs;
    auto q = queued_.find(id);
    if (q != queued_.end()) {
        // Only the entries sharing the old key are scanned, and only the one with this id is
        // removed.
        auto range = queue_.equal_range(q->second);
        for (auto i = range.first; i != range.second; ++i)
            if (i->second == id) {
                queue_.erase(i);
                break;
            }
    }
    const auto key = std::make_pair(clock_.ElapsedMs() + intervalMs, sequence_++);
    it->second.due = key.first;
    queue_.emplace(key, id);
    queued_[id] = key;
}

// An unknown id does nothing. Removing the entry as well means an event that RunOne has already
// popped but not yet called is skipped, because RunOne finds no entry for it.
void Scheduler::Cancel(int id) {
    auto q = queued_.find(id);
    if (q != queued_.end()) {
        auto range = queue_.equal_range(q->second);
        for (auto i = range.first; i != range.second; ++i)
            if (i->second == id) {
                queue_.erase(i);
                break;
            }
        queued_.erase(q);
    }
    entries_.erase(id);
}

void Scheduler::AdvanceTo(uint64_t t) {
    // The clock never moves backwards. In real time the wait is divided by the speed: 500 ms of
    // virtual time at speed 2 sleeps 250 ms.
    if (t <= clock_.ElapsedMs()) return;
    if (realtime_)
        std::this_thread::sleep_for(std::chrono::microseconds(
            static_cast<int64_t>(static_cast<double>(t - clock_.ElapsedMs()) * 1000.0 / speed_)));
    clock_.SetElapsed(t);
}

bool Scheduler::RunOne(uint64_t limit) {
    if (queue_.empty()) return false;
    auto first = queue_.begin();
    if (first->first.first > limit) return false;
    const int id = first->second;
    const uint64_t due = first->first.first;
    // The event leaves the queue before the clock moves or anything runs, so a nested RunFor
    // started by the event cannot pick it up again.
    queue_.erase(first);
    queued_.erase(id);
    AdvanceTo(due);
    auto it = entries_.find(id);
    // A cancelled id still counts as a step taken, so the loops in RunFor and RunUntil go on to
    // the next event.
    if (it == entries_.end()) return true;
    std::function<void()> fn = it->second.fn; // the event may cancel itself or add others
    if (it->second.interval > 0) {
        // The next run counts from this due time, not from now, so a late run does not push later
        // ones back. Re-queueing before fn runs lets fn cancel the timer or change its interval.
        const auto key = std::make_pair(due + it->second.interval, sequence_++);
        it->second.due = key.first;
        queue_.emplace(key, id);
        queued_[id] = key;
    } else {
        // A one-shot entry is gone before fn runs, so Pending(id) is false inside its own
        // callback.
        entries_.erase(it);
    }
    fn();
    return true;
}

void Scheduler::RunFor(uint64_t ms) {
    // The end is fixed before any event runs, so a nested RunFor inside an event that moves the
    // clock further does not stretch this one.
    const uint64_t end = clock_.ElapsedMs() + ms;
    while (RunOne(end)) {
    }
    AdvanceTo(end);
}

// cond is checked before every event. When nothing more falls due within the limit, the clock
// moves to the limit and cond gets one last check.
bool Scheduler::RunUntil(const std::function<bool()>& cond, uint64_t limitMs) {
    const uint64_t end = clock_.ElapsedMs() + limitMs;
    while (!cond()) {
        if (!RunOne(end)) {
            AdvanceTo(end);
            return cond();
        }
    }
    return true;
}

} // namespace acsim
