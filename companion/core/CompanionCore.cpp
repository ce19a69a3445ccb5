#include "companion/core/CompanionCore.h"

#include <cstdio>
#include <filesystem>

#include "platform/SocketTransport.h"
#include "shared/CodePage.h"
#include "shared/TextHelpers.h"

namespace lodemere {

namespace {
std::string NowText(const platform::Clock& clock) {
    const auto now = clock.Now();
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", now.hour, now.minute, now.second);
    return buffer;
}
} // namespace

QString ToQString(const std::string& bytes) {
    QString s;
    s.reserve(static_cast<qsizetype>(bytes.size()));
    for (unsigned char c : bytes)
        s.append(QChar(static_cast<char16_t>(shared::Cp1252ToUnicode(c))));
    return s;
}

std::string FromQString(const QString& text) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar ch : text)
        out.push_back(shared::UnicodeToCp1252(ch.unicode()));
    return out;
}

TCompanionCore::TCompanionCore(Options options, const platform::Clock& clock, QObject* parent)
    : QObject(parent), options_(std::move(options)), clock_(clock) {
    timer_.setInterval(options_.intervalMs);
    connect(&timer_, &QTimer::timeout, this, &TCompanionCore::Tick);
}

TCompanionCore::~TCompanionCore() {
    timer_.stop();
    if (receiver_) receiver_->StopReceiving();
    DropWorkThread();
    receiver_.reset();
    if (dm_) dm_->Disconnect();
}

void TCompanionCore::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    emit CaptionChanged(ToQString(caption));
}

void TCompanionCore::AddMemo(const std::string& line) {
    memo_.push_back(line);
    while (memo_.size() > kMemoLines) memo_.pop_front();
    emit MemoLine(ToQString(line));
}

void TCompanionCore::Message(const std::string& text) {
    AddMemo(text);
    emit ShowMessage(ToQString(text));
}

