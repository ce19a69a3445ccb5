#pragma once
// What lies beneath the "Reference" sub-pages "Titles" and "Max Stats": the title list and the search of a
// server's characters by a group of titles; the maximum-stats grid and its import from MaxStats.dat.
#include <filesystem>
#include <string>
#include <vector>

#include "companion/core/ViewSql.h"
#include "companion/core/db/FbConnection.h"
#include "platform/Clock.h"
#include "plugin/items/VerbageClass.h"

namespace lodemere {

struct TTitleRow {
    int id = 0;
    std::string name, quests, patch, retired, flagFor;
};
// The titles of the TITLES table whose name, quests or flag contain the text (every title for a blank text),
// ordered by name.
std::vector<TTitleRow> ListTitles(db::FbConnection& connection, const std::string& containing = {});

// The title numbers of a character's stored title list (lines "hex id|title text").
std::vector<int> EarnedTitleIds(const std::string& titlesField);

struct TTitleHolder {
    std::string toon;
    std::vector<int> earned; // of the titles asked for
    std::vector<int> missing;
};
// Every character of the server with the titles of the group it has earned and those it lacks; most earned
// first, then by name.
std::vector<TTitleHolder> SearchTitleHolders(db::FbConnection& connection, const std::string& server,
                                             const std::vector<int>& titleIds);

// The maximum-stats grid's statement.
TBoundSql MaxStatsStatement();
// Adds every entry of a MaxStats.dat file to MAXSTATS, keeping per entry the higher of the stored and the
// file's value of each statistic. Answers the entries read (-1 when the file cannot be read).
int ImportMaxStats(db::FbConnection& connection, const std::filesystem::path& file,
                   const plimo::TVerbageClass& verbage, const platform::Clock& clock);

} // namespace lodemere
