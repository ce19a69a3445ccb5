#include "companion/core/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace lodemere {

namespace {
bool WriteAllTo(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::filesystem::path TempName(const std::filesystem::path& file) {
    return file.parent_path() / (file.filename().string() + ".tmp" + std::to_string(::getpid()));
}
} // namespace

bool WriteFileReplacing(const std::filesystem::path& file, const std::string& bytes, mode_t mode) {
    const auto temp = TempName(file);
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0 && WriteAllTo(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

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
    std::filesystem::remove(temp, ec);
    if (!std::filesystem::copy_file(from, temp, std::filesystem::copy_options::overwrite_existing, ec)) return false;
    std::filesystem::rename(temp, to, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

TReplacingFile::TReplacingFile(std::filesystem::path file, mode_t mode) : file_(std::move(file)), temp_(TempName(file_)) {
    ::unlink(temp_.c_str());
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    ok_ = fd_ >= 0 && ::fchmod(fd_, mode) == 0;
}

TReplacingFile::~TReplacingFile() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temp_.c_str());
}

bool TReplacingFile::Flush() {
    if (ok_ && !buffer_.empty()) ok_ = WriteAllTo(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok_;
}

bool TReplacingFile::Write(const std::string& bytes) {
    if (fd_ < 0 || !ok_) return false;
    buffer_ += bytes;
    return buffer_.size() < (1u << 16) || Flush();
}

bool TReplacingFile::Commit() {
    if (fd_ < 0) return false;
    bool ok = Flush() && ::fsync(fd_) == 0;
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    if (ok) ok = ::rename(temp_.c_str(), file_.c_str()) == 0;
    if (!ok) ::unlink(temp_.c_str());
    return ok;
}

} // namespace lodemere
