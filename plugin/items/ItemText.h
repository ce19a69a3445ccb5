#pragma once
// Reading and writing the numbers that item and character records carry as text, the way the game
// data and the stored files expect them: decimal with "." as the point, independent of the locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plimo {

// The text without leading and trailing blanks and control characters (every byte up to 0x20).
std::string_view TrimmedText(std::string_view text);
bool IsBlankText(std::string_view text);

// Strict conversions of the whole text (no trimming): an optional sign and decimal digits within
// the signed 32-bit range; nothing else.
std::optional<int32_t> ParseInteger(std::string_view text);
// A decimal number with "." as the point and an optional exponent; never infinite or not-a-number.
std::optional<double> ParseDecimal(std::string_view text);
// 1 to 8 hexadecimal digits (no prefix), read as a 32-bit word.
std::optional<int32_t> ParseHexWord(std::string_view text);

// Lenient readers: the trimmed text converted, the fallback when it is not a number.
int32_t ReadInteger(std::string_view text, int32_t fallback = 0);
double ReadDecimal(std::string_view text, double fallback = 0.0);

// Upper-case hexadecimal with at least `digits` digits (negative values as their 32-bit word).
std::string HexText(int64_t value, int digits);
// The general decimal form: the shortest text that gives the value back within 15 significant
// digits, plain notation unless the exponent is below -4 or above 14 ("1E-5", "1.5E20").
std::string GeneralNumberText(double value);

// ASCII-only case-insensitive tests.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix);
bool ContainsIgnoringCase(std::string_view text, std::string_view part);

} // namespace plimo
