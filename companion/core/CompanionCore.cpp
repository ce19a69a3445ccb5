/*
 * Runs the companion's life cycle on one QTimer. Start prepares the settings, transport, folders
 * and journal and only then starts the timer; each Tick either makes the first connection, pausing
 * longer after each failed try, or, once connected, runs Steady, which wakes the work thread and
 * forwards its activity lines. StartThreads builds the receiver, reply sender, reader and work
 * thread in that order and hooks the journal and the progress answer onto the receiver's message
 * class. Closing has two phases: the first CloseQuery asks the work thread to drain and refuses,
 * and later calls poll until it stops or the deadline forces Abandon.
 */
#include "companion/core/CompanionCore.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "companion/core/Report.h"
#include "companion/core/WorkRoutes.h"
#include "companion/core/WorkTexts.h"
#include "plugin/display/DyeReference.h"
#include "platform/SocketTransport.h"
#include "shared/CodePage.h"
#include "shared/DailyLog.h"
#include "shared/TextHelpers.h"

namespace lodemere {

namespace {
// snprintf truncates instead of overflowing, so a field wider than two digits still fits the
// buffer.
std::string NowText(const platform::Clock& clock) {
    const auto now = clock.Now();
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", now.hour, now.minute, now.second);
    return buffer;
}
} // namespace

// One byte becomes one character through the code page, so n bytes always give n characters; there
// is no multi-byte decoding.
QString ToQString(const std::string& bytes) {
    QString s;
    s.reserve(static_cast<qsizetype>(bytes.size()));
    for (unsigned char c : bytes)
        s.append(QChar(static_cast<char16_t>(shared::Cp1252ToUnicode(c))));
    return s;
}

// One UTF-16 unit becomes one byte, so a character outside the basic plane, stored as a surrogate
// pair, gives two bytes.
std::string FromQString(const QString& text) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar ch : text)
        out.push_back(shared::UnicodeToCp1252(ch.unicode()));
    return out;
}

TCompanionCore::TCompanionCore(Options options, const platform::Clock& clock, QObject* parent)
    : QObject(parent), options_(std::move(options)), clock_(clock) {
    // The timer is only wired here; Start starts it once settings_ and dm_ exist, because Tick
    // dereferences both.
    timer_.setInterval(options_.intervalMs);
    connect(&timer_, &QTimer::timeout, this, &TCompanionCore::Tick);
}

TCompanionCore::~TCompanionCore() {
    timer_.stop();
    if (abandoned_) {
        // The process ends at once: the threads that would not stop are not waited for.
        (void)work_.release();
        (void)replies_.release();
        (void)receiver_.release();
        (void)journal_.release();
        return;
    }
    // Receiving stops first so no new message arrives while the work thread drains; the reply
    // sender and receiver go after it, and the database connection is closed last.
    if (receiver_) receiver_->StopReceiving();
    DropWorkThread();
    replies_.reset();
    receiver_.reset();
    if (dm_) dm_->Disconnect();
}

void TCompanionCore::SetCaption(const std::string& caption) {
    // An unchanged caption emits nothing, so the ticks that set the same caption again do not
    // flood the window.
    if (caption == caption_) return;
    caption_ = caption;
    emit CaptionChanged(ToQString(caption));
}

void TCompanionCore::AddMemo(const std::string& line) {
    // The line's cut size is counted before it is stored. The window is signalled before trimming,
    // so it gets every line even when the memo drops old ones; the loop then removes the oldest
    // until both bounds hold, e.g. the 1001st line of 10 bytes removes only the first.
    std::string shown = CutForLog(line, kLogLineBytes);
    memoBytes_ += shown.size();
    emit MemoLine(ToQString(shown));
    memo_.push_back(std::move(shown));
    while (memo_.size() > kMemoLines || memoBytes_ > kMemoBytes) {
        memoBytes_ -= memo_.front().size();
        memo_.pop_front();
    }
}

void TCompanionCore::Message(const std::string& text) {
    AddMemo(text);
    emit ShowMessage(ToQString(text));
}

