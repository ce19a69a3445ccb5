#include "plugin/host/Coordinates.h"

#include <cmath>
#include <cstdio>

namespace plimo {

Coordinates CoordinatesFromLandcell(int32_t landcell, double x, double y) {
    const auto cell = static_cast<uint32_t>(landcell);
    const double xByte = static_cast<double>((cell >> 24) & 0xFF);
    const double yByte = static_cast<double>((cell >> 16) & 0xFF);
    return {(yByte * 192 - 24384 + y - 84) / 240, (xByte * 192 - 24384 + x - 84) / 240};
}

namespace {
std::string Axis(double v, char positive, char negative) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0.3f", std::fabs(v));
    std::string out = buf;
    if (v > 0) out += positive;
    else if (v < 0) out += negative;
    return out;
}
} // namespace

std::string CoordinateText(const Coordinates& c) { return Axis(c.ns, 'N', 'S') + " " + Axis(c.ew, 'E', 'W'); }

std::string LandblockText(int32_t landcell) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", static_cast<uint32_t>(landcell));
    return std::string(buf, 4);
}

} // namespace plimo
