#pragma once
// The process table and starting programs.
#include <string>
#include <vector>

namespace platform {

// Full executable paths of the running processes that can be read (at most 1024).
std::vector<std::string> ListProcessPaths();
// Paths of the processes whose executable file name equals name (letter case ignored).
bool FindProcessByName(const std::string& name, std::vector<std::string>& paths);
// Starts program with its argument list in the background, detached from the caller (no shell is involved);
// the process id, or -1 when it could not be started.
int StartDetached(const std::string& program, const std::vector<std::string>& args);

} // namespace platform
