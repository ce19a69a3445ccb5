#pragma once
// The receiver: the endpoint titled "LodemerePipe" that turns every arriving message into an entry of the
// channel's queue and does nothing else. The transport's own listener thread delivers; this object owns the
// channel (created with it, so the main window can take it at once) and the endpoint.
#include <memory>
#include <mutex>
#include <string>

#include "platform/MessageTransport.h"
#include "shared/LodemereMsgClass.h"

namespace lodemere {

class TLodemereThread {
public:
    // The clock stamps the channel's daily log.
    TLodemereThread(platform::MessageTransport& transport, const platform::Clock& clock);
    ~TLodemereThread();
    TLodemereThread(const TLodemereThread&) = delete;
    TLodemereThread& operator=(const TLodemereThread&) = delete;

    // Binds the endpoint; false with *error when the title is held by a live receiver or cannot be bound.
    bool Start(std::string* error = nullptr);
    // Closes the endpoint: from now on a plugin's send finds no window and fails at once. Queued messages
    // stay for the work thread.
    void StopReceiving();
    bool Running() const;
    std::string Title() const;

    shared::TLodemereMsgClass& MsgClass() { return *msgClass_; }

private:
    std::unique_ptr<shared::TLodemereMsgClass> msgClass_;
    mutable std::mutex mutex_;
    std::unique_ptr<platform::ReceiveEndpoint> endpoint_;
};

} // namespace lodemere