bool TCompanionCore::Start() {
    if (options_.transport) {
        transport_ = options_.transport;
    } else {
        ownTransport_ = std::make_unique<platform::SocketTransport>();
        transport_ = ownTransport_.get();
    }
    SetCaption("Lodemere");
    try {
        settings_ = std::make_unique<TCompanionSettings>(options_.home);
    } catch (const std::exception& e) {
        Message("Seems you do not have rights to create files. Fix and try again. (" + std::string(e.what()) + ")");
        return false;
    }
    std::error_code ec;
    const auto home = settings_->Home();
    std::filesystem::remove(home / "FullInventory.txt", ec);
    std::filesystem::create_directories(home / "Exports", ec);
    std::filesystem::create_directories(home / "logs", ec);
    if (ec) {
        Message("Seems you do not have rights to create files. Fix and try again.");
        return false;
    }
    if (transport_->WindowExists(shared::kCompanionWindowTitle)) {
        std::string where;
        if (auto* socket = dynamic_cast<platform::SocketTransport*>(transport_)) where = " in " + socket->Folder();
        Message(std::string("Another Lodemere is already running: its window \"") + shared::kCompanionWindowTitle +
                "\" answers" + where + ". Close it first; only one companion can serve the plugins.");
        return false;
    }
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

void TCompanionCore::SetWorkOptions(const TWorkOptions& options) {
    workOptions_ = options;
    if (work_) work_->SetWorkOptions(options);
}

void TCompanionCore::Tick() {
    try {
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

void TCompanionCore::FirstConnection() {
    timer_.stop();
    emit DataBaseNameChanged(ToQString(settings_->DataBaseName()));
    if (!dm_->Connected()) {
        const auto r = dm_->ConnectDatabase();
        if (!r.detail.empty()) AddMemo("Connect failed: " + r.detail);
    }
    if (!dm_->Connected()) {
        state_ = State::NotConnected;
        SetCaption("Lodemere not Connected");
        emit ShowConfiguration();
        Message(TDMFB::kUnableToConnect);
        return;
    }
    if (!StartThreads()) return;
    timer_.start();
}

bool TCompanionCore::StartThreads() {
    connected_ = true;
    SetCaption("Lodemere Connected");
    if (!receiver_) receiver_ = std::make_unique<TLodemereThread>(*transport_, clock_);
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
    msg.SetLogBaseName((settings_->Home() / "logs" / "Lodemere").string());
    msg.SetEnabled(true);
    if (work_ && work_->Started() && !work_->Running()) DropWorkThread();
    if (!work_) {
        TLodemereWorkThread::Options wo;
        wo.dataBaseName = settings_->DataBaseName();
        wo.credentials = settings_->DatabaseCredentials();
        wo.home = settings_->Home();
        wo.maxUncommitted = options_.maxUncommitted;
        work_ = std::make_unique<TLodemereWorkThread>(wo, msg, clock_);
        work_->SetWorkOptions(workOptions_);
        if (!work_->ConnectThreadDatabase(error)) AddMemo("Work thread: " + error + "; it connects again when woken.");
        work_->Start();
        if (options_.wakeOnArrival) {
            TLodemereWorkThread* w = work_.get();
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
    if (receiver_) receiver_->MsgClass().SetNotify(nullptr);
    ShowActivity(work_->TakeActivity());
    work_->Stop();
    ShowActivity(work_->TakeActivity());
    work_.reset();
}

void TCompanionCore::Steady() {
    if (shared::IsBlank(settings_->DataBaseName())) return;
    emit EngineVersionChanged(ToQString("FB: " + engineVersion_));
    std::vector<std::string> lines;
    auto& msg = receiver_->MsgClass();
    if (work_) {
        lines = work_->TakeActivity();
        if ((msg.Count() > 0 || work_->HasCarried()) && work_->Suspended()) work_->Resume();
    }
    if (!lines.empty()) ShowActivity(lines);
    emit TestStatusChanged(ToQString("Test " + NowText(clock_) + " " + std::to_string(msg.Count())));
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
            if (shared::StartsWithText("Activity:", line)) {
                status = "Activity: " + std::to_string(queued) + line.substr(9) + " " + NowText(clock_);
                continue;
            }
            if (shared::IsBlank(line)) continue;
            AddMemo(line);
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

bool TCompanionCore::SetDatabase(const std::string& connectionText) {
    if (dm_->Connected()) dm_->Disconnect();
    settings_->SetDataBaseName(connectionText);
    const auto r = dm_->ConnectDatabase();
    if (!dm_->Connected()) {
        if (!r.detail.empty()) AddMemo("Connect failed: " + r.detail);
        Message("Not able to connect.");
        return false;
    }
    Message("You are now connected.");
    // A work thread on another database is finished first (it drains what is queued).
    if (work_ && work_->DataBaseName() != settings_->DataBaseName()) DropWorkThread();
    if (!StartThreads()) return false;
    timer_.start();
    return true;
}

bool TCompanionCore::LoadStartDatabase() {
    std::error_code ec;
    const bool exists = std::filesystem::exists(settings_->DefaultDatabaseFile(), ec);
    if (exists && !(prompts_ && prompts_->Confirm("Confirmation", "You will loose all your data. Continue?")))
        return false;
    // The work thread holds the file open: it stores what is queued and goes first.
    DropWorkThread();
    dm_->Disconnect();
    bool created = false;
    for (const auto& line : dm_->CreateDatabaseFromTemplate(true)) {
        AddMemo(line);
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
    if (!timer_.isActive()) timer_.start();
    return created;
}

bool TCompanionCore::CloseQuery() {
    if (!shuttingDown_) {
        shuttingDown_ = true;
        state_ = State::ShuttingDown;
        SetCaption(std::string(kShutdownPrefix) + " Begin shutdown of processes");
        // Stop accepting first: a plugin's send now fails at once instead of waiting on a closing companion.
        if (receiver_) receiver_->StopReceiving();
        // The work thread drains what was queued before it leaves.
        if (work_) {
            work_->RequestStop();
            work_->Resume();
        }
        if (!timer_.isActive()) timer_.start();
        return false;
    }
    SetCaption(kShutdownPrefix);
    std::string status;
    if (work_ && work_->Started()) {
        status = " Work processes";
        if (work_->Suspended()) {
            status = " Suspended processes";
            work_->RequestStop();
            work_->Resume();
        }
        if (work_->Running()) {
            SetCaption(kShutdownPrefix + status);
            return false;
        }
        status = " Running processes";
    }
    timer_.stop();
    if (receiver_) receiver_->StopReceiving();
    DropWorkThread();
    if (dm_) dm_->Disconnect();
    SetCaption(kShutdownPrefix + status);
    state_ = State::Closed;
    return true;
}

} // namespace lodemere