bool TCompanionCore::Start() {
    SetCaption("Lodemere");
    try {
        // Every failure in Start shows a message and returns false with the timer never started,
        // so Tick cannot run on a half-built core.
        settings_ = std::make_unique<TCompanionSettings>(options_.home);
    } catch (const std::exception& e) {
        Message("Seems you do not have rights to create files. Fix and try again. (" + std::string(e.what()) + ")");
        return false;
    }
    // An injected transport is used without being owned. Otherwise an owned socket transport is
    // sized from the settings, megabytes shifted by 20 into bytes, e.g. 16 becomes 16777216.
    if (options_.transport) {
        transport_ = options_.transport;
    } else {
        platform::SocketTransport::Options o;
        o.maxConnections = static_cast<size_t>(settings_->MaxConnections());
        o.maxPartialBytes = static_cast<size_t>(settings_->ReceivingMegabytes()) << 20;
        ownTransport_ = std::make_unique<platform::SocketTransport>(o);
        transport_ = ownTransport_.get();
    }
    // One error_code serves every step: remove's failure is ignored, and create_directories sets
    // ec on each call, so each check sees only its own folder's result.
    std::error_code ec;
    const auto home = settings_->Home();
    std::filesystem::remove(home / "FullInventory.txt", ec);
    std::string failed; // every folder that could not be made, each with its reason
    for (const char* folder : {"Exports", "logs", "Dat"}) {
        std::filesystem::create_directories(home / folder, ec);
        // The first failure is preceded by a space and later ones by "; ", which gives "Unable to
        // create <path>: <reason>; <path>: <reason>.".
        if (ec) failed += (failed.empty() ? " " : "; ") + (home / folder).string() + ": " + ec.message();
    }
    if (!failed.empty()) {
        Message("Seems you do not have rights to create files. Fix and try again. Unable to create" + failed + ".");
        return false;
    }
    // The dye colour table starts from the shipped one (Dat/DCS.XML is made from it when missing).
    if (!std::filesystem::exists(home / "Dat" / "DCSStart.XML", ec))
        shared::WriteTextToFile((home / "Dat" / "DCSStart.XML").string(), plimo::ReferenceDyeTableXml());
    // This check comes before OpenJournal, so a second instance leaves the journal unopened and
    // takes none of its unfinished messages.
    if (transport_->WindowExists(shared::kCompanionWindowTitle)) {
        std::string where;
        // Only a socket transport can say where it listens; with another transport the message
        // names no folder.
        if (auto* socket = dynamic_cast<platform::SocketTransport*>(transport_)) where = " in " + socket->Folder();
        Message(std::string("Another Lodemere is already running: its window \"") + shared::kCompanionWindowTitle +
                "\" answers" + where + ". Close it first; only one companion can serve the plugins.");
        return false;
    }
    if (!OpenJournal()) return false;
    // The data module reaches the window only through these hooks: confirm answers false without a
    // prompt service, and viewMode reads the flag at each call, so a later change of the check box
    // takes effect.
    TDMFB::Hooks hooks;
    hooks.caption = [this](const std::string& c) { SetCaption(c); };
    hooks.confirm = [this](const std::string& title, const std::string& question) {
        return prompts_ && prompts_->Confirm(title, question);
    };
    hooks.log = [this](const std::string& l) { AddMemo(l); };
    hooks.message = [this](const std::string& text) { Message(text); };
    hooks.viewMode = [this] { return viewMode_; };
    dm_ = std::make_unique<TDMFB>(*settings_, hooks);
    state_ = State::Starting;
    timer_.start();
    return true;
}

bool TCompanionCore::OpenJournal() {
    // With the journal off, recovered_ stays empty and nothing is stored first.
    if (!settings_->JournalEnabled()) {
        AddMemo("The receive journal is off (section [Journal], Enabled=0): a message is answered as soon as it is "
                "queued, and one not stored yet is lost when the companion stops unexpectedly.");
        return true;
    }
    TReceiveJournal::Options o;
    o.folder = settings_->Home() / "journal";
    o.maxBytes = static_cast<std::uint64_t>(settings_->JournalMaxMegabytes()) << 20;
    try {
        journal_ = std::make_unique<TReceiveJournal>(o);
    } catch (const std::exception& e) {
        Message(std::string("Unable to open the receive journal: ") + e.what() +
                ". Free the folder or the disk, or turn the journal off with Enabled=0 in section [Journal] of " +
                settings_->IniFileName().string() + ".");
        return false;
    }
    for (const auto& note : journal_->TakeOpenNotes()) AddMemo(note);
    // The unfinished entries wait in recovered_ until StartThreads hands them to the first work
    // thread.
    recovered_ = journal_->TakeUnfinished();
    if (!recovered_.empty())
        AddMemo(std::to_string(recovered_.size()) +
                " messages received before the companion last stopped are not stored yet; they are stored first.");
    return true;
}

