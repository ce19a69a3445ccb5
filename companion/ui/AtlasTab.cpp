/*
 * Shows and edits the Atlas table of places. The filter controls become a where clause and
 * parameters through AtlasFilterClause. Refresh runs the query into model_, and edit_ lets the
 * grid edit cells through EditCell, except the id and date columns. Add, Delete and Import change
 * the table and query it again. Imports and exports are logged to a history box, which is also
 * saved in the settings home. Refresh keeps the where_ and whereParams_ it last used, and a
 * grid-only export reuses them, so it matches the grid as last refreshed rather than the current
 * filter controls.
 */
#include "companion/ui/AtlasTab.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>

#include "companion/core/AtomicFile.h"
#include "companion/ui/NamedControls.h"
#include "shared/TextHelpers.h"

namespace lodemere {

namespace {
// A narrow line edit with its starting text, used for the coordinate and range fields.
QLineEdit* Edit(const char* name, const char* text) {
    auto* e = new QLineEdit(text);
    e->setObjectName(name);
    e->setMaximumWidth(90);
    return e;
}
// The text is trimmed and parsed as float, then widened to double. Text that does not parse gives
// 0, so " 12.5 " is 12.5 and "abc" is 0.
double Number(const QLineEdit* e) { return e->text().trimmed().toFloat(); }
} // namespace

// The two radio buttons share this dialog as parent, so they are exclusive, and Go Arrow flavours
// is chosen by default. Town network and facility start checked, the other options unchecked.
TfrmAtlasSave::TfrmAtlasSave(QWidget* parent) : QDialog(parent) {
    setObjectName("TfrmAtlasSave");
    setWindowTitle("Atlas Export");
    auto* layout = new QVBoxLayout(this);
    master_ = new QRadioButton("Master");
    master_->setObjectName("RadioAtlasMaster");
    flavoured_ = new QRadioButton("Go Arrow flavors.");
    flavoured_->setObjectName("RadioAtlasFlavoured");
    flavoured_->setChecked(true);
    gridOnly_ = Check("Items shown in Atlas grid only.", "CheckAtlasGridOnly");
    pk_ = Check("Allow PK routes", "CheckAtlasPk");
    olthoi_ = Check("Include Olthoi", "CheckAtlasOlthoi");
    town_ = Check("Include Town Network", "CheckAtlasTownNetwork", true);
    hub_ = Check("Include Facility", "CheckAtlasHub", true);
    for (QWidget* w : std::initializer_list<QWidget*>{master_, flavoured_, gridOnly_, pk_, olthoi_, town_, hub_})
        layout->addWidget(w);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

TAtlasExportOptions TfrmAtlasSave::Options() const {
    TAtlasExportOptions o;
    // Flavoured simply means Master is not chosen. Master and grid-only are read separately by
    // ExportAtlas through Master() and GridOnly().
    o.flavoured = !master_->isChecked();
    o.allowPk = pk_->isChecked();
    o.includeOlthoi = olthoi_->isChecked();
    o.includeTownNetwork = town_->isChecked();
    o.includeHub = hub_->isChecked();
    return o;
}

TAtlasTab::TAtlasTab(TPageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    auto* layout = new QVBoxLayout(this);
    auto* filters = new QGridLayout;
    filterOn_ = new QToolButton;
    filterOn_->setObjectName("sButtonAtlasFilter");
    filterOn_->setText("Filter");
    filterOn_->setCheckable(true);
    filterOn_->setToolTip("Use this to turn on and off filtering.");
    location_ = Check("Location", "CheckAtlasLocation");
    arrival_ = Check("Arrival", "CheckAtlasArrival");
    search_ = Check("Search", "CheckAtlasSearch");
    newRecords_ = Check("New Records", "CheckAtlasNewRecords");
    lat_ = Edit("EditAtlasLat", "0");
    lon_ = Edit("EditAtlasLon", "0");
    range_ = Edit("EditAtlasRange", "1");
    arrivalLat_ = Edit("EditAtlasArrivalLat", "0");
    arrivalLon_ = Edit("EditAtlasArrivalLon", "0");
    text_ = new QLineEdit;
    text_->setObjectName("EditAtlasSearch");
    auto* setLocation = Button("Set", "sButtonAtlasSetLocation");
    auto* setArrival = Button("Set", "sButtonAtlasSetArrival");
    auto* searchButton = Button("Search", "sButtonAtlasSearch");
    filters->addWidget(filterOn_, 0, 0);
    filters->addWidget(location_, 0, 1);
    filters->addWidget(lat_, 0, 2);
    filters->addWidget(lon_, 0, 3);
    filters->addWidget(setLocation, 0, 4);
    filters->addWidget(new QLabel("Range"), 0, 5);
    filters->addWidget(range_, 0, 6);
    filters->addWidget(arrival_, 1, 1);
    filters->addWidget(arrivalLat_, 1, 2);
    filters->addWidget(arrivalLon_, 1, 3);
    filters->addWidget(setArrival, 1, 4);
    filters->addWidget(search_, 2, 1);
    filters->addWidget(text_, 2, 2, 1, 3);
    filters->addWidget(searchButton, 2, 5);
    filters->addWidget(newRecords_, 2, 6);
    filters->setColumnStretch(7, 1);
    layout->addLayout(filters);

    grid_ = new QTableView;
    grid_->setObjectName("IB_GridAtlas");
    edit_.setSourceModel(&model_);
    // Column names are compared ignoring case, so ATLASID, CREATE_DATE and MOD_DATE stay read-only
    // in any spelling.
    edit_.editable = [this](int column) {
        const std::string name = model_.ColumnName(column);
        return !shared::SameText(name, "ATLASID") && !shared::SameText(name, "CREATE_DATE") &&
               !shared::SameText(name, "MOD_DATE");
    };
    // The value returned by EditCell becomes setData's result, so a failed write leaves the model
    // unchanged.
    edit_.write = [this](int row, int column, const QString& value) { return EditCell(row, column, FromQString(value)); };
    grid_->setModel(&edit_);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    layout->addWidget(grid_, 1);

    auto* row = new QHBoxLayout;
    auto* add = Button("Add", "sButtonAtlasAdd");
    auto* del = Button("Delete", "sButtonAtlasDelete");
    auto* import = Button("Import Atlas", "sButtonAtlasImport");
    auto* exportButton = Button("Export", "sButtonAtlasExport");
    progress_ = new QProgressBar;
    progress_->setObjectName("ProgressBarAtlas");
    progress_->setRange(0, 100);
    progress_->setValue(0);
    for (QWidget* w : std::initializer_list<QWidget*>{add, del, import, exportButton, progress_})
        row->addWidget(w);
    layout->addLayout(row);
    history_ = new QPlainTextEdit;
    history_->setObjectName("sMemoAtlasHistory");
    history_->setReadOnly(true);
    history_->setMaximumHeight(90);
    history_->setPlainText(ToQString(LoadAtlasHistory(context_.Core().Settings().Home())));
    layout->addWidget(history_);

    // Toggling Filter queries again. The Search button also calls Refresh, because
    // setChecked(true) on a button already checked emits no toggled signal.
    connect(filterOn_, &QToolButton::toggled, this, &TAtlasTab::Refresh);
    connect(searchButton, &QPushButton::clicked, this, [this] {
        filterOn_->setChecked(true);
        Refresh();
    });
    // Pressing return in the text box also ticks Search, so the typed text takes part in the
    // filter.
    connect(text_, &QLineEdit::returnPressed, this, [this] {
        search_->setChecked(true);
        filterOn_->setChecked(true);
        Refresh();
    });
    // Copies the current row's coordinates into the given edits. Nothing happens when no row is
    // current.
    const auto copyFrom = [this](const char* latColumn, const char* lonColumn, QLineEdit* lat, QLineEdit* lon) {
        const int r = grid_->currentIndex().row();
        if (r < 0) return;
        lat->setText(ToQString(model_.Text(r, model_.ColumnIndex(latColumn))));
        lon->setText(ToQString(model_.Text(r, model_.ColumnIndex(lonColumn))));
    };
    connect(setLocation, &QPushButton::clicked, this,
            [this, copyFrom] { copyFrom("LATITUDE", "LONGITUDE", lat_, lon_); });
    connect(setArrival, &QPushButton::clicked, this,
            [this, copyFrom] { copyFrom("ARRIVAL_LATITUDE", "ARRIVAL_LONGITUDE", arrivalLat_, arrivalLon_); });
    connect(add, &QPushButton::clicked, this, &TAtlasTab::Add);
    connect(del, &QPushButton::clicked, this, &TAtlasTab::Delete);
    connect(import, &QPushButton::clicked, this, &TAtlasTab::ImportAtlas);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        TfrmAtlasSave dialog(this);
        if (dialog.exec() == QDialog::Accepted) ExportAtlas(dialog);
    });
}

