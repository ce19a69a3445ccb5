/*
 * Builds a horizontal splitter with a single-row-selection table over the context's grid model on
 * the left and a panel for the current row's item on the right. Selecting a row calls ShowRow,
 * which first saves the previous row's comment, then fetches the row's TShownItem from
 * TInventoryPage and fills the labels, description, comment and colour panels. shown_ is the state
 * all of these share: ClearItem empties it, and the delete buttons, the picker and comment saving
 * do nothing without it. A model reset saves the comment and clears the panel.
 */
#include "companion/ui/InventoryGridView.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "companion/ui/ColourPickerForm.h"
#include "companion/ui/IconComposer.h"
#include "plugin/display/DyeColours.h"
#include "shared/TextHelpers.h"
#include "shared/InventoryInfo.h"

namespace lodemere {

TInventoryGridView::TInventoryGridView(TPageContext& context, QWidget* parent)
    : QWidget(parent), context_(context), page_(context) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal);
    grid_ = new QTableView;
    grid_->setObjectName("IB_Grid1");
    grid_->setModel(&context_.Grid());
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    grid_->setAlternatingRowColors(true);
    splitter->addWidget(grid_);

    auto* item = new QWidget;
    item->setObjectName("PanelItem");
    auto* itemLayout = new QVBoxLayout(item);
    itemLayout->setContentsMargins(4, 0, 0, 0);
    name_ = new QLabel;
    name_->setObjectName("LabelItemName");
    name_->setStyleSheet("font-weight: bold");
    name_->setWordWrap(true);
    place_ = new QLabel;
    place_->setObjectName("LabelItemPlace");
    place_->setWordWrap(true);
    description_ = new QTextBrowser;
    description_->setObjectName("RichEditItemInfo");
    comment_ = new QPlainTextEdit;
    comment_->setObjectName("EditItemComment");
    comment_->setPlaceholderText("Your comment on this item");
    comment_->setMaximumHeight(60);
    // The filter lets the comment box save its text when it loses focus (see eventFilter).
    comment_->installEventFilter(this);
    auto* buttons = new QHBoxLayout;
    auto* deleteToon = new QPushButton("Delete Toon");
    deleteToon->setObjectName("ButtonDeleteToon");
    auto* deleteGuid = new QPushButton("Delete GUID");
    deleteGuid->setObjectName("ButtonDeleteGuid");
    auto* all = new QPushButton("All");
    all->setObjectName("ButtonAllComments");
    all->setToolTip("Show all items with comments.");
    buttons->addWidget(deleteToon);
    buttons->addWidget(deleteGuid);
    buttons->addWidget(all);
    itemLayout->addWidget(name_);
    itemLayout->addWidget(place_);
    itemLayout->addWidget(description_, 1);
    // The four colour sets: the colour (a click corrects it in the colour picker) and its hue, saturation
    // and luminance (a click searches items of that colour on the "Quick" page).
    auto* colours = new QGridLayout;
    colours->setSpacing(2);
    for (int n = 1; n <= 4; ++n) {
        auto* panel = new TColourPanel("Colour " + QString::number(n) + ": click to correct it",
                                       "PanelColor" + QString::number(n));
        panel->setMinimumSize(40, 22);
        auto* caption = new TColourPanel("Click to find items of this colour", "PanelColorHSL" + QString::number(n));
        caption->setMinimumSize(40, 18);
        caption->setAlignment(Qt::AlignCenter);
        colourPanels_[n - 1] = panel;
        captionPanels_[n - 1] = caption;
        colours->addWidget(panel, 0, n - 1);
        colours->addWidget(caption, 1, n - 1);
        // n is captured by value, so each panel opens its own colour set.
        connect(panel, &TColourPanel::Clicked, this, [this, n] { OpenPicker(n); });
        connect(caption, &TColourPanel::Clicked, this, [this, n] {
            // Uses the colour the panel last showed, as set by ShowColours.
            context_.RequestColourSearch(colourPanels_[n - 1]->Colour());
            context_.ShowPage("TabSheetQuick");
        });
    }
    itemLayout->addLayout(colours);
    itemLayout->addWidget(comment_);
    itemLayout->addLayout(buttons);
    splitter->addWidget(item);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter);

    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { ShowRow(current.row()); });
    // Saving before clearing keeps an edited comment from being lost when the grid is requeried.
    connect(&context_.Grid(), &QAbstractItemModel::modelReset, this, [this] {
        SaveComment();
        ClearItem();
        grid_->resizeColumnsToContents();
    });
    connect(deleteToon, &QPushButton::clicked, this, [this] {
        // The view is cleared only when the page reports that the delete succeeded.
        if (shown_ && page_.DeleteToon(*shown_)) ClearItem();
    });
    connect(deleteGuid, &QPushButton::clicked, this, [this] {
        if (shown_ && page_.DeleteGuid(*shown_)) ClearItem();
    });
    connect(all, &QPushButton::clicked, this, [this] { page_.ShowAllCommented(); });
    // The context and the core both write into the same description box, replacing or appending
    // text.
    connect(&context_, &TPageContext::ItemInfoSet, description_, &QTextBrowser::setPlainText);
    connect(&context_, &TPageContext::ItemInfoAdded, description_, &QTextBrowser::append);
    connect(&context_.Core(), &TCompanionCore::ItemInfoLine, description_, &QTextBrowser::append);
}

