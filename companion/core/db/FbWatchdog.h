#pragma once
// A time limit on statements: armed before a long read, it cancels the statement running on the
// connection from a thread of its own once the limit passes. The statement then fails with "operation
// was cancelled" (FbError::IsCancelled) and the connection stays usable for the next one.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

#include "companion/core/db/FbConnection.h"

namespace lodemere::db {

class FbWatchdog {
public:
    FbWatchdog();
    ~FbWatchdog();
    FbWatchdog(const FbWatchdog&) = delete;
    FbWatchdog& operator=(const FbWatchdog&) = delete;

    // Disarms when it goes; after a cancel it also clears one that came too late for its statement.
    class Guard {
    public:
        Guard(FbWatchdog& owner, FbConnection& connection, std::uint64_t id)
            : owner_(&owner), connection_(&connection), id_(id) {}
        Guard(Guard&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)), connection_(other.connection_), id_(other.id_) {}
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard& operator=(Guard&&) = delete;
        ~Guard();
        // True once the limit passed and the statement was cancelled.
        bool Fired() const;

    private:
        FbWatchdog* owner_;
        FbConnection* connection_;
        std::uint64_t id_;
    };

    // Watches the connection until the guard goes; a limit of zero or less never fires.
    Guard Arm(FbConnection& connection, std::chrono::milliseconds limit);

private:
    bool Disarm(std::uint64_t id); // true when it had fired
    void Watch();

    std::mutex mutex_;
    std::condition_variable changed_;
    FbConnection* connection_ = nullptr;
    std::chrono::steady_clock::time_point deadline_;
    std::uint64_t armedId_ = 0; // 0: not armed
    std::uint64_t nextId_ = 0;
    std::uint64_t firedId_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace lodemere::db
