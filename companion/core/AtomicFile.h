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

// A file written piece by piece that replaces its target only on Commit: the pieces go to a temporary file
// beside it, which Commit renames over the target. Without Commit the temporary file is removed.
class TReplacingFile {
public:
    explicit TReplacingFile(std::filesystem::path file, mode_t mode = 0644);
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // False once a write failed (later writes are ignored).
    bool Write(const std::string& bytes);
    bool Commit();

private:
    std::filesystem::path file_;
    std::filesystem::path temp_;
    std::string buffer_;
    int fd_ = -1;
    bool ok_ = true;
    bool Flush();
};

} // namespace lodemere
