/*
 * Finds the files shipped with the library from the library's own location, which dladdr reports
 * for a function in this file, and copies the missing ones into a plugin folder. Filesystem calls
 * report through error codes rather than exceptions, and a failure yields an empty result or a
 * noted failure.
 */
#include "plugin/host/ShippedData.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace plimo {
namespace fs = std::filesystem;

namespace {
// The folder of the file (library or program) this code is linked into; empty when unknown.
fs::path OwnFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr) return {};
    std::error_code ec;
    // Resolves symbolic links, so a linked library is located at its real folder.
    const fs::path file = fs::weakly_canonical(fs::path(info.dli_fname), ec);
    return ec ? fs::path() : file.parent_path();
}
} // namespace

std::string InstalledProgram(const std::string& name) {
    const fs::path folder = OwnFolder();
    if (folder.empty()) return {};
    std::error_code ec;
    // For /usr/lib/plimo/libplimo.so this looks for /usr/bin/<name>.
    const fs::path program = folder.parent_path().parent_path() / "bin" / name;
    return fs::is_regular_file(program, ec) ? program.string() : std::string();
}

std::string ShippedDataFolder() {
    const fs::path folder = OwnFolder();
    if (folder.empty()) return {};
    std::error_code ec;
    // The build-tree folder is tried before the installed one.
    for (const fs::path& candidate : {folder / "share" / "plimo", folder.parent_path().parent_path() / "share" / "plimo"})
        if (fs::is_directory(candidate, ec)) return candidate.string() + "/";
    return {};
}

std::vector<std::string> CopyMissingShippedFiles(const std::string& shipped, const std::string& pluginFolder,
                                                 std::vector<std::string>* failures) {
    std::vector<std::string> copied;
    std::error_code ec;
    if (shipped.empty() || pluginFolder.empty() || !fs::is_directory(shipped, ec)) return copied;
    const fs::path from(shipped);
    std::error_code walk;
    // A walk error ends the loop; files copied so far are still returned.
    for (auto it = fs::recursive_directory_iterator(from, walk); !walk && it != fs::recursive_directory_iterator();
         it.increment(walk)) {
        if (!it->is_regular_file(ec)) continue;
        const fs::path relative = fs::relative(it->path(), from, ec);
        const fs::path target = fs::path(pluginFolder) / relative;
        if (fs::exists(target, ec)) continue;
        // Copying under a ".tmp" name and renaming keeps a half-copied file from sitting at the
        // target name, where a later start would skip it as present.
        const fs::path temporary = target.string() + ".tmp";
        std::error_code step;
        fs::create_directories(target.parent_path(), step);
        if (!step) fs::copy_file(it->path(), temporary, fs::copy_options::overwrite_existing, step);
        if (!step) fs::rename(temporary, target, step);
        if (step) {
            // The temporary is removed and the failure noted as "relative/path: message".
            fs::remove(temporary, ec);
            if (failures != nullptr) failures->push_back(relative.generic_string() + ": " + step.message());
            continue;
        }
        copied.push_back(relative.generic_string());
    }
    return copied;
}

} // namespace plimo
