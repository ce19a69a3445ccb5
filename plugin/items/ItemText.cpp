/*
 * Reads and writes numbers as text through std::from_chars and snprintf. The strict parsers refuse
 * any leftover character or out-of-range value, and the lenient readers trim the text and fall
 * back to a default. The writers produce zero-padded upper-case hex and a %G decimal form whose
 * exponent is shortened.
 */
#include "plugin/items/ItemText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "shared/TextHelpers.h"

namespace plimo {

std::optional<int32_t> ParseInteger(std::string_view text) {
    // One leading '+' is stripped here because from_chars accepts only '-'. A second '+' left
    // behind, as in "++5", is refused on the next line, and so is text that was only "+".
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // Out-of-range input makes from_chars fail, so "2147483648" gives nullopt. Trailing characters
    // leave end short of the text's end, so "12a" and " 12" are refused too.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int32_t> ParseHexWord(std::string_view text) {
    // Nine or more digits are refused even as leading zeros. A "0x" prefix stops from_chars after
    // the "0", so the end check below rejects it.
    if (text.empty() || text.size() > 8) return std::nullopt;
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // The unsigned word is reinterpreted, so "FFFFFFFF" gives -1.
    return static_cast<int32_t>(value);
}

int32_t ReadInteger(std::string_view text, int32_t fallback) {
    return ParseInteger(shared::Trim(text)).value_or(fallback);
}

double ReadDecimal(std::string_view text, double fallback) {
    return shared::ParseFloat(text).value_or(fallback);
}

std::string HexText(int64_t value, int digits) {
    char buf[32];
    // A negative value is cut to its low 32 bits: -1 gives FFFFFFFF. digits is only a minimum
    // width, so HexText(-1, 4) is still "FFFFFFFF".
    const auto word = static_cast<unsigned long long>(value < 0 ? static_cast<uint32_t>(value) : value);
    std::snprintf(buf, sizeof buf, "%0*llX", digits, word);
    return buf;
}

std::string GeneralNumberText(double value) {
    // NaN, the infinities and both zeros give "0", so -0.0 never prints as "-0".
    if (!std::isfinite(value) || value == 0) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    std::string text = buf;
    // "1.5E+20" and "1E-05" become "1.5E20" and "1E-5".
    const auto e = text.find('E');
    if (e != std::string::npos) {
        const std::string mantissa = text.substr(0, e);
        std::string exponent = text.substr(e + 1);
        const bool negative = exponent[0] == '-';
        if (exponent[0] == '-' || exponent[0] == '+') exponent.erase(0, 1);
        // Leading zeros go but the last digit stays. "05" becomes "5", and an all-zero exponent
        // keeps one "0" because find_first_not_of gives npos and the min limits it to size - 1.
        exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
        text = mantissa + "E" + (negative ? "-" : "") + exponent;
    }
    return text;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    return shared::LowerAscii(text).find(shared::LowerAscii(part)) != std::string::npos;
}

} // namespace plimo