void TCompanionCore::ReportJournal() {
    // A refusal count goes both to the memo and to the daily log; the reply sender's notes go only
    // to the memo.
    if (journal_) {
        const auto refused = journal_->TakeRefusals();
        if (refused.count > 0) {
            const std::string line = std::to_string(refused.count) + " messages from plugins were refused: " +
                                     refused.reason + ". Their senders were told the send failed.";
            AddMemo(line);
            shared::WriteDailyLog((settings_->Home() / "logs" / "Lodemere").string(), line, clock_);
        }
    }
    if (replies_)
        for (const auto& note : replies_->TakeNotes()) AddMemo(note);
}

void TCompanionCore::SetWorkOptions(const TWorkOptions& options) {
    workOptions_ = options;
    if (work_) work_->SetWorkOptions(options);
}

void TCompanionCore::Tick() {
    try {
        // Shutdown is checked first, so a closing companion neither reconnects nor polls. An
        // exception is only logged, and the next tick runs as usual.
        if (shuttingDown_) {
            emit CloseRequested();
            return;
        }
        if (!connected_) {
            FirstConnection();
            return;
        }
        Steady();
    } catch (const std::exception& e) {
        AddMemo(std::string("Exception in Timer1Timer ") + e.what());
    }
}

// The first connection and, while it fails, the next tries: the pause between them grows from one second
// to a minute, and the log says when the next one comes. Only a missing or refused login waits for "Set".
// A companion that finds another one serving the plugins meanwhile stops.
void TCompanionCore::FirstConnection() {
    // The timer stays stopped for this attempt, which may wait on a login prompt, so no tick fires
    // until the attempt sets the next interval.
    timer_.stop();
    emit DataBaseNameChanged(ToQString(settings_->DataBaseName()));
    bool loginProblem = false;
    if (!dm_->Connected()) ConnectWithLogin(&loginProblem);
    if (!dm_->Connected()) {
        state_ = State::NotConnected;
        SetCaption("Lodemere not Connected");
        if (StopForAnotherCompanion()) return;
        if (!connectFailureShown_) {
            connectFailureShown_ = true;
            emit ShowConfiguration();
            Message(TDMFB::kUnableToConnect);
        }
        // After a login problem the timer is not restarted; only SetDatabase starts it again.
        if (!loginProblem) RetryLater();
        return;
    }
    if (!StartThreads()) {
        if (!StopForAnotherCompanion()) RetryLater();
        return;
    }
    // A success clears the backoff and returns the timer to its normal interval.
    connectTries_ = 0;
    connectFailureShown_ = false;
    timer_.setInterval(options_.intervalMs);
    timer_.start();
}

void TCompanionCore::RetryLater() {
    // Try k waits 2^min(k,6) seconds, capped at 60: 1, 2, 4, 8, 16, 32, then 60 from the seventh
    // try on, since 64 is clamped. Capping k also keeps the shift from overflowing however many
    // tries fail.
    const int seconds = std::min(60, 1 << std::min(connectTries_, 6));
    ++connectTries_;
    AddMemo("Unable to connect to " + settings_->DataBaseName() + "; trying again in " + std::to_string(seconds) +
            " s.");
    timer_.setInterval(seconds * 1000);
    timer_.start();
}

bool TCompanionCore::StopForAnotherCompanion() {
    // A running receiver means this instance owns the window, so a window found then is its own; a
    // window only counts as another companion's while no receiver of this one runs.
    if ((receiver_ && receiver_->Running()) || !transport_->WindowExists(shared::kCompanionWindowTitle))
        return false;
    std::string where;
    if (auto* socket = dynamic_cast<platform::SocketTransport*>(transport_)) where = " in " + socket->Folder();
    Message(std::string("Another Lodemere is already running: its window \"") + shared::kCompanionWindowTitle +
            "\" answers" + where + ". This one stops; only one companion can serve the plugins.");
    // The exit code tells the caller that this instance stopped for the other one.
    exitCode_ = 1;
    emit CloseRequested();
    return true;
}

