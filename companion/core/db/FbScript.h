#pragma once
// Scripts in the form the schema is written in: statements ended by the current terminator (";" at
// first), "SET TERM x;" changing it, "SET AUTODDL ON;" accepted (every statement commits by itself here),
// comments and blank lines skipped.
#include <string>
#include <vector>

namespace lodemere::db {

class FbConnection;

std::vector<std::string> SplitScript(const std::string& script);

// Runs every statement in a transaction of its own; throws the first FbError.
void RunScript(FbConnection& connection, const std::string& script);

} // namespace lodemere::db
