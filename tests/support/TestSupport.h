#pragma once
// Helpers every test program shares: a private temporary folder per test and waiting for a condition.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed again when the object goes.
// It also points LODEMERE_RUNTIME_DIR at a folder of its own, so sockets of two tests never meet.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    std::filesystem::path RuntimeDir() const { return path_ / "runtime"; }

private:
    std::filesystem::path path_;
    std::string oldRuntime_;
    bool hadRuntime_ = false;
};

// Polls cond until it holds or the deadline passes; true when it held.
bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds deadline = std::chrono::seconds(10));

std::string ReadAll(const std::string& file);
void WriteAll(const std::string& file, const std::string& bytes);

} // namespace testsupport
