#pragma once
// Replacing a file safely, written piece by piece: the pieces go to a temporary file beside the target,
// which Commit flushes to disk and renames over the target, so a reader finds the old or the new content and
// never a half-written file. Without Commit the temporary file is removed and the target stays as it was.
// WriteTextToFile (TextHelpers) is this with one piece.
#include <string>
#include <string_view>

namespace shared {

class TReplacingFile {
public:
    // mode applies to the new file (0600 for one that holds a password).
    explicit TReplacingFile(std::string fileName, unsigned mode = 0644);
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // False once a write failed (later writes are ignored and Commit fails).
    bool Write(std::string_view bytes);
    bool Commit();

private:
    bool Flush();

    std::string fileName_;
    std::string temp_;
    std::string buffer_;
    int fd_ = -1;
    bool ok_ = true;
};

} // namespace shared
