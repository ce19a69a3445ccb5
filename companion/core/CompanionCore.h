#pragma once
// The companion without its windows: start-up, the one-second timer with its first-connection and steady
// paths, the receive journal, the receiver, the work thread, the reader of views, searches and reports,
// the sender of the answers, the activity log, the caption as data and the two-phase shutdown, which
// waits a bounded time for the queue to be stored. The main window shows what it signals; "lodemere --headless" prints it.
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/core/CompanionSettings.h"
#include "companion/core/DMFB.h"
#include "companion/core/LodemereThread.h"
#include "companion/core/LodemereWorkThread.h"
#include "companion/core/ReaderThread.h"
#include "companion/core/ReceiveJournal.h"
#include "companion/core/ReplySender.h"
#include "companion/core/PromptService.h"
#include "companion/core/WorkOptions.h"
#include "platform/MessageTransport.h"

namespace lodemere {

class TCompanionCore : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::filesystem::path home;
        platform::MessageTransport* transport = nullptr;  // null: the socket transport of the runtime folder
        int intervalMs = 1000;
        // An arriving message wakes the work thread at once, besides the timer's wake.
        bool wakeOnArrival = true;
        size_t maxUncommitted = 5000; // a burst commits at least this often (and every second)
    };
    enum class State { Starting, NotConnected, Connected, ShuttingDown, Closed };

    // The log memo keeps the newest lines, at most this many and this many bytes (each line is cut to
    // kLogLineBytes first).
    static constexpr size_t kMemoLines = 1000;
    static constexpr size_t kMemoBytes = size_t{1} << 20;
    static constexpr const char* kShutdownPrefix = "Lodemere    Shutting down. Please standby. ";
    // The timer's interval while closing, so the bound on closing is kept closely.
    static constexpr int kShutdownTickMs = 100;

    // clock is where every time the companion shows or logs comes from.
    TCompanionCore(Options options, const platform::Clock& clock, QObject* parent = nullptr);
    ~TCompanionCore() override;

    // Window creation: folders, settings, the check for another companion, then the timer. False when this
    // companion must not run (the message was shown).
    bool Start();
    // One timer tick (public so tests can drive it without an event loop).
    void Tick();
    // Asked to close: true when the window may close now.
    bool CloseQuery();
    // The "Set" button: store the connection text and connect; the threads start when they are missing.
    bool SetDatabase(const std::string& connectionText);
    // Lines of the work thread: status lines, log lines and item-information lines.
    void ShowActivity(const std::vector<std::string>& lines);
    // A line for the activity log.
    void Log(const std::string& line) { AddMemo(line); }

    // True when closing could not wait for the work thread any longer: the process must end at once
    // (std::_Exit), leaving what is not stored in the receive journal.
    bool Abandoned() const { return abandoned_; }
    // What the process should end with: 1 when it stopped because another companion serves the plugins.
    int ExitCode() const { return exitCode_; }
    TReceiveJournal* Journal() { return journal_.get(); }
    TReplySender* Replies() { return replies_.get(); }

    State GetState() const { return state_; }
    bool Connected() const { return connected_; }
    const std::string& Caption() const { return caption_; }
    const std::string& ActivityStatus() const { return activityStatus_; }
    const std::deque<std::string>& Memo() const { return memo_; }
    bool TimerActive() const { return timer_.isActive(); }

    TCompanionSettings& Settings() { return *settings_; }
    const platform::Clock& Clock() const { return clock_; }
    TDMFB& DataModule() { return *dm_; }
    TLodemereThread* LodemereThread() { return receiver_.get(); }
    TLodemereWorkThread* WorkThread() { return work_.get(); }
    TReaderThread* Reader() { return reader_.get(); }
    shared::TLodemereMsgClass* MsgClass() { return receiver_ ? &receiver_->MsgClass() : nullptr; }
    platform::MessageTransport& Transport() { return *transport_; }

    // Questions of the data module (version update, icons, the start database) and the login of a database
    // server go here; without it the answer is No and a server's login must be in the settings.
    void SetPrompts(TPromptService* prompts) { prompts_ = prompts; }
    // Developer view mode (the window's check box): shows the developer pages and lets core views be saved.
    bool ViewMode() const { return viewMode_; }
    void SetViewMode(bool on) { viewMode_ = on; }

    // "Load Start.fdb": replaces the home folder's database with a copy of the template after asking, with
    // the work thread finished first (it stores what is queued), and connects to the new database. False
    // when the user said No or it failed (the log says why).
    bool LoadStartDatabase();

    void SetWorkOptions(const TWorkOptions& options);
    const TWorkOptions& WorkOptions() const { return workOptions_; }
    std::string DataBaseName() { return settings_->DataBaseName(); }

signals:
    void CaptionChanged(const QString& caption);
    void MemoLine(const QString& line);
    void ActivityStatusChanged(const QString& status);
    void TestStatusChanged(const QString& status);
    void EngineVersionChanged(const QString& version);
    void DataBaseNameChanged(const QString& text);
    void ItemInfoLine(const QString& line);
    void ShowMessage(const QString& text);
    void ShowConfiguration();
    void CloseRequested();
    void Beep();

private:
    void SetCaption(const std::string& caption);
    void AddMemo(const std::string& line);
    void Message(const std::string& text);
    bool StartThreads();
    void FirstConnection();
    void RetryLater();
    bool StopForAnotherCompanion();
    // False when no connection was made; *loginProblem then tells whether the login is what is missing.
    bool ConnectWithLogin(bool* loginProblem = nullptr);
    void Steady();
    void DropWorkThread();
    bool OpenJournal();
    void ReportJournal();
    bool Abandon();

    Options options_;
    const platform::Clock& clock_;
    std::unique_ptr<platform::MessageTransport> ownTransport_;
    platform::MessageTransport* transport_ = nullptr;
    std::unique_ptr<TCompanionSettings> settings_;
    std::unique_ptr<TDMFB> dm_;
    std::unique_ptr<TReceiveJournal> journal_;
    std::vector<TJournalEntry> recovered_; // for the next work thread to store first
    std::unique_ptr<TLodemereThread> receiver_;
    std::unique_ptr<TReplySender> replies_;
    std::unique_ptr<TReaderThread> reader_;
    std::unique_ptr<TLodemereWorkThread> work_;
    QTimer timer_;
    State state_ = State::Starting;
    bool connected_ = false;
    bool shuttingDown_ = false;
    std::uint64_t shutdownDeadline_ = 0; // clock ticks
    bool aborted_ = false;
    bool abandoned_ = false;
    int connectTries_ = 0;             // first-connection tries that failed in a row
    bool connectFailureShown_ = false; // the failure was shown (once, not at every try)
    int exitCode_ = 0;
    std::string caption_;
    std::string activityStatus_;
    std::string engineVersion_;
    std::deque<std::string> memo_;
    size_t memoBytes_ = 0;
    TWorkOptions workOptions_;
    TPromptService* prompts_ = nullptr;
    bool viewMode_ = false;
};

// Windows-1252 bytes as a QString and back, at the edge of Qt.
QString ToQString(const std::string& bytes);
std::string FromQString(const QString& text);

} // namespace lodemere
