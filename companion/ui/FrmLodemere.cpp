/*
 * The main window: a server picker above a vertical splitter holding the page tabs and the
 * inventory grid, plus a status bar. Pages come from the MainPages table; entries without a page
 * of their own become tab holders for their sub-pages, and the grid shows only for pages whose
 * entry asks for it. Core and page-context signals drive the caption, status labels, messages,
 * page switches and view mode. Window geometry is written to the settings through a 300 ms
 * single-shot timer, and only after LoadConfiguration has run.
 */
#include "companion/ui/FrmLodemere.h"

#include <QApplication>
#include <QTabBar>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

#include "companion/core/ItemQueries.h"
#include "companion/ui/ConfigurationsTab.h"
#include "companion/ui/DialogPrompts.h"
#include "companion/ui/InventoryGridView.h"
#include "companion/ui/MainPages.h"
#include "platform/BuildInfo.h"
#include "shared/TextHelpers.h"

namespace lodemere {

TfrmLodemere::TfrmLodemere(TCompanionCore& core, TPromptService* prompts, QWidget* parent)
    : QMainWindow(parent), core_(core) {
    setObjectName("frmLodemere");
    setWindowTitle(core_.Caption().empty() ? QString("Lodemere") : ToQString(core_.Caption()));
    // Without a prompt service the window creates and owns a TDialogPrompts; the core gets the
    // pointer and loses it again in the destructor.
    if (!prompts) {
        ownPrompts_ = std::make_unique<TDialogPrompts>(this);
        prompts = ownPrompts_.get();
    }
    prompts_ = prompts;
    core_.SetPrompts(prompts_);
    // The developer switch starts in view mode.
    if (core_.Settings().Developer()) core_.SetViewMode(true);
    // The context is needed before the page building and the server box's filler use it.
    context_ = std::make_unique<TPageContext>(core_, *prompts_);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* top = new QHBoxLayout;
    comboBoxPickAServer_ =
        new TDropDown("ComboBoxPickAServer", kPickAServer, [this] { return context_->ServerNames(); });
    const std::string server = context_->ServerSelected();
    // A server chosen earlier is shown as text only; the entries are filled when the list opens.
    if (!server.empty()) comboBoxPickAServer_->ShowText(ToQString(server));
    top->addWidget(new QLabel("Server"));
    top->addWidget(comboBoxPickAServer_);
    top->addStretch(1);
    layout->addLayout(top);
    connect(comboBoxPickAServer_, &TDropDown::Chosen, this,
            [this](const QString& s) { context_->SetServerSelected(FromQString(s)); });
    connect(context_.get(), &TPageContext::ServerChanged, comboBoxPickAServer_, &TDropDown::ShowText);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName("SplitterMain");
    splitter_ = splitter;
    pageControl1_ = new QTabWidget;
    pageControl1_->setObjectName("PageControl1");
    BuildPages();
    // The pages hold few controls next to the grid; the splitter may give a page less than the tallest page
    // asks for (FitSplitter gives the shown page what it needs).
    pageControl1_->setMinimumHeight(100);
    splitter->addWidget(pageControl1_);
    gridView_ = new TInventoryGridView(*context_);
    splitter->addWidget(gridView_);
    splitter->setStretchFactor(0, 2);
    // The pages and the grid share extra height 2 to 3.
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter, 1);
    setCentralWidget(central);

    sLabelFXActivity_ = new QLabel;
    sLabelFXActivity_->setObjectName("sLabelFXActivity");
    sLabelFXActivity2_ = new QLabel;
    sLabelFXActivity2_->setObjectName("sLabelFXActivity2");
    sLabelFXVersion_ = new QLabel("Version: " + QString::fromStdString(platform::BuildVersionText()));
    sLabelFXVersion_->setObjectName("sLabelFXVersion");
    sLabelFXVersionPlimo_ =
        new QLabel("Plimo: " + QString::fromStdString(shared::FileVersionText("libplimo.so")));
    sLabelFXVersionPlimo_->setObjectName("sLabelFXVersionPlimo");
    sLabelFXVersionFirebird_ = new QLabel;
    sLabelFXVersionFirebird_->setObjectName("sLabelFXVersionFirebird");
    statusBar()->addWidget(sLabelFXActivity_, 1);
    statusBar()->addWidget(sLabelFXActivity2_);
    // Version labels stay at the right of the status bar; the activity labels can be covered by
    // temporary messages.
    for (auto* l : {sLabelFXVersion_, sLabelFXVersionPlimo_, sLabelFXVersionFirebird_})
        statusBar()->addPermanentWidget(l);
    resize(1100, 760);

