/*
 * Converts local dates and times to and from day serials counted from 1899-12-30, with day
 * fractions for the time, and provides two clocks behind one interface. All conversions go through
 * milliseconds since 1970-01-01 using the civil-date helpers, treating the date as plain calendar
 * time with no time zone. RealClock reads the system clocks, while ManualClock holds a tick count
 * and a time under a mutex that only Advance and SetNow change.
 */
#include "platform/Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace platform {

namespace {
// Days from 1970-01-01 for a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the end of the year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil; months are computed March-based (mp 0 is March) and mapped back,
// adding one to the year for January and February.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kSerialEpochDays = 25569; // 1970-01-01 as days since 1899-12-30

int64_t ToMsSinceEpoch(const LocalDateTime& t) {
    return DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) * kMsPerDay +
           ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

// Division truncates toward zero, so negative times are corrected: -1 ms gives days -1 and rest
// 86399999, which is 1969-12-31 23:59:59.999.
LocalDateTime FromMsSinceEpoch(int64_t ms) {
    int64_t days = ms / kMsPerDay;
    int64_t rest = ms % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --days;
    }
    LocalDateTime t;
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3600000);
    t.minute = static_cast<int>(rest / 60000 % 60);
    t.second = static_cast<int>(rest / 1000 % 60);
    t.millisecond = static_cast<int>(rest % 1000);
    return t;
}
} // namespace

double LocalDateTime::ToSerial() const {
    // e.g. 1970-01-01 12:00 is half a day past the epoch, so 25569.5.
    return static_cast<double>(ToMsSinceEpoch(*this)) / kMsPerDay + kSerialEpochDays;
}

LocalDateTime LocalDateTime::FromSerial(double serial) {
    // Rounds to the nearest millisecond so a serial with floating-point error does not fall a
    // millisecond short.
    return FromMsSinceEpoch(static_cast<int64_t>(std::llround((serial - kSerialEpochDays) * kMsPerDay)));
}

LocalDateTime LocalDateTime::AddMilliseconds(int64_t ms) const { return FromMsSinceEpoch(ToMsSinceEpoch(*this) + ms); }

uint64_t RealClock::TickCount() const {
    using namespace std::chrono;
    // steady_clock is monotonic, so ticks are not affected by changes to the wall clock; only
    // differences between ticks are meaningful.
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

LocalDateTime RealClock::Now() const {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    std::tm tm{};
    // localtime_r converts to local time without sharing the static buffer that localtime uses.
    localtime_r(&secs, &tm);
    LocalDateTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    // Milliseconds are taken from the same instant as the seconds.
    t.millisecond = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return t;
}

RealClock& RealClock::Instance() {
    // A function-local static is built once, on first call, and its construction is thread-safe.
    static RealClock clock;
    return clock;
}

uint64_t ManualClock::TickCount() const {
    std::lock_guard lock(mutex_);
    return tick_;
}

LocalDateTime ManualClock::Now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

// Moves the tick count and the time forward together by the same milliseconds.
void ManualClock::Advance(uint64_t ms) {
    std::lock_guard lock(mutex_);
    tick_ += ms;
    now_ = now_.AddMilliseconds(static_cast<int64_t>(ms));
}

// Only the time changes; the tick count keeps its value.
void ManualClock::SetNow(const LocalDateTime& now) {
    std::lock_guard lock(mutex_);
    now_ = now;
}

} // namespace platform
