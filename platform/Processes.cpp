/*
 * Reads the process table from /proc and starts programs in a session of their own.
 * ListProcessPaths resolves each numeric entry's exe link, FindProcessByName filters those paths
 * by file name, and StartDetached spawns a program without a shell.
 */
#include "platform/Processes.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

std::vector<std::string> ListProcessPaths() {
    std::vector<std::string> out;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return out;
    while (dirent* entry = readdir(proc)) {
        // The list stops at 1024 paths, so on a larger table some processes are not seen.
        if (out.size() >= 1024) break;
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
        char link[PATH_MAX];
        const std::string exe = std::string("/proc/") + entry->d_name + "/exe";
        // Links that cannot be read, such as those of kernel threads, are skipped; readlink adds
        // no terminating zero, so the string is built from n.
        const ssize_t n = readlink(exe.c_str(), link, sizeof link - 1);
        if (n <= 0) continue;
        std::string path(link, static_cast<size_t>(n));
        const std::string deleted = " (deleted)";
        // A program whose file was removed or replaced shows a " (deleted)" suffix, which is cut
        // off so the name still compares.
        if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.resize(path.size() - deleted.size());
        out.push_back(std::move(path));
    }
    closedir(proc);
    return out;
}

bool FindProcessByName(const std::string& name, std::vector<std::string>& paths) {
    paths.clear();
    for (auto& path : ListProcessPaths()) {
        const auto slash = path.rfind('/');
        const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
        // Comparing sizes first makes this a whole-name match: "Foo" matches "foo" but not
        // "foobar".
        if (file.size() == name.size() && strncasecmp(file.c_str(), name.c_str(), name.size()) == 0)
            paths.push_back(path);
    }
    return !paths.empty();
}

int StartDetached(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A session of its own, so the started program outlives the caller's terminal and signals.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input reads from /dev/null, so the child never takes input from the caller's
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? static_cast<int>(pid) : -1;
}

} // namespace platform
