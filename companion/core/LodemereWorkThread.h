#pragma once
// The work thread: drains the channel's queue in bursts, turns every message into database work on a
// connection of its own (TDMFBThread), sends the answers to the asking plugin's window and writes activity
// lines for the main window. Between bursts it waits until the main thread's timer (or an arriving message)
// wakes it.
//
// A burst runs in one transaction with a savepoint per message: a message that fails is undone alone and
// logged with its code and sender, and the burst goes on. When the connection is lost the thread connects
// again and runs the messages of the uncommitted part of the burst again, answers held back, so none is
// dropped.
#include <atomic>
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
#include "companion/core/WorkOptions.h"
#include "companion/core/db/FbConnection.h"
#include "plugin/items/VerbageClass.h"
#include "platform/Clock.h"
#include "shared/LodemereMsgClass.h"
#include "shared/MessageCatalogue.h"

namespace lodemere {

class TLodemereWorkThread {
public:
    struct Options {
        std::string dataBaseName;
        db::Credentials credentials;
        std::filesystem::path home;      // logs/ and the augmentation files go here
        size_t maxUncommitted = 500;     // a burst commits at least this often
        int reconnectTries = 60;         // one a second while the database cannot be reached
    };

    TLodemereWorkThread(Options options, shared::TLodemereMsgClass& msgClass, const platform::Clock& clock);
    ~TLodemereWorkThread();
    TLodemereWorkThread(const TLodemereWorkThread&) = delete;
    TLodemereWorkThread& operator=(const TLodemereWorkThread&) = delete;

    // Connects the thread's data module (on the creating thread); false with the engine's text.
    bool ConnectThreadDatabase(std::string& error);
    // Starts the thread, waiting for its first wake.
    void Start();
    // Wakes the thread for a burst.
    void Resume();
    // Asks the thread to finish: it drains what is queued, commits and leaves its loop.
    void RequestStop();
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

    // True while messages wait for the database to come back.
    bool HasCarried() const;
    // Runs one burst on the calling thread (tests drive the thread's work with it).
    void DrainQueue();

private:
    struct Outbox {
        std::vector<std::pair<std::string, shared::TMessage>> replies;  // caption, message
        std::vector<std::string> activity;
    };
    struct ConnectionLost {};

    void Execute();
    void Handle(const shared::TMsgInfo& m, Outbox& out);
    void HandleGuarded(const shared::TMsgInfo& m, bool replay);
    void Commit(std::vector<shared::TMsgInfo>& pending);
    void Reconnect();
    void Replay(std::vector<shared::TMsgInfo>& pending);
    void Flush(Outbox& out);
    void Activity(const std::string& line);
    void WorkLog(const std::string& line);

    void SlotList(const shared::TMsgInfo& m, bool containerCheck, Outbox& out);
    void MassPositions(const shared::TMsgInfo& m, Outbox& out);
    void AugmentationDump(const shared::TMsgInfo& m, Outbox& out);

    Options options_;
    shared::TLodemereMsgClass& msgClass_;
    const platform::Clock& clock_;
    plimo::TVerbageClass verbage_;
    std::unique_ptr<TDMFBThread> dm_;
    shared::TSenderCaptions senders_;
    std::string currentToon_;
    std::string lastCaller_;  // the name the previous message of this burst derived from its caller
    Outbox* out_ = nullptr;   // while a message is handled: its outbox

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool resume_ = false;
    bool stopRequested_ = false;
    TWorkOptions workOptions_;
    std::vector<std::string> activity_;
    struct Carried {
        shared::TMsgInfo message;
        bool answered = false;
    };
    std::deque<Carried> carried_;
    std::thread thread_;
    std::atomic<bool> suspended_{false};
    std::atomic<bool> running_{false};
    std::atomic<std::uint64_t> handled_{0}, failed_{0}, commits_{0};
};

} // namespace lodemere
