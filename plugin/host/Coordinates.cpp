#include "plugin/host/Coordinates.h"

#include <cmath>
#include <cstdio>

#include "shared/NumberFormat.h"

namespace plimo {

std::string LandblockText(uint32_t landcell) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", landcell);
    return std::string(buf, 4);
}

double NorthSouth(uint32_t landcell, double yOffset) {
    const double yByte = static_cast<double>((landcell >> 16) & 0xFF);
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
    std::string text = shared::FormatFloat(std::fabs(value), "0.000");
    if (value > 0)
        text += northSouth ? "N" : "E";
    else if (value < 0)
        text += northSouth ? "S" : "W";
    return text;
}

std::string LocationText(uint32_t landcell, double xOffset, double yOffset) {
    return CoordinateText(NorthSouth(landcell, yOffset), true) + " " + CoordinateText(EastWest(landcell, xOffset), false);
}

} // namespace plimo
