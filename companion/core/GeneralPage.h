#pragma once
// What lies beneath the "General" page: the ready-made reports of the selected server and the three
// exports (every inventory row, the grid's rows, the grid's items as a trade list), written with their
// progress shown in the window's caption.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "companion/core/PageContext.h"
#include "platform/Clock.h"

namespace lodemere {

struct TReport {
    const char* caption;
    const char* sql; // the selected server is the parameter :Server
};
// The report buttons in their order.
const std::vector<TReport>& GeneralReports();
// The statement of a report for a server; nothing for an unknown caption.
std::optional<TBoundSql> ReportStatement(const std::string& caption, const std::string& server);

// ---- CSV
// A text field between double quotes, inner double quotes doubled.
std::string CsvQuote(const std::string& text);
// The file name the save dialog proposes: the time as YYMMDDHHMMSS, the kind, the view name (a "/" or "\"
// in it becomes "_", so it cannot make a path) and the extension when given (".txt").
std::string ExportFileName(const platform::LocalDateTime& now, const std::string& kind,
                           const std::string& viewName, const std::string& extension = {});

struct TExportResult {
    bool written = false;
    std::uint64_t rows = 0;
    std::filesystem::path file;
    std::string error; // why it stopped early; the rows read before are written
};

class TGeneralPage {
public:
    explicit TGeneralPage(TPageContext& context) : context_(context) {}

    // A report button: its statement goes to the SQL box and runs in the grid.
    bool RunReport(const std::string& caption);

    // The exports ask for the file (nothing when cancelled), write it and show "Save to " + the file name
    // ("Saved to " for the trade list). The caption shows "Writing n of total" while rows are written.
    TExportResult ExportInventory();
    TExportResult ExportCurrent();
    TExportResult ExportTradeList();

    // The same without the file dialog and the closing message.
    TExportResult WriteInventoryCsv(const std::filesystem::path& file);
    TExportResult WriteCurrentCsv(const std::filesystem::path& file);
    TExportResult WriteTradeList(const std::filesystem::path& file);

private:
    std::optional<std::filesystem::path> AskFile(const std::string& title, const std::string& kind,
                                                 const std::string& extension);
    TExportResult WriteCsv(const std::filesystem::path& file, const std::string& sql,
                           const SqlParameters& params, bool blobsQuoted);

    TPageContext& context_;
};

} // namespace lodemere
