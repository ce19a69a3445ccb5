/*
 * Builds the work thread's dispatch table once from the rows each feature area gives, indexed by
 * message code, and answers a code's row or whether it stores. Also formats clock times and splits
 * server-character keys.
 */
#include "companion/core/WorkRoutes.h"

#include <array>
#include <cstdio>

namespace lodemere {

namespace {
using Table = std::array<TWorkRoute, 256>;

Table BuildTable() {
    Table table{};
    // The areas are read in this order, so when two rows share a code, the later area's row
    // replaces the earlier one.
    for (const auto& area : {CharacterRoutes(), ItemRoutes(), PositionRoutes(), SpellAtlasRoutes(), ViewRoutes(),
                             PictureRoutes(), MaxStatsRoutes(), MuleRoutes()})
        for (const auto& route : area) table[route.code] = route;
    return table;
}

const Table& Routes() {
    static const Table table = BuildTable();
    return table;
}
} // namespace

const TWorkRoute* WorkRouteOf(std::uint8_t code) {
    const TWorkRoute& r = Routes()[code];
    // A slot no area filled keeps its default row with a null handler, so such a code answers
    // null.
    return r.handle ? &r : nullptr;
}

bool WorkRouteStores(std::uint8_t code) {
    const TWorkRoute* r = WorkRouteOf(code);
    return r && r->stores;
}

std::string TimeText(const platform::Clock& clock) {
    const auto now = clock.Now();
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", now.hour, now.minute, now.second);
    return buffer;
}

std::string ServerOfKey(const std::string& key) {
    const size_t dash = key.find('-');
    // With no dash the whole key is the server; "A-B-C" gives "A".
    return dash == std::string::npos ? key : key.substr(0, dash);
}

} // namespace lodemere
