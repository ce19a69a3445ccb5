/*
 * Tests that the manual clock moves its tick count and local time together, and that LocalDateTime
 * survives a round trip through its day-based serial number.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

using platform::LocalDateTime;
using platform::ManualClock;

TEST(ManualClock, AdvanceMovesTicksAndLocalTimeAcrossMidnight) {
    ManualClock clock({2024, 2, 28, 23, 59, 59, 500}, 100);
    // One day plus 600 ms: 23:59:59.500 plus 600 ms is 00:00:00.100, and the added day carries the
    // date past 29 February to 1 March.
    clock.Advance(86400000 + 600);
    EXPECT_EQ(clock.TickCount(), 100u + 86400000 + 600);
    EXPECT_EQ(clock.Now(), (LocalDateTime{2024, 3, 1, 0, 0, 0, 100})); // 2024 is a leap year
}

TEST(LocalDateTime, SerialRoundTrip) {
    const LocalDateTime t{1970, 1, 2, 0, 0, 0, 0};
    EXPECT_DOUBLE_EQ(t.ToSerial(), 25570.0);
    EXPECT_EQ(LocalDateTime::FromSerial(25570.5), (LocalDateTime{1970, 1, 2, 12, 0, 0, 0}));
    const LocalDateTime odd{1999, 12, 31, 23, 59, 59, 999};
    EXPECT_EQ(LocalDateTime::FromSerial(odd.ToSerial()), odd);
}
