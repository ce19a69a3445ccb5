#pragma once
// The options of the main window that the work thread answers to a plugin's hello: a copy the main thread
// keeps up to date, so the work thread never reads a widget.
#include <string>

namespace lodemere {

struct TWorkOptions {
    bool AutoFullScan = false;
    bool AutoToonSwitching = false;
    bool AutoMule = false;
    bool PaperDollGiver = false;
    std::string ToonToGiveoverChest;
    std::string PaperDollGiveToToonName;

    bool operator==(const TWorkOptions&) const = default;
};

} // namespace lodemere
