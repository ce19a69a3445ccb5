#pragma once
// Map coordinates of the character from its landcell and the offsets inside the landblock.
#include <cstdint>
#include <string>

namespace plimo {

// The landblock: the first 4 of the landcell's 8 upper-case hex digits.
std::string LandblockText(uint32_t landcell);
// North-south: (y-byte x 192 - 24384 + Y offset - 84) / 240, the y-byte being the landcell's second byte.
double NorthSouth(uint32_t landcell, double yOffset);
// East-west: (x-byte x 192 - 24384 + X offset - 84) / 240, the x-byte being the landcell's top byte.
double EastWest(uint32_t landcell, double xOffset);
// "000.000" (negative for south and west), as the location report and the character record carry it.
std::string CoordinateNumber(double value);
// The absolute value with three decimals followed by "N" or "S" (east-west: "E" or "W"); no letter for
// exactly 0.
std::string CoordinateText(double value, bool northSouth);
// Both axes of a place as "12.500N 33.250W".
std::string LocationText(uint32_t landcell, double xOffset, double yOffset);

} // namespace plimo
