/*
 * Reads a whole file into a string, and copies a file by way of a temporary file beside the target
 * that is then renamed over it, so the target is only replaced once a full copy exists.
 */
#include "companion/core/AtomicFile.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace lodemere {

namespace {
// The temporary file sits in the target's own folder, so the rename stays within one file system.
// The process id in its name keeps two running processes from sharing one temporary file.
std::filesystem::path TempName(const std::filesystem::path& file) {
    return file.parent_path() / (file.filename().string() + ".tmp" + std::to_string(::getpid()));
}
} // namespace

std::string ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool CopyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    const auto temp = TempName(to);
    std::error_code ec;
    // A temporary file left over from a run with the same process id is removed first. The error
    // code keeps a missing file from throwing.
    std::filesystem::remove(temp, ec);
    if (!std::filesystem::copy_file(from, temp, std::filesystem::copy_options::overwrite_existing, ec)) return false;
    std::filesystem::rename(temp, to, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace lodemere