void TInventoryGridView::ClearItem() {
    shown_.reset();
    name_->clear();
    place_->clear();
    comment_->clear();
    ShowColours();
}

void TInventoryGridView::ShowColours() {
    for (int n = 1; n <= 4; ++n) {
        TItemColourPanel p;
        // With no item shown, each panel gets a default-constructed TItemColourPanel.
        if (shown_) p = context_.Colours().ShowItemColour(ColourSetOf(shown_->item, n));
        colourPanels_[n - 1]->ShowColour(p.rgb);
        colourPanels_[n - 1]->setEnabled(p.known);
        // Unknown colours get a grey caption background, 0xAAAAAA.
        captionPanels_[n - 1]->ShowColour(p.known ? p.rgb : 0xAAAAAA);
        captionPanels_[n - 1]->setText(ToQString(p.caption));
        captionPanels_[n - 1]->setEnabled(p.known);
    }
}

void TInventoryGridView::OpenPicker(int n) {
    if (!shown_) return;
    const TColourSetKey key = ColourSetOf(shown_->item, n);
    // A set whose colour is 0 opens no picker.
    if (key.color == 0) return;
    TMainForm picker(context_.Colours().Dcs(), key, this);
    picker.SetViewMode(context_.ViewMode());
    if (context_.ViewMode()) {
        const auto& i = shown_->item;
        // The item fields are text; IntOrDefault turns each one into a number, with 0 as the
        // fallback.
        const auto number = [](const std::string& t) { return static_cast<int>(shared::IntOrDefault(t, 0)); };
        TIconComposer icons(IconTableLoader(context_.Connection()));
        picker.SetItemPicture(
            icons.Compose(number(i.Icon), number(i.IconOutline), number(i.IconUnderLay),
                          number(i.IconOverLay), number(i.ItemClass), number(i.MaterialID)));
    }
    // The main window is hidden while the modal picker runs and shown again once exec returns; the
    // panels are then redrawn so that a corrected colour appears.
    QWidget* main = window();
    main->hide();
    picker.exec();
    main->show();
    ShowColours();
}

void TInventoryGridView::ShowRow(int row) {
    SaveComment();
    // The comment is saved before shown_ is replaced, because SaveComment writes to whatever
    // shown_ holds.
    shown_ = page_.ItemAtRow(row);
    if (!shown_) {
        ClearItem();
        return;
    }
    const auto& i = shown_->item;
    const std::string name = shared::ShownItemName(i.MaterialName, shared::Trim(i.ItemName));
    name_->setText(ToQString(name));
    std::string place = i.InvToonName + "   GUID " + i.GUID;
    // A chest wins over a hook, and either one wins over pack and slot; for example, a blank chest
    // with hook 3 gives "   Hook 3".
    if (!shared::IsBlank(i.Chest))
        place += "   Chest " + i.Chest;
    else if (!shared::IsBlank(i.Hook))
        place += "   Hook " + i.Hook;
    else
        place += "   Pack " + shared::Trim(i.Pack) + " Slot " + shared::Trim(i.ContainerSlot);
    place_->setText(ToQString(place));
    description_->setHtml(ToQString(page_.Description(*shown_)));
    comment_->setPlainText(ToQString(shown_->comment));
    ShowColours();
}

void TInventoryGridView::SaveComment() {
    if (!shown_) return;
    const std::string text = FromQString(comment_->toPlainText());
    // Unchanged text skips the write. shown_ takes the new text only when the save succeeds, so a
    // failed save is tried again on the next focus loss or row change.
    if (text == shown_->comment) return;
    if (page_.SaveComment(*shown_, text)) shown_->comment = text;
}

bool TInventoryGridView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == comment_ && event->type() == QEvent::FocusOut) SaveComment();
    // The event is passed on, so the comment box still handles its own focus loss.
    return QWidget::eventFilter(watched, event);
}

} // namespace lodemere
