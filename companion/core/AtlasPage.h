#pragma once
// What lies beneath the "Reference" sub-page "Atlas": the atlas XML file read (tags on one line or one per
// line) and checked, its places upserted in one transaction, a place added or deleted, the search filter,
// the export (whole or flavoured for a route-finding plugin, values escaped) and the download of the master
// file. Every value is a bound parameter.
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "companion/core/db/FbConnection.h"
#include "platform/Clock.h"

namespace lodemere {

inline constexpr int kAtlasFieldCount = 19;
// The XML elements of the fields, in the import order ("id" ... "pk_req").
const std::array<const char*, kAtlasFieldCount>& AtlasElements();
// Places the player adds get ids from here up; an import never writes into this range.
inline constexpr int kPlayerAtlasIdBase = 1000000;

struct TAtlasPlace {
    std::array<std::string, kAtlasFieldCount> fields; // by element; text unescaped
};

struct TAtlasFile {
    std::string version;  // the first comment line without "<!-- " and " -->"
    int declaredCount = -1; // num_location, -1 when missing
    std::vector<TAtlasPlace> places;
};
TAtlasFile ParseAtlasText(const std::string& text);
// Why a file may not be imported (no atlas element, no places, or not as many as num_location says);
// empty when it may.
std::string AtlasFileProblem(const TAtlasFile& file);

struct TAtlasImportResult {
    bool ok = false;
    int written = 0;
    std::vector<std::string> skipped; // one line per place left out, with why
    std::string error;
};
// Upserts every place with an id in one transaction, after clearing the atlas when asked; a place that the
// database refuses is skipped alone (its savepoint is rolled back). Nothing changes unless it all commits.
TAtlasImportResult ImportAtlasPlaces(db::FbConnection& connection, const TAtlasFile& file, bool clearFirst,
                                     const std::function<void(const std::string&)>& progress = {});

// A new place "NEW-" at 0,0 with an id of the player's range; its id, or 0 on error.
int AddAtlasPlace(db::FbConnection& connection);
bool DeleteAtlasPlace(db::FbConnection& connection, int id);

struct TAtlasFilter {
    bool location = false, arrival = false, search = false, newRecords = false;
    double lat = 0, lon = 0, range = 0, arrivalLat = 0, arrivalLon = 0;
    std::string text;
};
// The grid's where clause and its parameters (empty when nothing is checked).
std::pair<std::string, std::vector<std::pair<std::string, std::string>>> AtlasFilterClause(const TAtlasFilter& f);

struct TAtlasExportOptions {
    bool flavoured = true;
    bool includeHub = true, includeTownNetwork = true, includeOlthoi = false, allowPk = false;
};
// The file name the dialog proposes (gridOnly adds the time "YYYY-MM-DD HH-MM-SS").
std::string AtlasExportName(const TAtlasExportOptions& o, bool master, bool gridOnly,
                            const platform::LocalDateTime& now);
// The whole file text; with a where clause only the places it selects. Answers nothing on a database error.
std::optional<std::string> AtlasExportText(db::FbConnection& connection, const TAtlasExportOptions& o,
                                           const platform::LocalDateTime& now, const std::string& where = {},
                                           const std::vector<std::pair<std::string, std::string>>& params = {},
                                           int* rows = nullptr);
// "&", "<", ">", and both quotes as entities, and back.
std::string XmlEscape(const std::string& text);
std::string XmlUnescape(const std::string& text);

// The recomputed "retired" of a flavoured export.
std::string FlavouredRetired(const std::string& name, std::string& type, const std::string& pkReq,
                             const std::string& stored, const TAtlasExportOptions& o);

// Downloads a file over HTTP(S) in a local event loop: the body when the answer is 200 and complete (as
// long as its Content-Length says), else nothing with why in error. progress gets received and total bytes.
std::optional<std::string> DownloadAtlas(const std::string& url, std::string& error,
                                         const std::function<void(long long, long long)>& progress = {},
                                         int timeoutMs = 30000);

// The grid's in-place edit of one cell of a place, the value bound as a parameter and Mod_Date set. Only the
// place's own columns can be edited, not its id or creation date; a coordinate must be a number (blank
// clears it). Answers why not, or empty when the row was changed.
std::string UpdateAtlasCell(db::FbConnection& connection, std::int64_t id, const std::string& column,
                            const std::string& value);

// The history box: new lines on top, cut to 20 lines.
std::vector<std::string> AddAtlasHistory(std::vector<std::string> history, const std::vector<std::string>& lines);

// The companion's data folder, Dat/ of its home (the home holds what would lie beside the program): the
// downloaded master file, the first folder of the import dialog and the history file.
std::filesystem::path AtlasDataFolder(const std::filesystem::path& home);
// The saved history (Dat/AtlasHistory.dat; a history saved under the former lower-case dat/ is still read).
std::string LoadAtlasHistory(const std::filesystem::path& home);
// Saves the history through a temporary file; false when it could not be written.
bool SaveAtlasHistory(const std::filesystem::path& home, const std::string& text);

} // namespace lodemere
