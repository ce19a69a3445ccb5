#pragma once
// Time as the system reads it: a monotonic tick count and the local date-time.
// Everything that reads time takes a Clock, so tests can run a day in a moment with ManualClock.
#include <cstdint>
#include <mutex>

namespace platform {

// Local calendar time broken down, with milliseconds.
struct LocalDateTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;

    bool operator==(const LocalDateTime&) const = default;
    // Days since 1899-12-30 plus the fraction of the day (the date-time number the file formats use).
    double ToSerial() const;
    static LocalDateTime FromSerial(double serial);
    // The same instant moved by ms milliseconds (calendar arithmetic, no time zone).
    LocalDateTime AddMilliseconds(int64_t ms) const;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds since an arbitrary start; never goes back.
    virtual uint64_t TickCount() const = 0;
    virtual LocalDateTime Now() const = 0;
};

class RealClock final : public Clock {
public:
    uint64_t TickCount() const override;
    LocalDateTime Now() const override;
    // One shared instance for code that has no clock handed to it.
    static RealClock& Instance();
};

// A clock that tests set and advance; ticks and local time move together.
class ManualClock final : public Clock {
public:
    explicit ManualClock(LocalDateTime start = {2020, 1, 1, 12, 0, 0, 0}, uint64_t startTick = 1000)
        : now_(start), tick_(startTick) {}
    uint64_t TickCount() const override;
    LocalDateTime Now() const override;
    void Advance(uint64_t ms);
    void SetNow(const LocalDateTime& now);

private:
    mutable std::mutex mutex_;
    LocalDateTime now_;
    uint64_t tick_;
};

} // namespace platform
