/*
 * One background thread watches one deadline at a time: each Arm with a positive limit replaces
 * the earlier arming, so only the newest guard is timed. Ids tell armings apart; firedId_ records
 * which arming was cancelled, so only its guard clears the cancel state. All shared fields are
 * read and written under mutex_.
 */
#include "companion/core/db/FbWatchdog.h"

namespace lodemere::db {

// thread_ is the last member declared, so the mutex and all fields are built before Watch starts.
FbWatchdog::FbWatchdog() : thread_([this] { Watch(); }) {}

FbWatchdog::~FbWatchdog() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

FbWatchdog::Guard FbWatchdog::Arm(FbConnection& connection, std::chrono::milliseconds limit) {
    std::lock_guard lock(mutex_);
    // The id advances even for a zero limit; such a guard's id is never armed, so its Disarm
    // changes nothing and reports false.
    const std::uint64_t id = ++nextId_;
    if (limit.count() > 0) {
        connection_ = &connection;
        deadline_ = std::chrono::steady_clock::now() + limit;
        armedId_ = id;
        changed_.notify_all();
    }
    return Guard(*this, connection, id);
}

bool FbWatchdog::Disarm(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    // Only the arming that is still current is cleared; a later Arm is left alone.
    if (armedId_ == id) {
        armedId_ = 0;
        connection_ = nullptr;
    }
    return firedId_ == id;
}

void FbWatchdog::Watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (armedId_ == 0) {
            changed_.wait(lock);
            continue;
        }
        const std::uint64_t id = armedId_;
        // Returns true when stopping or when the arming changed, and the loop waits again; false
        // means the deadline passed with the same arming, so the statement is cancelled.
        if (changed_.wait_until(lock, deadline_, [&] { return stopping_ || armedId_ != id; })) continue;
        // Cancelled under the lock: a guard that disarms meanwhile waits, so the cancel never reaches a
        // statement armed later.
        if (connection_->CancelRunning()) firedId_ = id;
        armedId_ = 0;
        connection_ = nullptr;
    }
}

FbWatchdog::Guard::~Guard() {
    if (!owner_) return;
    if (owner_->Disarm(id_)) connection_->ClearCancel();
}

bool FbWatchdog::Guard::Fired() const {
    if (!owner_) return false;
    std::lock_guard lock(owner_->mutex_);
    return owner_->firedId_ == id_;
}

} // namespace lodemere::db
