#pragma once
// Program version texts such as "1.10.0.2", compared part by part as numbers.
#include <string>

namespace lodemere {

// Negative, zero or positive as a is older than, the same as or newer than b. Parts are split at "."; a
// missing part counts as 0; within a part the leading digits compare as a number and any rest as text.
int CompareVersionTexts(const std::string& a, const std::string& b);

} // namespace lodemere
