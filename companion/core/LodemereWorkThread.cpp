/*
 * Runs the work thread. Execute sleeps until Resume, RequestStop or Abort, then DrainQueue takes
 * carried messages first and queued ones after, running each through its route on the thread's own
 * database module. Handled messages collect in a burst that Commit stores together with the
 * journal's receive mark. A lost connection leads to Reconnect and Replay of the uncommitted
 * burst. A conflict with another connection commits what is done, pauses and retries. A database
 * that stays unreachable puts the burst back at the front of carried_. Flags, carried_, activity_
 * and workOptions_ are shared under mutex_.
 */
#include "companion/core/LodemereWorkThread.h"

#include <algorithm>
#include <random>

#include "companion/core/WorkRoutes.h"
#include "companion/core/db/FbError.h"
#include "shared/DailyLog.h"
#include "shared/TextHelpers.h"

namespace lodemere {

using shared::TMsgInfo;

TLodemereWorkThread::TLodemereWorkThread(Options options, shared::TLodemereMsgClass& msgClass,
                                         const platform::Clock& clock)
    : options_(std::move(options)), msgClass_(msgClass), clock_(clock) {
    // Lines the database module reports go through Activity.
    dm_ = std::make_unique<TDMFBThread>(options_.dataBaseName, options_.credentials, verbage_,
                                        [this](const std::string& line) { Activity(line); });
    state_.home = options_.home;
    // The folder is passed with a trailing slash.
    if (!options_.home.empty()) dm_->ClassDMSupportDCS().UseFolder(options_.home.string() + "/");
    state_.limits = options_.limits;
    // Handlers read the options through WorkOptions, so they see the latest SetWorkOptions under
    // the lock.
    state_.options = [this] { return WorkOptions(); };
}

TLodemereWorkThread::~TLodemereWorkThread() { Stop(); }

bool TLodemereWorkThread::ConnectThreadDatabase(std::string& error) { return dm_->ConnectThreadDatabase(error); }

void TLodemereWorkThread::Recover(std::vector<TJournalEntry> entries) {
    std::lock_guard lock(mutex_);
    // Recovered entries are marked answered, so SkipStored may drop those the database already
    // holds. They queue behind anything already carried.
    for (auto& e : entries) carried_.push_back({std::move(e.message), true, std::move(e.caption)});
}

void TLodemereWorkThread::Start() {
    // A second Start does nothing. The new thread waits suspended until Resume or a stop.
    if (thread_.joinable()) return;
    running_ = true;
    suspended_ = true;
    thread_ = std::thread([this] { Execute(); });
}

void TLodemereWorkThread::Resume() {
    {
        std::lock_guard lock(mutex_);
        // resume_ is consumed by Execute, so several Resumes before it wakes give a single drain.
        resume_ = true;
    }
    wake_.notify_all();
}

void TLodemereWorkThread::RequestStop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
}

void TLodemereWorkThread::Abort() {
    {
        std::lock_guard lock(mutex_);
        abort_ = true;
    }
    wake_.notify_all();
}

bool TLodemereWorkThread::AbortRequested() const {
    std::lock_guard lock(mutex_);
    return abort_;
}

void TLodemereWorkThread::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
        // A thread that must go now does not wait for a database that cannot be reached.
        if (!dm_->Connected() && !carried_.empty()) abort_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    // Runs after the join, so the thread never works on a disconnected module.
    if (dm_) dm_->Disconnect();
}

std::vector<std::string> TLodemereWorkThread::TakeActivity() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    // The swap hands the lines over and leaves activity_ empty.
    lines.swap(activity_);
    return lines;
}

void TLodemereWorkThread::SetWorkOptions(const TWorkOptions& options) {
    std::lock_guard lock(mutex_);
    workOptions_ = options;
}

TWorkOptions TLodemereWorkThread::WorkOptions() const {
    std::lock_guard lock(mutex_);
    return workOptions_;
}

void TLodemereWorkThread::Activity(const std::string& line) {
    // While a message runs, its lines go to that message's outbox. They reach activity_ only
    // through Flush, which is never called for a replayed message.
    if (out_) {
        out_->activity.push_back(line);
        return;
    }
    std::lock_guard lock(mutex_);
    activity_.push_back(line);
}

