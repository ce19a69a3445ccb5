/*
 * Delivers window messages inside one process by calling the receiver's handler directly. A
 * Registry, shared by the transport and every endpoint, maps titles to Targets. Send looks up a
 * title under the registry mutex, releases it, and then calls the handler under the target's call
 * mutex. Sends to different titles can therefore run at once, while calls to one title run one
 * after another.
 */
#include "platform/InProcessTransport.h"

namespace platform {

// One receiver. Its call mutex serialises handler calls, as a window handles one message at a time,
// and lets Close wait for a call in progress.
struct InProcessTransport::Target {
    std::mutex callMutex;
    FrameHandler handler;
    // Cleared by Close under callMutex; Send checks it after taking that mutex, so no handler call
    // starts once Close has returned.
    bool open = true;
};

struct InProcessTransport::Registry {
    std::mutex mutex;
    // Shared pointers let a Send in progress keep its target alive after the title is removed.
    std::map<std::string, std::shared_ptr<Target>> byTitle;
};

namespace {

class InProcessEndpoint final : public ReceiveEndpoint {
public:
    InProcessEndpoint(std::shared_ptr<InProcessTransport::Registry> registry,
                      std::shared_ptr<InProcessTransport::Target> target, std::string title)
        : registry_(std::move(registry)), target_(std::move(target)), title_(std::move(title)) {}
    ~InProcessEndpoint() override { Close(); }

    std::string Title() const override {
        std::lock_guard lock(registry_->mutex);
        return title_;
    }

    bool Rebind(const std::string& newTitle) override {
        std::lock_guard lock(registry_->mutex);
        if (closed_) return false;
        if (newTitle == title_) return true;
        // A title held by another receiver is refused, and the old title stays bound.
        if (registry_->byTitle.count(newTitle)) return false;
        registry_->byTitle.erase(title_);
        registry_->byTitle[newTitle] = target_;
        title_ = newTitle;
        return true;
    }

    void Close() override {
        {
            std::lock_guard lock(registry_->mutex);
            if (closed_) return;
            closed_ = true;
            auto it = registry_->byTitle.find(title_);
            if (it != registry_->byTitle.end() && it->second == target_) registry_->byTitle.erase(it);
        }
        // Taken after the registry lock is released, so Close waits for a handler call in progress
        // without holding up other titles.
        std::lock_guard call(target_->callMutex);
        target_->open = false;
    }

private:
    std::shared_ptr<InProcessTransport::Registry> registry_;
    std::shared_ptr<InProcessTransport::Target> target_;
    std::string title_;
    bool closed_ = false;
};

} // namespace

InProcessTransport::InProcessTransport() : registry_(std::make_shared<Registry>()) {}
InProcessTransport::~InProcessTransport() = default;

bool InProcessTransport::Send(const std::string& title, uint32_t senderPid, uint32_t dataWord,
                              std::string_view bytes) {
    std::shared_ptr<Target> target;
    {
        std::lock_guard lock(registry_->mutex);
        auto it = registry_->byTitle.find(title);
        if (it == registry_->byTitle.end()) return false;
        target = it->second;
    }
    // Held for the whole handler call: another send to this title, or Close, waits until the call
    // returns.
    std::lock_guard call(target->callMutex);
    if (!target->open) return false;
    try {
        return target->handler(senderPid, dataWord, std::string(bytes));
    } catch (...) {
        // A receiver's failure is its own; the sender still counts the message as delivered.
        return true;
    }
}

bool InProcessTransport::WindowExists(const std::string& title) {
    std::lock_guard lock(registry_->mutex);
    return registry_->byTitle.count(title) != 0;
}

std::unique_ptr<ReceiveEndpoint> InProcessTransport::Open(const std::string& title, FrameHandler handler,
                                                          std::string* error, BufferSource) {
    std::lock_guard lock(registry_->mutex);
    if (registry_->byTitle.count(title)) {
        if (error) *error = "a receiver for \"" + title + "\" is already running";
        return nullptr;
    }
    auto target = std::make_shared<Target>();
    target->handler = std::move(handler);
    registry_->byTitle[title] = target;
    // The endpoint shares the registry, so it can still unbind itself after the transport is
    // destroyed.
    return std::make_unique<InProcessEndpoint>(registry_, std::move(target), title);
}

} // namespace platform