// A database server has no built-in login: when the settings and the environment hold no password the
// window asks for one (again when the server refuses it) and the settings keep it once it connects; the
// companion without windows says where to put it.
bool TCompanionCore::ConnectWithLogin(bool* loginProblem) {
    const std::string text = settings_->DataBaseName();
    // Only a remote server can ask for a login. The first attempt uses the kept credentials (login
    // stays empty) unless the server has no kept password; every later attempt asks. Example: a
    // server refuses the kept password, so attempt 1 asks again, showing the refusal's detail.
    const bool server = db::ParseConnectionText(text).remote;
    std::string problem;
    // Marks the missing login for the caller when asked to and gives false, so FirstConnection
    // waits for "Set" instead of retrying.
    const auto noLogin = [loginProblem] {
        if (loginProblem) *loginProblem = true;
        return false;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::optional<db::Credentials> login;
        const db::Credentials kept = settings_->DatabaseCredentials();
        if (server && (attempt > 0 || kept.password.empty())) {
            if (!prompts_) {
                AddMemo("The database server of " + text + " needs a login: set User and Password in section "
                        "[Database] of " + settings_->IniFileName().string() +
                        ", or the environment's LODEMERE_DB_USER and LODEMERE_DB_PASSWORD.");
                return noLogin();
            }
            const auto answer = prompts_->Login(
                "Database login", problem.empty() ? "The database server " + text + " needs a user and password."
                                                  : "The server refused the login: " + problem,
                kept.user);
            if (!answer) return noLogin();
            login = db::Credentials{answer->user, answer->password, kept.role};
        }
        const auto r = dm_->ConnectDatabase(true, login ? &*login : nullptr);
        if (dm_->Connected()) {
            // Kept in the owner-only settings for the next start.
            if (login) settings_->SetDatabaseCredentials(*login);
            return true;
        }
        if (!r.detail.empty()) AddMemo("Connect failed: " + r.detail);
        // A local database, or a failure other than a refused login, returns at once without
        // marking a login problem, so FirstConnection keeps retrying it.
        if (!server || !r.loginRefused) return false;
        problem = r.detail;
    }
    // Three refused logins count as a login problem.
    return noLogin();
}