void TLodemereWorkThread::WorkLog(const std::string& line) {
    shared::WriteDailyLog((options_.home / "logs" / "Lodemere").string(), line, clock_);
}

void TLodemereWorkThread::Flush(TWorkOutbox& out) {
    {
        std::lock_guard lock(mutex_);
        // Activity is copied under the lock, while replies are sent outside it. Each reply goes to
        // options_.replies when set, otherwise straight to the plugin.
        activity_.insert(activity_.end(), out.activity.begin(), out.activity.end());
    }
    for (auto& [caption, message] : out.replies) {
        if (options_.replies)
            options_.replies->Post(caption, std::move(message));
        else
            msgClass_.SendToPlugin(caption, message);
    }
}

void TLodemereWorkThread::Execute() {
    running_ = true;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            suspended_ = true;
            // The predicate covers spurious wakeups and a Resume made before the wait began.
            wake_.wait(lock, [this] { return resume_ || stopRequested_ || abort_; });
            resume_ = false;
            suspended_ = false;
        }
        try {
            DrainQueue();
        } catch (const std::exception& e) {
            Activity(std::string(" - Exception ") + e.what());
            WorkLog(std::string("Lodemere Exception ") + e.what());
        }
        std::lock_guard lock(mutex_);
        if (abort_) break;
        // The loop ends only on abort, or on a stop once both the queue and carried_ are empty;
        // the stop otherwise sets resume_, so the loop runs again without waiting.
        if (stopRequested_ && msgClass_.Count() == 0 && carried_.empty()) break;
        // Asked to stop with work left: what waits for the database is tried again (the reconnect pause
        // paces it) until the work is done or the thread is told to go.
        if (stopRequested_) resume_ = true;
    }
    size_t left = 0;
    {
        std::lock_guard lock(mutex_);
        left = carried_.size();
    }
    // Carried messages wait for a database that cannot be reached; queued ones only for their turn.
    const bool unreachable = left > 0 || !dm_->Connected();
    left += msgClass_.Count();
    if (left > 0) {
        const std::string line =
            std::to_string(left) + " messages are not stored: " +
            (unreachable ? "the database could not be reached in time"
                         : "closing could not wait until the queue was stored") +
            (options_.journal ? "; they stay in the receive journal and are stored at the next start." : ".");
        Activity(line);
        WorkLog(line);
    }
    Activity(" - UpdateThread Stopped");
    suspended_ = false;
    running_ = false;
}

// ---------------------------------------------------------------- bursts

bool TLodemereWorkThread::SkipStored(const Carried& c) {
    // Applies only with a journal, a nonzero Seq and a database that keeps marks. The mark is read
    // once and cached for the thread's life: with a mark of 40, Seq 38 is skipped and 41 is
    // handled.
    if (!options_.journal || c.message.Seq == 0 || !dm_->HasReceiveMarks()) return false;
    if (!dbMarkRead_) {
        dbMark_ = dm_->ReadReceiveMark(options_.journal->Id());
        dbMarkRead_ = true;
    }
    return c.message.Seq <= dbMark_;
}

