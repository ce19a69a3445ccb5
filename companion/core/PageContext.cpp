/*
 * Implements the shared page context. The constructor points the grader at the vocabulary, copies
 * the core's view mode into the views page and turns each query change of the grid into a
 * StatementChanged signal carrying StatementText. The colour tools are built on the first call to
 * Colours, and the MAXSTATS table is read on the first call to Grader; after that only an explicit
 * ReloadMaxStats reads it again. RunGrid is the one path by which a statement reaches the grid,
 * and RunSqlBox turns the SQL box's text into such a statement. Server and view mode changes go
 * through the core and emit a signal only when the value really changes.
 */
#include "companion/core/PageContext.h"

#include "companion/core/ColourTools.h"
#include "companion/core/ItemQueries.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "shared/TextHelpers.h"

namespace lodemere {

TPageContext::TPageContext(TCompanionCore& core, TPromptService& prompts, QObject* parent)
    : QObject(parent), core_(core), prompts_(prompts), views_(core.DataModule().Connection(), verbage_) {
    grader_.ClassVerbage = &verbage_;
    grader_.MakeGreenEnabled = false;
    views_.ViewMode = core.ViewMode();
    connect(&grid_, &db::SqlTableModel::QueryChanged, this,
            [this] { emit StatementChanged(ToQString(StatementText())); });
}

TPageContext::~TPageContext() = default;

TColourTools& TPageContext::Colours() {
    if (!colours_) colours_ = std::make_unique<TColourTools>(*this);
    return *colours_;
}

plimo::TUberGradeClass& TPageContext::Grader() {
    // The flag is set at the start of ReloadMaxStats, so a failed read is not retried on every
    // call.
    if (!maxStatsLoaded_) ReloadMaxStats();
    return grader_;
}

void TPageContext::ReloadMaxStats() {
    maxStatsLoaded_ = true;
    std::vector<plimo::MaxStatsRow> rows;
    try {
        db::FbTransaction tx(Connection(), db::TxMode::ReadOnly);
        db::FbStatement st(tx, "Select * from MAXSTATS");
        db::FbCursor cur = st.Open();
        while (cur.Next()) {
            plimo::MaxStatsRow r;
            r.WeaponSkill = cur.Text("WeaponSkill");
            r.Mastery = cur.Text("Mastery");
            r.WieldReqAmount = static_cast<int32_t>(cur.Int64("WieldReqAmount"));
            r.Max.DMWarMonster = cur.Double("MaxDMWarMonster");
            r.Max.MODmeleeD = cur.Double("MaxModMeleeD");
            r.Max.MODmagicD = cur.Double("MaxModMagicD");
            r.Max.ManaCBonus = cur.Double("MaxManaCBonus");
            r.Max.MAXdamage = cur.Double("MaxMaxDamage");
            r.Max.DamageBonus = cur.Double("MaxDamageBonus");
            rows.push_back(r);
        }
    } catch (const std::exception& e) {
        // On an error the rows read before it are kept, possibly none, and the grader still gets a
        // max-stats object built from them.
        Log(std::string("Max stats not read: ") + e.what());
    }
    maxStats_ = std::make_unique<plimo::TMaxStatsClass>(core_.Clock());
    maxStats_->LoadFromCompanion(plimo::MaxStatsTablePayload(rows));
    // The grader holds a raw pointer; assigning maxStats_ above destroyed the old object, so the
    // pointer must be renewed in this same call.
    grader_.ClassMaxStats = maxStats_.get();
}

std::string TPageContext::ServerSelected() {
    return core_.Settings().ServerSelected();
}

void TPageContext::SetServerSelected(const std::string& server) {
    // A placeholder choice is never stored, and choosing the current server again emits no
    // ServerChanged.
    if (IsNoChoice(server)) return;
    if (server == ServerSelected()) return;
    core_.Settings().SetServerSelected(server);
    emit ServerChanged(ToQString(server));
}

std::vector<std::string> TPageContext::ServerNames() {
    return lodemere::ServerNames(Connection());
}

std::vector<std::string> TPageContext::ToonChoices(bool withAll) {
    const std::string server = ServerSelected();
    // Without a chosen server the list holds only the prompt to pick one, even when withAll is
    // set.
    if (IsNoChoice(server)) return {kPickServerFirst};
    std::vector<std::string> out;
    if (withAll) out.push_back("All");
    for (auto& t : ToonNames(Connection(), server))
        out.push_back(std::move(t));
    return out;
}

void TPageContext::SetViewMode(bool on) {
    if (on == core_.ViewMode()) return;
    core_.SetViewMode(on);
    views_.ViewMode = on;
    emit ViewModeChanged(on);
}

bool TPageContext::RunGrid(const TBoundSql& statement) {
    // The statement is kept with its parameters before it runs, so RunSqlBox can reuse them while
    // the box text is unchanged.
    sqlBox_ = statement;
    emit SqlBoxChanged(ToQString(statement.sql));
    std::string error;
    if (grid_.SetQuery(Connection(), statement.sql, statement.params, &error)) return true;
    prompts_.Message("SQL Exception " + error);
    // The fallback's own result is not checked; the call answers false either way.
    grid_.SetQuery(Connection(), "Select * from inventory");
    return false;
}

bool TPageContext::RunSqlBox(const std::string& text) {
    if (shared::IsBlank(text)) return RunGrid({"Select * from Inventory ", {}});
    // Only text identical to the last statement keeps its bound parameters; any edited text runs
    // with none.
    if (text == sqlBox_.sql) return RunGrid(sqlBox_);
    return RunGrid({text, {}});
}

std::string TPageContext::StatementText() const {
    std::string text = grid_.EffectiveSql();
    for (const auto& [name, value] : grid_.Params())
        text += "\r\n:" + name + " = " + value;
    return text;
}

void TPageContext::SetItemInfo(const std::string& text) {
    emit ItemInfoSet(ToQString(text));
}
void TPageContext::AddItemInfo(const std::string& line) {
    emit ItemInfoAdded(ToQString(line));
}
void TPageContext::Log(const std::string& line) {
    core_.Log(line);
}
void TPageContext::ShowPage(const std::string& objectName) {
    emit PageRequested(QString::fromStdString(objectName));
}
void TPageContext::ShowProgress(const std::string& caption) {
    emit ProgressCaption(ToQString(caption));
}

} // namespace lodemere
