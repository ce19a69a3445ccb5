/*
 * Appends time-stamped lines to one log file per day, named from a base name and the local date
 * read from the given clock.
 */
#include "shared/DailyLog.h"

#include "shared/TextHelpers.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

namespace shared {

std::string DailyLogFileName(const std::string& baseName, const platform::LocalDateTime& now) {
    return baseName + FormatDateTime(now, "yyyymmdd") + ".txt";
}

void WriteDailyLog(const std::string& baseName, std::string_view message, const platform::Clock& clock) {
    // Threads of one process share log files; one lock keeps their lines whole.
    static std::mutex writeLock;
    try {
        const platform::LocalDateTime now = clock.Now();
        const std::string file = DailyLogFileName(baseName, now);
        // The whole line is built before the lock is taken, so only the file open, write and close
        // are serialised.
        std::string line = FormatDateTime(now, "\"[ \"yymmdd\"  \"hh:nn:ss:zzz\"]\"");
        line += "  ";
        line += message;
        // An explicit CRLF is needed because the file is opened in binary mode, so no newline
        // translation happens.
        line += "\r\n";
        std::lock_guard lock(writeLock);
        std::FILE* f = std::fopen(file.c_str(), "ab");
        // A failed open is retried once after the parent directories are created. If it still
        // fails, the line is dropped.
        if (f == nullptr) {
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
            f = std::fopen(file.c_str(), "ab");
        }
        if (f == nullptr) return;
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    } catch (...) {
        // A log line is never worth a failure.
    }
}

} // namespace shared
