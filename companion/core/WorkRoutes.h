#pragma once
// The work thread's dispatch: a table from message code to handler, made of the rows each feature area
// gives. A code without a row only has its text logged.
#include <cstdint>
#include <string>
#include <vector>

#include "companion/core/WorkContext.h"

namespace lodemere {

using TWorkHandler = void (*)(TWorkContext&);

struct TWorkRoute {
    std::uint8_t code = 0;
    TWorkHandler handle = nullptr;
    // The received text goes to the log as it stands after the handler.
    bool logsText = false;
    // It changes what is stored (in the database or a file): the receive journal keeps it until its burst
    // is committed, and a later start stores it when it was not.
    bool stores = false;
    // It only reads, in a transaction of its own: what the burst stored so far is committed first, so it
    // finds everything sent before it. With a reader (ReaderThread.h) it runs there, and storing goes on.
    bool reads = false;
};

// Each feature area's rows.
std::vector<TWorkRoute> CharacterRoutes();
std::vector<TWorkRoute> ItemRoutes();
std::vector<TWorkRoute> PositionRoutes();
std::vector<TWorkRoute> SpellAtlasRoutes();
std::vector<TWorkRoute> ViewRoutes();
std::vector<TWorkRoute> PictureRoutes();
std::vector<TWorkRoute> MaxStatsRoutes();
std::vector<TWorkRoute> MuleRoutes();

// The row of a code, or null.
const TWorkRoute* WorkRouteOf(std::uint8_t code);
// Whether the receive journal keeps messages of this code.
bool WorkRouteStores(std::uint8_t code);

// Answers a read (a route marked `reads`) that cannot run: the plugin's view or search gets a notice with
// the reason, the report a line that says it could not read the database.
void AnswerUnread(TWorkContext& w, const std::string& reason);

} // namespace lodemere
