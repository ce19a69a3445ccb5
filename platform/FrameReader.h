#pragma once
// The frame of the socket window-message transport, all integers little-endian:
//   "LDM1", u32 sender process id, u32 data word, u32 byte count, then the bytes.
// FrameReader takes a connection's bytes in any pieces and hands out whole frames; a bad magic or a
// count above the limit makes it fail for good (the connection is then closed unanswered).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr char kFrameMagic[4] = {'L', 'D', 'M', '1'};
inline constexpr size_t kFrameHeaderSize = 16;
inline constexpr uint32_t kMaxFrameBytes = 64u << 20; // 64 MiB

struct Frame {
    uint32_t senderPid = 0;
    uint32_t dataWord = 0;
    std::string bytes;
};

// The 16 header bytes for a frame.
std::string EncodeFrameHeader(uint32_t senderPid, uint32_t dataWord, uint32_t byteCount);

class FrameReader {
public:
    enum class Result { NeedMore, FrameReady, Bad };

    explicit FrameReader(uint32_t maxBytes = kMaxFrameBytes) : maxBytes_(maxBytes) {}
    // Where frame texts come from (see BufferSource in MessageTransport.h); by default a fresh one.
    void SetBufferSource(std::function<std::string(size_t)> source) { source_ = std::move(source); }

    // Takes bytes up to the end of the current frame; `used` tells how many were taken.
    // FrameReady: Take() the frame, then feed the rest. Bad: the stream is broken; stop reading.
    Result Feed(const char* data, size_t size, size_t& used);

    // While a frame's body is incomplete the caller may receive straight into it: BodyBuffer(n) gives room
    // for up to n more bytes (n is cut to what is missing), CommitBody says how many arrived.
    bool InBody() const { return inBody_; }
    size_t BodyMissing() const { return inBody_ ? count_ - bodyHave_ : 0; }
    char* BodyBuffer(size_t& n);
    Result CommitBody(size_t n);

    Frame Take();
    // True when no part of a frame is held (between frames).
    bool Idle() const { return !inBody_ && headerHave_ == 0 && !ready_; }
    // The bytes of the frame received so far.
    size_t HeldBytes() const { return headerHave_ + bodyHave_; }
    bool Failed() const { return failed_; }

private:
    Result HeaderDone();
    Result BodyProgress();

    uint32_t maxBytes_;
    std::function<std::string(size_t)> source_;
    char header_[kFrameHeaderSize] = {};
    size_t headerHave_ = 0;
    bool inBody_ = false;
    bool ready_ = false;
    bool failed_ = false;
    uint32_t count_ = 0;
    size_t bodyHave_ = 0;
    Frame frame_;
};

} // namespace platform
