#pragma once
// The character queue as the main window fills it: checking "Auto Toon Switching" queues every character of
// the selected server with the jobs checked beside it ("Auto Fullscan", "Auto Muling", "PaperDoll Giver"),
// unchecking it empties the queue. The plugins then work through the queue one character at a time
// (the work thread answers their "which character next" from it).
#include <string>
#include <vector>

#include "companion/core/DMSupportToonQueue.h"
#include "companion/core/PageContext.h"

namespace lodemere {

// The jobs checked beside "Auto Toon Switching".
struct TQueueJobs {
    bool FullScan = false, Mule = false, PaperDoll = false;
    bool Any() const { return FullScan || Mule || PaperDoll; }
};

class TToonQueuePage {
public:
    static constexpr const char* kTitle = "Auto Toon Switching";
    static constexpr const char* kNoJob = "You need to check what you want done. (Auto Mule,Auto FullScan...)";

    explicit TToonQueuePage(TPageContext& context) : context_(context) {}

    // The box was checked or unchecked by the user. Checked: asks "Add all toons on this server?" and on Yes
    // rebuilds the queue (in one transaction: the old queue stays when the rebuild fails). Unchecked: asks
    // "Clear all toons queued?" and on Yes empties it. A click while the last one is being handled is
    // ignored. Answers whether the queue changed.
    bool AutoToonSwitchingClicked(bool checked, const TQueueJobs& jobs);

    // The queue in its order: "server-character JOB" lines.
    std::vector<std::string> QueuedEntries();

private:
    TPageContext& context_;
    bool busy_ = false;
};

// The account reference of a character from its TOONS row, on a read-only transaction of its own; empty
// when none or on error.
std::string AccountOfToon(db::FbConnection& connection, const std::string& server, const std::string& toon);

} // namespace lodemere