bool TCompanionCore::StartThreads() {
    // Set before the receiver starts and reset below when its window cannot open.
    connected_ = true;
    SetCaption("Lodemere Connected");
    // The receiver and its admit hook are made once and kept across reconnects. captions lives
    // inside the lambda and accumulates over every admitted message; a message whose route stores
    // nothing is admitted without a journal entry, and the others are admitted only as far as
    // Append answers true.
    if (!receiver_) {
        receiver_ = std::make_unique<TLodemereThread>(*transport_, clock_);
        // Every message that stores something is in the journal before its sender is answered. The
        // journal keeps the caption each sender had announced with it, for storing it after a restart.
        if (journal_) {
            receiver_->MsgClass().SetAdmit(
                [journal = journal_.get(), captions = shared::TSenderCaptions()](shared::TMsgInfo& m) mutable {
                    captions.Apply(m);
                    if (!WorkRouteStores(m.Code)) return true;
                    return journal->Append(m, captions.Caption(m.Sender));
                });
        }
    }
    std::string error;
    if (!receiver_->Start(&error)) {
        Message("Unable to open the window \"" + std::string(shared::kCompanionWindowTitle) + "\": " + error +
                ". Another Lodemere may be running; close it first.");
        connected_ = false;
        state_ = State::NotConnected;
        SetCaption("Lodemere not Connected");
        return false;
    }
    auto& msg = receiver_->MsgClass();
    // The log name and the enabling come after Start succeeds and are set again at each call.
    msg.SetLogBaseName((settings_->Home() / "logs" / "Lodemere").string());
    msg.SetEnabled(true);
    // The reply sender and the divert are made once as well. The divert consumes every
    // progress-code message by answering true, but posts the queue count only when the text starts
    // with the report-window prefix.
    if (!replies_) {
        replies_ = std::make_unique<TReplySender>(msg);
        // "lodemere --report" asks how far the queue in front of its report has come; it is answered at
        // once, however long the queue.
        msg.SetDivert([replies = replies_.get(), &msg](const shared::TMsgInfo& m) {
            if (m.Code != kReportProgressCode) return false;
            if (m.Text.rfind(kReportWindowPrefix, 0) == 0)
                replies->Post(m.Text, {kReportProgressCode, std::to_string(msg.Count())});
            return true;
        });
    }
    // A work thread that started and then ended is dropped so a fresh one is built below; what it
    // carried goes into recovered_ first.
    if (work_ && work_->Started() && !work_->Running()) DropWorkThread();
    if (!work_) {
        TReaderThread::Options ro;
        ro.dataBaseName = settings_->DataBaseName();
        // The open connection's credentials, which may be the ones just prompted for, are
        // preferred over the settings'. The reader is built first because the work thread's
        // options hold a pointer to it.
        ro.credentials = dm_->Connection().IsOpen() ? dm_->Connection().GetCredentials() : settings_->DatabaseCredentials();
        ro.home = settings_->Home();
        ro.limits.timeLimit = std::chrono::seconds(settings_->QueryTimeLimitSeconds());
        ro.limits.rowCap = static_cast<size_t>(settings_->ResultRowCap());
        ro.replies = replies_.get();
        reader_ = std::make_unique<TReaderThread>(ro, msg, clock_);
        reader_->Start();
        TLodemereWorkThread::Options wo;
        wo.dataBaseName = settings_->DataBaseName();
        wo.credentials = dm_->Connection().IsOpen() ? dm_->Connection().GetCredentials() : settings_->DatabaseCredentials();
        wo.home = settings_->Home();
        wo.maxUncommitted = options_.maxUncommitted;
        wo.limits.timeLimit = std::chrono::seconds(settings_->QueryTimeLimitSeconds());
        wo.limits.rowCap = static_cast<size_t>(settings_->ResultRowCap());
        wo.journal = journal_.get();
        wo.replies = replies_.get();
        wo.reader = reader_.get();
        work_ = std::make_unique<TLodemereWorkThread>(wo, msg, clock_);
        work_->SetWorkOptions(workOptions_);
        // A failed thread connection is only logged; the thread still starts and connects again
        // when woken.
        if (!work_->ConnectThreadDatabase(error)) AddMemo("Work thread: " + error + "; it connects again when woken.");
        // The recovered entries are handed over before Start so they are stored ahead of new
        // messages; clear leaves the moved-from vector empty for the next use.
        work_->Recover(std::move(recovered_));
        recovered_.clear();
        work_->Start();
        if (work_->HasCarried()) work_->Resume();
        if (options_.wakeOnArrival) {
            TLodemereWorkThread* w = work_.get();
            // The lambda holds a raw pointer to the work thread, which is why DropWorkThread
            // clears this notify before the thread is destroyed.
            msg.SetNotify([w](const std::string&, uint8_t, const std::string&) { w->Resume(); });
        }
    }
    engineVersion_ = dm_->EngineVersion();
    state_ = State::Connected;
    SetCaption("Lodemere");
    AddMemo(std::string("Connected to ") + settings_->DataBaseName() + "; \"" + shared::kCompanionWindowTitle +
            "\" is receiving.");
    return true;
}

void TCompanionCore::DropWorkThread() {
    if (!work_) return;
    // Clearing the notify first stops arrivals from waking a thread that is being destroyed.
    // Activity is taken before and after Stop so the lines written while stopping still reach the
    // memo.
    if (receiver_) receiver_->MsgClass().SetNotify(nullptr);
    ShowActivity(work_->TakeActivity());
    work_->Stop();
    ShowActivity(work_->TakeActivity());
    // What it could not store goes first for the next work thread (it is still in the journal).
    auto left = work_->TakeCarried();
    // Inserting at the front puts the carried messages ahead of any older recovered ones.
    recovered_.insert(recovered_.begin(), std::make_move_iterator(left.begin()), std::make_move_iterator(left.end()));
    work_.reset();
    // The reader goes with the work thread that fed it (a read that runs is cancelled).
    if (reader_) {
        reader_->Stop();
        ShowActivity(reader_->TakeActivity());
        reader_.reset();
    }
}

