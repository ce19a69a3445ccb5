/*
 * Builds the mule page: one character picker with its protection and free-space labels, and a grid
 * of the selected server's mule rules with buttons that add, remove, mark and report on them.
 * shown_ holds the rules in the grid's row order, so a row index maps straight to a rule.
 * RefreshRules rebuilds both while filling_ is set, which keeps the grid's itemChanged handler
 * from writing rows back as they are filled. A change of server resets the character and reloads
 * the rules.
 */
#include "companion/ui/MuleTab.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include "companion/core/ItemQueries.h"
#include "companion/ui/FrmInventoryViewer.h"
#include "companion/ui/NamedControls.h"

namespace lodemere {

namespace {
// Column order must match the header labels and the cells array in RefreshRules; ColumnCount sizes
// both.
enum Column { ColSeq, ColToon, ColRule, ColOptions, ColDate, ColumnCount };
} // namespace

TMuleTab::TMuleTab(TPageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    auto* layout = new QVBoxLayout(this);

    auto* box = new QGroupBox("Character");
    auto* row = new QHBoxLayout(box);
    // Lists characters through ToonChoices(false), the same call the spells page uses, while the
    // quick page passes true.
    toon_ = new TDropDown("sComboBoxPickAMule", kPickAToon, [this] { return context_.ToonChoices(false); });
    protection_ = new QLabel;
    protection_->setObjectName("sLabelProtected");
    freeSpace_ = new QLabel;
    freeSpace_->setObjectName("sLabelFreeSpace");
    row->addWidget(toon_);
    row->addWidget(protection_);
    row->addWidget(freeSpace_);
    auto* protect = Button("Protect", "sButtonProtect", row);
    auto* unprotect = Button("UnProtect", "sButtonUnProtect", row);
    auto* viewPacks = Button("View Packs", "sButtonViewPacks", row);
    row->addStretch(1);
    layout->addWidget(box);

    auto* rulesBox = new QGroupBox("Rules");
    auto* rulesLayout = new QVBoxLayout(rulesBox);
    auto* buttons = new QHBoxLayout;
    view_ = new TDropDown("sComboBoxMuleView", kMuleViewsPlaceholder,
                          [this] { return MuleViewNames(context_.Connection()); });
    buttons->addWidget(view_);
    auto* add = Button("Add Mule", "sButtonAddMule", buttons);
    auto* remove = Button("Remove Mule", "sButtonRemoveMule", buttons);
    auto* markAll = Button("Mark All", "sButtonMarkAll", buttons);
    auto* show = Button("Show", "sButtonMuleShow", buttons);
    auto* pickup = Button("Pickup", "sButtonMulePickup", buttons);
    auto* drop = Button("Drop", "sButtonMuleDrop", buttons);
    buttons->addStretch(1);
    rulesLayout->addLayout(buttons);
    rules_ = new QTableWidget(0, ColumnCount);
    rules_->setObjectName("IB_GridMules");
    rules_->setHorizontalHeaderLabels({"SEQ", "TOON", "RULE", "OPTIONS", "CREATE_DATE"});
    rules_->setToolTip("Edit only the options column. You can put X into options field to disable the rule. "
                       "Rules are applied in order of highest Seq to lowest.");
    rules_->setSelectionBehavior(QAbstractItemView::SelectRows);
    rules_->setSelectionMode(QAbstractItemView::SingleSelection);
    rules_->verticalHeader()->hide();
    rules_->horizontalHeader()->setStretchLastSection(true);
    rulesLayout->addWidget(rules_);
    memo_ = new QTextEdit;
    memo_->setObjectName("sMemoMule");
    memo_->setReadOnly(true);
    auto* split = new QHBoxLayout;
    split->addWidget(rulesBox, 1);
    split->addWidget(memo_, 1);
    layout->addLayout(split, 1);

    connect(toon_, &TDropDown::Chosen, this, &TMuleTab::ShowCharacter);
    connect(viewPacks, &QPushButton::clicked, this, &TMuleTab::ViewPacks);
    // Protect and UnProtect do nothing while the box shows the placeholder; after the change the
    // labels are read again.
    connect(protect, &QPushButton::clicked, this, [this] {
        if (IsNoChoice(toon_->Choice())) return;
        ProtectCharacter(context_.Connection(), context_.ServerSelected(), Key());
        ShowCharacter();
    });
    connect(unprotect, &QPushButton::clicked, this, [this] {
        if (IsNoChoice(toon_->Choice())) return;
        UnprotectCharacter(context_.Connection(), Key());
        ShowCharacter();
    });
    connect(add, &QPushButton::clicked, this, &TMuleTab::AddMuleClicked);
    connect(remove, &QPushButton::clicked, this, &TMuleTab::RemoveMuleClicked);
    connect(markAll, &QPushButton::clicked, this, &TMuleTab::MarkAllClicked);
    connect(show, &QPushButton::clicked, this, [this] {
        memo_->setHtml(ToQString(MuleShowHtml(context_.Connection(), context_.ServerSelected())));
    });
    connect(pickup, &QPushButton::clicked, this, [this] {
        if (IsNoChoice(toon_->Choice())) return;
        memo_->setHtml(
            ToQString(MulePickupHtml(context_.Connection(), context_.ServerSelected(), toon_->Choice())));
    });
    connect(drop, &QPushButton::clicked, this, [this] {
        // The memo is cleared before the check, so "Drop" empties it even while no character is
        // picked.
        memo_->clear();
        if (IsNoChoice(toon_->Choice())) return;
        memo_->setHtml(ToQString(MuleDropHtml(context_.Connection(), context_.ServerSelected(), toon_->Choice())));
    });
    // filling_ stops this handler while RefreshRules sets items; only the options column is
    // editable and written back. The cached rule takes the new text only when SetMuleOptions
    // reports success.
    connect(rules_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || item->column() != ColOptions || item->row() >= static_cast<int>(shown_.size())) return;
        TMuleRule& rule = shown_[item->row()];
        const std::string options = FromQString(item->text());
        if (SetMuleOptions(context_.Connection(), context_.ServerSelected(), rule, options)) rule.options = options;
    });
    // Double-clicking a rule picks its character in the drop-down, and the labels are refreshed
    // only if that name is one of its choices.
    connect(rules_, &QTableWidget::cellDoubleClicked, this, [this](int r, int) {
        if (r < static_cast<int>(shown_.size()) && toon_->Choose(ToQString(shown_[r].toon))) ShowCharacter();
    });
    connect(&context_, &TPageContext::ServerChanged, this, [this] {
        toon_->ShowText(kPickAToon);
        protection_->clear();
        freeSpace_->clear();
        memo_->clear();
        RefreshRules();
    });
    RefreshRules();
}

