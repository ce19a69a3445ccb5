/*
 * Builds the reference spells page: a "Toon Related" tab that lists spells for a character,
 * school, level and list kind, and an "All spells" tab that finds spells by id, name or
 * description. Both tabs fill one grid through RunGrid and update a row count. The last
 * statement's export kind is kept for naming "Export Current", which writes whatever the grid
 * holds to a CSV. "Update" reloads spell data from the template, and a view-mode button adds known
 * spells to the master list.
 */
#include "companion/ui/SpellsTab.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstdio>

#include "companion/core/ItemQueries.h"
#include "companion/ui/NamedControls.h"

namespace lodemere {

TSpellsTab::TSpellsTab(TPageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget;
    tabs->setObjectName("PageControlSpells");

    auto* toonPage = new QWidget;
    auto* toonLayout = new QGridLayout(toonPage);
    toon_ = new TDropDown("sComboBoxSpellsPickaToon", kPickAToon, [this] {
        auto toons = context_.ToonChoices(false);
        return toons;
    });
    // Picking a school also selects the School list radio, since a school only matters for that
    // list.
    school_ = new TDropDown("sComboBoxPickaSchool", "School", [] { return SpellSchools(); });
    level_ = new TDropDown("sComboBoxSpellLevel", kSpellLevelPlaceholder, [] { return SpellLevels(); });
    rings_ = Radio("Rings", "RadioSpellsRings");
    fellow_ = Radio("Fellow", "RadioSpellsFellow");
    recallsRadio_ = Radio("Recalls", "RadioSpellsRecalls");
    schoolRadio_ = Radio("School", "RadioSpellsSchool");
    self_ = Radio("Self", "RadioSpellsSelf");
    other_ = Radio("Other", "RadioSpellsOther");
    schoolRadio_->setChecked(true);
    known_ = new QCheckBox("Known");
    known_->setObjectName("CheckBoxSpellsKnown");
    auto* show = Button("Show", "sButtonSpellsShow");
    toonLayout->addWidget(toon_, 0, 0);
    toonLayout->addWidget(school_, 0, 1);
    toonLayout->addWidget(level_, 0, 2);
    toonLayout->addWidget(known_, 0, 3);
    toonLayout->addWidget(show, 0, 4);
    int col = 0;
    for (auto* r : {rings_, fellow_, recallsRadio_, schoolRadio_, self_, other_})
        toonLayout->addWidget(r, 1, col++);
    tabs->addTab(toonPage, "Toon Related");

    auto* allPage = new QWidget;
    auto* allLayout = new QHBoxLayout(allPage);
    byId_ = Radio("Spell ID", "RadioSpellsFindId");
    byName_ = Radio("Name", "RadioSpellsFindName");
    auto* byDescription = Radio("Description", "RadioSpellsFindDescription");
    byName_->setChecked(true);
    find_ = new QLineEdit;
    find_->setObjectName("sEditSpellsFind");
    auto* findButton = Button("Find", "sButtonSpellsFind");
    for (QWidget* w : std::initializer_list<QWidget*>{byId_, byName_, byDescription, find_, findButton})
        allLayout->addWidget(w);
    tabs->addTab(allPage, "All spells");
    layout->addWidget(tabs);

    grid_ = new QTableView;
    grid_->setObjectName("IB_GridSpellsNeeded");
    grid_->setModel(&model_);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    layout->addWidget(grid_, 1);
    auto* row = new QHBoxLayout;
    count_ = new QLabel;
    count_->setObjectName("LabelSpellsCount");
    row->addWidget(count_);
    row->addStretch(1);
    auto* exportCurrent = Button("Export Current", "sButtonSpellsExportCurrent");
    auto* exportAll = Button("Export All Spells", "sButtonSpellsExportAll");
    auto* update = Button("Update", "sButtonSpellsUpdate");
    row->addWidget(exportCurrent);
    row->addWidget(exportAll);
    row->addWidget(update);
    // Developer button, view mode only: copies every known spell missing from the master list "^1^2" into it.
    auto* master = Button("Update SpellsUnknown", "sButtonUpdateSpellsUnknown", row);
    // Visibility follows view mode now and on every later ViewModeChanged.
    master->setVisible(context_.ViewMode());
    connect(&context_, &TPageContext::ViewModeChanged, master, &QWidget::setVisible);
    connect(master, &QPushButton::clicked, this, [this] {
        const int added = UpdateMasterSpellList(context_.Connection());
        context_.Prompts().Message(added < 0 ? std::string("Could not update the master spell list.")
                                             : std::to_string(added) + " spells added to the master list.");
    });
    layout->addLayout(row);

    connect(school_, &TDropDown::Chosen, this, [this] { schoolRadio_->setChecked(true); });
    connect(show, &QPushButton::clicked, this, &TSpellsTab::Show);
    connect(findButton, &QPushButton::clicked, this, &TSpellsTab::Find);
    connect(find_, &QLineEdit::returnPressed, this, &TSpellsTab::Find);
    connect(exportCurrent, &QPushButton::clicked, this, &TSpellsTab::ExportCurrent);
    connect(exportAll, &QPushButton::clicked, this, &TSpellsTab::ExportAll);
    connect(update, &QPushButton::clicked, this, &TSpellsTab::Update);
    connect(&context_, &TPageContext::ServerChanged, this, [this] { toon_->ShowText(kPickAToon); });
}

// Radios are tested in a fixed order, and School is the fallback when none of the others is
// checked.
SpellList TSpellsTab::ChosenList() const {
    if (rings_->isChecked()) return SpellList::Rings;
    if (fellow_->isChecked()) return SpellList::Fellow;
    if (recallsRadio_->isChecked()) return SpellList::Recalls;
    if (self_->isChecked()) return SpellList::Self;
    if (other_->isChecked()) return SpellList::Other;
    return SpellList::School;
}

void TSpellsTab::RunGrid(const TBoundSql& statement) {
    std::string error;
    // A failing statement shows its error and leaves the grid and count as they were.
    if (!model_.SetQuery(context_.Connection(), statement.sql, statement.params, &error)) {
        context_.Prompts().Message("SQL Exception " + error);
        return;
    }
    // Fetching every row first makes rowCount the full count, not just the rows the model had
    // loaded so far.
    model_.FetchAll();
    grid_->resizeColumnsToContents();
    count_->setText(QString::number(model_.rowCount()) + " rows");
}

void TSpellsTab::Show() {
    TSpellsRequest r;
    r.server = context_.ServerSelected();
    r.toon = toon_->Choice();
    r.school = school_->Choice();
    // An empty level choice is sent as the placeholder text, which SpellsStatement receives in
    // place of a level.
    r.level = level_->Choice().empty() ? kSpellLevelPlaceholder : level_->Choice();
    r.list = ChosenList();
    r.known = known_->isChecked();
    const auto a = SpellsStatement(context_.Connection(), recalls_, r);
    // A message from SpellsStatement stops the run; with no message and no statement, nothing
    // happens.
    if (!a.message.empty()) {
        context_.Prompts().Message(a.message);
        return;
    }
    if (!a.statement) return;
    // Kept only when a statement runs, so a refused request leaves the earlier name in place.
    exportKind_ = a.exportKind;
    RunGrid(*a.statement);
}

void TSpellsTab::Find() {
    const SpellFind by = byId_->isChecked()     ? SpellFind::Id
                         : byName_->isChecked() ? SpellFind::Name
                                                : SpellFind::Description;
    const auto statement = FindSpellsStatement(by, FromQString(find_->text()));
    // An empty result is taken to mean the text was not a usable spell id, which is the message
    // shown.
    if (!statement) {
        context_.Prompts().Message("A spell id is a number.");
        return;
    }
    exportKind_ = "Find";
    RunGrid(*statement);
}

bool TSpellsTab::Export(const std::string& proposed) {
    TFileRequest request;
    request.title = "Export";
    request.folder = context_.Core().Settings().Home() / "Exports";
    request.proposedName = proposed;
    request.extension = "CSV";
    const auto file = context_.Prompts().ChooseFile(request);
    if (!file) return false;
    // Writes the rows the model holds now, i.e. the last grid shown; a negative count means the
    // file could not be written, and only then does Export return false.
    const long n = WriteGridCsv(model_, file->string());
    context_.Prompts().Message(n < 0 ? "Unable to write " + file->string() : "Save to " + file->string());
    return n >= 0;
}

void TSpellsTab::ExportCurrent() {
    const auto now = context_.Core().Clock().Now();
    char stamp[32];
    // The stamp has the form YYYY-MM-DD-hh-mm-ss, nineteen characters, which fits the 32-byte
    // buffer.
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d-%02d-%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    Export(SpellsExportName(stamp, exportKind_, toon_->Choice(), known_->isChecked()));
}

void TSpellsTab::ExportAll() {
    // The grid is replaced by every spell before the write and keeps them afterwards, while
    // exportKind_ keeps its earlier value.
    RunGrid(AllSpellsStatement());
    Export("SpellsAll.csv");
}

void TSpellsTab::Update() {
    if (!context_.Prompts().Confirm("Confirmation",
                                    "This will update Spell data that I release,to when you installed Plimo.\r\n"
                                    "Known spells of your toons are kept; each toon's list is read again when it "
                                    "next logs in.\r\n\r\n Continue?"))
        return;
    context_.Core().DataModule().ImportSpellsFromTemplate();
    // Passes empty text to ShowProgress once the import has returned, before the "Done." message.
    context_.ShowProgress("");
    context_.Prompts().Message("Done.");
}

} // namespace lodemere
