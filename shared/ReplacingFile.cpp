/*
 * Writes a replacement file through a uniquely named temporary file beside the target. Write
 * buffers bytes and flushes them in 64 KiB batches; a failure clears ok_ for good, so later writes
 * and Commit fail. Commit flushes, syncs, closes and renames the temporary over the target, and
 * the destructor removes the temporary whenever Commit was not reached.
 */
#include "shared/ReplacingFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace shared {

namespace {
constexpr size_t kFlushAt = 1u << 16;
}

TReplacingFile::TReplacingFile(std::string fileName, unsigned mode) : fileName_(std::move(fileName)) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    temp_ = fileName_ + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(rng() % 1000000);
    // O_EXCL makes open fail rather than reuse an existing file of this name; the mode given to
    // open is reduced by the umask, hence the fchmod that sets it exactly.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    ok_ = fd_ >= 0 && ::fchmod(fd_, static_cast<mode_t>(mode)) == 0;
}

TReplacingFile::~TReplacingFile() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temp_.c_str());
}

bool TReplacingFile::Flush() {
    // Loops over partial writes and retries on EINTR; a write of zero bytes counts as failure. The
    // buffer is dropped even when writing failed.
    for (const char* data = buffer_.data(); ok_ && data < buffer_.data() + buffer_.size();) {
        const ssize_t n = ::write(fd_, data, static_cast<size_t>(buffer_.data() + buffer_.size() - data));
        if (n < 0 && errno == EINTR) continue;
        ok_ = n > 0;
        if (ok_) data += n;
    }
    buffer_.clear();
    return ok_;
}

bool TReplacingFile::Write(std::string_view bytes) {
    if (fd_ < 0 || !ok_) return false;
    buffer_.append(bytes);
    return buffer_.size() < kFlushAt || Flush();
}

bool TReplacingFile::Commit() {
    if (fd_ < 0) return false;
    // close always runs and fd_ becomes -1, so the destructor does nothing afterwards and a second
    // Commit returns false; on any failure the temporary is unlinked and the target keeps its old
    // content.
    bool ok = Flush() && ::fsync(fd_) == 0;
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    ok = ok && std::rename(temp_.c_str(), fileName_.c_str()) == 0;
    if (!ok) ::unlink(temp_.c_str());
    return ok;
}

} // namespace shared
