#pragma once
// Where the database layer reports what it corrected on the way (a text cut to its column, a value that
// did not fit a number column). The owner of a connection points it at its log; empty means silent.
#include <functional>
#include <string>

namespace lodemere::db {

using DbLog = std::function<void(const std::string& line)>;

} // namespace lodemere::db
