/*
 * Builds the Armor Assist page and runs its suit search. LoadWearer fills the owner list, spell
 * table, set box and item grid for the chosen wearer. Find turns those controls into a
 * TSuitRequest through BuildRequest and hands a const copy to FindBestSuits on a worker thread.
 * Progress and the final answer come back to the main thread as queued calls, and Finished lists
 * the suits. ShowSuit, ExportSuit and PlanMoves then read suits_ together with request_, because
 * each piece of a suit is an index into request_.items. StopWorker and each Find bump generation_,
 * so a queued answer from an abandoned search is dropped.
 */
#include "companion/ui/ArmorTab.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "companion/core/ItemQueries.h"
#include "companion/ui/NamedControls.h"
#include "shared/TextHelpers.h"

namespace lodemere {

namespace {

// BuildRequest treats this entry as no set wanted. LoadWearer puts it back as the first entry each
// time it refills the box.
constexpr const char* kNoSet = "(no set)";
// Column order of the items grid, matching its header list in the constructor. ItemColumns is the
// column count (8). LoadWearer writes its six text cells from ColItem onward.
enum ItemColumn { ColLock, ColLeaveOut, ColItem, ColOwner, ColWhere, ColSlots, ColArmour, ColSpells, ItemColumns };

// The table starts with no rows, a hidden row header, a stretched last column and whole-row
// selection. Callers add the rows.
QTableWidget* Table(const char* name, const QStringList& headers) {
    auto* t = new QTableWidget(0, headers.size());
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(headers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    return t;
}

// Text cells are not editable, so the user cannot change an item's shown data.
QTableWidgetItem* Cell(const std::string& text) {
    auto* item = new QTableWidgetItem(ToQString(text));
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The flags leave out ItemIsEditable, so a click only toggles the check, which BuildRequest reads
// back.
QTableWidgetItem* CheckCell(bool on) {
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Joins with ", ", so {"A", "B"} gives "A, B". An empty list gives an empty string, and ShowSuit
// replaces that with "none".
std::string Joined(const std::vector<std::string>& list) {
    std::string s;
    for (const auto& n : list) s += (s.empty() ? "" : ", ") + n;
    return s;
}

// The range is set before the value, so a value above max is clamped to max.
QSpinBox* Spin(const char* name, int max, int value) {
    auto* s = new QSpinBox;
    s->setObjectName(name);
    s->setRange(0, max);
    s->setValue(value);
    return s;
}

} // namespace

TArmorTab::TArmorTab(TPageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    auto* layout = new QVBoxLayout(this);

    auto* limits = new QHBoxLayout;
    // The wearer list is fetched from the context through the callback instead of being filled
    // once here.
    wearer_ = new TDropDown("sComboBoxSuitWearer", kPickAToon, [this] { return context_.ToonChoices(false); });
    limits->addWidget(new QLabel("Wearer"));
    limits->addWidget(wearer_);
    limits->addWidget(new QLabel("Level"));
    level_ = Spin("sSpinSuitLevel", 999, 0);
    limits->addWidget(level_);
    ignoreWield_ = Check("Ignore wield requirements", "sCheckSuitIgnoreWield");
    limits->addWidget(ignoreWield_);
    limits->addStretch(1);
    layout->addLayout(limits);
    limits = new QHBoxLayout;
    limits->addWidget(new QLabel("Min armour per piece"));
    minArmour_ = Spin("sSpinSuitMinArmour", 2000, 0);
    limits->addWidget(minArmour_);
    limits->addWidget(new QLabel("Set"));
    set_ = new QComboBox;
    set_->setObjectName("sComboBoxSuitSet");
    set_->addItem(kNoSet);
    limits->addWidget(set_);
    limits->addWidget(new QLabel("pieces"));
    // The piece count defaults to 3 within 0..9. BuildRequest reads it only when a real set is
    // chosen.
    setPieces_ = Spin("sSpinSuitSetPieces", 9, 3);
    limits->addWidget(setPieces_);
    limits->addStretch(1);
    layout->addLayout(limits);

    auto* top = new QSplitter(Qt::Horizontal);
    auto* ownersBox = new QGroupBox("Items of");
    auto* ownersLayout = new QVBoxLayout(ownersBox);
    owners_ = new QListWidget;
    owners_->setObjectName("sListSuitOwners");
    ownersLayout->addWidget(owners_);
    top->addWidget(ownersBox);
    auto* spellsBox = new QGroupBox("Wanted spells (weight)");
    auto* spellsLayout = new QVBoxLayout(spellsBox);
    spells_ = Table("sGridSuitSpells", {"Spell", "Weight"});
    spellsLayout->addWidget(spells_);
    top->addWidget(spellsBox);
    auto* itemsBox = new QGroupBox("Items (lock in, leave out)");
    auto* itemsLayout = new QVBoxLayout(itemsBox);
    items_ = Table("sGridSuitItems", {"Lock", "Leave out", "Item", "Owner", "Where", "Slots", "Armour", "Spells"});
    itemsLayout->addWidget(items_);
    top->addWidget(itemsBox);
    top->setStretchFactor(0, 1);
    top->setStretchFactor(1, 2);
    top->setStretchFactor(2, 5);
    layout->addWidget(top, 2);

    auto* actions = new QHBoxLayout;
    find_ = Button("Find", "sButtonSuitFind", actions);
    cancel_ = Button("Cancel", "sButtonSuitCancel", actions);
    cancel_->setEnabled(false);
    progress_ = new QProgressBar;
    progress_->setObjectName("sProgressSuit");
    progress_->setRange(0, 100);
    progress_->setValue(0);
    actions->addWidget(progress_, 1);
    auto* show = Button("Show", "sButtonSuitShow", actions);
    auto* exportSuit = Button("Export", "sButtonSuitExport", actions);
    auto* plan = Button("Plan moves", "sButtonSuitPlan", actions);
    layout->addLayout(actions);

    auto* bottom = new QSplitter(Qt::Horizontal);
    suitList_ = new QListWidget;
    suitList_->setObjectName("sListSuits");
    bottom->addWidget(suitList_);
    auto* detail = new QWidget;
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    suit_ = Table("sGridSuit", {"Slot", "Item", "Owner", "Where", "Armour", "Spells"});
    detailLayout->addWidget(suit_);
    summary_ = new QLabel;
    summary_->setObjectName("sLabelSuitSummary");
    summary_->setWordWrap(true);
    detailLayout->addWidget(summary_);
    bottom->addWidget(detail);
    bottom->setStretchFactor(0, 1);
    bottom->setStretchFactor(1, 3);
    layout->addWidget(bottom, 3);

    connect(wearer_, &TDropDown::Chosen, this, &TArmorTab::LoadWearer);
    connect(find_, &QPushButton::clicked, this, &TArmorTab::Find);
    // Cancel only raises stop_, which FindBestSuits gets as a pointer. The thread is not joined
    // here and generation_ is left alone, so the answer is still accepted by Finished and reports
    // result.cancelled.
    connect(cancel_, &QPushButton::clicked, this, [this] { stop_ = true; });
    connect(suitList_, &QListWidget::currentRowChanged, this, &TArmorTab::ShowSuit);
    connect(show, &QPushButton::clicked, this, [this] {
        if (ChosenSuit() < 0) return;
        // The statement is built from request_ and the chosen suit, then the inventory page is
        // brought forward to show its result.
        context_.RunGrid(SuitGridStatement(context_.ServerSelected(), request_, suits_[ChosenSuit()]));
        context_.ShowPage("TabSheetInventory");
    });
    connect(exportSuit, &QPushButton::clicked, this, &TArmorTab::ExportSuit);
    connect(plan, &QPushButton::clicked, this, [this] {
        const auto result = PlanMoves();
        if (!result.error.empty()) context_.Prompts().Message("Plan moves failed: " + result.error);
    });
    // On a server change StopWorker ends any search and bumps generation_, so its queued answer is
    // ignored. Then everything loaded for the old server is emptied.
    connect(&context_, &TPageContext::ServerChanged, this, [this] {
        StopWorker();
        wearer_->ShowText(kPickAToon);
        owners_->clear();
        spells_->setRowCount(0);
        items_->setRowCount(0);
        suits_.clear();
        suitList_->clear();
        suit_->setRowCount(0);
        summary_->clear();
    });
}

// The worker must be joined before the members it uses go away. Destroying a joinable std::thread
// would terminate the program.
TArmorTab::~TArmorTab() { StopWorker(); }

// generation_ is raised first, so a Finished call already queued by the search being joined is
// ignored. The join blocks the UI until the search notices stop_. stop_ is then lowered so the
// next Find starts clear.
void TArmorTab::StopWorker() {
    ++generation_;
    stop_ = true;
    if (worker_.joinable()) worker_.join();
    stop_ = false;
    find_->setEnabled(true);
    cancel_->setEnabled(false);
}

void TArmorTab::LoadWearer() {
    const std::string wearer = wearer_->Choice();
    // Nothing changes while no wearer is chosen.
    if (IsNoChoice(wearer)) return;
    auto& c = context_.Connection();
    const std::string server = context_.ServerSelected();
    const auto limits = ReadWearerLimits(c, server, wearer);
    // The character row's level replaces any level typed in before.
    level_->setValue(limits.level);
    owners_->clear();
    for (const auto& o : SuitOwners(c, server)) {
        auto* item = new QListWidgetItem(ToQString(o), owners_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Every owner starts checked. BuildRequest uses only the owners still checked.
        item->setCheckState(Qt::Checked);
    }
    // shownItems_ is loaded with an empty owner list and NoWieldLimits(), apart from the owner
    // checks and limit controls. Row r of items_ is shownItems_[r], and BuildRequest relies on
    // that.
    shownItems_ = LoadSuitItems(c, server, wearer, {}, NoWieldLimits());
    spells_->setRowCount(0);
    for (const auto& name : SuitSpellNames(shownItems_)) {
        const int r = spells_->rowCount();
        spells_->insertRow(r);
        auto* check = CheckCell(false);
        check->setText(ToQString(name));
        spells_->setItem(r, 0, check);
        // Spells start unchecked with weight "1", so no spell is wanted until it is ticked.
        spells_->setItem(r, 1, new QTableWidgetItem("1"));
    }
    spells_->resizeColumnsToContents();
    set_->clear();
    set_->addItem(kNoSet);
    for (const auto& s : SuitSetNames(shownItems_)) set_->addItem(ToQString(s));
    items_->setRowCount(static_cast<int>(shownItems_.size()));
    for (int r = 0; r < static_cast<int>(shownItems_.size()); ++r) {
        const auto& i = shownItems_[r];
        items_->setItem(r, ColLock, CheckCell(false));
        items_->setItem(r, ColLeaveOut, CheckCell(false));
        std::string fits;
        // Every possible placement is listed, so two masks give "X or Y".
        for (TSlotMask m : i.placements) fits += (fits.empty() ? "" : " or ") + SlotMaskText(m);
        const std::string cells[] = {i.name, i.owner, i.where, fits,
                                     std::to_string(i.armour), Joined(i.spells)};
        // cells[] follows the column order from ColItem to ColSpells.
        for (int k = 0; k < 6; ++k) items_->setItem(r, ColItem + k, Cell(cells[k]));
    }
    items_->resizeColumnsToContents();
}

// The wearer's limits are read again and then overridden by the level spin and ignore check. With
// no owner checked, items stays empty, and Find reports that nothing can be searched.
TSuitRequest TArmorTab::BuildRequest() {
    TSuitRequest r;
    const std::string wearer = wearer_->Choice();
    std::vector<std::string> owners;
    for (int k = 0; k < owners_->count(); ++k)
        if (owners_->item(k)->checkState() == Qt::Checked) owners.push_back(FromQString(owners_->item(k)->text()));
    auto limits = ReadWearerLimits(context_.Connection(), context_.ServerSelected(), wearer);
    limits.level = level_->value();
    limits.ignore = ignoreWield_->isChecked();
    r.items = owners.empty() ? std::vector<TSuitItem>{}
                             : LoadSuitItems(context_.Connection(), context_.ServerSelected(), wearer, owners, limits);
    // Weights are at least 1. "5" gives 5, while "abc" (toInt gives 0) and "-3" both become 1.
    for (int k = 0; k < spells_->rowCount(); ++k)
        if (spells_->item(k, 0)->checkState() == Qt::Checked)
            r.wanted.push_back({FromQString(spells_->item(k, 0)->text()),
                                std::max(1, spells_->item(k, 1)->text().toInt())});
    // set and setPieces are filled only together, when an entry other than kNoSet is chosen.
    if (set_->currentText() != kNoSet) {
        r.set = FromQString(set_->currentText());
        r.setPieces = setPieces_->value();
    }
    // Locks and leave-outs are passed as guids, not row indexes, because r.items is loaded with
    // the checked owners and limits and need not line up with shownItems_. The loop stops at the
    // shorter of the grid and shownItems_.
    for (int k = 0; k < items_->rowCount() && k < static_cast<int>(shownItems_.size()); ++k) {
        if (items_->item(k, ColLock)->checkState() == Qt::Checked) r.locked.push_back(shownItems_[k].guid);
        if (items_->item(k, ColLeaveOut)->checkState() == Qt::Checked) r.leftOut.push_back(shownItems_[k].guid);
    }
    r.minArmour = minArmour_->value();
    return r;
}

bool TArmorTab::Find() {
    // Searching() stays true after the worker ends until Finished or StopWorker joins it, so a
    // second Find is refused until then.
    if (Searching() || IsNoChoice(wearer_->Choice())) return false;
    request_ = BuildRequest();
    if (request_.items.empty()) {
        context_.Prompts().Message("There are no wearable items to choose from.");
        return false;
    }
    stop_ = false;
    find_->setEnabled(false);
    cancel_->setEnabled(true);
    progress_->setValue(0);
    summary_->setText("Searching...");
    // The worker reads its own const copy, held alive by the shared_ptr for as long as the thread
    // runs.
    auto request = std::make_shared<const TSuitRequest>(request_);
    const int generation = ++generation_;
    worker_ = std::thread([this, request, generation] {
        // This runs on the worker thread, so the bar is set through a queued call that runs on the
        // main thread.
        const auto progress = [this](int percent) {
            QMetaObject::invokeMethod(this, [this, percent] { progress_->setValue(percent); }, Qt::QueuedConnection);
        };
        TSuitResult result;
        // An exception becomes result.error instead of escaping the thread, which would terminate
        // the program.
        try {
            result = FindBestSuits(*request, &stop_, progress);
        } catch (const std::exception& e) {
            result.error = e.what();
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, result = std::move(result)]() mutable {
                if (generation == generation_) Finished(std::move(result)); // not a search given up since
            },
            Qt::QueuedConnection);
    });
    return true;
}

void TArmorTab::Finished(TSuitResult result) {
    // The worker has queued this call as its last act, so the join returns at once and Searching()
    // becomes false.
    if (worker_.joinable()) worker_.join();
    find_->setEnabled(true);
    cancel_->setEnabled(false);
    suits_ = std::move(result.suits);
    suitList_->clear();
    // On error the suit list stays empty and the summary shows the message. The progress bar is
    // left where it stopped.
    if (!result.error.empty()) {
        summary_->setText(ToQString(result.error));
        context_.Log("Armor Assist: " + result.error);
        emit SearchFinished();
        return;
    }
    if (!result.cancelled) progress_->setValue(100);
    for (size_t k = 0; k < suits_.size(); ++k) {
        const auto& s = suits_[k].score;
        // Builds lines such as "1. spells 3.50  set yes  armour 420  moves 2". A line longer than
        // the 160-byte buffer is cut short.
        char line[160];
        std::snprintf(line, sizeof line, "%zu. spells %.2f  set %s  armour %lld  moves %d", k + 1, s.SpellPoints(),
                      s.set ? "yes" : "no", static_cast<long long>(s.armour), s.moves);
        suitList_->addItem(line);
    }
    context_.Log("Armor Assist: " + std::to_string(result.candidates) + " candidates, " +
                 std::to_string(result.nodes) + " steps" + (result.cancelled ? ", cancelled" : ""));
    // Selecting row 0 emits currentRowChanged, so ShowSuit rewrites the summary. The cancelled
    // note is appended after that, so it stays on the shown suit's text.
    if (!suits_.empty()) suitList_->setCurrentRow(0);
    if (result.cancelled) summary_->setText(summary_->text() + " (cancelled: the best found so far)");
    emit SearchFinished();
}

// Gives -1 when no row is current (currentRow is -1) or the row lies outside suits_.
int TArmorTab::ChosenSuit() const {
    const int r = suitList_->currentRow();
    return r >= 0 && r < static_cast<int>(suits_.size()) ? r : -1;
}

void TArmorTab::ShowSuit() {
    suit_->setRowCount(0);
    if (ChosenSuit() < 0) return;
    const TSuit& suit = suits_[ChosenSuit()];
    for (const auto& piece : suit.pieces) {
        // piece.item indexes request_.items, the request the suits were found for.
        const auto& i = request_.items[piece.item];
        const int r = suit_->rowCount();
        suit_->insertRow(r);
        const std::string cells[] = {SlotMaskText(piece.mask), i.name, i.owner, i.where,
                                     std::to_string(i.armour), Joined(i.spells)};
        for (int k = 0; k < 6; ++k) suit_->setItem(r, k, Cell(cells[k]));
    }
    suit_->resizeColumnsToContents();
    const auto coverage = SuitSpellCoverage(request_, suit);
    // Each of the three spell lists shows "none" when it is empty.
    summary_->setText(ToQString("Covered: " + (coverage.covered.empty() ? "none" : Joined(coverage.covered)) +
                                "\nPartly: " + (coverage.partly.empty() ? "none" : Joined(coverage.partly)) +
                                "\nMissing: " + (coverage.missing.empty() ? "none" : Joined(coverage.missing)) +
                                "\nArmour total: " + std::to_string(suit.score.armour) +
                                "   Moves: " + std::to_string(suit.score.moves)));
}

void TArmorTab::ExportSuit() {
    if (ChosenSuit() < 0) return;
    TFileRequest request;
    request.title = "Export";
    request.folder = context_.Core().Settings().Home() / "Exports";
    // The export is proposed as Suit.<wearer>.txt in Home/Exports, and closing the file dialog
    // writes nothing. The text uses \r\n after its heading line.
    request.proposedName = "Suit." + wearer_->Choice() + ".txt";
    request.extension = "txt";
    const auto file = context_.Prompts().ChooseFile(request);
    if (!file) return;
    const std::string text = "Suit for " + wearer_->Choice() + " on " + context_.ServerSelected() + "\r\n" +
                             SuitText(request_, suits_[ChosenSuit()]);
    const bool ok = shared::WriteTextToFile(file->string(), text);
    context_.Prompts().Message(ok ? "Saved to " + file->string() : "Unable to write " + file->string());
}

TSuitPlan TArmorTab::PlanMoves() {
    // With no suit chosen, only an error is returned. The Plan moves button shows it as a message.
    if (ChosenSuit() < 0) {
        TSuitPlan none;
        none.error = "Find a suit first.";
        return none;
    }
    const auto plan =
        PlanSuitMoves(context_.Connection(), context_.ServerSelected(), wearer_->Choice(), request_, suits_[ChosenSuit()]);
    if (plan.ok) {
        // The summary is extended only when the plan succeeded. A failed plan's error goes back to
        // the caller.
        std::string text = "\nPlanned moves: " + std::to_string(plan.planned) + " (the plugins carry them out as mule work)";
        for (const auto& line : plan.handOvers) text += "\n" + line;
        summary_->setText(summary_->text() + ToQString(text));
    }
    return plan;
}

} // namespace lodemere