void TLodemereWorkThread::DrainQueue() {
    // Messages leave the queue one at a time. Stored work is committed in bursts bounded by count
    // and time, and every exit path either commits the burst or carries it back.
    std::vector<TMsgInfo> pending; // handled in the open transaction, not yet committed
    std::uint64_t skippedUpTo = 0; // recovered messages the database already held
    std::uint64_t burstStart = 0;  // when the first uncommitted message was handled
    state_.lastCaller.clear();
    // Pushing current first and then the handled ones in reverse leaves carried_ as
    // handled[0..n-1], then current, then what was already carried.
    const auto carryBack = [this](const std::vector<TMsgInfo>& handled, const Carried* current) {
        // The database cannot be reached: what this burst did not commit is kept, in order, for the next.
        std::lock_guard lock(mutex_);
        if (current) {
            Carried k = *current;
            if (k.caption.empty()) k.caption = state_.senders.Caption(k.message.Sender);
            carried_.push_front(std::move(k));
        }
        for (auto it = handled.rbegin(); it != handled.rend(); ++it)
            carried_.push_front({*it, true, state_.senders.Caption(it->Sender)});
    };
    for (;;) {
        if (AbortRequested()) break;
        Carried c;
        {
            std::lock_guard lock(mutex_);
            // Carried messages go before new ones, which keeps arrival order across failures.
            if (!carried_.empty()) {
                c = std::move(carried_.front());
                carried_.pop_front();
            } else if (!msgClass_.Pop(c.message)) {
                break;
            }
        }
        const TMsgInfo& m = c.message;
        // A message of an earlier run or thread speaks for the sender it had then.
        if (!c.caption.empty() && c.caption != shared::kUnknownCaption) state_.senders.Remember(m.Sender, c.caption);
        bool added = false;
        try {
            const TWorkRoute* route = WorkRouteOf(m.Code);
            // Pending work is committed before a read so the read sees it. With a reader, the read
            // is handed over and never joins the burst.
            if (route && route->reads) {
                Commit(pending, skippedUpTo);
                if (options_.reader) {
                    HandOver(m);
                    continue;
                }
            }
            int losses = 0;
            int conflicts = 0;
            bool skipped = false;
            for (;;) {
                try {
                    // Thrown here so that a known disconnect takes the same reconnect path as a
                    // lost one.
                    if (!dm_->Connected()) throw ConnectionLost{};
                    // Only recovered messages are compared with the stored mark.
                    if (c.answered && SkipStored(c)) {
                        skipped = true;
                        break;
                    }
                    HandleGuarded(m, c.answered);
                    break;
                } catch (const Conflict& conflict) {
                    // Another connection's work (another companion on the same server) stood in the way.
                    // What this burst did so far is committed, so that one's wait on it ends; then this
                    // message runs again in a new transaction, which sees that one's work.
                    if (++conflicts > kConflictTries) {
                        // Past kConflictTries the message is counted failed and dropped, and the
                        // burst goes on with the next one.
                        ++failed_;
                        const std::string line = "Message " + std::to_string(m.Code) + " from " +
                                                 std::to_string(m.Sender) + " failed: another connection's work " +
                                                 "stood in its way " + std::to_string(kConflictTries) +
                                                 " times: " + conflict.what;
                        Activity(line);
                        WorkLog(line);
                        break;
                    }
                    ++conflicts_;
                    Commit(pending, skippedUpTo);
                    // Even with nothing stored, the transaction is ended: the other waits for its end.
                    if (dm_->InBurst()) dm_->CommitBurst();
                    // The pause grows with this message's conflict count.
                    ConflictPause(conflicts);
                } catch (const ConnectionLost&) {
                    // Up to three reconnects per message; a fourth loss drops it.
                    if (++losses > 3) {
                        ++failed_;
                        const std::string line = "Message " + std::to_string(m.Code) + " from " +
                                                 std::to_string(m.Sender) +
                                                 " dropped: the database connection was lost each time it ran";
                        Activity(line);
                        WorkLog(line);
                        break;
                    }
                    Reconnect();
                    // Uncommitted work is lost with the connection, so the burst is run again
                    // before this message retries.
                    Replay(pending);
                }
            }
            if (skipped) {
                // The highest skipped Seq goes into the next commit's mark.
                skippedUpTo = std::max(skippedUpTo, m.Seq);
                continue;
            }
            pending.push_back(m);
            added = true;
            ++handled_;
            if (AfterMessage) AfterMessage(m);
            if (pending.size() == 1) burstStart = clock_.TickCount();
            // A burst commits when pending reaches maxUncommitted or when maxBurstMs has passed
            // since its first message, checked after each message.
            if (pending.size() >= options_.maxUncommitted || clock_.TickCount() - burstStart >= options_.maxBurstMs)
                Commit(pending, skippedUpTo);
        } catch (const db::FbError& e) {
            carryBack(pending, added ? nullptr : &c);
            Activity("The database cannot be reached; " + std::to_string(CarriedCount() + msgClass_.Count()) +
                     " messages wait for it: " + e.what());
            return;
        }
    }
    try {
        // Commits whatever remains when the queue runs dry or an abort stops the loop.
        Commit(pending, skippedUpTo);
    } catch (const db::FbError& e) {
        carryBack(pending, nullptr);
        Activity("The database cannot be reached; " + std::to_string(CarriedCount() + msgClass_.Count()) +
                 " messages wait for it: " + e.what());
    }
}