// The key joins server and character with a dash, e.g. server "Main" and character "Bob" give
// "Main-Bob"; the protection calls and both labels use it.
std::string TMuleTab::Key() const { return context_.ServerSelected() + "-" + toon_->Choice(); }

void TMuleTab::ShowCharacter() {
    if (IsNoChoice(toon_->Choice())) return;
    protection_->setText(ToQString(ProtectionText(context_.Connection(), Key())));
    freeSpace_->setText(ToQString("FreeSpace= " + FreeSpace(context_.Connection(), Key())));
}

void TMuleTab::RefreshRules() {
    filling_ = true;
    // The grid is resized to this list, so shown_ and the rows stay index for index.
    shown_ = ListMuleRules(context_.Connection(), context_.ServerSelected(), false);
    rules_->setRowCount(static_cast<int>(shown_.size()));
    for (int r = 0; r < static_cast<int>(shown_.size()); ++r) {
        const TMuleRule& m = shown_[r];
        const std::string cells[ColumnCount] = {std::to_string(m.seq), m.toon, m.rule, m.options, m.createDate};
        for (int c = 0; c < ColumnCount; ++c) {
            auto* item = new QTableWidgetItem(ToQString(cells[c]));
            // Every column but the options one is made read-only.
            if (c != ColOptions) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            rules_->setItem(r, c, item);
        }
    }
    rules_->resizeColumnsToContents();
    filling_ = false;
}

void TMuleTab::AddMuleClicked() {
    // AddMule returns an empty string on success and a message otherwise; the grid is reread only
    // on success.
    const std::string problem =
        AddMule(context_.Connection(), context_.ServerSelected(), toon_->Choice(), view_->Choice());
    if (!problem.empty()) {
        context_.Prompts().Message(problem);
        return;
    }
    RefreshRules();
}

void TMuleTab::RemoveMuleClicked() {
    // currentRow is -1 when no row is current, which the range check turns away.
    const int r = rules_->currentRow();
    if (r < 0 || r >= static_cast<int>(shown_.size())) return;
    RemoveMule(context_.Connection(), context_.ServerSelected(), shown_[r]);
    RefreshRules();
}

void TMuleTab::MarkAllClicked() {
    // Each progress line replaces the memo text; processing events without user input lets it
    // repaint while clicks wait until the marking ends.
    const auto result = MarkAllMules(context_.Connection(), context_.ServerSelected(), [this](const std::string& line) {
        memo_->setPlainText(ToQString(line));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    if (!result.ok) {
        memo_->setPlainText(ToQString("Mark All failed: " + result.error));
        return;
    }
    std::string skipped;
    // Rule names are HTML-escaped before they go into the report, since the memo renders HTML.
    for (const auto& view : result.skipped)
        skipped += "<p>Skipped the rule " + ToQString(view).toHtmlEscaped().toStdString() + ": its view's SQL was refused.</p>";
    memo_->setHtml(ToQString(skipped + MuleShowHtml(context_.Connection(), context_.ServerSelected())));
}

TFrmInventoryViewer* TMuleTab::ViewPacks() {
    const std::string toon = toon_->Choice();
    if (IsNoChoice(toon)) return nullptr;
    // Parented to the top-level window, so the viewer lives on after this call, and each click
    // opens another one.
    auto* viewer = new TFrmInventoryViewer(context_, window());
    viewer->ShowViewer(context_.ServerSelected(), toon);
    return viewer;
}

} // namespace lodemere
