/*
 * Answers read requests on a worker thread. Post queues a job under mutex_ and wakes the thread;
 * Run takes jobs one at a time and passes each to Handle, which runs its work route against the
 * reader's own database attachment and collects answers in an outbox that Flush sends. Activity
 * lines collect in activity_ from the database callback, from exceptions and from each outbox
 * until TakeActivity swaps them out. Stop ends the thread, and the destructor calls it again.
 */
#include "companion/core/ReaderThread.h"

#include "companion/core/WorkRoutes.h"

namespace lodemere {

TReaderThread::TReaderThread(Options options, shared::TLodemereMsgClass& channel, const platform::Clock& clock)
    : options_(std::move(options)), channel_(channel), clock_(clock) {
    dm_ = std::make_unique<TDMFBThread>(options_.dataBaseName, options_.credentials, verbage_,
                                        [this](const std::string& line) {
                                            // The callback appends under mutex_ so TakeActivity on
                                            // another thread sees whole lines.
                                            std::lock_guard lock(mutex_);
                                            activity_.push_back(line);
                                        });
    if (!options_.home.empty()) dm_->ClassDMSupportDCS().UseFolder(options_.home.string() + "/");
    state_.home = options_.home;
    state_.limits = options_.limits;
}

TReaderThread::~TReaderThread() { Stop(); }

void TReaderThread::Start() {
    // A second Start does nothing while the thread exists.
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { Run(); });
}

bool TReaderThread::Post(const shared::TMsgInfo& message, const std::string& caption) {
    {
        std::lock_guard lock(mutex_);
        // A stopped reader or a full queue refuses; the caller then answers itself.
        if (stop_ || jobs_.size() >= options_.maxWaiting) return false;
        jobs_.push_back({message, caption});
    }
    wake_.notify_one();
    return true;
}

void TReaderThread::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    // A read that runs would hold the thread up to its time limit.
    dm_->Connection().CancelRunning();
    if (thread_.joinable()) thread_.join();
    dm_->Disconnect();
}

size_t TReaderThread::Waiting() const {
    std::lock_guard lock(mutex_);
    // The running read counts too, so a job just taken from the queue never drops out of the
    // count.
    return jobs_.size() + (running_ ? 1 : 0);
}

std::vector<std::string> TReaderThread::TakeActivity() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    lines.swap(activity_);
    return lines;
}

void TReaderThread::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // The predicate guards against spurious wakeups; stop wins even when jobs remain.
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (stop_) break;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            running_ = true;
        }
        try {
            Handle(job);
        } catch (const std::exception& e) {
            std::lock_guard lock(mutex_);
            activity_.push_back(std::string(" - Exception in the reader ") + e.what());
        }
        {
            std::lock_guard lock(mutex_);
            running_ = false;
        }
        ++done_;
    }
}

// A read whose connection is lost is read again once on a new one; one that cannot run is answered with
// the reason, never left without an answer.
void TReaderThread::Handle(const Job& job) {
    const shared::TMsgInfo& m = job.message;
    const TWorkRoute* route = WorkRouteOf(m.Code);
    if (!route) return;
    if (!job.caption.empty()) state_.senders.Remember(m.Sender, job.caption);
    TWorkOutbox out;
    // Example: attempt 0 throws after the connection was lost; attempt 1 reconnects and runs the
    // route again from an empty outbox.
    for (int attempt = 0; attempt < 2; ++attempt) {
        out = {};
        TWorkContext w(m, *dm_, verbage_, state_, watchdog_, clock_, out);
        std::string error;
        if (!dm_->Connected() && !dm_->ConnectThreadDatabase(error)) {
            AnswerUnread(w, "the database could not be reached: " + error);
            break;
        }
        try {
            route->handle(w);
            break;
        } catch (const std::exception& e) {
            // An error with the connection still up, or on the second attempt, is answered at
            // once; the fresh outbox drops any partial output of the failed run.
            if (dm_->Connected() || attempt == 1) {
                out = {};
                TWorkContext again(m, *dm_, verbage_, state_, watchdog_, clock_, out);
                AnswerUnread(again, e.what());
                break;
            }
        }
    }
    Flush(out);
    // The caption remembered for this sender lasts only for this job.
    state_.senders.Forget(m.Sender);
}

void TReaderThread::Flush(TWorkOutbox& out) {
    {
        std::lock_guard lock(mutex_);
        activity_.insert(activity_.end(), out.activity.begin(), out.activity.end());
    }
    for (auto& [caption, message] : out.replies) {
        // Replies go through the reply sender when one is set, otherwise straight to the plugin,
        // outside mutex_.
        if (options_.replies)
            options_.replies->Post(caption, std::move(message));
        else
            channel_.SendToPlugin(caption, message);
    }
}

} // namespace lodemere