bool TLodemereWorkThread::HasCarried() const {
    std::lock_guard lock(mutex_);
    return !carried_.empty();
}

size_t TLodemereWorkThread::CarriedCount() const {
    std::lock_guard lock(mutex_);
    return carried_.size();
}

std::vector<TJournalEntry> TLodemereWorkThread::TakeCarried() {
    std::lock_guard lock(mutex_);
    std::vector<TJournalEntry> entries;
    for (auto& c : carried_) entries.push_back({std::move(c.message), std::move(c.caption)});
    carried_.clear();
    return entries;
}

// A read goes to the reader with its sender's window; when too many wait there it is answered at once.
void TLodemereWorkThread::HandOver(const TMsgInfo& m) {
    ++handled_;
    // Post answers false when too many reads wait; the sender then gets a busy answer at once.
    if (options_.reader->Post(m, state_.senders.Caption(m.Sender))) return;
    TWorkOutbox out;
    TWorkContext w(m, *dm_, verbage_, state_, watchdog_, clock_, out);
    AnswerUnread(w, "the companion is busy with " + std::to_string(options_.reader->Waiting()) +
                        " other views and searches; ask again in a moment");
    Flush(out);
}

void TLodemereWorkThread::Dispatch(const TMsgInfo& m, TWorkOutbox& out) {
    TWorkContext w(m, *dm_, verbage_, state_, watchdog_, clock_, out);
    w.Log("Activity: " + state_.currentToon);
    const TWorkRoute* route = WorkRouteOf(m.Code);
    // An unknown code runs no handler, but its text is still logged.
    if (route) route->handle(w);
    if (!route || route->logsText) w.LogText();
}

void TLodemereWorkThread::HandleGuarded(const TMsgInfo& m, bool replay) {
    TWorkOutbox out;
    try {
        // Marks the start of this message so that UndoMessage takes back only its work and leaves
        // the rest of the burst.
        dm_->MarkMessage();
        out_ = &out;
        Dispatch(m, out);
        out_ = nullptr;
    } catch (const ConnectionLost&) {
        out_ = nullptr;
        throw;
    } catch (const std::exception& e) {
        out_ = nullptr;
        const auto* fb = dynamic_cast<const db::FbError*>(&e);
        // A lost connection takes the reconnect path instead of undoing the message.
        if ((fb && fb->IsConnectionLost()) || !dm_->Connected()) throw ConnectionLost{};
        try {
            dm_->UndoMessage();
        } catch (const std::exception&) {
            if (!dm_->Connected()) throw ConnectionLost{};
            throw;
        }
        // Run again by the caller once the other transaction has ended; nothing of it stands meanwhile.
        if (dm_->MetOthersWork(e)) throw Conflict{e.what()};
        // A replay's failure was already reported on the first run, so it is only undone.
        if (replay) return;
        ++failed_;
        const std::string line = "Message " + std::to_string(m.Code) + " from " + std::to_string(m.Sender) + " (" +
                                 state_.senders.Caption(m.Sender) + ") failed and was undone: " + e.what();
        // A failed message's replies are dropped but its activity is kept, together with the
        // failure line.
        out.replies.clear();
        out.activity.push_back(line);
        WorkLog(line);
    }
    // Replies are sent only on the first run, so a replay after a reconnect does not answer twice.
    if (!replay) Flush(out);
}

