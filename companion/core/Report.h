#pragma once
// A short account of what the database holds: every character with the number of items stored for it.
// "lodemere --report" asks the companion that is running, when there is one (it holds an embedded
// database for itself), and reads the database itself otherwise. The running companion answers once what
// was sent before the question is stored; until then the asker shows how many messages are still queued.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "companion/core/CompanionSettings.h"
#include "companion/core/db/FbConnection.h"
#include "platform/MessageTransport.h"
#include "plugin/display/DyeColours.h"

namespace lodemere {

// The report's request and answer on the channel: the asker's window title, then the report's lines.
inline constexpr std::uint8_t kReportCode = 100;
// The running companion answers only windows whose title starts so.
inline constexpr const char* kReportWindowPrefix = "Lodemere Report:";
// While it waits, the asker asks how many messages are queued (the text is its window's title); the
// answer, at once, is that number.
inline constexpr std::uint8_t kReportProgressCode = 101;

// The report's lines for the database the connection is attached to (named `name` in the first line),
// read in a read-only transaction; the colour rows' dyes are named from the dye table when one is given.
// Throws on database errors.
std::vector<std::string> DatabaseReportLines(db::FbConnection& connection, const std::string& name,
                                             const plimo::TColorSystemClass* dyes = nullptr);

// Lines for a terminal from the database of the settings, opened here; a first line that starts with
// "Unable" when the database cannot be read.
std::vector<std::string> DatabaseReport(TCompanionSettings& settings);

// What came of asking the running companion for the report.
struct TAskedReport {
    enum class Outcome { NoCompanion, Answered, Busy };
    Outcome outcome = Outcome::NoCompanion;
    std::vector<std::string> lines; // Answered: the report's lines
    size_t queued = 0;              // the messages queued in front of it at the last answer
};

// Asks the companion whose window answers on the transport, and waits for the report as long as the
// messages queued in front of it keep being stored; `progress` gets a line now and then while it waits.
// Busy when that number has not gone down for `stall` (or the companion refused the question);
// NoCompanion when none runs, or it stopped meanwhile.
TAskedReport AskRunningCompanion(platform::MessageTransport& transport, std::chrono::milliseconds stall,
                                 const std::function<void(const std::string&)>& progress = {});

} // namespace lodemere
