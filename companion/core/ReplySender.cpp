#include "companion/core/ReplySender.h"

namespace lodemere {

TReplySender::TReplySender(shared::TLodemereMsgClass& channel, size_t maxQueuedPerWindow,
                           std::chrono::milliseconds idleEnd)
    : channel_(channel), maxQueued_(maxQueuedPerWindow), idleEnd_(idleEnd) {}

TReplySender::~TReplySender() {
    Stop(std::chrono::milliseconds(0));
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        for (auto& [caption, lane] : lanes_) threads.push_back(std::move(lane->thread));
    }
    for (auto& t : threads)
        if (t.joinable()) t.join();
}

void TReplySender::Post(const std::string& caption, shared::TMessage message) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    JoinEnded();
    auto& lane = lanes_[caption];
    if (!lane) lane = std::make_unique<Lane>();
    if (lane->queue.size() >= maxQueued_) {
        lane->queue.pop_front();
        if (lane->dropped++ == 0)
            notes_.push_back("Answers to \"" + caption + "\" are dropped: it has not taken the last " +
                             std::to_string(maxQueued_));
    }
    lane->queue.push_back(std::move(message));
    if (!lane->thread.joinable()) {
        Lane* l = lane.get();
        lane->thread = std::thread([this, caption, l] { Run(caption, l); });
    }
    changed_.notify_all();
}

void TReplySender::Run(const std::string& caption, Lane* lane) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!changed_.wait_for(lock, idleEnd_, [&] { return stopping_ || !lane->queue.empty(); })) break;
        if (lane->queue.empty()) break; // stopping with nothing left
        shared::TMessage message = std::move(lane->queue.front());
        lane->queue.pop_front();
        lane->sending = true;
        lock.unlock();
        channel_.SendToPlugin(caption, message);
        lock.lock();
        lane->sending = false;
        changed_.notify_all();
        if (lane->queue.empty() && lane->dropped > 0) {
            notes_.push_back(std::to_string(lane->dropped) + " answers to \"" + caption + "\" were dropped");
            lane->dropped = 0;
        }
    }
    lane->ended = true;
    changed_.notify_all();
}

void TReplySender::JoinEnded() {
    for (auto it = lanes_.begin(); it != lanes_.end();) {
        if (it->second->ended && it->second->queue.empty()) {
            if (it->second->thread.joinable()) it->second->thread.join();
            it = lanes_.erase(it);
        } else {
            ++it;
        }
    }
}

bool TReplySender::Stop(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    const bool sent = changed_.wait_for(lock, wait, [this] {
        for (const auto& [caption, lane] : lanes_)
            if (!lane->queue.empty() || lane->sending) return false;
        return true;
    });
    stopping_ = true;
    for (auto& [caption, lane] : lanes_) lane->queue.clear();
    changed_.notify_all();
    return sent;
}

bool TReplySender::Idle() const {
    std::lock_guard lock(mutex_);
    for (const auto& [caption, lane] : lanes_)
        if (!lane->queue.empty() || lane->sending) return false;
    return true;
}

std::vector<std::string> TReplySender::TakeNotes() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> notes;
    notes.swap(notes_);
    return notes;
}

} // namespace lodemere