void TLodemereWorkThread::Replay(std::vector<TMsgInfo>& pending) {
    for (int attempt = 0, conflicts = 0;; ++attempt) {
        try {
            // The whole burst is run again; a connection loss reconnects up to three times before
            // it throws.
            for (const auto& p : pending) HandleGuarded(p, true);
            return;
        } catch (const ConnectionLost&) {
            if (attempt >= 3) throw db::FbError("the database connection was lost while running the burst again");
            Reconnect();
        } catch (const Conflict&) {
            // None of it is committed yet: it all goes back, and runs again after a pause.
            if (++conflicts > kConflictTries)
                throw db::FbError("another connection's work stood in the way each time the burst ran again");
            ++conflicts_;
            // A conflict rolls back the entire burst, pauses, and runs all of it again.
            dm_->RollbackBurst();
            ConflictPause(conflicts);
        }
    }
}

void TLodemereWorkThread::ConflictPause(int tries) {
    // Growing and uneven, so two companions that met do not meet again at once; a stop ends it early.
    thread_local std::minstd_rand random{std::random_device{}()};
    // The upper bound doubles per try from 20 ms up to 1000 ms, and the pause falls between half
    // of it and all of it. The first try waits 10 to 20 ms; try 7 and later wait 500 to 1000 ms.
    const int most = std::min(1000, 10 << std::min(tries, 7));
    const auto pause = std::chrono::milliseconds(most / 2 + static_cast<int>(random() % static_cast<unsigned>(most / 2 + 1)));
    std::unique_lock lock(mutex_);
    // Only abort_ ends the wait early.
    wake_.wait_for(lock, pause, [this] { return abort_; });
}

void TLodemereWorkThread::Commit(std::vector<TMsgInfo>& pending, std::uint64_t& alsoStored) {
    // A recovered message the database already held counts as stored for the journal's mark too.
    std::uint64_t stored = alsoStored;
    // The mark is the highest Seq stored: pending Seq 41, 42 and 45 with alsoStored 40 give 45.
    for (const auto& p : pending) stored = std::max(stored, p.Seq);
    // With no work and no skipped message there is nothing to commit.
    if (pending.empty() && stored == 0) return;
    for (int attempt = 0;; ++attempt) {
        try {
            if (!dm_->Connected()) throw ConnectionLost{};
            // The mark goes with the work it covers: both are committed or neither is.
            if (options_.journal && stored > 0) dm_->WriteReceiveMark(options_.journal->Id(), stored);
            dm_->CommitBurst();
            ++commits_;
            pending.clear();
            alsoStored = 0;
            // The journal is told only after the commit has returned.
            if (options_.journal && stored > 0) options_.journal->MarkStored(stored);
            return;
        } catch (const ConnectionLost&) {
        } catch (const db::FbError& e) {
            // A database error on a live connection is rethrown to DrainQueue; only a lost
            // connection is retried here.
            if (dm_->Connected() && !e.IsConnectionLost()) throw;
        }
        // Four attempts in all: attempts 0 to 3.
        if (attempt >= 3) throw db::FbError("the database connection was lost while committing");
        Reconnect();
        // The reconnect loses the uncommitted work, so the burst is redone before the commit is
        // tried again.
        Replay(pending);
    }
}

void TLodemereWorkThread::Reconnect() {
    Activity("Database connection lost; connecting again.");
    WorkLog("Database connection lost; connecting again.");
    dm_->Disconnect();
    // This text is reported when no attempt was made, either because abort was already set or
    // because reconnectTries is zero.
    std::string error = "the work thread was asked to stop";
    for (int i = 0; i < options_.reconnectTries && !AbortRequested(); ++i) {
        if (dm_->ConnectThreadDatabase(error)) {
            Activity("Database connected again.");
            return;
        }
        // Only a stop ends the pause early; arriving messages wait for it like the rest.
        std::unique_lock lock(mutex_);
        // Waits one second between attempts, or less when abort_ is set.
        wake_.wait_for(lock, std::chrono::seconds(1), [this] { return abort_; });
    }
    WorkLog("Unable to connect the work thread's database: " + error);
    // DrainQueue turns this error into carrying the burst back.
    throw db::FbError("Unable to connect the work thread's database: " + error);
}

} // namespace lodemere