// The table is queried again each time the page is shown, so changes made elsewhere appear.
void TAtlasTab::showEvent(QShowEvent* event) {
    Refresh();
    QWidget::showEvent(event);
}

TAtlasFilter TAtlasTab::Filter() const {
    TAtlasFilter f;
    f.location = location_->isChecked();
    f.arrival = arrival_->isChecked();
    f.search = search_->isChecked();
    f.newRecords = newRecords_->isChecked();
    f.lat = Number(lat_);
    f.lon = Number(lon_);
    f.range = Number(range_);
    f.arrivalLat = Number(arrivalLat_);
    f.arrivalLon = Number(arrivalLon_);
    f.text = FromQString(text_->text());
    return f;
}

void TAtlasTab::Refresh() {
    where_.clear();
    whereParams_.clear();
    // where_ is cleared first, so with filtering off the query and a later grid-only export use no
    // clause. Filter values go in as parameters, not into the SQL text.
    if (filterOn_->isChecked()) std::tie(where_, whereParams_) = AtlasFilterClause(Filter());
    const std::string sql =
        "Select Atlasid,Name,AtlasType,Latitude,Longitude,Arrival_latitude,Arrival_longitude,Restrictions,"
        "Settlement,Dungeon_id,Retired,pk_req,Tod_req,Description,Monsters,CREATE_DATE,Mod_Date from Atlas" +
        (where_.empty() ? std::string() : " where " + where_) + " order by AtlasID";
    std::string error;
    // A failed query is only logged. After the columns are fitted to their contents, any wider
    // than 260 pixels is capped at 260.
    if (!model_.SetQuery(context_.Connection(), sql, whereParams_, &error)) context_.Log("Atlas: " + error);
    grid_->resizeColumnsToContents();
    for (int c = 0; c < model_.columnCount(); ++c)
        if (grid_->columnWidth(c) > 260) grid_->setColumnWidth(c, 260);
}

