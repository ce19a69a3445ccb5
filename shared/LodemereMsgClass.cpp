/*
 * Implements the channel. Sends go through the transport synchronously, never throw, and a failure
 * only writes a log line. Each arriving frame reaches Receive on the endpoint's thread: Divert
 * sees it first, then under queueMutex_ the heartbeat drop and Admit apply before it is queued,
 * waiters are woken, and Notify runs last. Notify and Divert are kept as shared_ptr snapshots so
 * they run outside the lock. Pop places spent large text buffers into a bounded pool, and
 * TakeSpare offers that pool to the transport for later texts.
 */
#include "shared/LodemereMsgClass.h"

#include <unistd.h>

#include "shared/DailyLog.h"
#include "shared/TextHelpers.h"

namespace shared {

namespace {
// Limits one tick, so a flood cannot hold the plugin's timer for long; the rest stays queued for
// the next tick.
constexpr int kMaxPerTick = 200;
// Large texts are received into spent buffers: a free and a fresh allocation of the same size for every
// message would make the allocator give the memory back and fault it in again.
constexpr size_t kSpareMinCapacity = 16 * 1024;
// Buffers under 16 KiB or over 1 MiB are not kept, and the budget caps the total kept capacity: at
// most eight buffers of 1 MiB, for example.
constexpr size_t kSpareMaxCapacity = 1u << 20;
constexpr size_t kSpareBudget = 8u << 20; // bytes kept at most

// The data word carries the code sign-extended from one byte.
uint32_t DataWord(uint8_t code) {
    // Code 0xFF becomes int8 -1 and then 0xFFFFFFFF, while 0x7F stays 0x0000007F. Receive reads
    // back only the low byte, so the code survives the round trip.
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
    // Held as a pointer to const so Receive can copy it under the lock and call it afterwards; a
    // replacement made meanwhile does not destroy the one being called.
    notify_ = notify ? std::make_shared<const Notify>(std::move(notify)) : nullptr;
}

bool TLodemereMsgClass::Deliver(const std::string& title, uint8_t code, std::string_view text) {
    // A blank text (only blanks and control characters) travels as no bytes at all.
    if (IsBlank(text)) text = {};
    // The transport keeps sends to one window in turn; sends to different windows may overlap.
    try {
        // The catch-all turns any transport exception into false, so callers of Send only ever see
        // a log line.
        return transport_.Send(title, ownProcessId_, DataWord(code), text);
    } catch (...) {
        return false;
    }
}

void TLodemereMsgClass::LogFailure(const char* line) {
    const std::string base = LogBaseName();
    // A blank base name means failures are not logged.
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

void TLodemereMsgClass::SetDivert(Divert divert) {
    std::lock_guard lock(settingsMutex_);
    divert_ = divert ? std::make_shared<const Divert>(std::move(divert)) : nullptr;
}

void TLodemereMsgClass::SetAdmit(Admit admit) {
    std::lock_guard lock(queueMutex_);
    admit_ = std::move(admit);
}

bool TLodemereMsgClass::Receive(uint32_t sender, uint32_t dataWord, std::string text) {
    try {
        const auto code = static_cast<uint8_t>(dataWord & 0xFF);
        std::shared_ptr<const Notify> notify;
        std::shared_ptr<const Divert> divert;
        {
            std::lock_guard lock(settingsMutex_);
            notify = notify_;
            divert = divert_;
        }
        if (divert) {
            TMsgInfo message{sender, code, std::move(text)};
            if ((*divert)(message)) return true;
            // The divert declined, so the text is moved back for queuing without a copy.
            text = std::move(message.Text);
        }
        // The notification's copy has to be taken before the text moves into the queue, and only
        // when a Notify is set.
        const std::string forNotify = notify ? text : std::string();
        bool wasEmpty;
        {
            std::lock_guard lock(queueMutex_);
            // A dropped heartbeat never reaches Admit and still counts as taken; other codes are
            // queued however long the queue is.
            if (queue_.size() > kHeartbeatBacklog && code == 0) return true; // only heartbeats, only under backlog
            TMsgInfo message{sender, code, std::move(text)};
            if (admit_ && !admit_(message)) return false;
            wasEmpty = queue_.empty();
            queue_.push_back(std::move(message));
        }
        // Waking only on the empty-to-non-empty step is enough. The wake happens outside the lock,
        // and Notify runs after queuing, so the message may already have been popped when Notify
        // sees it.
        if (wasEmpty) queued_.notify_all(); // waiters only ever sleep on an empty queue
        if (notify) (*notify)(std::to_string(sender), code, forNotify);
    } catch (...) {
        // Receiving never fails towards the sender.
    }
    return true;
}

std::unique_ptr<platform::ReceiveEndpoint> TLodemereMsgClass::OpenEndpoint(const std::string& title,
                                                                           std::string* error) {
    return transport_.Open(
        title,
        [this](uint32_t sender, uint32_t dataWord, std::string bytes) {
            return Receive(sender, dataWord, std::move(bytes));
        },
        error, [this](size_t n) { return TakeSpare(n); });
}

std::string TLodemereMsgClass::TakeSpare(size_t n) {
    std::lock_guard lock(queueMutex_);
    // First fit: the first kept buffer whose capacity covers n is taken, not the smallest one. An
    // empty string, returned when none fits, leaves the allocation to the transport.
    for (auto it = spare_.begin(); it != spare_.end(); ++it) {
        if (it->capacity() >= n) {
            std::string s = std::move(*it);
            spare_.erase(it);
            spareBytes_ -= s.capacity();
            return s;
        }
    }
    return {};
}

bool TLodemereMsgClass::Pop(TMsgInfo& message) {
    // The old text is taken out before locking. On an empty queue it is put back, so the caller's
    // message is left as it was.
    std::string spent = std::move(message.Text);
    std::lock_guard lock(queueMutex_);
    if (queue_.empty()) {
        message.Text = std::move(spent);
        return false;
    }
    message = std::move(queue_.front());
    queue_.pop_front();
    if (spent.capacity() >= kSpareMinCapacity && spent.capacity() <= kSpareMaxCapacity &&
        spareBytes_ + spent.capacity() <= kSpareBudget) {
        spareBytes_ += spent.capacity();
        spare_.push_back(std::move(spent)); // its old bytes are written over when it is reused
    }
    return true;
}

size_t TLodemereMsgClass::Count() const {
    std::lock_guard lock(queueMutex_);
    return queue_.size();
}

bool TLodemereMsgClass::WaitForMessage(std::chrono::milliseconds timeout) {
    std::unique_lock lock(queueMutex_);
    // The predicate guards against spurious wakeups, and its final value is the result.
    return queued_.wait_for(lock, timeout, [this] { return !queue_.empty(); });
}

int DrainPluginTick(TLodemereMsgClass& channel, const MessageHandler& handler) {
    int handled = 0;
    TMsgInfo message;
    // The count is checked before Pop, so a message beyond the limit is never popped and lost.
    // With queued codes 1, 9, 5, 4, this tick handles 1, 9 and 5, and 4 waits for the next tick.
    while (handled < kMaxPerTick && channel.Pop(message)) {
        ++handled;
        handler(std::to_string(message.Sender), message.Code, message.Text);
        if (message.Code >= 3 && message.Code != 9) break;
    }
    return handled;
}

} // namespace shared
