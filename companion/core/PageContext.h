#pragma once
// What the main window's pages share, without widgets: the core (its connection and settings), the prompt
// service, the inventory grid (the main data module's inventory dataset), the current saved view, the
// selected server, view mode, the item-information box and the vocabulary and grading objects. Each page's
// logic takes the context; the pages' widgets bind to the context's signals.
#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "companion/core/CompanionCore.h"
#include "companion/core/PromptService.h"
#include "companion/core/ViewSql.h"
#include "companion/core/ViewsPage.h"
#include "companion/core/db/SqlTableModel.h"
#include "plugin/items/MaxStatsClass.h"
#include "plugin/items/UberGradeClass.h"
#include "plugin/items/VerbageClass.h"

namespace lodemere {

class TColourTools;

class TPageContext : public QObject {
    Q_OBJECT
public:
    TPageContext(TCompanionCore& core, TPromptService& prompts, QObject* parent = nullptr);
    ~TPageContext() override;

    TCompanionCore& Core() { return core_; }
    db::FbConnection& Connection() { return core_.DataModule().Connection(); }
    TPromptService& Prompts() { return prompts_; }
    db::SqlTableModel& Grid() { return grid_; }
    TViewsPage& Views() { return views_; }
    const plimo::TVerbageClass& Verbage() const { return verbage_; }
    // The grading object with the best values of the MAXSTATS table (read again by ReloadMaxStats).
    plimo::TUberGradeClass& Grader();
    void ReloadMaxStats();
    // The colour panels, colour search and colour picker's data (made on first use).
    TColourTools& Colours();
    // A colour caption panel of the item view was clicked: the Quick page searches items of that colour.
    void RequestColourSearch(uint32_t rgb) { emit ColourSearchRequested(rgb); }

    // ---- the selected server (persisted in the server file) and the shared drop-downs
    std::string ServerSelected();
    void SetServerSelected(const std::string& server);
    std::vector<std::string> ServerNames();
    // "All" (withAll) followed by the characters of the selected server, or kPickServerFirst alone.
    std::vector<std::string> ToonChoices(bool withAll);

    bool ViewMode() const { return core_.ViewMode(); }
    void SetViewMode(bool on);

    // ---- the inventory grid
    // Runs a statement in the grid. On failure shows "SQL Exception " + the message and the grid falls back
    // to every inventory row. The SQL box shows the statement.
    bool RunGrid(const TBoundSql& statement);
    // The SQL box's "sql" button: its text, or "Select * from Inventory " when blank. A text that is still
    // the statement a report wrote keeps that statement's parameters.
    bool RunSqlBox(const std::string& text);
    const TBoundSql& SqlBox() const { return sqlBox_; }
    // The grid's statement as text, with the parameters it is run with (the statement box).
    std::string StatementText() const;

    // ---- the window
    void SetItemInfo(const std::string& text); // replaces the item-information box
    void AddItemInfo(const std::string& line); // appends a line to it
    void Log(const std::string& line);         // the activity log
    void ShowPage(const std::string& objectName);
    // A progress caption for the window; an empty text gives the window its own caption back.
    void ShowProgress(const std::string& caption);
    // Another page changed the current saved view (the view editor shows it again).
    void AnnounceViewChanged() { emit CurrentViewChanged(); }

signals:
    void ServerChanged(const QString& server);
    void ViewModeChanged(bool on);
    void ItemInfoSet(const QString& text);
    void ItemInfoAdded(const QString& line);
    void PageRequested(const QString& objectName);
    void ProgressCaption(const QString& caption);
    void SqlBoxChanged(const QString& text);
    void StatementChanged(const QString& text);
    void CurrentViewChanged();
    void ColourSearchRequested(quint32 rgb);

private:
    TCompanionCore& core_;
    TPromptService& prompts_;
    plimo::TVerbageClass verbage_;
    std::unique_ptr<plimo::TMaxStatsClass> maxStats_;
    plimo::TUberGradeClass grader_;
    bool maxStatsLoaded_ = false;
    db::SqlTableModel grid_;
    TViewsPage views_;
    TBoundSql sqlBox_;
    std::unique_ptr<TColourTools> colours_;
};

} // namespace lodemere