Qt::ItemFlags TAtlasEditModel::flags(const QModelIndex& index) const {
    auto f = QIdentityProxyModel::flags(index);
    // A cell is editable only when the editable callback is set and allows its column.
    if (index.isValid() && editable && editable(index.column())) f |= Qt::ItemIsEditable;
    return f;
}

bool TAtlasEditModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only EditRole writes are accepted. Without a write callback every edit fails.
    return role == Qt::EditRole && index.isValid() && write && write(index.row(), index.column(), value.toString());
}

bool TAtlasTab::EditCell(int row, int column, const std::string& value) {
    // Out-of-range positions are refused. The row's ATLASID becomes the key, and text that is not
    // a number gives 0.
    if (row < 0 || row >= model_.rowCount() || column < 0 || column >= model_.columnCount()) return false;
    const auto id = shared::IntOrDefault(model_.Text(row, model_.ColumnIndex("ATLASID")), 0);
    const std::string problem = UpdateAtlasCell(context_.Connection(), id, model_.ColumnName(column), value);
    // A problem reported by UpdateAtlasCell is shown as a message, and false keeps the view's old
    // value.
    if (!problem.empty()) {
        context_.Prompts().Message(problem);
        return false;
    }
    // The rows are read again once the editor has closed; the place stays selected.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            model_.Refresh();
            SelectPlace(id);
        },
        Qt::QueuedConnection);
    return true;
}