void TCompanionCore::Steady() {
    // With a blank database name the steady tick does nothing.
    if (shared::IsBlank(settings_->DataBaseName())) return;
    emit EngineVersionChanged(ToQString("FB: " + engineVersion_));
    std::vector<std::string> lines;
    auto& msg = receiver_->MsgClass();
    if (work_) {
        lines = work_->TakeActivity();
        // The thread is resumed only when it is suspended and there is something to store: a
        // queued message or carried work.
        if ((msg.Count() > 0 || work_->HasCarried()) && work_->Suspended()) work_->Resume();
    }
    if (reader_) {
        auto read = reader_->TakeActivity();
        lines.insert(lines.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    }
    if (!lines.empty()) ShowActivity(lines);
    ReportJournal();
    emit TestStatusChanged(ToQString("Test " + NowText(clock_) + " " + std::to_string(msg.Count())));
    // The window check runs at every tick, so a lost window beeps and logs once per second until
    // it answers again.
    if (!msg.WindowExists(shared::kCompanionWindowTitle)) {
        emit Beep();
        AddMemo("Pipe has failed");
    }
}

void TCompanionCore::ShowActivity(const std::vector<std::string>& lines) {
    try {
        const size_t queued = receiver_ ? receiver_->MsgClass().Count() : 0;
        std::string status;
        for (const auto& line : lines) {
            // "Activity:" lines are not logged; only the last one in the batch becomes the status,
            // rebuilt from the queue count, the rest of the line and the time. Example: "Activity:
            // 3 stored" with 5 queued gives "Activity: 5 3 stored 12:00:01", because substr(9)
            // keeps the leading space.
            if (shared::StartsWithText("Activity:", line)) {
                status = "Activity: " + std::to_string(queued) + line.substr(9) + " " + NowText(clock_);
                continue;
            }
            if (shared::IsBlank(line)) continue;
            AddMemo(line);
            // Blank lines were skipped above, so line[0] exists; a line starting with '*' also
            // goes to the item information without its star.
            if (line[0] == '*') emit ItemInfoLine(ToQString(line.substr(1)));
        }
        if (!status.empty()) {
            activityStatus_ = status;
            emit ActivityStatusChanged(ToQString(status));
        }
    } catch (const std::exception&) {
        // The batch is dropped.
    }
}

// The "Set" button. A text that cannot be connected to is not kept: the companion stays on the database it
// had (or goes on trying it), and the next start uses that one.
bool TCompanionCore::SetDatabase(const std::string& connectionText) {
    const std::string previous = settings_->DataBaseName();
    const bool wasConnected = dm_->Connected();
    // The current connection is closed first so ConnectWithLogin connects to the new text.
    if (wasConnected) dm_->Disconnect();
    settings_->SetDataBaseName(connectionText);
    if (!ConnectWithLogin()) {
        // The previous text is restored and the window shown it. A reconnect to it uses no
        // prompted login; when that fails too, the first-connection loop takes over through
        // RetryLater.
        settings_->SetDataBaseName(previous);
        emit DataBaseNameChanged(ToQString(previous));
        Message("Not able to connect.");
        if (wasConnected) {
            const auto r = dm_->ConnectDatabase();
            if (dm_->Connected()) {
                AddMemo("Still connected to " + previous + ".");
            } else {
                AddMemo("Unable to connect to " + previous + " again: " + r.detail);
                connected_ = false;
                state_ = State::NotConnected;
                SetCaption("Lodemere not Connected");
                RetryLater();
            }
        }
        return false;
    }
    Message("You are now connected.");
    // A work thread on another database is finished first (it drains what is queued).
    if (work_ && work_->DataBaseName() != settings_->DataBaseName()) DropWorkThread();
    if (!StartThreads()) return false;
    connectTries_ = 0;
    connectFailureShown_ = false;
    timer_.setInterval(options_.intervalMs);
    timer_.start();
    return true;
}

bool TCompanionCore::LoadStartDatabase() {
    std::error_code ec;
    const bool exists = std::filesystem::exists(settings_->DefaultDatabaseFile(), ec);
    // The question is asked only when the file exists; without a prompt service the answer is No
    // and nothing changes.
    if (exists && !(prompts_ && prompts_->Confirm("Confirmation", "You will loose all your data. Continue?")))
        return false;
    // The work thread holds the file open: it stores what is queued and goes first.
    DropWorkThread();
    dm_->Disconnect();
    bool created = false;
    for (const auto& line : dm_->CreateDatabaseFromTemplate(true)) {
        AddMemo(line);
        // The result is true only when the connection and the threads came up and the data module
        // reported the line "Created database.".
        created = created || line == "Created database.";
    }
    emit DataBaseNameChanged(ToQString(settings_->DataBaseName()));
    const auto r = dm_->ConnectDatabase();
    if (!dm_->Connected()) {
        if (!r.detail.empty()) AddMemo("Connect failed: " + r.detail);
        connected_ = false;
        state_ = State::NotConnected;
        SetCaption("Lodemere not Connected");
        emit ShowConfiguration();
        return false;
    }
    if (!StartThreads()) return false;
    // The timer is started only when not active, so a running interval is kept.
    if (!timer_.isActive()) timer_.start();
    return created;
}

bool TCompanionCore::CloseQuery() {
    // First phase: it always refuses. The deadline comes from the settings, or 10 s without them.
    // The 100 ms timer keeps emitting CloseRequested from Tick, which brings the later phases
    // here.
    if (!shuttingDown_) {
        shuttingDown_ = true;
        state_ = State::ShuttingDown;
        const int seconds = settings_ ? settings_->ShutdownSeconds() : 10;
        shutdownDeadline_ = clock_.TickCount() + static_cast<std::uint64_t>(seconds) * 1000;
        SetCaption(std::string(kShutdownPrefix) + " Begin shutdown of processes");
        // Stop accepting first: a plugin's send now fails at once instead of waiting on a closing companion.
        if (receiver_) receiver_->StopReceiving();
        // The work thread drains what was queued before it leaves.
        if (work_) {
            work_->RequestStop();
            work_->Resume();
        }
        timer_.setInterval(kShutdownTickMs);
        if (!timer_.isActive()) timer_.start();
        return false;
    }
    // Later phases: a suspended thread is asked to stop and woken again so it sees the request.
    // With a 10 s bound, Abort comes at 9 s and Abandon at 10 s, the latter only after Abort was
    // sent.
    const std::uint64_t now = clock_.TickCount();
    std::string status;
    if (work_ && work_->Started()) {
        status = " Work processes";
        if (work_->Suspended()) {
            status = " Suspended processes";
            work_->RequestStop();
            work_->Resume();
        }
        if (work_->Running()) {
            ShowActivity(work_->TakeActivity());
            // A second before the bound the thread is told to go; at the bound it is left behind.
            if (!aborted_ && now + 1000 >= shutdownDeadline_) {
                aborted_ = true;
                AddMemo("Closing does not wait any longer: what is not stored stays in the receive journal.");
                work_->Abort();
            }
            if (aborted_ && now >= shutdownDeadline_) return Abandon();
            SetCaption(kShutdownPrefix + status);
            return false;
        }
        // The thread has ended; the status names the processes that ran.
        status = " Running processes";
    }
    timer_.stop();
    if (receiver_) receiver_->StopReceiving();
    DropWorkThread();
    if (replies_) {
        // The reply sender gets the time left before the deadline, or 0 once past it; answers
        // still pending then force Abandon.
        const auto left = shutdownDeadline_ > clock_.TickCount() ? shutdownDeadline_ - clock_.TickCount() : 0;
        if (!replies_->Stop(std::chrono::milliseconds(left))) {
            AddMemo("Some answers to plugins were not sent: their plugins did not take them.");
            if (!replies_->Idle()) return Abandon();
        }
        ReportJournal();
    }
    // What the journal still holds unstored is stored at the next start through OpenJournal.
    if (journal_ && journal_->UnstoredCount() > 0)
        AddMemo(std::to_string(journal_->UnstoredCount()) +
                " messages are not stored yet; they stay in the receive journal and are stored at the next start.");
    if (dm_) dm_->Disconnect();
    SetCaption(kShutdownPrefix + status);
    state_ = State::Closed;
    return true;
}

// The journal is synced so its entries are on disk before the process ends without joining
// threads. The answer is true so the window closes, and the destructor then takes its release path
// because abandoned_ is set.
bool TCompanionCore::Abandon() {
    timer_.stop();
    abandoned_ = true;
    std::string line = "The work thread did not stop in time; the companion ends without it.";
    if (journal_) {
        journal_->Sync();
        line += " " + std::to_string(journal_->UnstoredCount()) +
                " messages are not stored; they stay in the receive journal and are stored at the next start.";
    }
    AddMemo(line);
    if (settings_) shared::WriteDailyLog((settings_->Home() / "logs" / "Lodemere").string(), line, clock_);
    state_ = State::Closed;
    return true;
}

} // namespace lodemere
