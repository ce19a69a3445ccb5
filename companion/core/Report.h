#pragma once
// A short account of what the database holds: every character with the number of items stored for it.
// "lodemere --report" asks the companion that is running, when there is one (it holds an embedded
// database for itself), and reads the database itself otherwise.
#include <chrono>
#include <cstdint>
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

// The report's lines for the database the connection is attached to (named `name` in the first line),
// read in a read-only transaction; the colour rows' dyes are named from the dye table when one is given.
// Throws on database errors.
std::vector<std::string> DatabaseReportLines(db::FbConnection& connection, const std::string& name,
                                             const plimo::TColorSystemClass* dyes = nullptr);

// Lines for a terminal from the database of the settings, opened here; a first line that starts with
// "Unable" when the database cannot be read.
std::vector<std::string> DatabaseReport(TCompanionSettings& settings);

// Asks the companion whose window answers on the transport; nothing when none runs or it does not answer
// within the wait.
std::optional<std::vector<std::string>> AskRunningCompanion(platform::MessageTransport& transport,
                                                            std::chrono::milliseconds wait);

} // namespace lodemere
