#pragma once
// The reader: a plugin's saved views and searches (message 24) and the report "lodemere --report" asks
// for run here, on a thread and a database attachment of their own, in read-only transactions, so storing
// never waits for them. The work thread hands each over at its place in the message order, after it has
// committed what came before, so a read finds everything sent before it. Reads run one after another,
// each under the time limit and the row cap (TQueryLimits); the handlers are the work routes marked as
// reads (WorkRoutes.h), and their answers go out through the reply sender.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "companion/core/DMFBThread.h"
#include "companion/core/ReplySender.h"
#include "companion/core/WorkContext.h"
#include "companion/core/db/FbWatchdog.h"
#include "plugin/items/VerbageClass.h"
#include "platform/Clock.h"
#include "shared/LodemereMsgClass.h"

namespace lodemere {

class TReaderThread {
public:
    struct Options {
        std::string dataBaseName;
        db::Credentials credentials;
        std::filesystem::path home;       // the dye table of Dat/ names the report's colours
        TQueryLimits limits;
        size_t maxWaiting = 32;            // reads waiting at most; one more is answered that it is busy
        TReplySender* replies = nullptr;   // null: answers are sent from the reader itself
    };

    TReaderThread(Options options, shared::TLodemereMsgClass& channel, const platform::Clock& clock);
    // Stop.
    ~TReaderThread();
    TReaderThread(const TReaderThread&) = delete;
    TReaderThread& operator=(const TReaderThread&) = delete;

    void Start();
    // Queues a read with the caption of its sender's window; false when too many wait (the caller answers).
    bool Post(const shared::TMsgInfo& message, const std::string& caption);
    // Cancels the read that runs, drops those that wait, ends the thread and disconnects.
    void Stop();

    const std::string& DataBaseName() const { return options_.dataBaseName; }
    // Reads waiting or running.
    size_t Waiting() const;
    // Reads answered so far.
    std::uint64_t Done() const { return done_.load(); }
    // The activity lines since the last call.
    std::vector<std::string> TakeActivity();

private:
    struct Job {
        shared::TMsgInfo message;
        std::string caption;
    };
    void Run();
    void Handle(const Job& job);
    void Flush(TWorkOutbox& out);

    Options options_;
    shared::TLodemereMsgClass& channel_;
    const platform::Clock& clock_;
    plimo::TVerbageClass verbage_;
    std::unique_ptr<TDMFBThread> dm_;
    db::FbWatchdog watchdog_;
    TWorkState state_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool running_ = false; // a read is being answered
    bool stop_ = false;
    std::vector<std::string> activity_;
    std::atomic<std::uint64_t> done_{0};
    std::thread thread_;
};

} // namespace lodemere