    connect(pageControl1_, &QTabWidget::currentChanged, this, &TfrmLodemere::PageChanged);
    connect(context_.get(), &TPageContext::ViewModeChanged, this, &TfrmLodemere::ApplyViewMode);
    connect(context_.get(), &TPageContext::PageRequested, this, &TfrmLodemere::ShowPage);
    connect(context_.get(), &TPageContext::ProgressCaption, this, [this](const QString& caption) {
        // An empty progress caption restores the core's own caption.
        setWindowTitle(caption.isEmpty() ? ToQString(core_.Caption()) : caption);
        // Long work runs on this thread: let the caption show, without taking the user's input meanwhile.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    connect(&core_, &TCompanionCore::CaptionChanged, this, &QWidget::setWindowTitle);
    connect(&core_, &TCompanionCore::ActivityStatusChanged, sLabelFXActivity_, &QLabel::setText);
    connect(&core_, &TCompanionCore::TestStatusChanged, sLabelFXActivity2_, &QLabel::setText);
    connect(&core_, &TCompanionCore::EngineVersionChanged, sLabelFXVersionFirebird_, &QLabel::setText);
    connect(&core_, &TCompanionCore::Beep, this, [] { QApplication::beep(); });
    connect(&core_, &TCompanionCore::ShowMessage, this, &TfrmLodemere::Message);
    connect(&core_, &TCompanionCore::ShowConfiguration, this, [this] {
        // The configuration page is brought forward first, then its "Server setup" sub-page, when
        // the page really is a TConfigurationsTab.
        ShowPage("TabSheetConfigurations");
        if (auto* config = qobject_cast<TConfigurationsTab*>(Page("TabSheetConfigurations")))
            config->ShowServerSetup();
    });
    connect(&core_, &TCompanionCore::CloseRequested, this, &QWidget::close);

    // Tabs meant only for view mode are hidden or shown before the first page is chosen.
    ApplyViewMode();
    pageControl1_->setCurrentIndex(0);
    // Called directly, since setting index 0 on a tab widget already at 0 emits no currentChanged.
    PageChanged();
    // Each move or resize restarts the timer, so only the geometry 300 ms after the last change is
    // written.
    placementTimer_.setSingleShot(true);
    placementTimer_.setInterval(300);
    connect(&placementTimer_, &QTimer::timeout, this, [this] {
        const QRect g = geometry();
        core_.Settings().SetWindowPlacement({g.top(), g.left(), g.width(), g.height()});
    });
    // Runs last, so moves and resizes during construction are not saved as a placement.
    LoadConfiguration();
}

TfrmLodemere::~TfrmLodemere() {
    core_.SetPrompts(nullptr);
}

void TfrmLodemere::BuildPages() {
    for (const auto& entry : MainPages()) {
        // An entry with no factory, or whose factory returns null, becomes an empty tab holder for
        // sub-pages.
        QWidget* page = entry.create ? entry.create(*context_) : nullptr;
        if (!page) {
            auto* holder = new QTabWidget;
            holders_[entry.objectName] = holder;
            page = holder;
        }
        page->setObjectName(entry.objectName);
        pages_[entry.objectName] = page;
        // A sub-page is added only when its parent's holder was built by an earlier entry;
        // otherwise it is kept in pages_ but appears on no tab.
        if (!entry.parent) {
            pageControl1_->addTab(page, entry.caption);
        } else if (auto it = holders_.find(entry.parent); it != holders_.end()) {
            it->second->addTab(page, entry.caption);
        }
    }
}

QWidget* TfrmLodemere::Page(const QString& objectName) const {
    const auto it = pages_.find(objectName);
    return it == pages_.end() ? nullptr : it->second;
}

void TfrmLodemere::ShowPage(const QString& objectName) {
    QWidget* page = Page(objectName);
    if (!page) return;
    // A sub-page: show its holder first.
    for (const auto& entry : MainPages()) {
        if (objectName != entry.objectName || !entry.parent) continue;
        ShowPage(entry.parent);
        if (auto it = holders_.find(entry.parent); it != holders_.end()) it->second->setCurrentWidget(page);
        return;
    }
    pageControl1_->setCurrentWidget(page);
}

void TfrmLodemere::ApplyViewMode() {
    const bool viewMode = context_->ViewMode();
    for (const auto& entry : MainPages()) {
        if (!entry.viewModeOnly) continue;
        QWidget* page = Page(entry.objectName);
        // A parent without a holder gives null here, and the entry is skipped.
        QTabWidget* holder = entry.parent ? holders_[entry.parent] : pageControl1_;
        if (page && holder) holder->setTabVisible(holder->indexOf(page), viewMode);
    }
}

void TfrmLodemere::PageChanged() {
    QWidget* current = pageControl1_->currentWidget();
    bool showsGrid = false;
    for (const auto& entry : MainPages())
        if (!entry.parent && Page(entry.objectName) == current) showsGrid = entry.showsGrid;
    gridView_->setVisible(showsGrid);
    FitSplitter();
}

void TfrmLodemere::FitSplitter() {
    QWidget* current = pageControl1_->currentWidget();
    // Nothing changes while the grid is hidden or no page is current.
    if (!gridView_->isVisibleTo(this) || !current) return;
    // The page takes the room its controls need; the grid the rest.
    const int total = splitter_->height() > 0 ? splitter_->height() : height();
    const int wanted = pageControl1_->tabBar()->sizeHint().height() + current->sizeHint().height() + 16;
    // The page gets at least 120 pixels and at most three fifths of the splitter: with 700 pixels,
    // a wanted 300 gives {300, 400}, a wanted 600 is cut to 420; with 150, the page still gets 120
    // and the grid 30.
    const int top = std::clamp(wanted, 120, std::max(120, total * 3 / 5));
    splitter_->setSizes({top, std::max(0, total - top)});
}

void TfrmLodemere::LoadConfiguration() {
    auto& settings = core_.Settings();
    const auto p = settings.WindowPlacement();
    // An all-zero placement counts as none saved; the current geometry is stored instead. The
    // placement holds top before left, while setGeometry takes left first.
    if (p.top != 0 || p.left != 0 || p.width != 0 || p.height != 0)
        setGeometry(p.left, p.top, p.width, p.height);
    else
        settings.SetWindowPlacement({geometry().top(), geometry().left(), width(), height()});
    placementLoaded_ = true;
}

void TfrmLodemere::SavePlacement() {
    // Nothing is saved before the placement is loaded or while the core's timer is inactive.
    if (placementLoaded_ && core_.TimerActive()) placementTimer_.start();
}

void TfrmLodemere::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    SavePlacement();
}

void TfrmLodemere::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FitSplitter();
    SavePlacement();
}

void TfrmLodemere::Message(const QString& text) {
    // Messages that arrive before the window is visible are queued and shown from the event loop.
    if (!isVisible()) {
        pending_.append(text);
        // A message raised before the window shows waits until the event loop runs.
        QTimer::singleShot(0, this, [this] { ShowPendingMessages(); });
        return;
    }
    prompts_->Message(FromQString(text));
}

void TfrmLodemere::ShowPendingMessages() {
    // The list is copied and cleared first, since each message box runs its own event loop, where
    // more messages can be queued; timers that find the list already empty show nothing.
    const QStringList pending = pending_;
    pending_.clear();
    for (const auto& text : pending)
        prompts_->Message(FromQString(text));
}

void TfrmLodemere::closeEvent(QCloseEvent* event) {
    // The core decides whether the window may close; a refusal leaves it open.
    if (core_.CloseQuery())
        event->accept();
    else
        event->ignore();
}

} // namespace lodemere
