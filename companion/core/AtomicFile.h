#pragma once
// Whole files of the companion: reading one, and copying one safely (a temporary file renamed over the
// target). Writing text into a file is shared::WriteTextToFile, the same for both deliverables.
#include <filesystem>
#include <string>

namespace lodemere {

// The whole file; empty when missing or unreadable.
std::string ReadWholeFile(const std::filesystem::path& file);
// Copies a file through a temporary file and a rename; false on any failure.
bool CopyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace lodemere
