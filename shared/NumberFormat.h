#pragma once
// Numbers shown through picture patterns such as "000.00", "##0.#" or "000.000 ".
#include <string>
#include <string_view>

namespace shared {

// "0" is a digit always shown, "#" a digit shown only when significant, "." the decimal point (always "."),
// every other character stands as it is. The value is rounded half away from zero to the picture's decimals.
// Integer digits beyond the picture's places are all shown. A value with no significant digit in a picture of
// only "#" integer places and no shown decimals reads "0", never an empty text.
std::string FormatFloat(double value, std::string_view picture);

} // namespace shared
