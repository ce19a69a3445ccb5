#pragma once
// The work thread: drains the channel's queue in bursts, turns every message into database work on a
// connection of its own (TDMFBThread), hands the answers to the reply sender and writes activity lines for
// the main window. Between bursts it waits until the main thread's timer (or an arriving message) wakes
// it. What each code does is in the handlers of WorkRoutes.h; this class runs them, except the reads
// (views, searches, reports), which it hands to the reader in their turn.
//
// A burst runs in one transaction with a savepoint per message: a message that fails is undone alone and
// logged with its code and sender, and the burst goes on. Each commit also writes the receive journal's
// stored mark, and once committed the journal is told, so a message is stored exactly once however the
// companion ends. When the connection is lost the thread connects again and runs the messages of the
// uncommitted part of the burst again, answers held back, so none is dropped; while the database cannot be
// reached they wait, in order, for the next burst. A message that meets another connection's work (a
// second companion on the same database server) is undone, the burst so far committed, and the message
// run again after a short pause.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "companion/core/DMFBThread.h"
#include "companion/core/ReaderThread.h"
#include "companion/core/ReceiveJournal.h"
#include "companion/core/ReplySender.h"
#include "companion/core/WorkContext.h"
#include "companion/core/WorkOptions.h"
#include "companion/core/db/FbConnection.h"
#include "companion/core/db/FbWatchdog.h"
#include "plugin/items/VerbageClass.h"
#include "platform/Clock.h"
#include "shared/LodemereMsgClass.h"

namespace lodemere {

class TLodemereWorkThread {
public:
    struct Options {
        std::string dataBaseName;
        db::Credentials credentials;
        std::filesystem::path home;      // logs/ and the augmentation files go here
        // A burst commits at least every maxUncommitted messages and every maxBurstMs while it runs. Each
        // commit writes the pages it touched synchronously, so fewer commits store a long scan faster.
        size_t maxUncommitted = 5000;
        std::uint64_t maxBurstMs = 1000;
        int reconnectTries = 60;         // one a second while the database cannot be reached
        TQueryLimits limits;             // views, searches and reports
        TReceiveJournal* journal = nullptr; // told what each commit stored; null: no journal
        TReplySender* replies = nullptr;    // null: answers are sent from the work thread itself
        TReaderThread* reader = nullptr;    // views, searches, reports; null: they run on this thread
    };

    TLodemereWorkThread(Options options, shared::TLodemereMsgClass& msgClass, const platform::Clock& clock);
    ~TLodemereWorkThread();
    TLodemereWorkThread(const TLodemereWorkThread&) = delete;
    TLodemereWorkThread& operator=(const TLodemereWorkThread&) = delete;

    // Connects the thread's data module (on the creating thread); false with the engine's text.
    bool ConnectThreadDatabase(std::string& error);
    // Messages to store before anything queued: those an earlier run left in the receive journal, or those
    // an earlier work thread could not store. Their answers are not sent; those the database already holds
    // (by the journal's stored mark) are skipped. Call before Start.
    void Recover(std::vector<TJournalEntry> entries);
    // Starts the thread, waiting for its first wake.
    void Start();
    // Wakes the thread for a burst.
    void Resume();
    // Asks the thread to finish: it stores what is queued, commits and leaves its loop. While the database
    // cannot be reached it keeps trying until Abort.
    void RequestStop();
    // Asks the thread to leave now: it commits what its burst holds when it can and stops at the next
    // message or reconnect pause. What is not stored stays in the receive journal.
    void Abort();
    // Waits for the thread to leave its loop and disconnects.
    void Stop();

    const std::string& DataBaseName() const { return options_.dataBaseName; }
    bool Started() const { return thread_.joinable(); }
    bool Suspended() const { return suspended_.load(); }
    bool Running() const { return running_.load(); }
    // The activity lines since the last call.
    std::vector<std::string> TakeActivity();
    void SetWorkOptions(const TWorkOptions& options);
    TWorkOptions WorkOptions() const;

    // Called on the thread after each message has been handled (for tests that disturb a burst).
    std::function<void(const shared::TMsgInfo&)> AfterMessage;
    // Counters for tests and the benchmark.
    std::uint64_t Handled() const { return handled_.load(); }
    std::uint64_t Failed() const { return failed_.load(); }
    std::uint64_t Commits() const { return commits_.load(); }
    // Messages (or bursts) run again because another connection's work stood in their way.
    std::uint64_t Conflicts() const { return conflicts_.load(); }

    // True while messages wait for the database to come back (or to be recovered).
    bool HasCarried() const;
    size_t CarriedCount() const;
    // After Stop: what the thread could not store, in order, for the next work thread.
    std::vector<TJournalEntry> TakeCarried();
    // Runs one burst on the calling thread (tests drive the thread's work with it).
    void DrainQueue();

private:
    struct ConnectionLost {};
    struct Conflict {
        std::string what;
    };
    // A message met another connection's work this many times in a row: it is given up and logged.
    static constexpr int kConflictTries = 10;
    struct Carried {
        shared::TMsgInfo message;
        bool answered = false;   // its answers went out already (or belong to an earlier run)
        std::string caption;     // the sender's caption when it arrived, for recovered messages
    };

    void Execute();
    void Dispatch(const shared::TMsgInfo& m, TWorkOutbox& out);
    void HandOver(const shared::TMsgInfo& m);
    void HandleGuarded(const shared::TMsgInfo& m, bool replay);
    void Commit(std::vector<shared::TMsgInfo>& pending, std::uint64_t& alsoStored);
    void Reconnect();
    void ConflictPause(int tries);
    void Replay(std::vector<shared::TMsgInfo>& pending);
    void Flush(TWorkOutbox& out);
    bool SkipStored(const Carried& c);
    void Activity(const std::string& line);
    void WorkLog(const std::string& line);
    bool AbortRequested() const;

    Options options_;
    shared::TLodemereMsgClass& msgClass_;
    const platform::Clock& clock_;
    plimo::TVerbageClass verbage_;
    std::unique_ptr<TDMFBThread> dm_;
    db::FbWatchdog watchdog_;
    TWorkState state_;
    TWorkOutbox* out_ = nullptr; // while a message is handled: its outbox
    std::uint64_t dbMark_ = 0;   // the database's stored mark for the journal, read once per connection
    bool dbMarkRead_ = false;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool resume_ = false;
    bool stopRequested_ = false;
    bool abort_ = false;
    TWorkOptions workOptions_;
    std::vector<std::string> activity_;
    std::deque<Carried> carried_;
    std::thread thread_;
    std::atomic<bool> suspended_{false};
    std::atomic<bool> running_{false};
    std::atomic<std::uint64_t> handled_{0}, failed_{0}, commits_{0}, conflicts_{0};
};

} // namespace lodemere
