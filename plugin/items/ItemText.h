#pragma once
// Reading and writing the numbers that item and character records carry as text, the way the game
// data and the stored files expect them: decimal with "." as the point, independent of the locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plimo {

// The whole text (not trimmed) as a decimal integer within the signed 32-bit range; an optional sign.
std::optional<int32_t> ParseInteger(std::string_view text);
// 1 to 8 hexadecimal digits (no prefix), read as a 32-bit word.
std::optional<int32_t> ParseHexWord(std::string_view text);

// Lenient readers: the trimmed text converted, the fallback when it is not a number.
int32_t ReadInteger(std::string_view text, int32_t fallback = 0);
double ReadDecimal(std::string_view text, double fallback = 0.0);

// Upper-case hexadecimal with at least `digits` digits (negative values as their 32-bit word).
std::string HexText(int64_t value, int digits);
// The general decimal form: up to 15 significant digits, trailing zeros dropped, plain notation
// unless the exponent is below -4 or above 14 ("1E-5", "1.5E20").
std::string GeneralNumberText(double value);

// ASCII letters compared without case.
bool ContainsIgnoringCase(std::string_view text, std::string_view part);

} // namespace plimo
