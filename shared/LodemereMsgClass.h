#pragma once
// The message channel between the plugin and the companion: synchronous sends of a one-byte code and a
// byte text to a window found by its title, and a queue of the messages that arrive, emptied by each side
// on its own schedule. Each deliverable has one instance.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/MessageTransport.h"

namespace shared {

// The companion's receiving window.
inline constexpr const char* kCompanionWindowTitle = "LodemerePipe";

// One received message.
struct TMsgInfo {
    uint32_t Sender = 0; // the sender's process id
    uint8_t Code = 0;
    std::string Text;
    uint64_t Seq = 0;    // its number in the companion's receive journal; 0 when not journaled

    bool operator==(const TMsgInfo&) const = default;
};

// A message to send: its code and text (see MessageCatalogue.h for the builders).
struct TMessage {
    uint8_t Code = 0;
    std::string Text;

    bool operator==(const TMessage&) const = default;
};

class TLodemereMsgClass {
public:
    // Receives (sender as decimal text, code, text) for every queued message, on the receiving thread.
    using Notify = std::function<void(const std::string& sender, uint8_t code, const std::string& text)>;
    // Sees every arriving message before it is queued, under the queue's lock, so the order it sees is
    // the queue's; may set the message's Seq. False refuses the message: it is not queued and its sender
    // is not answered.
    using Admit = std::function<bool(TMsgInfo& message)>;
    // Sees every arriving message first, on the receiving thread and outside the queue's lock; true takes
    // it (its sender is answered, it is not queued). For questions answered at once, whatever waits.
    using Divert = std::function<bool(const TMsgInfo& message)>;

    // Above this many queued messages a heartbeat (code 0) is dropped; no other code ever is.
    static constexpr size_t kHeartbeatBacklog = 100;

    // Sending is off until SetEnabled(true). The clock stamps the daily log. ownProcessId 0 takes this
    // process's id.
    TLodemereMsgClass(platform::MessageTransport& transport, const platform::Clock& clock,
                      uint32_t ownProcessId = 0);
    ~TLodemereMsgClass();
    TLodemereMsgClass(const TLodemereMsgClass&) = delete;
    TLodemereMsgClass& operator=(const TLodemereMsgClass&) = delete;

    // ---- sending (all do nothing while sending is off; none throws)
    // To the companion's window. A failed delivery appends "Failed to communicate with Lodemere" to the
    // daily log when a log base name is set.
    void Send(uint8_t code, std::string_view text);
    void Send(const TMessage& message) { Send(message.Code, message.Text); }
    // To a plugin's window by its caption; the failure line is "Failed to communicate with Plimo".
    void SendToPlugin(const std::string& caption, uint8_t code, std::string_view text);
    void SendToPlugin(const std::string& caption, const TMessage& message) {
        SendToPlugin(caption, message.Code, message.Text);
    }
    // To any window by title; true when delivered. No log line.
    bool SendToTitle(const std::string& title, uint8_t code, std::string_view text);
    bool WindowExists(const std::string& title) const;

    // ---- receiving
    // What a receiving endpoint calls for each frame: queues (sender, low byte of the data word, text).
    // False when the admission refused it (a dropped heartbeat counts as taken). Never throws.
    bool Receive(uint32_t sender, uint32_t dataWord, std::string text);
    // Opens an endpoint bound to `title` that delivers into this channel; null when refused (a live
    // receiver holds the title). Destroy the endpoint before the channel.
    std::unique_ptr<platform::ReceiveEndpoint> OpenEndpoint(const std::string& title,
                                                            std::string* error = nullptr);
    // The oldest message, removed from the queue; false when the queue is empty. A large text buffer
    // that `message` still held is kept to receive a later text into.
    bool Pop(TMsgInfo& message);
    size_t Count() const;
    // Waits until a message is queued or the timeout passes; true when the queue is not empty.
    bool WaitForMessage(std::chrono::milliseconds timeout);

    // ---- settings
    bool Enabled() const;
    void SetEnabled(bool enabled);
    std::string LogBaseName() const;
    void SetLogBaseName(const std::string& baseName);
    void SetNotify(Notify notify);
    // Set before the endpoint opens, or null.
    void SetAdmit(Admit admit);
    void SetDivert(Divert divert);
    uint32_t OwnProcessId() const { return ownProcessId_; }

private:
    bool Deliver(const std::string& title, uint8_t code, std::string_view text);
    std::string TakeSpare(size_t n);
    void LogFailure(const char* line);

    platform::MessageTransport& transport_;
    const platform::Clock& clock_;
    const uint32_t ownProcessId_;

    mutable std::mutex settingsMutex_; // enabled flag, log base name, notification
    bool enabled_ = false;
    std::string logBaseName_;
    std::shared_ptr<const Notify> notify_;
    std::shared_ptr<const Divert> divert_;
    Admit admit_; // read under queueMutex_

    mutable std::mutex queueMutex_;
    std::condition_variable queued_;
    std::deque<TMsgInfo> queue_;
    std::vector<std::string> spare_; // spent large text buffers, reused for arriving texts
    size_t spareBytes_ = 0;
};

// What the plugin does with a message (sender as decimal text, code, text).
using MessageHandler = std::function<void(const std::string& sender, uint8_t code, const std::string& text)>;

// The plugin's drain for one timer tick: hands queued messages to the handler, at most 200, and stops
// after the first one whose code is 3 or more and not 9; so any number of small control messages
// (0, 1, 2, 9) go in one tick but at most one of any other code. Returns the number handled.
// The handler catches its own errors; one that escapes ends the tick and leaves the rest queued.
int DrainPluginTick(TLodemereMsgClass& channel, const MessageHandler& handler);

} // namespace shared
