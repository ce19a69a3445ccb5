#pragma once
// The item-knowledge objects as subsystems of the hub: the vocabulary, the maximum-stats table (kept in
// "MaxStats.dat" and exchanged with the companion as message 47) and the grading of identified items with
// its chat lines. Grading reads its options from the character's configuration, so it grades whether or
// not the panel is loaded.
#include <memory>
#include <string>
#include <vector>

#include "plugin/host/Subsystem.h"
#include "plugin/items/MaxStatsClass.h"
#include "plugin/items/UberGradeClass.h"
#include "plugin/items/VerbageClass.h"
#include "shared/InventoryInfo.h"

namespace plimo {

class TVerbageModule final : public TSubsystem {
public:
    TVerbageClass& Verbage() { return verbage_; }

private:
    TVerbageClass verbage_;
};

class TMaxStatsModule final : public TSubsystem {
public:
    void Start(TPluginContext& ctx) override;
    // The companion's table (message 47) replaces the one of the file, keeping the higher values.
    void CompanionMessage(uint8_t code, const std::string& text) override;
    // A save that failed gets its last try.
    void Stop() override;

    TMaxStatsClass& Stats() { return *stats_; }

private:
    std::unique_ptr<TMaxStatsClass> stats_;
};

class TUberGradeModule final : public TSubsystem {
public:
    // Takes the vocabulary and the maximum-stats table of the subsystems made before it.
    void Start(TPluginContext& ctx) override;
    // "19": the recent identify window moves on every 20 seconds.
    bool TimerStep(const TTick& tick) override;

    TUberGradeClass& Grade() { return grade_; }
    // An identified item: when grading is on (configuration) and the item is of a graded class, the chat
    // lines of the "Ubers" options are shown (unless spam suppression finds it was shown recently and it was
    // not asked for by the identify queue), and the grade is written into the record either way.
    void GradeIdentified(shared::InventoryInfo& item, const decal::IWorldObject& object, bool queued);
    // True when the id was seen within the last 20 to 40 seconds; the id is remembered.
    bool RecentIdTest(const std::string& id);

private:
    TPluginContext* ctx_ = nullptr;
    TUberGradeClass grade_;
    std::vector<std::string> recentIds_, previousIds_;
    uint64_t nextIdWindow_ = 0;
};

} // namespace plimo
