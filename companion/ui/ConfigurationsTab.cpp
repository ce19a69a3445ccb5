/*
 * Builds the configurations page as two tabs. Options holds the automation switches, the display
 * switches, the toon queue and the database tools; Server setup holds the database name and the
 * firewall text. The automation check boxes and the two name edits all funnel into OptionsChanged,
 * which reads every one of them again and hands the whole set to the core, so no partial option
 * state is kept here. The maintenance buttons call into page_, except Compress, which runs the
 * backup and restore on a worker thread while a modal progress dialog shows their lines, then
 * gives the outcome to page_.FinishCompress.
 */
#include "companion/ui/ConfigurationsTab.h"

#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QVBoxLayout>

#include <thread>

#include "companion/core/MulePage.h"

namespace lodemere {

TConfigurationsTab::TConfigurationsTab(TPageContext& context, QWidget* parent)
    : QWidget(parent), context_(context), page_(context), queuePage_(context) {
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget;
    pages_->setObjectName("sPageControl1");
    layout->addWidget(pages_);
    auto& settings = context_.Core().Settings();

    auto* options = new QWidget;
    auto* optionsLayout = new QHBoxLayout(options);
    auto* switches = new QGroupBox("Automation");
    auto* form = new QFormLayout(switches);
    autoFullScan_ = new QCheckBox("Auto full scan");
    autoFullScan_->setObjectName("sCheckBoxAutoFullScan");
    autoToonSwitching_ = new QCheckBox("Auto toon switching");
    autoToonSwitching_->setObjectName("sCheckBoxAutoToonSwitching");
    autoMule_ = new QCheckBox("Auto mule");
    autoMule_->setObjectName("sCheckBoxAutoMule");
    paperDollGiver_ = new QCheckBox("Paper doll giver");
    paperDollGiver_->setObjectName("sCheckBoxPaperDollGiver");
    toonToGiveoverChest_ = new QLineEdit;
    toonToGiveoverChest_->setObjectName("sEditToonToGiveoverChest");
    paperDollGiveTo_ = new QLineEdit;
    paperDollGiveTo_->setObjectName("sEditPaperDollGiveToToonName");
    form->addRow(autoFullScan_);
    form->addRow(autoToonSwitching_);
    form->addRow(autoMule_, toonToGiveoverChest_);
    form->addRow(paperDollGiver_, paperDollGiveTo_);
    // Toggles come from the user and from code alike; each one rebuilds and stores the full option
    // set.
    for (auto* box : {autoFullScan_, autoToonSwitching_, autoMule_, paperDollGiver_})
        connect(box, &QCheckBox::toggled, this, &TConfigurationsTab::OptionsChanged);
    // The name edits are stored only when editing finishes, not on each keystroke.
    for (auto* edit : {toonToGiveoverChest_, paperDollGiveTo_})
        connect(edit, &QLineEdit::editingFinished, this, &TConfigurationsTab::OptionsChanged);
    // Checking "Auto mule" offers to plan the mule moves of the chosen server first.
    connect(autoMule_, &QCheckBox::clicked, this, [this](bool checked) {
        // clicked fires only on user clicks, so setting the box from code never asks. Unchecking
        // or declining does nothing here; the toggled connection has stored the option either way.
        if (!checked || !context_.Prompts().Confirm("Prepare for Muling", "Run mule \"Mark All\" now?")) return;
        const auto result = MarkAllMules(context_.Connection(), context_.ServerSelected());
        std::string text = result.ok ? "Mark All planned " + std::to_string(result.assigned) + " moves."
                                     : "Mark All failed: " + result.error;
        // Each skipped rule adds its own line after the summary.
        for (const auto& view : result.skipped) text += "\r\nSkipped the rule " + view + ": its view's SQL was refused.";
        context_.SetItemInfo(text);
    });

    auto* showIcons = new QCheckBox("Show icon images");
    showIcons->setObjectName("sCheckBoxShowIconImages");
    showIcons->setChecked(settings.ShowIcon());
    connect(showIcons, &QCheckBox::toggled, this,
            [this](bool on) { context_.Core().Settings().SetShowIcon(on); });
    auto* trackInfo = new QCheckBox("Track info requests");
    trackInfo->setObjectName("sCheckBoxTrackInfoRequests");
    trackInfo->setChecked(settings.ShowIDInfoRequests());
    connect(trackInfo, &QCheckBox::toggled, this,
            [this](bool on) { context_.Core().Settings().SetShowIDInfoRequests(on); });
    form->addRow(showIcons);
    form->addRow(trackInfo);
    auto* viewMode = new QCheckBox("View mode");
    viewMode->setObjectName("sCheckBoxViewMode");
    // The View mode box exists in every case but is shown only with the developer setting.
    viewMode->setVisible(settings.Developer());
    viewMode->setChecked(context_.ViewMode());
    connect(viewMode, &QCheckBox::toggled, this, [this](bool on) { context_.SetViewMode(on); });
    form->addRow(viewMode);
    autoToonSwitching_->setToolTip("Automatically switch toons and perform one of the selected options above.");
    connect(autoToonSwitching_, &QCheckBox::clicked, this, &TConfigurationsTab::AutoToonSwitchingClicked);
    optionsLayout->addWidget(switches);

    // The characters still to be worked through, in their order.
    auto* queueBox = new QGroupBox("Toon queue");
    auto* queueLayout = new QVBoxLayout(queueBox);
    queue_ = new QListWidget;
    queue_->setObjectName("ListToonQueue");
    queueLayout->addWidget(queue_);
    optionsLayout->addWidget(queueBox);

    auto* maintenance = new QGroupBox("Database");
    auto* tools = new QVBoxLayout(maintenance);
    // Makes a tools button that runs action and returns it, so a caller can keep the button, as
    // Change Dialect does.
    const auto add = [&](const char* caption, const char* name, std::function<void()> action) {
        auto* b = new QPushButton(caption);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, [action] { action(); });
        tools->addWidget(b);
        return b;
    };
    add("Compress Current FDB", "ButtonCompress", [this] { Compress(); });
    add("Turbine Changed IDs", "ButtonOrphanComments", [this] { page_.CleanOrphanComments(); });
    add("Load Start.fdb", "ButtonLoadStart", [this] { page_.LoadStartDatabase(); });
    changeDialect_ = add("Change Dialect", "ButtonChangeDialect", [this] { page_.ChangeDialect(); });
    // Visible only in view mode at first; the connection below makes it follow later view mode
    // changes.
    changeDialect_->setVisible(context_.ViewMode());
    tools->addStretch(1);
    optionsLayout->addWidget(maintenance);
    optionsLayout->addStretch(1);
    pages_->addTab(options, "Options");
    connect(&context_, &TPageContext::ViewModeChanged, changeDialect_, &QWidget::setVisible);

