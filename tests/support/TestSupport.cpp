/*
 * Creates a uniquely named folder under the system temporary folder and points
 * LODEMERE_RUNTIME_DIR at its runtime subfolder. The destructor restores or unsets that variable
 * and deletes the folder. The file also holds a polling wait and whole-file binary reads and
 * writes.
 */
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The name joins the process id and a random number. create_directory returns false for a
        // name already taken, so a clash tries another name, up to 100 times.
        auto candidate = base / ("plm-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            break;
        }
    }
    if (path_.empty()) throw std::runtime_error("cannot create a temporary folder");
    if (const char* old = std::getenv("LODEMERE_RUNTIME_DIR")) {
        hadRuntime_ = true;
        oldRuntime_ = old;
    }
    setenv("LODEMERE_RUNTIME_DIR", RuntimeDir().c_str(), 1);
}

TempDir::~TempDir() {
    if (hadRuntime_) setenv("LODEMERE_RUNTIME_DIR", oldRuntime_.c_str(), 1);
    else unsetenv("LODEMERE_RUNTIME_DIR");
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    // cond is tested before the deadline, so even a zero deadline tests it once.
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteAll(const std::string& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace testsupport