void TAtlasTab::Add() {
    const int id = AddAtlasPlace(context_.Connection());
    // An id of 0 means the place was not added.
    if (id == 0) {
        context_.Prompts().Message("Could not add a place.");
        return;
    }
    // The filter is turned off so the new place is among the rows. Unchecking emits toggled, which
    // refreshes before this explicit Refresh runs.
    filterOn_->setChecked(false);
    Refresh();
    SelectPlace(id);
}

void TAtlasTab::SelectPlace(std::int64_t id) {
    // Fetching every row first lets the search reach places beyond what the view has loaded so
    // far. Ids are matched as text against std::to_string(id).
    model_.FetchAll();
    const int idColumn = model_.ColumnIndex("ATLASID");
    for (int r = 0; r < model_.rowCount(); ++r)
        if (model_.Text(r, idColumn) == std::to_string(id)) grid_->selectRow(r);
}

void TAtlasTab::Delete() {
    // Nothing happens without a current row. The confirmation shows the place's id and name.
    const int r = grid_->currentIndex().row();
    if (r < 0) return;
    const std::string id = model_.Text(r, model_.ColumnIndex("ATLASID"));
    const std::string name = model_.Text(r, model_.ColumnIndex("NAME"));
    if (!context_.Prompts().Confirm("Confirmation", "Are you sure you want to remove AtlasID " + id + "\r\n" +
                                                        name + "?"))
        return;
    // An id that is not a number is passed as 0.
    DeleteAtlasPlace(context_.Connection(), static_cast<int>(shared::IntOrDefault(id, 0)));
    Refresh();
}

std::string TAtlasTab::Stamp() const {
    const auto now = context_.Core().Clock().Now();
    char stamp[32];
    // The stamp reads month-day-year hour:minute:second, with the year cut to two digits by % 100.
    std::snprintf(stamp, sizeof stamp, "%02d-%02d-%02d %02d:%02d:%02d", now.month, now.day, now.year % 100, now.hour,
                  now.minute, now.second);
    return stamp;
}

void TAtlasTab::AddHistory(const std::vector<std::string>& lines) {
    std::vector<std::string> history;
    // Blank lines in the box are dropped before the new lines are merged in by AddAtlasHistory.
    for (const auto& l : QStringList(history_->toPlainText().split('\n')))
        if (!l.isEmpty()) history.push_back(FromQString(l));
    history = AddAtlasHistory(history, lines);
    const std::string text = shared::JoinText(history, "\n");
    history_->setPlainText(ToQString(text));
    // A failed save is only logged. The box, the saved file (which gets a trailing newline) and
    // the item info panel all receive the same text.
    if (!SaveAtlasHistory(context_.Core().Settings().Home(), text + "\n"))
        context_.Log("Unable to save the atlas history.");
    context_.SetItemInfo(text);
}

bool TAtlasTab::ImportText(const std::string& text, bool clear, const std::string& source) {
    const TAtlasFile file = ParseAtlasText(text);
    // The parsed file is checked before anything is imported, and a problem stops the import with
    // a message.
    if (const std::string problem = AtlasFileProblem(file); !problem.empty()) {
        context_.Prompts().Message(problem + " Nothing was changed.");
        return false;
    }
    const auto r = ImportAtlasPlaces(context_.Connection(), file, clear,
                                     [this](const std::string& line) { context_.ShowProgress(line); });
    // The progress line is cleared whether or not the import succeeded.
    context_.ShowProgress("");
    if (!r.ok) {
        context_.Prompts().Message("The atlas import failed; nothing was changed. " + r.error);
        return false;
    }
    // The history entry is the stamp indented three spaces, a note if everything was removed, then
    // the source, the file's version and, when some were skipped, how many.
    std::vector<std::string> lines = {"   " + Stamp()};
    if (clear) lines.push_back("Removed all Atlas data.");
    lines.push_back(source);
    lines.push_back("Import Version " + file.version);
    if (!r.skipped.empty()) lines.push_back(std::to_string(r.skipped.size()) + " locations skipped (see the log).");
    AddHistory(lines);
    Refresh();
    return true;
}

