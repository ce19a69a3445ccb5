#pragma once
// The window-message transport inside one process, for unit tests: every channel of a test shares one
// instance, and a send calls the receiver's handler on the sending thread before it returns.
#include "platform/MessageTransport.h"

#include <map>
#include <mutex>

namespace platform {

class InProcessTransport final : public MessageTransport {
public:
    InProcessTransport();
    ~InProcessTransport() override;

    bool Send(const std::string& title, uint32_t senderPid, uint32_t dataWord, std::string_view bytes) override;
    bool WindowExists(const std::string& title) override;
    std::unique_ptr<ReceiveEndpoint> Open(const std::string& title, FrameHandler handler,
                                          std::string* error = nullptr, BufferSource buffers = {}) override;

    struct Target;
    struct Registry;

private:
    std::shared_ptr<Registry> registry_;
};

} // namespace platform