    auto* setup = new QWidget;
    auto* setupLayout = new QFormLayout(setup);
    dataBaseName_ = new QLineEdit(ToQString(context_.Core().DataBaseName()));
    dataBaseName_->setObjectName("EditDataBaseName");
    auto* set = new QPushButton("Set");
    set->setObjectName("Button6");
    auto* fireWall = new QPushButton("FireWall");
    fireWall->setObjectName("ButtonFireWall");
    auto* row = new QHBoxLayout;
    row->addWidget(dataBaseName_, 1);
    row->addWidget(set);
    setupLayout->addRow("Database", row);
    setupLayout->addRow(fireWall);
    // The grid is cleared before the database is switched.
    connect(set, &QPushButton::clicked, this, [this] {
        context_.Grid().Clear();
        context_.Core().SetDatabase(FromQString(dataBaseName_->text()));
    });
    connect(fireWall, &QPushButton::clicked, this, [this] { context_.Prompts().Message(kFirewallText); });
    // Keeps the edit in step when the core's database name changes elsewhere.
    connect(&context_.Core(), &TCompanionCore::DataBaseNameChanged, dataBaseName_, &QLineEdit::setText);
    pages_->addTab(setup, "Server setup");
}

void TConfigurationsTab::ShowServerSetup() {
    // Index 1 is Server setup, the second tab added in the constructor.
    pages_->setCurrentIndex(1);
}

void TConfigurationsTab::OptionsChanged() {
    TWorkOptions o;
    o.AutoFullScan = autoFullScan_->isChecked();
    o.AutoToonSwitching = autoToonSwitching_->isChecked();
    o.AutoMule = autoMule_->isChecked();
    o.PaperDollGiver = paperDollGiver_->isChecked();
    o.ToonToGiveoverChest = FromQString(toonToGiveoverChest_->text());
    o.PaperDollGiveToToonName = FromQString(paperDollGiveTo_->text());
    context_.Core().SetWorkOptions(o);
}

// The jobs come from the check boxes as they are now, and the queue list is redrawn after the
// queue page has acted.
void TConfigurationsTab::AutoToonSwitchingClicked(bool checked) {
    TQueueJobs jobs;
    jobs.FullScan = autoFullScan_->isChecked();
    jobs.Mule = autoMule_->isChecked();
    jobs.PaperDoll = paperDollGiver_->isChecked();
    queuePage_.AutoToonSwitchingClicked(checked, jobs);
    ShowQueue();
}

void TConfigurationsTab::showEvent(QShowEvent* event) {
    // The queue is read again each time the page is shown.
    ShowQueue();
    QWidget::showEvent(event);
}

void TConfigurationsTab::ShowQueue() {
    queue_->clear();
    for (const auto& line : queuePage_.QueuedEntries()) queue_->addItem(ToQString(line));
}

void TConfigurationsTab::Compress() {
    const auto job = page_.PrepareCompress();
    TDMFB::CompressResult result;
    // Preset so that, when the job is not ready, FinishCompress receives a failed result and no
    // work is done.
    result.message = "failed";
    if (job.ready) {
        // The backup and restore run on a thread of their own; the dialog shows the services' lines
        // meanwhile.
        QProgressDialog dialog("Compressing the database...", QString(), 0, 0, this);
        dialog.setObjectName("CompressProgress");
        dialog.setWindowTitle("Compress Current FDB");
        dialog.setWindowModality(Qt::WindowModal);
        dialog.setMinimumDuration(0);
        QEventLoop loop;
        // The worker touches no widget directly: each line and the final quit are posted to the
        // GUI thread as queued calls. The dialog, the loop and result are captured by reference,
        // so they must outlive the thread, which the join below ensures before they leave scope.
        std::thread worker([&] {
            result =
                TDMFB::CompressDatabaseFiles(job.target, job.credentials, [&dialog](const std::string& line) {
                    QMetaObject::invokeMethod(
                        &dialog, [&dialog, text = ToQString(line)] { dialog.setLabelText(text); },
                        Qt::QueuedConnection);
                });
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        dialog.show();
        // Runs until the worker's queued quit arrives; a quit posted before exec starts is still
        // delivered once the loop runs.
        loop.exec();
        // result is read only after the join, so the worker's write to it has finished.
        worker.join();
    }
    page_.FinishCompress(result);
}

} // namespace lodemere
