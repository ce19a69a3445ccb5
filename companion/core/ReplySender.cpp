#include "companion/core/ReplySender.h"

namespace lodemere {

namespace {
// A lane sends at most this many answers of one window before it lets the next waiting window go first.
constexpr size_t kTurn = 16;
} // namespace

TReplySender::TReplySender(shared::TLodemereMsgClass& channel, size_t maxQueuedPerWindow,
                           std::chrono::milliseconds idleEnd, size_t maxLanes)
    : channel_(channel), maxQueued_(maxQueuedPerWindow), idleEnd_(idleEnd), maxLanes_(maxLanes < 1 ? 1 : maxLanes) {}

TReplySender::~TReplySender() {
    Stop(std::chrono::milliseconds(0));
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        for (auto& lane : lanes_) threads.push_back(std::move(lane->thread));
    }
    for (auto& t : threads)
        if (t.joinable()) t.join();
}

void TReplySender::Post(const std::string& caption, shared::TMessage message) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    JoinEnded();
    Window& w = windows_[caption];
    if (w.queue.size() >= maxQueued_) {
        w.queue.pop_front();
        if (w.dropped++ == 0)
            notes_.push_back("Answers to \"" + caption + "\" are dropped: it has not taken the last " +
                             std::to_string(maxQueued_));
    }
    w.queue.push_back(std::move(message));
    if (w.serving || w.waiting) return; // its lane, or the lane that takes it, sends it
    w.waiting = true;
    ready_.push_back(caption);
    if (ready_.size() > idleLanes_ && lanes_.size() < maxLanes_) {
        auto lane = std::make_unique<Lane>();
        Lane* l = lane.get();
        lanes_.push_back(std::move(lane));
        peakLanes_ = std::max(peakLanes_, lanes_.size());
        l->thread = std::thread([this, l] { Run(l); });
        return;
    }
    work_.notify_one();
}

void TReplySender::Run(Lane* lane) {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idleLanes_;
        work_.wait_for(lock, idleEnd_, [&] { return stopping_ || !ready_.empty(); });
        --idleLanes_;
        if (ready_.empty()) break; // idle for a while, or stopping with nothing left
        std::string caption = std::move(ready_.front());
        ready_.pop_front();
        Serve(lock, caption);
    }
    lane->ended = true;
    changed_.notify_all();
}

// Under the lock: sends up to a turn of the window's answers, unlocking around each send. A window with
// more goes to the back of the line.
void TReplySender::Serve(std::unique_lock<std::mutex>& lock, const std::string& caption) {
    const auto it = windows_.find(caption);
    if (it == windows_.end()) return;
    Window& w = it->second; // a map's entries stay put; only the lane serving a window erases it
    w.waiting = false;
    w.serving = true;
    for (size_t sent = 0; sent < kTurn && !w.queue.empty(); ++sent) {
        shared::TMessage message = std::move(w.queue.front());
        w.queue.pop_front();
        lock.unlock();
        channel_.SendToPlugin(caption, message);
        lock.lock();
    }
    w.serving = false;
    if (w.queue.empty() && w.dropped > 0) {
        notes_.push_back(std::to_string(w.dropped) + " answers to \"" + caption + "\" were dropped");
        w.dropped = 0;
    }
    if (w.queue.empty()) {
        windows_.erase(it);
    } else {
        w.waiting = true;
        ready_.push_back(caption);
    }
    changed_.notify_all();
}

void TReplySender::JoinEnded() {
    for (auto it = lanes_.begin(); it != lanes_.end();) {
        if ((*it)->ended) {
            if ((*it)->thread.joinable()) (*it)->thread.join();
            it = lanes_.erase(it);
        } else {
            ++it;
        }
    }
}

bool TReplySender::Stop(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    const bool sent = changed_.wait_for(lock, wait, [this] { return windows_.empty(); });
    stopping_ = true;
    for (auto it = windows_.begin(); it != windows_.end();) {
        // A window in a send stays until its lane is back; the rest of its answers go.
        it->second.queue.clear();
        it = it->second.serving ? std::next(it) : windows_.erase(it);
    }
    ready_.clear();
    work_.notify_all();
    return sent;
}

bool TReplySender::Idle() const {
    std::lock_guard lock(mutex_);
    return windows_.empty();
}

std::vector<std::string> TReplySender::TakeNotes() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> notes;
    notes.swap(notes_);
    return notes;
}

size_t TReplySender::Lanes() const {
    std::lock_guard lock(mutex_);
    size_t running = 0;
    for (const auto& lane : lanes_) running += lane->ended ? 0 : 1;
    return running;
}

size_t TReplySender::PeakLanes() const {
    std::lock_guard lock(mutex_);
    return peakLanes_;
}

} // namespace lodemere
