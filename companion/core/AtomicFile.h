#pragma once
// Replacing a file's content safely: the bytes go to a temporary file beside it, which is then renamed over
// the old one, so a reader sees the old or the new content and never a half-written file.
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace lodemere {

// mode applies to the new file (for example 0600 for a file holding a password); false on any failure.
bool WriteFileReplacing(const std::filesystem::path& file, const std::string& bytes, mode_t mode = 0644);
// The whole file; empty when missing or unreadable.
std::string ReadWholeFile(const std::filesystem::path& file);
// Copies a file through a temporary file and a rename; false on any failure.
bool CopyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace lodemere
