#pragma once
// Dated log files: one file per log name and day, every line stamped to the millisecond.
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace shared {

// Appends "[ yymmdd  hh:nn:ss:zzz]  message" CR LF to base + "YYYYMMDD.txt" (the day by the clock).
// Never fails and never throws; a missing folder is created.
void WriteDailyLog(const std::string& baseName, std::string_view message, const platform::Clock& clock);

// The file a line written now would go to.
std::string DailyLogFileName(const std::string& baseName, const platform::LocalDateTime& now);

} // namespace shared
