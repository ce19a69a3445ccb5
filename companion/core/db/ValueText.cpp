/*
 * Converts between text and the engine's numeric and date forms. ParseDouble checks a strict
 * decimal grammar before from_chars reads the value. ParseScaledInteger turns decimal text into an
 * integer count of 10^scale units: exactly for forms without an exponent, and through ParseDouble
 * for those with one. FormatScaled performs the reverse conversion, and FormatDouble and
 * FormatFloat write shortest round-trip text. ParseDateTime reads date-time text and checks its
 * ranges. Every parser first trims blanks, tabs, CR and LF from both ends.
 */
#include "companion/core/db/ValueText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace lodemere::db {

namespace {
// Text made only of blanks trims to "".
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.substr(b, e - b);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
} // namespace

NumberParse ParseDouble(const std::string& text, double& out) {
    const std::string t = Trim(text);
    if (t.empty()) return NumberParse::NotANumber;
    // Only plain decimal forms: no hex, no "inf" or "nan".
    size_t i = 0;
    if (t[i] == '+' || t[i] == '-') ++i;
    // At least one digit is required before or after the point: "." and "-" fail, while ".5" and
    // "5." pass.
    size_t digits = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
    }
    if (digits == 0) return NumberParse::NotANumber;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < t.size() && IsDigit(t[i])) ++i, ++expDigits;
        if (expDigits == 0) return NumberParse::NotANumber;
    }
    if (i != t.size()) return NumberParse::NotANumber;
    // A leading '+' is skipped before from_chars reads the value; a '-' is passed on to it.
    const char* begin = t.c_str() + (t[0] == '+' ? 1 : 0);
    double value = 0;
    auto [ptr, ec] = std::from_chars(begin, t.c_str() + t.size(), value);
    // For example "1e400", which no double holds.
    if (ec == std::errc::result_out_of_range) return NumberParse::OutOfRange;
    if (ec != std::errc() || ptr != t.c_str() + t.size()) return NumberParse::NotANumber;
    if (!std::isfinite(value)) return NumberParse::OutOfRange;
    out = value;
    return NumberParse::Ok;
}

// Example: "12.345" with scale -2 keeps 2 fraction digits, giving "1234"; the next digit '5'
// rounds it up to 1235. "-0.005" with scale -2 gives "000", then "0", rounds up to 1 and is
// negated to -1, which is half away from zero.
NumberParse ParseScaledInteger(const std::string& text, int scale, std::int64_t& out) {
    const std::string t = Trim(text);
    // Exact path for plain integers and fixed decimals, so large 64-bit values keep every digit.
    size_t i = 0;
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) negative = t[i++] == '-';
    std::string intPart, fracPart;
    while (i < t.size() && IsDigit(t[i])) intPart += t[i++];
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && IsDigit(t[i])) fracPart += t[i++];
    }
    // The exact path needs the whole text to be digits with an optional point and at least one
    // digit. Exponents, letters and empty text fall through to ParseDouble, which rejects anything
    // that is not a number.
    if (i == t.size() && !(intPart.empty() && fracPart.empty())) {
        const size_t keep = static_cast<size_t>(-scale);
        std::string digits = intPart + fracPart.substr(0, std::min(keep, fracPart.size()));
        // Missing fraction digits become zeros: "5" with scale -3 gives "5000".
        digits.append(keep > fracPart.size() ? keep - fracPart.size() : 0, '0');
        const bool roundUp = fracPart.size() > keep && fracPart[keep] >= '5';
        // Leading zeros are stripped so that the 19-digit cap counts only significant digits; 19
        // digits always fit in unsigned long long.
        const size_t first = digits.find_first_not_of('0');
        digits = first == std::string::npos ? "0" : digits.substr(first);
        if (digits.size() > 19) return NumberParse::OutOfRange;
        unsigned long long magnitude = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
        if (ec != std::errc() || ptr != digits.data() + digits.size()) return NumberParse::OutOfRange;
        if (roundUp) ++magnitude;
        // A negative value may reach 2^63 (INT64_MIN). The negation below is done in unsigned
        // arithmetic, so no signed overflow occurs.
        const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
        if (magnitude > limit) return NumberParse::OutOfRange;
        out = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
        return NumberParse::Ok;
    }
    // Exponent forms go through a double.
    double value = 0;
    const NumberParse p = ParseDouble(t, value);
    if (p != NumberParse::Ok) return p;
    // Example: "1.5e2" with scale -1 gives round(150 * 10) = 1500. The bounds are ±2^63, with the
    // upper one excluded.
    const double scaled = std::round(value * std::pow(10.0, -scale));
    if (!(scaled >= -9.2233720368547758e18 && scaled < 9.2233720368547758e18)) return NumberParse::OutOfRange;
    out = static_cast<std::int64_t>(scaled);
    return NumberParse::Ok;
}

