/*
 * Turns a landcell and its offsets into map coordinates and text, and reads typed coordinate pairs
 * back into signed numbers. LocationText builds on NorthSouth, EastWest and CoordinateText. For
 * typed input, CoordinatePairValues runs CompleteCoordinatePair, which normalises each part and
 * fills in a missing hemisphere letter. CoordinatePartValue then turns each part into a number
 * whose sign comes from its letter.
 */
#include "plugin/host/Coordinates.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "shared/NumberFormat.h"
#include "shared/TextHelpers.h"

namespace plimo {

std::string LandblockText(uint32_t landcell) {
    char buf[16];
    // Eight upper-case hex digits, of which the first four (the top 16 bits) are kept: 0xA9B40019
    // gives "A9B4".
    std::snprintf(buf, sizeof buf, "%08X", landcell);
    return std::string(buf, 4);
}

double NorthSouth(uint32_t landcell, double yOffset) {
    const double yByte = static_cast<double>((landcell >> 16) & 0xFF);
    // Byte 127 with offset 84 gives (24384 - 24384 + 84 - 84) / 240 = 0; byte 180 with offset 96
    // gives 10188 / 240 = 42.45.
    return (yByte * 192 - 24384 + yOffset - 84) / 240;
}

double EastWest(uint32_t landcell, double xOffset) {
    const double xByte = static_cast<double>((landcell >> 24) & 0xFF);
    return (xByte * 192 - 24384 + xOffset - 84) / 240;
}

std::string CoordinateNumber(double value) {
    return shared::FormatFloat(value, "000.000");
}

std::string CoordinateText(double value, bool northSouth) {
    // The magnitude carries no sign; the letter does, and an exact 0 gets no letter.
    std::string text = shared::FormatFloat(std::fabs(value), "0.000");
    if (value > 0)
        text += northSouth ? "N" : "E";
    else if (value < 0)
        text += northSouth ? "S" : "W";
    return text;
}

std::string LocationText(uint32_t landcell, double xOffset, double yOffset) {
    return CoordinateText(NorthSouth(landcell, yOffset), true) + " " +
           CoordinateText(EastWest(landcell, xOffset), false);
}

namespace {
bool IsHemisphere(char c) {
    return c == 'N' || c == 'S' || c == 'E' || c == 'W';
}
bool Holds(std::string_view text, char c) {
    return text.find(c) != std::string_view::npos;
}
} // namespace

std::string NormaliseCoordinatePart(std::string_view part) {
    std::string text = shared::UpperAscii(shared::Trim(part));
    while (text.find("  ") != std::string::npos)
        text = shared::ReplaceAll(text, "  ", " ");
    text = shared::ReplaceAll(text, ",", "");
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A blank just before a hemisphere letter is dropped, so " 42.5  n, " becomes "42.5N".
        if (text[i] == ' ' && i + 1 < text.size() && IsHemisphere(text[i + 1])) continue;
        out += text[i];
    }
    return shared::Trim(out);
}

std::optional<double> CoordinatePartValue(std::string_view part) {
    std::string digits;
    for (char c : part)
        if (!IsHemisphere(static_cast<char>(std::toupper(static_cast<unsigned char>(c))))) digits += c;
    const auto value = shared::ParseLooseFloat(digits);
    if (!value) return std::nullopt;
    const std::string upper = shared::UpperAscii(part);
    double v = *value;
    // S and W each flip the sign, so "42.5S" reads -42.5, and a part holding both flips twice.
    if (Holds(upper, 'S')) v = -v;
    if (Holds(upper, 'W')) v = -v;
    return v;
}

std::optional<std::pair<std::string, std::string>> CompleteCoordinatePair(std::string_view northSouth,
                                                                          std::string_view eastWest,
                                                                          double characterNorthSouth,
                                                                          double characterEastWest) {
    std::string first = NormaliseCoordinatePart(northSouth);
    std::string second = NormaliseCoordinatePart(eastWest);
    const auto anyHemisphere = [](const std::string& t) {
        return Holds(t, 'N') || Holds(t, 'S') || Holds(t, 'E') || Holds(t, 'W');
    };
    // A part with no letter takes the hemisphere the character stands in: "12.3" while the
    // character is at -5 becomes "12.3S".
    if (!anyHemisphere(first)) first += characterNorthSouth < 0 ? "S" : "N";
    if (!anyHemisphere(second)) second += characterEastWest < 0 ? "W" : "E";
    // A part whose only letter belongs to the other axis, such as "12E" as the first part, gets no
    // letter added and fails here.
    if (!Holds(first, 'N') && !Holds(first, 'S')) return std::nullopt;
    if (!Holds(second, 'E') && !Holds(second, 'W')) return std::nullopt;
    return std::make_pair(first, second);
}

std::optional<std::pair<double, double>> CoordinatePairValues(std::string_view northSouth,
                                                              std::string_view eastWest,
                                                              double characterNorthSouth,
                                                              double characterEastWest) {
    const auto parts = CompleteCoordinatePair(northSouth, eastWest, characterNorthSouth, characterEastWest);
    if (!parts) return std::nullopt;
    const auto ns = CoordinatePartValue(parts->first);
    const auto ew = CoordinatePartValue(parts->second);
    if (!ns || !ew) return std::nullopt;
    return std::make_pair(*ns, *ew);
}

} // namespace plimo
