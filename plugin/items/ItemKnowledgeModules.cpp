/*
 * Runs the maximum-stats table and the grading of identified items as hub subsystems. The stats
 * module builds its table from the context's clock and the "MaxStats.dat" file in the data
 * directory. It forwards each entry the table wants sent, loads the companion's table, and saves
 * at stop when a save is pending. The grade module borrows the vocabulary and stats objects of
 * modules already registered. It then grades each identified item from the configuration flags,
 * using two rotating lists of recent ids to hold back repeated chat lines.
 */
#include "plugin/items/ItemKnowledgeModules.h"

#include <algorithm>

#include "plugin/display/ColoursModule.h"
#include "plugin/host/AppConfig.h"
#include "plugin/items/GradeChatLines.h"
#include "shared/NumberFormat.h"

namespace plimo {

namespace {
// Object classes that grading judges: melee and missile weapons, armour, clothing, jewellery, gems and
// casters.
bool IsGradedClass(int objectClass) {
    switch (objectClass) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 9:
    case 11:
    case 31:
        return true;
    default:
        return false;
    }
}
} // namespace

// ---------------------------------------------------------------- maximum stats

void TMaxStatsModule::Start(TPluginContext& ctx) {
    // The lambda captures ctx by reference, so the context must outlive the table.
    stats_ = std::make_unique<TMaxStatsClass>(ctx.Clock(), ctx.DatDirectory + "MaxStats.dat");
    stats_->OnSendMaxStats = [&ctx](const std::string& entry) {
        ctx.SendToCompanion({shared::ToCompanion::MaxStatsEntry, entry});
    };
    stats_->OnChat = ctx.ChatOutput();
    stats_->OnDebugLog = ctx.DebugLogOutput();
}

void TMaxStatsModule::CompanionMessage(uint8_t code, const std::string& text) {
    if (code == shared::ToPlugin::MaxStatsTable) stats_->LoadFromCompanion(text);
}

void TMaxStatsModule::Stop() {
    // Only a save the table reports as pending is written at stop.
    if (stats_->SavePending()) stats_->Save();
}

// ---------------------------------------------------------------- grading

void TUberGradeModule::Start(TPluginContext& ctx) {
    ctx_ = &ctx;
    // A missing module leaves its pointer null. GradeIdentified returns early while ClassMaxStats
    // is null.
    if (auto* verbage = ctx.Subsystems->Get<TVerbageModule>()) grade_.ClassVerbage = &verbage->Verbage();
    if (auto* stats = ctx.Subsystems->Get<TMaxStatsModule>()) grade_.ClassMaxStats = &stats->Stats();
    grade_.OnChat = ctx.ChatOutput();
    grade_.OnDebugLog = ctx.DebugLogOutput();
}

bool TUberGradeModule::TimerStep(const TTick& tick) {
    // Ids are held in two windows. At each boundary of 20000 units of tick.Now, the current window
    // becomes the previous one, so an id stays known for one to two windows. nextIdWindow_ starts
    // at 0, so the first tick opens the first window.
    if (tick.Now >= nextIdWindow_) {
        previousIds_ = recentIds_;
        recentIds_.clear();
        nextIdWindow_ = tick.Now + 20000;
    }
    return false;
}

// An id is looked up in both windows but added only to the current one, and only once. For
// example, an id tested, then tested again after one window change, is found in the previous
// window and returns true. It is also added to the new current window, so repeated tests keep it
// remembered.
bool TUberGradeModule::RecentIdTest(const std::string& id) {
    const auto has = [&id](const std::vector<std::string>& ids) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    const bool seen = has(recentIds_) || has(previousIds_);
    if (!has(recentIds_)) recentIds_.push_back(id);
    return seen;
}

void TUberGradeModule::GradeIdentified(shared::InventoryInfo& item, const decal::IWorldObject& object,
                                       bool queued) {
    const TAppConfig* config = ctx_->AppConfigClass;
    if (config == nullptr || grade_.ClassMaxStats == nullptr || !config->Flag(cfg::UbersEnable) ||
        !IsGradedClass(object.ObjectClass()))
        return;
    bool repeat = false;
    // A repeat counts only when spam suppression is on and the item was not asked for by the
    // identify queue.
    if (config->Flag(cfg::Spam)) repeat = RecentIdTest(std::to_string(object.Id())) && !queued;
    if (!repeat) {
        UbersChatOptions options;
        options.ShowGradeInfo = config->Flag(cfg::ShowGradeInfo);
        options.UbersMajor = config->Flag(cfg::UbersMajor);
        options.UbersEpic = config->Flag(cfg::UbersEpic);
        options.UbersLegendary = config->Flag(cfg::UbersLegendary);
        options.ShowMax = config->Flag(cfg::ShowMax);
        options.ShowIDInfo = config->Flag(cfg::ShowIDInfo);
        // The dye colour system's note (" Colors: ...") joins the identify line.
        std::string colourNote;
        // Without the subsystem registry or the colours module, the note stays empty.
        if (auto* colours = ctx_->Subsystems ? ctx_->Subsystems->Get<TColoursModule>() : nullptr)
            colourNote = colours->ColourNote(object.Id());
        for (const auto& line : GradeChatLines(grade_, item, options, colourNote)) {
            // A line with its own colour passes it to chat; other lines use the chat's default.
            if (line.colour)
                ctx_->WTC(line.text, *line.colour);
            else
                ctx_->WTC(line.text);
        }
    }
    // The grade travels with the record whether or not a text showed it: a repeat or a page that shows
    // nothing must not send the companion an empty grade over the stored one.
    if (item.UberGrade.empty()) {
        // A grade already in the record is kept. ComputeGrade takes no item, so the record is
        // handed over through InventoryRec first, and the result is written with the picture
        // "000.00".
        grade_.InventoryRec = item;
        item.UberGrade = shared::FormatFloat(grade_.ComputeGrade(false), "000.00");
    }
}

} // namespace plimo
