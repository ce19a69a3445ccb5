#pragma once
// Window messages between processes: a synchronous send of (sender id, data word, bytes) to a receiver
// found by its title, and receiving endpoints bound to a title. SocketTransport carries them between
// processes; InProcessTransport serves unit tests inside one process.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Called once per received frame: the sender's process id, the data word and the bytes. True when the
// frame was taken: the sender is answered and its send succeeds. False refuses it: the sender gets no
// answer and its send reports failure. The socket transport calls it on the endpoint's listener thread; it
// should only queue.
using FrameHandler = std::function<bool(uint32_t senderPid, uint32_t dataWord, std::string bytes)>;
// Optional: gives a spent text with room for at least n bytes, whose bytes may all be overwritten (its
// length counts as room already there), or an empty text. Reusing spent texts saves an allocation and a
// pass over the bytes for every large frame.
using BufferSource = std::function<std::string(size_t n)>;

// A receiving endpoint: what a top-level window with a title is to the sender.
// Destroying it (or Close) stops delivery; no handler call runs after Close returns.
class ReceiveEndpoint {
public:
    virtual ~ReceiveEndpoint() = default;
    virtual std::string Title() const = 0;
    // Binds the endpoint under a new title (the old one disappears); false, and the old title is kept,
    // when a live receiver holds the new title or it cannot be bound.
    virtual bool Rebind(const std::string& newTitle) = 0;
    virtual void Close() = 0;
};

class MessageTransport {
public:
    virtual ~MessageTransport() = default;
    // Delivers one frame to the receiver titled `title` and waits until it has been handed to the handler.
    // False when no receiver has that title, the handler refused the frame or delivery failed; never
    // blocks longer than the transport's answer timeout. Sends to different titles may run at the same
    // time from different threads; sends to one title go one after another. senderPid is what the frame carries; a receiver across processes trusts the kernel's
    // view of the sender instead.
    virtual bool Send(const std::string& title, uint32_t senderPid, uint32_t dataWord, std::string_view bytes) = 0;
    virtual bool WindowExists(const std::string& title) = 0;
    // Opens an endpoint bound to `title`; null when a live receiver already holds the title or the
    // endpoint cannot be created (then *error, when given, says why). Frame texts come from `buffers`
    // when one is given.
    virtual std::unique_ptr<ReceiveEndpoint> Open(const std::string& title, FrameHandler handler,
                                                  std::string* error = nullptr, BufferSource buffers = {}) = 0;
};

} // namespace platform
