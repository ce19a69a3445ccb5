#pragma once
// Virtual time for the simulated client: a clock, one-shot events and repeating timers, run in time order.
// Run and RunFor may be called again from inside an event (the host's wait-while-processing-messages).
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "platform/Clock.h"

namespace acsim {

class VirtualClock final : public platform::Clock {
public:
    explicit VirtualClock(platform::LocalDateTime start = {2026, 1, 15, 20, 0, 0, 0}) : start_(start) {}
    uint64_t TickCount() const override { return 100000 + nowMs_; }
    platform::LocalDateTime Now() const override { return start_.AddMilliseconds(static_cast<int64_t>(nowMs_)); }
    uint64_t ElapsedMs() const { return nowMs_; }
    void SetElapsed(uint64_t ms) { nowMs_ = ms; }

private:
    platform::LocalDateTime start_;
    uint64_t nowMs_ = 0;
};

class Scheduler {
public:
    explicit Scheduler(VirtualClock& clock) : clock_(clock) {}

    // A one-shot event after delay ms of virtual time; answers its id.
    int After(uint64_t delayMs, std::function<void()> fn);
    // A repeating timer; the first call comes after intervalMs.
    int Every(uint64_t intervalMs, std::function<void()> fn);
    void SetInterval(int id, uint64_t intervalMs);
    void Cancel(int id);
    bool Pending(int id) const { return entries_.count(id) != 0; }

    // Runs every event due within the next ms, moving the clock to each event's time, and ends at now + ms.
    void RunFor(uint64_t ms);
    // Runs events until cond holds or limitMs of virtual time have passed; true when cond held.
    bool RunUntil(const std::function<bool()>& cond, uint64_t limitMs);
    // With real time on, the clock follows the wall clock (for watching a demo), speed times as fast (a
    // companion in another process then answers within the game's time, as it would beside the game).
    void SetRealtime(bool on, double speed = 1) {
        realtime_ = on;
        speed_ = speed > 0 ? speed : 1;
    }
    VirtualClock& Clock() { return clock_; }

private:
    struct Entry {
        uint64_t due;
        uint64_t interval; // 0 for one-shot
        std::function<void()> fn;
    };
    // Runs the earliest event due at or before limit; false when none is.
    bool RunOne(uint64_t limit);
    void AdvanceTo(uint64_t t);

    VirtualClock& clock_;
    std::map<int, Entry> entries_;
    std::multimap<std::pair<uint64_t, uint64_t>, int> queue_; // (due, sequence) -> id
    std::map<int, std::pair<uint64_t, uint64_t>> queued_;      // id -> its queue key
    uint64_t sequence_ = 0;
    int nextId_ = 1;
    bool realtime_ = false;
    double speed_ = 1;
};

} // namespace acsim
