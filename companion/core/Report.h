#pragma once
// A short account of what the database holds: every character with the number of items stored for it.
#include <string>
#include <vector>

#include "companion/core/CompanionSettings.h"

namespace lodemere {

// Lines for a terminal; a first line that starts with "Unable" when the database cannot be read.
std::vector<std::string> DatabaseReport(TCompanionSettings& settings);

} // namespace lodemere