void TAtlasTab::ImportAtlas() {
    auto& prompts = context_.Prompts();
    if (!prompts.Confirm("Confirmation", "Do you wish to Import new Atlas data? Continue?")) return;
    // The second question chooses whether existing places are removed. Answering no keeps them and
    // still imports.
    const bool clear = prompts.Confirm("Confirmation", "Do you wish to remove all Atlas data? Continue?");
    const auto source = prompts.Input("Import Source", "Enter \"W\" for web or \"F\" for file.");
    if (!source) return;
    // "W" in any case, after trimming, means web. Any other answer opens the file dialog, and
    // cancelling the input stops everything.
    if (shared::SameText(shared::Trim(*source), "W")) {
        const std::string url = context_.Core().Settings().AtlasDownloadUrl();
        std::string error;
        progress_->setValue(0);
        const auto body = DownloadAtlas(url, error, [this](long long received, long long total) {
            // The bar shows received*100/total, so 512 of 2048 bytes gives 25. When the total is
            // unknown (0 or less), the bar is not moved.
            if (total > 0) progress_->setValue(static_cast<int>(received * 100 / total));
        });
        if (!body) {
            prompts.Message(error + " Nothing was changed.");
            return;
        }
        progress_->setValue(100);
        const auto folder = AtlasDataFolder(context_.Core().Settings().Home());
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        // The download is kept as data_codMaster.xml in the atlas data folder, the name the file
        // import proposes. The write result is not checked.
        shared::WriteTextToFile((folder / "data_codMaster.xml").string(), *body);
        ImportText(*body, clear, "Web: " + url);
        return;
    }
    TFileRequest request;
    request.mode = FileChoice::Open;
    request.title = "Import Atlas";
    request.folder = AtlasDataFolder(context_.Core().Settings().Home());
    request.proposedName = "data_codMaster.xml";
    request.extension = "xml";
    const auto file = prompts.ChooseFile(request);
    if (!file) return;
    const std::string text = ReadWholeFile(*file);
    // An empty read is treated as a failure, so an empty file also stops the import.
    if (text.empty()) {
        prompts.Message("Unable to read " + file->string() + ". Nothing was changed.");
        return;
    }
    ImportText(text, clear, "File: " + file->string());
}

bool TAtlasTab::ExportAtlas(TfrmAtlasSave& dialog) {
    const auto now = context_.Core().Clock().Now();
    TFileRequest request;
    request.title = "Atlas Export";
    request.folder = context_.Core().Settings().Home() / "Exports";
    request.proposedName = AtlasExportName(dialog.Options(), dialog.Master(), dialog.GridOnly(), now);
    request.extension = "xml";
    const auto file = context_.Prompts().ChooseFile(request);
    if (!file) return false;
    // Grid-only applies only to a flavoured export. It reuses the clause from the last Refresh,
    // and any other export covers every place.
    const bool gridOnly = !dialog.Master() && dialog.GridOnly();
    const auto text = AtlasExportText(context_.Connection(), dialog.Options(), now, gridOnly ? where_ : std::string(),
                                      gridOnly ? whereParams_ : decltype(whereParams_){});
    // A missing export text and a failed write both give the same message, and nothing is added to
    // the history.
    if (!text || !shared::WriteTextToFile(file->string(), *text)) {
        context_.Prompts().Message("Unable to write " + file->string());
        return false;
    }
    context_.Prompts().Message("Saved to " + file->string());
    AddHistory({"   " + Stamp(), "Export " + file->string()});
    return true;
}

} // namespace lodemere
