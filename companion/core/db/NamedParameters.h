#pragma once
// Named parameters in SQL text: ":Name" becomes the engine's positional "?".
#include <string>
#include <vector>

namespace lodemere::db {

struct NamedSql {
    std::string sql;                    // the text with every parameter replaced by "?"
    std::vector<std::string> positions; // the upper-cased name of each "?" in order (a name may repeat)
};

// Finds ":Name" (a letter or "_" first, then letters, digits, "_" or "$"; letter case ignored) outside
// quoted literals, quoted identifiers and comments. A colon that follows a letter, digit or another colon
// is not a parameter.
NamedSql ParseNamedParameters(const std::string& sql);

} // namespace lodemere::db