std::string FormatScaled(std::int64_t value, int scale) {
    if (scale >= 0) {
        std::string s = std::to_string(value);
        // Example: (12, 2) gives "1200"; zero stays "0".
        if (value != 0) s.append(static_cast<size_t>(scale), '0');
        return s;
    }
    const bool negative = value < 0;
    // Unsigned negation covers INT64_MIN, whose magnitude no int64 holds.
    unsigned long long magnitude = negative ? 0 - static_cast<unsigned long long>(value) : value;
    std::string digits = std::to_string(magnitude);
    const size_t places = static_cast<size_t>(-scale);
    // Padding to places + 1 digits keeps a 0 before the point: (5, -3) becomes "0005" and then
    // "0.005".
    if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
    digits.insert(digits.size() - places, ".");
    return (negative ? "-" : "") + digits;
}

std::string FormatDouble(double value) {
    char buffer[64];
    // to_chars without a format writes the shortest text that reads back as the same value. Any
    // failure yields "".
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string();
}

std::string FormatFloat(float value) {
    char buffer[64];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string();
}

std::optional<DateTimeParts> ParseDateTime(const std::string& text) {
    const std::string t = Trim(text);
    DateTimeParts p;
    unsigned frac = 0;
    char sep = 0;
    int consumed = 0;
    const int n = std::sscanf(t.c_str(), "%4u-%2u-%2u%n", &p.year, &p.month, &p.day, &consumed);
    if (n != 3) return std::nullopt;
    size_t pos = static_cast<size_t>(consumed);
    if (pos < t.size()) {
        sep = t[pos];
        if (sep != ' ' && sep != 'T') return std::nullopt;
        int used = 0;
        if (std::sscanf(t.c_str() + pos + 1, "%2u:%2u%n", &p.hours, &p.minutes, &used) != 2) return std::nullopt;
        pos += 1 + static_cast<size_t>(used);
        if (pos < t.size() && t[pos] == ':') {
            if (std::sscanf(t.c_str() + pos + 1, "%2u%n", &p.seconds, &used) != 1) return std::nullopt;
            pos += 1 + static_cast<size_t>(used);
            if (pos < t.size() && t[pos] == '.') {
                std::string digits;
                ++pos;
                while (pos < t.size() && IsDigit(t[pos])) digits += t[pos++];
                // Only the first four fraction digits count, padded on the right: ".5" gives 5000
                // (half a second), and a "." with no digits gives 0.
                digits = (digits + "0000").substr(0, 4);
                frac = static_cast<unsigned>(std::stoul(digits));
            }
        }
        // Any text left after the last recognised part rejects the whole value.
        if (pos != t.size()) return std::nullopt;
    }
    p.fractions = frac;
    // February allows 29 here; the leap rule below then rejects the 29th in any year divisible by
    // 100 but not by 400, or not divisible by 4.
    static const unsigned days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (p.year < 1 || p.month < 1 || p.month > 12 || p.day < 1 || p.day > days[p.month - 1]) return std::nullopt;
    const bool leap = (p.year % 4 == 0 && p.year % 100 != 0) || p.year % 400 == 0;
    if (p.month == 2 && p.day == 29 && !leap) return std::nullopt;
    // A date without a time keeps hours, minutes and seconds at 0.
    if (p.hours > 23 || p.minutes > 59 || p.seconds > 59) return std::nullopt;
    return p;
}

} // namespace lodemere::db
