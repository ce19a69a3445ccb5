/*
 * Turns a connection's byte stream into frames and builds frame headers. Feed gathers 16 header
 * bytes, and HeaderDone then checks the magic and count and prepares the body text. Body bytes
 * then arrive through Feed, or by receiving straight into BodyBuffer and calling CommitBody.
 * BodyProgress marks the frame ready once count_ bytes are held. Take hands out the frame and
 * resets the reader for the next header; until then Feed takes nothing.
 */
#include "platform/FrameReader.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
// Little-endian: 0x01020304 is written as the bytes 04 03 02 01.
void PutU32(char* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
uint32_t GetU32(const char* in) {
    uint32_t v = 0;
    // The unsigned char cast keeps bytes above 0x7F from sign-extending into the upper bits.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return v;
}
// Bodies grow as their bytes arrive, so a header that only claims a large count costs nothing.
constexpr size_t kInitialReserve = 1u << 20;
} // namespace

std::string EncodeFrameHeader(uint32_t senderPid, uint32_t dataWord, uint32_t byteCount) {
    std::string h(kFrameHeaderSize, '\0');
    std::memcpy(h.data(), kFrameMagic, 4);
    PutU32(h.data() + 4, senderPid);
    PutU32(h.data() + 8, dataWord);
    PutU32(h.data() + 12, byteCount);
    return h;
}

FrameReader::Result FrameReader::HeaderDone() {
    if (std::memcmp(header_, kFrameMagic, 4) != 0) {
        failed_ = true;
        return Result::Bad;
    }
    count_ = GetU32(header_ + 12);
    if (count_ > maxBytes_) {
        failed_ = true;
        return Result::Bad;
    }
    // At most 1 MiB is reserved up front: a count of 5 MiB gets 1 MiB of room, and a count of 100
    // gets 100.
    const size_t room = std::min<size_t>(count_, kInitialReserve);
    frame_ = Frame{GetU32(header_ + 4), GetU32(header_ + 8), source_ && room > 0 ? source_(room) : std::string()};
    if (frame_.bytes.capacity() < room) frame_.bytes.reserve(room);
    bodyHave_ = 0;
    if (count_ == 0) {
        ready_ = true;
        return Result::FrameReady;
    }
    inBody_ = true;
    return Result::NeedMore;
}

FrameReader::Result FrameReader::Feed(const char* data, size_t size, size_t& used) {
    used = 0;
    if (failed_) return Result::Bad;
    if (ready_) return Result::FrameReady;
    if (!inBody_) {
        const size_t take = std::min(size, kFrameHeaderSize - headerHave_);
        std::memcpy(header_ + headerHave_, data, take);
        headerHave_ += take;
        used += take;
        if (headerHave_ < kFrameHeaderSize) return Result::NeedMore;
        const Result r = HeaderDone();
        if (r != Result::NeedMore) return r;
    }
    const size_t take = std::min(size - used, BodyMissing());
    std::string& b = frame_.bytes;
    // A reused text that already reaches past the new bytes is written in place; otherwise it is
    // cut to what has arrived and the bytes are appended.
    if (b.size() >= bodyHave_ + take) {
        std::memcpy(b.data() + bodyHave_, data + used, take); // a reused text: write over it
    } else {
        b.resize(bodyHave_);
        b.append(data + used, take);
    }
    used += take;
    bodyHave_ += take;
    return BodyProgress();
}

char* FrameReader::BodyBuffer(size_t& n) {
    n = std::min(n, BodyMissing());
    // Grows the text so that n bytes can be written past what has arrived; room left unfilled is
    // trimmed when the frame completes.
    if (frame_.bytes.size() < bodyHave_ + n) frame_.bytes.resize(bodyHave_ + n);
    return frame_.bytes.data() + bodyHave_;
}

FrameReader::Result FrameReader::CommitBody(size_t n) {
    if (failed_) return Result::Bad;
    bodyHave_ += std::min(n, BodyMissing());
    return BodyProgress();
}

FrameReader::Result FrameReader::BodyProgress() {
    if (bodyHave_ < count_) return Result::NeedMore;
    frame_.bytes.resize(count_); // whatever lies beyond the text (reused or unfilled room) goes
    inBody_ = false;
    ready_ = true;
    return Result::FrameReady;
}

Frame FrameReader::Take() {
    // A moved-from string is left unspecified, so frame_ is reset before the next header.
    Frame out = std::move(frame_);
    frame_ = Frame{};
    ready_ = false;
    headerHave_ = 0;
    bodyHave_ = 0;
    count_ = 0;
    return out;
}

} // namespace platform
