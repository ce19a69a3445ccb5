#pragma once
// Map coordinates of the character from its landcell and the offsets inside the landblock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

// One part of a typed coordinate pair made regular: trimmed, double blanks made single, "," removed, the
// blank before a hemisphere letter (N, S, E, W) joined to it, upper-cased: " 12.5 n," gives "12.5N".
std::string NormaliseCoordinatePart(std::string_view part);
// A regular part's value: the letters N, S, E and W removed, the number read, negated for "S" and again for
// "W". Nothing when what remains is not a number.
std::optional<double> CoordinatePartValue(std::string_view part);
// A typed pair (north-south first, east-west second) made regular: a part without any hemisphere letter
// takes the hemisphere of the character's position on its axis. Nothing when the first part then has neither
// N nor S, or the second neither E nor W.
std::optional<std::pair<std::string, std::string>> CompleteCoordinatePair(std::string_view northSouth,
                                                                          std::string_view eastWest,
                                                                          double characterNorthSouth,
                                                                          double characterEastWest);
// A typed pair (north-south first, east-west second) as numbers. A part without any hemisphere letter takes
// the hemisphere of the character's position on its axis; nothing when the first part then has neither N
// nor S, or the second neither E nor W, or a number cannot be read.
std::optional<std::pair<double, double>> CoordinatePairValues(std::string_view northSouth,
                                                              std::string_view eastWest,
                                                              double characterNorthSouth,
                                                              double characterEastWest);

} // namespace plimo
