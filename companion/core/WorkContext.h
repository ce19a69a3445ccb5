#pragma once
// What a handler of the work thread is given for one message: the message and its sender's caption, the
// thread's data module, the reply to the sender, the activity log, and the state the handlers share
// between messages. Handlers are plain functions, one file per feature area (ItemWork.cpp,
// PositionWork.cpp, CharacterWork.cpp, SpellAtlasWork.cpp, ViewWork.cpp, PictureWork.cpp,
// MaxStatsWork.cpp, MuleWork.cpp); WorkRoutes.h maps each code to its handler.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "companion/core/DMFBThread.h"
#include "companion/core/WorkOptions.h"
#include "companion/core/WorkTexts.h"
#include "companion/core/db/FbWatchdog.h"
#include "plugin/items/VerbageClass.h"
#include "platform/Clock.h"
#include "shared/LodemereMsgClass.h"
#include "shared/MessageCatalogue.h"

namespace lodemere {

// How long a view, a search or a report may read, and how many rows go back to a plugin.
struct TQueryLimits {
    std::chrono::milliseconds timeLimit{10000};
    size_t rowCap = 1000;
};

// What the work thread keeps between messages for its handlers.
struct TWorkState {
    shared::TSenderCaptions senders;
    std::string currentToon;  // shown in "Activity" lines
    std::string lastCaller;   // the name the previous message of this burst derived from its caller
    std::filesystem::path home;
    TQueryLimits limits;
    std::function<TWorkOptions()> options; // the main window's options as they are now
};

// What one message's handling produced: its replies (to a window caption) and its activity lines. They
// leave the work thread only when the message's work stands (its savepoint is kept).
struct TWorkOutbox {
    std::vector<std::pair<std::string, shared::TMessage>> replies;
    std::vector<std::string> activity;
};

class TWorkContext {
public:
    TWorkContext(const shared::TMsgInfo& message, TDMFBThread& dm, const plimo::TVerbageClass& verbage,
                 TWorkState& state, db::FbWatchdog& watchdog, const platform::Clock& clock, TWorkOutbox& out)
        : message(message), caption(state.senders.Caption(message.Sender)), dm(dm), verbage(verbage),
          state(state), watchdog(watchdog), clock(clock), out_(out) {}

    const shared::TMsgInfo& message;
    const std::string caption; // the sender's window, "INVALID" when it never announced one
    TDMFBThread& dm;
    const plimo::TVerbageClass& verbage;
    TWorkState& state;
    db::FbWatchdog& watchdog;
    const platform::Clock& clock;

    // An answer to the sender's window (its caption as it is when the answer is made).
    void Reply(const shared::TMessage& m) { out_.replies.emplace_back(state.senders.Caption(message.Sender), m); }
    // An answer to a window by its title.
    void ReplyTo(const std::string& title, const shared::TMessage& m) { out_.replies.emplace_back(title, m); }
    // A line for the main window's activity log (a very long one is cut).
    void Log(const std::string& line) { out_.activity.push_back(CutForLog(line, kLogLineBytes)); }
    // The received text for the log, cut to what a reader can use.
    void LogText() { Log(CutForLog(message.Text)); }
    TWorkOptions Options() const { return state.options ? state.options() : TWorkOptions{}; }

private:
    TWorkOutbox& out_;
};

// "hh:mm:ss" of the clock's local time.
std::string TimeText(const platform::Clock& clock);
// The server of a server-character key: the text before its first "-".
std::string ServerOfKey(const std::string& key);

} // namespace lodemere
