#include "companion/ui/FrmLodemere.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/BuildInfo.h"

namespace lodemere {

namespace {
QWidget* Placeholder(const QString& text) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return page;
}
} // namespace

TfrmLodemere::TfrmLodemere(TCompanionCore& core, QWidget* parent) : QMainWindow(parent), core_(core) {
    setWindowTitle("Lodemere");
    ShowMessageTopMost = [this](const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, this);
        box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
        box.exec();
    };

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* splitter = new QSplitter(Qt::Vertical);

    pageControl1_ = new QTabWidget;
    pageControl1_->setObjectName("PageControl1");
    pageControl1_->addTab(Placeholder("The inventory grid and its searches come with the search feature."), "Inventory");
    pageControl1_->addTab(Placeholder("Reports and exports come with the reports feature."), "General");
    pageControl1_->addTab(Placeholder("The saved-view editor comes with the views feature."), "Views");
    pageControl1_->addTab(Placeholder("The character sheet comes with its feature."), "Character Information");

    // Configurations: "Options" and "Server setup".
    sPageControl1_ = new QTabWidget;
    sPageControl1_->setObjectName("sPageControl1");
    auto* options = new QWidget;
    auto* optionsLayout = new QFormLayout(options);
    sCheckBoxAutoFullScan_ = new QCheckBox("Auto full scan");
    sCheckBoxAutoToonSwitching_ = new QCheckBox("Auto toon switching");
    sCheckBoxAutoMule_ = new QCheckBox("Auto mule");
    sCheckBoxPaperDollGiver_ = new QCheckBox("Paper doll giver");
    sEditToonToGiveoverChest_ = new QLineEdit;
    sEditPaperDollGiveToToonName_ = new QLineEdit;
    optionsLayout->addRow(sCheckBoxAutoFullScan_);
    optionsLayout->addRow(sCheckBoxAutoToonSwitching_);
    optionsLayout->addRow(sCheckBoxAutoMule_, sEditToonToGiveoverChest_);
    optionsLayout->addRow(sCheckBoxPaperDollGiver_, sEditPaperDollGiveToToonName_);
    for (auto* box : {sCheckBoxAutoFullScan_, sCheckBoxAutoToonSwitching_, sCheckBoxAutoMule_, sCheckBoxPaperDollGiver_})
        connect(box, &QCheckBox::toggled, this, &TfrmLodemere::OptionsChanged);
    for (auto* edit : {sEditToonToGiveoverChest_, sEditPaperDollGiveToToonName_})
        connect(edit, &QLineEdit::editingFinished, this, &TfrmLodemere::OptionsChanged);
    sPageControl1_->addTab(options, "Options");

    auto* setup = new QWidget;
    auto* setupLayout = new QFormLayout(setup);
    editDataBaseName_ = new QLineEdit;
    editDataBaseName_->setObjectName("EditDataBaseName");
    button6_ = new QPushButton("Set");
    buttonFireWall_ = new QPushButton("FireWall");
    auto* row = new QHBoxLayout;
    row->addWidget(editDataBaseName_, 1);
    row->addWidget(button6_);
    setupLayout->addRow("Database", row);
    setupLayout->addRow(buttonFireWall_);
    connect(button6_, &QPushButton::clicked, this, &TfrmLodemere::Button6Click);
    connect(buttonFireWall_, &QPushButton::clicked, this, [this] { Message(kFirewallText); });
    sPageControl1_->addTab(setup, "Server setup");
    pageControl1_->addTab(sPageControl1_, "Configurations");

    pageControl1_->addTab(Placeholder("Item filters and colour search come with their features."), "Quick");
    pageControl1_->addTab(Placeholder("The mule planner comes with its feature."), "Mule");
    pageControl1_->addTab(Placeholder("Developer page."), "junk");
    pageControl1_->addTab(Placeholder("Developer page."), "");
    pageControl1_->addTab(Placeholder("Spells, atlas, titles and maximum stats come with their features."), "Reference");
    pageControl1_->addTab(Placeholder("Developer page."), "Armor Assist");
    for (int page : {7, 8, 10}) pageControl1_->setTabVisible(page, false);
    pageControl1_->setCurrentIndex(0);
    splitter->addWidget(pageControl1_);

    // The activity log stays in sight below the pages.
    memo1_ = new QPlainTextEdit;
    memo1_->setObjectName("Memo1");
    memo1_->setReadOnly(true);
    memo1_->setMaximumBlockCount(static_cast<int>(TCompanionCore::kMemoLines));
    richEditItemInfo_ = new QPlainTextEdit;
    richEditItemInfo_->setReadOnly(true);
    auto* bottom = new QSplitter(Qt::Horizontal);
    bottom->addWidget(memo1_);
    bottom->addWidget(richEditItemInfo_);
    splitter->addWidget(bottom);
    layout->addWidget(splitter, 1);

    auto* status = new QHBoxLayout;
    sLabelFXActivity_ = new QLabel;
    sLabelFXActivity2_ = new QLabel;
    sLabelFXVersion_ = new QLabel(QString("Version: ") + QString::fromStdString(platform::BuildVersionText()));
    sLabelFXVersionFirebird_ = new QLabel;
    for (auto* l : {sLabelFXActivity_, sLabelFXActivity2_, sLabelFXVersion_, sLabelFXVersionFirebird_}) status->addWidget(l);
    layout->addLayout(status);
    setCentralWidget(central);
    resize(1000, 700);

    connect(&core_, &TCompanionCore::CaptionChanged, this, &QWidget::setWindowTitle);
    connect(&core_, &TCompanionCore::MemoLine, this, [this](const QString& line) {
        memo1_->appendPlainText(line);
    });
    connect(&core_, &TCompanionCore::ActivityStatusChanged, sLabelFXActivity_, &QLabel::setText);
    connect(&core_, &TCompanionCore::TestStatusChanged, sLabelFXActivity2_, &QLabel::setText);
    connect(&core_, &TCompanionCore::EngineVersionChanged, sLabelFXVersionFirebird_, &QLabel::setText);
    connect(&core_, &TCompanionCore::DataBaseNameChanged, editDataBaseName_, &QLineEdit::setText);
    connect(&core_, &TCompanionCore::ItemInfoLine, richEditItemInfo_, &QPlainTextEdit::appendPlainText);
    connect(&core_, &TCompanionCore::Beep, this, [] { QApplication::beep(); });
    connect(&core_, &TCompanionCore::ShowMessage, this, &TfrmLodemere::Message);
    connect(&core_, &TCompanionCore::ShowConfiguration, this, [this] {
        pageControl1_->setCurrentIndex(kConfigurationsPage);
        sPageControl1_->setCurrentIndex(kServerSetupPage);
    });
    connect(&core_, &TCompanionCore::CloseRequested, this, &QWidget::close);
}

