/*
 * Owns the message channel and the receive endpoint. The endpoint is guarded by mutex_, so Start,
 * StopReceiving, Running and Title may come from different threads. Start does nothing more once
 * an endpoint exists.
 */
#include "companion/core/LodemereThread.h"

namespace lodemere {

TLodemereThread::TLodemereThread(platform::MessageTransport& transport, const platform::Clock& clock)
    : msgClass_(std::make_unique<shared::TLodemereMsgClass>(transport, clock)) {}

TLodemereThread::~TLodemereThread() { StopReceiving(); }

bool TLodemereThread::Start(std::string* error) {
    std::lock_guard lock(mutex_);
    if (endpoint_) return true;
    endpoint_ = msgClass_->OpenEndpoint(shared::kCompanionWindowTitle, error);
    return endpoint_ != nullptr;
}

void TLodemereThread::StopReceiving() {
    std::unique_ptr<platform::ReceiveEndpoint> endpoint;
    {
        std::lock_guard lock(mutex_);
        endpoint = std::move(endpoint_);
    }
    // The endpoint is moved out under the lock, so Running answers false at once. Close runs
    // without holding mutex_.
    if (endpoint) endpoint->Close();
}

bool TLodemereThread::Running() const {
    std::lock_guard lock(mutex_);
    return endpoint_ != nullptr;
}

std::string TLodemereThread::Title() const {
    std::lock_guard lock(mutex_);
    return endpoint_ ? endpoint_->Title() : std::string();
}

} // namespace lodemere
