#include "shared/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace shared {

namespace {
// The value's decimal digits rounded half away from zero to `decimals` places, as an integer part
// and a fraction part of exactly `decimals` digits. Rounding works on the shortest decimal text that
// reads back as the value, so 2.675 rounds to 2.68 as a person expects.
void RoundDecimal(double magnitude, int decimals, std::string& intPart, std::string& fracPart) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed);
    std::string text(buf, res.ptr);
    const auto dot = text.find('.');
    std::string ip = dot == std::string::npos ? text : text.substr(0, dot);
    std::string fp = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    bool roundUp = false;
    if (static_cast<int>(fp.size()) > decimals) {
        roundUp = fp[static_cast<size_t>(decimals)] >= '5';
        fp.resize(static_cast<size_t>(decimals));
    }
    fp.append(static_cast<size_t>(decimals) - fp.size(), '0');
    std::string digits = ip + fp;
    if (roundUp) {
        int i = static_cast<int>(digits.size()) - 1;
        for (; i >= 0; --i) {
            if (digits[static_cast<size_t>(i)] == '9') {
                digits[static_cast<size_t>(i)] = '0';
            } else {
                ++digits[static_cast<size_t>(i)];
                break;
            }
        }
        if (i < 0) digits.insert(digits.begin(), '1');
    }
    intPart = digits.substr(0, digits.size() - static_cast<size_t>(decimals));
    fracPart = digits.substr(digits.size() - static_cast<size_t>(decimals));
    const auto firstNonZero = intPart.find_first_not_of('0');
    intPart = firstNonZero == std::string::npos ? std::string() : intPart.substr(firstNonZero);
}

bool IsPlaceholder(char c) { return c == '0' || c == '#'; }
} // namespace

std::string FormatFloat(double value, std::string_view picture) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");

    const size_t dot = picture.find('.');
    const std::string_view intPic = picture.substr(0, dot);
    const std::string_view fracPic = dot == std::string_view::npos ? std::string_view() : picture.substr(dot + 1);

    int intPlaces = 0, intZeros = 0;
    for (size_t i = 0; i < intPic.size(); ++i) {
        if (!IsPlaceholder(intPic[i])) continue;
        ++intPlaces;
        // Every place from the leftmost "0" on is always shown.
        if (intPic[i] == '0' && intZeros == 0) {
            for (size_t j = i; j < intPic.size(); ++j)
                if (IsPlaceholder(intPic[j])) ++intZeros;
        }
    }
    int decimals = 0, minDecimals = 0;
    for (char c : fracPic) {
        if (!IsPlaceholder(c)) continue;
        ++decimals;
        if (c == '0') minDecimals = decimals;
    }

    std::string intDigits, fracDigits;
    RoundDecimal(std::fabs(value), decimals, intDigits, fracDigits);
    // Decimals shown: the significant ones, at least the picture's zeros.
    int shownDecimals = decimals;
    while (shownDecimals > minDecimals && fracDigits[static_cast<size_t>(shownDecimals - 1)] == '0') --shownDecimals;
    const bool isZero = intDigits.empty() && fracDigits.find_first_not_of('0') == std::string::npos;

    if (static_cast<int>(intDigits.size()) < intZeros)
        intDigits = std::string(static_cast<size_t>(intZeros) - intDigits.size(), '0') + intDigits;
    if (intDigits.empty() && shownDecimals == 0 && intPlaces > 0) intDigits.assign(1, '0');

    std::string out;
    if (value < 0 && !isZero) out += '-';

    // Integer part: digits fill the picture's places from the right; extra digits go at the first place.
    const int digitCount = static_cast<int>(intDigits.size());
    int place = 0;
    bool placedAny = false;
    for (char c : intPic) {
        if (!IsPlaceholder(c)) {
            out += c;
            continue;
        }
        const int fromRight = intPlaces - place; // 1-based place counted from the decimal point
        if (!placedAny) {
            if (digitCount > intPlaces) {
                out.append(intDigits, 0, static_cast<size_t>(digitCount - intPlaces + 1));
                placedAny = true;
            } else if (fromRight <= digitCount) {
                out += intDigits[static_cast<size_t>(digitCount - fromRight)];
                placedAny = true;
            }
        } else {
            out += intDigits[static_cast<size_t>(digitCount - fromRight)];
        }
        ++place;
    }
    if (intPlaces == 0) out += intDigits;

    if (dot != std::string_view::npos) {
        if (shownDecimals > 0) out += '.';
        int d = 0;
        for (char c : fracPic) {
            if (!IsPlaceholder(c)) {
                out += c;
                continue;
            }
            if (d < shownDecimals) out += fracDigits[static_cast<size_t>(d)];
            ++d;
        }
    }
    return out;
}

} // namespace shared