void TfrmLodemere::Message(const QString& text) {
    if (!isVisible()) {
        pending_.append(text);
        // A message raised before the window shows waits until the event loop runs.
        QTimer::singleShot(0, this, [this] { ShowPendingMessages(); });
        return;
    }
    ShowMessageTopMost(text);
}

void TfrmLodemere::ShowPendingMessages() {
    const QStringList pending = pending_;
    pending_.clear();
    for (const auto& text : pending) ShowMessageTopMost(text);
}

void TfrmLodemere::Button6Click() { core_.SetDatabase(FromQString(editDataBaseName_->text())); }

void TfrmLodemere::OptionsChanged() {
    TWorkOptions o;
    o.AutoFullScan = sCheckBoxAutoFullScan_->isChecked();
    o.AutoToonSwitching = sCheckBoxAutoToonSwitching_->isChecked();
    o.AutoMule = sCheckBoxAutoMule_->isChecked();
    o.PaperDollGiver = sCheckBoxPaperDollGiver_->isChecked();
    o.ToonToGiveoverChest = FromQString(sEditToonToGiveoverChest_->text());
    o.PaperDollGiveToToonName = FromQString(sEditPaperDollGiveToToonName_->text());
    core_.SetWorkOptions(o);
}

void TfrmLodemere::closeEvent(QCloseEvent* event) {
    if (core_.CloseQuery())
        event->accept();
    else
        event->ignore();
}

} // namespace lodemere
