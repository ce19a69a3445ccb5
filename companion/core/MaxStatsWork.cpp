// The work thread's handler for a new or raised entry of the maximum-stats table.
#include "companion/core/WorkRoutes.h"

namespace lodemere {

namespace C = shared::ToCompanion;

namespace {

void MaxStatsEntry(TWorkContext& w) {
    const std::string name = shared::CallerName(w.caption);
    const auto entry = shared::ParseMaxStatsEntry(w.message.Text);
    w.Log("New MaxStats received " + name + CutForLog(w.message.Text));
    if (entry) {
        // The entry keeps the greater of the stored and the new values: two companions go one after the
        // other, so neither writes over a value it did not see.
        w.dm.LockKey("MAXSTATS");
        w.dm.ClassDMSupportCommon().StoreMaxStats(*entry);
        w.dm.UnlockKey("MAXSTATS");
    } else
        w.Log("Bad maximum-stats text from " + w.caption + "; nothing stored");
}

} // namespace

std::vector<TWorkRoute> MaxStatsRoutes() { return {{C::MaxStatsEntry, MaxStatsEntry, false, true}}; }

} // namespace lodemere
