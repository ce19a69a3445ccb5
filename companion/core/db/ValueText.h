#pragma once
// Text to and from the engine's stored forms; used by the statement and the cursor.
#include <cstdint>
#include <optional>
#include <string>

namespace lodemere::db {

enum class NumberParse { Ok, NotANumber, OutOfRange };

// Reads a decimal number (optional sign, digits, optional fraction, optional exponent; blanks around are
// ignored) as an integer holding value * 10^(-scale), rounded half away from zero. scale <= 0.
NumberParse ParseScaledInteger(const std::string& text, int scale, std::int64_t& out);
// Reads a decimal number as a double; the whole trimmed text must be the number.
NumberParse ParseDouble(const std::string& text, double& out);
// value * 10^scale in plain decimal, e.g. (12345, -2) gives "123.45".
std::string FormatScaled(std::int64_t value, int scale);
// The shortest decimal text that reads back as the same value.
std::string FormatDouble(double value);
std::string FormatFloat(float value);

struct DateTimeParts {
    unsigned year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0, fractions = 0;  // 1/10000 s
};
// "YYYY-MM-DD", optionally followed by " HH:MM", ":SS" and ".ffff" (or "T" in place of the blank).
std::optional<DateTimeParts> ParseDateTime(const std::string& text);

} // namespace lodemere::db
