/*
 * Carries out the maintenance actions of the Configurations page through the page context, which
 * supplies the connection, the data module, prompts, the log, progress and the grid. Compression
 * is split into three steps: PrepareCompress and FinishCompress use the context, while the middle
 * step, CompressDatabaseFiles, works only from the job's target and credentials and so can run
 * away from the main thread. Compress runs the three steps in a row.
 */
#include "companion/core/ConfigurationsPage.h"

#include "companion/core/ItemQueries.h"

namespace lodemere {

namespace {
constexpr const char* kOrphanQuestion = "Use this whenever Turbine changes IDs.\r\n\r\nUnfortunately this "
                                        "means starting over/cleanup is needed.\r\n\r\n"
                                        "You will need to do fullscan on all toons.\r\nYou will have to "
                                        "manually fix missing item comments.\r\n\r\n"
                                        "Do you wish to remove orphan item comments now?";
}

std::uint64_t TConfigurationsPage::CleanOrphanComments() {
    auto& dm = context_.Core().DataModule();
    const std::string server = context_.ServerSelected();
    // With no server chosen, nothing is listed or deleted and 0 is returned.
    if (IsNoChoice(server)) {
        context_.Prompts().Message(kPickServerFirst);
        return 0;
    }
    const auto lines = dm.ListOrphanComments(server);
    // The first line ListOrphanComments returns is its count header, so it replaces the box's
    // text; the orphans follow it, numbered from 1.
    context_.SetItemInfo(lines.empty() ? std::string() : lines.front());
    for (size_t i = 1; i < lines.size(); ++i)
        context_.AddItemInfo(std::to_string(i) + " " + lines[i]);
    std::uint64_t deleted = 0;
    // A size of one means only the header came back, i.e. no orphans, so the question is not
    // asked.
    if (lines.size() > 1 && context_.Prompts().Confirm("Confirmation", kOrphanQuestion)) {
        deleted = dm.DeleteOrphanComments(server);
        context_.Log("Deleted " + std::to_string(deleted) + " orphan comments of " + server + ".");
    }
    // Shown whether or not anything was deleted.
    context_.Prompts().Message("Done.");
    return deleted;
}

TConfigurationsPage::CompressJob TConfigurationsPage::PrepareCompress() {
    CompressJob job;
    auto& connection = context_.Connection();
    // A closed connection leaves ready false, and Compress then reports "failed" without touching
    // any file.
    if (!connection.IsOpen()) return job;
    job.ready = true;
    job.target = connection.Target();
    job.credentials = connection.GetCredentials();
    return job;
}

void TConfigurationsPage::FinishCompress(const TDMFB::CompressResult& result) {
    for (const auto& line : result.lines)
        context_.Log(line);
    context_.ShowProgress("");
    context_.Prompts().Message(result.message);
}

TDMFB::CompressResult TConfigurationsPage::Compress(const std::function<void(const std::string&)>& progress) {
    const auto job = PrepareCompress();
    TDMFB::CompressResult result;
    result.message = "failed";
    if (job.ready) result = TDMFB::CompressDatabaseFiles(job.target, job.credentials, progress);
    FinishCompress(result);
    return result;
}

int TConfigurationsPage::ChangeDialect() {
    auto& connection = context_.Connection();
    int dialect = 0;
    try {
        // A throw from Dialect() is taken to mean no connection; 0 is answered and nothing is
        // changed.
        dialect = connection.Dialect();
    } catch (const std::exception& e) {
        context_.Prompts().Message("Not connected: " + std::string(e.what()));
        return 0;
    }
    context_.Prompts().Message("Dialect " + std::to_string(dialect));
    if (dialect != 3) {
        // The grid is cleared first, so it lets go of the old database before SetDatabase connects
        // again.
        context_.Grid().Clear();
        context_.Core().SetDatabase(context_.Core().DataBaseName()); // the connect sets dialect 3
    }
    return dialect;
}

bool TConfigurationsPage::LoadStartDatabase() {
    context_.Grid().Clear();
    return context_.Core().LoadStartDatabase();
}

} // namespace lodemere
