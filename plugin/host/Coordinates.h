#pragma once
// Positions in the world as the player reads them: north/south and east/west from a landcell and offsets.
#include <cstdint>
#include <string>

namespace plimo {

struct Coordinates {
    double ns = 0;
    double ew = 0;
};

// The landcell's top byte is the x-byte of its landblock, the next one the y-byte.
Coordinates CoordinatesFromLandcell(int32_t landcell, double x, double y);
// "12.500N 33.250W": absolute values with three decimals, the letter after a non-zero value.
std::string CoordinateText(const Coordinates& c);
// The first four of the eight upper-case hex digits of a landcell.
std::string LandblockText(int32_t landcell);

} // namespace plimo
