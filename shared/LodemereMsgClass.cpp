#include "shared/LodemereMsgClass.h"

#include <unistd.h>

#include "shared/DailyLog.h"
#include "shared/TextHelpers.h"

namespace shared {

namespace {
constexpr int kMaxPerTick = 200;

// The data word carries the code sign-extended from one byte.
uint32_t DataWord(uint8_t code) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(code)));
}
} // namespace

TLodemereMsgClass::TLodemereMsgClass(platform::MessageTransport& transport, const platform::Clock& clock,
                                     uint32_t ownProcessId)
    : transport_(transport), clock_(clock),
      ownProcessId_(ownProcessId != 0 ? ownProcessId : static_cast<uint32_t>(::getpid())) {}

TLodemereMsgClass::~TLodemereMsgClass() = default;

bool TLodemereMsgClass::Enabled() const {
    std::lock_guard lock(settingsMutex_);
    return enabled_;
}

void TLodemereMsgClass::SetEnabled(bool enabled) {
    std::lock_guard lock(settingsMutex_);
    enabled_ = enabled;
}

std::string TLodemereMsgClass::LogBaseName() const {
    std::lock_guard lock(settingsMutex_);
    return logBaseName_;
}

void TLodemereMsgClass::SetLogBaseName(const std::string& baseName) {
    std::lock_guard lock(settingsMutex_);
    logBaseName_ = baseName;
}

void TLodemereMsgClass::SetNotify(Notify notify) {
    std::lock_guard lock(settingsMutex_);
    notify_ = notify ? std::make_shared<const Notify>(std::move(notify)) : nullptr;
}

bool TLodemereMsgClass::Deliver(const std::string& title, uint8_t code, std::string_view text) {
    // A blank text (only blanks and control characters) travels as no bytes at all.
    if (IsBlank(text)) text = {};
    std::lock_guard lock(sendMutex_);
    try {
        return transport_.Send(title, ownProcessId_, DataWord(code), text);
    } catch (...) {
        return false;
    }
}

void TLodemereMsgClass::LogFailure(const char* line) {
    const std::string base = LogBaseName();
    if (!IsBlank(base)) WriteDailyLog(base, line, clock_);
}

void TLodemereMsgClass::Send(uint8_t code, std::string_view text) {
    if (!Enabled()) return;
    if (!Deliver(kCompanionWindowTitle, code, text)) LogFailure("Failed to communicate with Lodemere");
}

void TLodemereMsgClass::SendToPlugin(const std::string& caption, uint8_t code, std::string_view text) {
    if (!Enabled()) return;
    if (!Deliver(caption, code, text)) LogFailure("Failed to communicate with Plimo");
}

bool TLodemereMsgClass::SendToTitle(const std::string& title, uint8_t code, std::string_view text) {
    if (!Enabled()) return false;
    return Deliver(title, code, text);
}

bool TLodemereMsgClass::WindowExists(const std::string& title) const {
    try {
        return transport_.WindowExists(title);
    } catch (...) {
        return false;
    }
}

void TLodemereMsgClass::Receive(uint32_t sender, uint32_t dataWord, std::string text) {
    try {
        const auto code = static_cast<uint8_t>(dataWord & 0xFF);
        std::shared_ptr<const Notify> notify;
        {
            std::lock_guard lock(settingsMutex_);
            notify = notify_;
        }
        const std::string forNotify = notify ? text : std::string();
        {
            std::lock_guard lock(queueMutex_);
            if (queue_.size() > kHeartbeatBacklog && code == 0) return; // only heartbeats, only under backlog
            queue_.push_back(TMsgInfo{sender, code, std::move(text)});
        }
        queued_.notify_all();
        if (notify) (*notify)(std::to_string(sender), code, forNotify);
    } catch (...) {
        // Receiving never fails towards the sender.
    }
}

std::unique_ptr<platform::ReceiveEndpoint> TLodemereMsgClass::OpenEndpoint(const std::string& title,
                                                                           std::string* error) {
    return transport_.Open(
        title, [this](uint32_t sender, uint32_t dataWord, std::string bytes) { Receive(sender, dataWord, std::move(bytes)); },
        error);
}

bool TLodemereMsgClass::Pop(TMsgInfo& message) {
    std::lock_guard lock(queueMutex_);
    if (queue_.empty()) return false;
    message = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

size_t TLodemereMsgClass::Count() const {
    std::lock_guard lock(queueMutex_);
    return queue_.size();
}

bool TLodemereMsgClass::WaitForMessage(std::chrono::milliseconds timeout) {
    std::unique_lock lock(queueMutex_);
    return queued_.wait_for(lock, timeout, [this] { return !queue_.empty(); });
}

int DrainPluginTick(TLodemereMsgClass& channel, const MessageHandler& handler) {
    int handled = 0;
    TMsgInfo message;
    while (handled < kMaxPerTick && channel.Pop(message)) {
        ++handled;
        handler(std::to_string(message.Sender), message.Code, message.Text);
        if (message.Code >= 3 && message.Code != 9) break;
    }
    return handled;
}

} // namespace shared
