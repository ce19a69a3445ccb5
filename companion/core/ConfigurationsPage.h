#pragma once
// What lies beneath the maintenance buttons of the "Configurations" page: orphan comments, compressing the
// database by backup and restore, the SQL dialect and loading the start database.
#include <functional>
#include <string>

#include "companion/core/DMFB.h"
#include "companion/core/PageContext.h"

namespace lodemere {

class TConfigurationsPage {
public:
    explicit TConfigurationsPage(TPageContext& context) : context_(context) {}

    // "Turbine Changed IDs": the selected server's comments whose item is gone are listed in the
    // item-information box, then deleted once the user agrees. Answers how many were deleted.
    std::uint64_t CleanOrphanComments();

    // "Compress Current FDB": what the compression needs, taken on the main thread, so that the work itself
    // (CompressDatabaseFiles) can run on another thread while the window shows its progress.
    struct CompressJob {
        bool ready = false;
        db::ConnectionTarget target;
        db::Credentials credentials;
    };
    CompressJob PrepareCompress();
    // Shows the outcome (the file to swap in, or "failed") and logs the services' lines.
    void FinishCompress(const TDMFB::CompressResult& result);
    // Both steps on this thread.
    TDMFB::CompressResult Compress(const std::function<void(const std::string&)>& progress = {});

    // "Change Dialect": shows the database's SQL dialect; one other than 3 is set to 3 and the companion
    // connects again.
    int ChangeDialect();

    // "Load Start.fdb": see TCompanionCore::LoadStartDatabase; the grid lets go of the old database first.
    bool LoadStartDatabase();

private:
    TPageContext& context_;
};

} // namespace lodemere
