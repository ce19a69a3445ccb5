/*
 * Shows the max-stats table in a grid and imports a MaxStats.dat file into it. The grid is read
 * again each time the page is shown and after a successful import. An import also tells the
 * context to reload its own max-stats data before the grid is refreshed.
 */
#include "companion/ui/MaxStatsTab.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include "companion/core/ReferencePage.h"

namespace lodemere {

TMaxStatsTab::TMaxStatsTab(TPageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    auto* layout = new QVBoxLayout(this);
    grid_ = new QTableView;
    grid_->setObjectName("IB_GridMaxStats");
    grid_->setModel(&model_);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    layout->addWidget(grid_, 1);
    auto* row = new QHBoxLayout;
    auto* import = new QPushButton("Import");
    import->setObjectName("sButtonMaxStatsImport");
    row->addWidget(import);
    row->addStretch(1);
    layout->addLayout(row);
    connect(import, &QPushButton::clicked, this, &TMaxStatsTab::Import);
}

// Reloading on every show keeps the grid current with data changed while the page was hidden.
void TMaxStatsTab::showEvent(QShowEvent* event) {
    Reload();
    QWidget::showEvent(event);
}

void TMaxStatsTab::Reload() {
    const auto statement = MaxStatsStatement();
    model_.SetQuery(context_.Connection(), statement.sql, statement.params);
    grid_->resizeColumnsToContents();
}

// Returns without change when the file dialog is cancelled; a negative count from ImportMaxStats
// means the file could not be read, and only that case shows a message.
void TMaxStatsTab::Import() {
    TFileRequest request;
    request.mode = FileChoice::Open;
    request.title = "Import MaxStats.dat";
    request.folder = context_.Core().Settings().Home();
    request.proposedName = "MaxStats.dat";
    request.extension = "dat";
    const auto file = context_.Prompts().ChooseFile(request);
    if (!file) return;
    const int n = ImportMaxStats(context_.Connection(), *file, context_.Verbage(), context_.Core().Clock());
    if (n < 0) {
        context_.Prompts().Message("Unable to read " + file->string());
        return;
    }
    // The context's copy is reloaded first, so other pages see the new values as well as this
    // grid.
    context_.ReloadMaxStats();
    Reload();
    context_.Log("Imported " + std::to_string(n) + " max stats entries.");
}

} // namespace lodemere
