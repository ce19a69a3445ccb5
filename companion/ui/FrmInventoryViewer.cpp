/*
 * A window showing one inventory view of a character as a grid of item icons beside a name box,
 * pack radio buttons and text panes. TPackGrid paints cells from the owner's TInventoryViewer and
 * sends mouse clicks back to ClickCell. Every user action first changes the viewer model, then
 * Reload or ShowSelection copies the model into the widgets. updating_ is raised during those
 * copies so the comment's textChanged handler does not treat them as edits. Comments are saved to
 * the viewer on focus-out of the comment box, on Refresh and on close.
 */
#include "companion/ui/FrmInventoryViewer.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "companion/core/InventoryPage.h"
#include "companion/core/ItemQueries.h"
#include "companion/ui/FrmLodemereItemInfo.h"

namespace lodemere {

// DrawGrid1: 7 columns of 28 x 28 pixels; column 0 holds the row number, columns 1 to 6 the items.
class TPackGrid : public QWidget {
public:
    TPackGrid(TFrmInventoryViewer& owner) : owner_(owner) {
        setObjectName("DrawGrid1");
        setToolTip("Left Click to select. Right Click to view information.");
        // Sized at once from the viewer's current row count.
        Resize();
    }
    void Resize() {
        // One pixel is added to each side so the border of the last row and column fits; 10 rows
        // give a height of 10 * 28 + 1 = 281.
        setFixedSize(TInventoryViewer::kColumns * TFrmInventoryViewer::kCell + 1,
                     owner_.Viewer().RowCount() * TFrmInventoryViewer::kCell + 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        constexpr int c = TFrmInventoryViewer::kCell;
        auto& v = owner_.Viewer();
        QPainter p(this);
        p.fillRect(rect(), palette().base());
        QFont small = font();
        small.setPointSize(7);
        p.setFont(small);
        for (int row = 0; row < v.RowCount(); ++row) {
            for (int col = 0; col < TInventoryViewer::kColumns; ++col) {
                const QRect cell(col * c, row * c, c, c);
                // Column 0 is a header cell showing the row number counted from 1.
                if (col == 0) {
                    p.fillRect(cell, palette().button());
                    p.setPen(palette().buttonText().color());
                    p.drawText(cell, Qt::AlignCenter, QString::number(row + 1));
                } else if (const int e = v.EntryAt(col, row); e >= 0) {
                    const auto& entry = v.Entries()[static_cast<size_t>(e)];
                    p.drawImage(
                        cell.adjusted(1, 1, 0, 0),
                        owner_.Icons().Compose(entry.icon, entry.outline, entry.underlay, entry.overlay,
                                               entry.itemClass, entry.material));
                } else {
                    // Empty item cells show "0000" in gray.
                    p.setPen(Qt::gray);
                    p.drawText(cell, Qt::AlignCenter, "0000");
                }
                // The grid line is drawn over every cell, header cells included.
                p.setPen(QColor(200, 200, 200));
                p.drawRect(cell);
            }
        }
        if (v.Selected() >= 0) {
            // Selected counts items across the item columns only, and the + 1 skips the number
            // column: with six item columns, index 8 is row 1, grid column 3.
            const int col = v.Selected() % TInventoryViewer::kItemColumns + 1;
            const int row = v.Selected() / TInventoryViewer::kItemColumns;
            p.setPen(QPen(Qt::black, 2));
            // The frame is inset one pixel and drawn with a 2 pixel pen so it stays inside the
            // selected cell.
            p.drawRect(QRect(col * c + 1, row * c + 1, c - 1, c - 1));
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        // Pixels map to cells by integer division; clicks on the number column are passed on too,
        // and Select decides whether any cell counts.
        owner_.ClickCell(at.x() / TFrmInventoryViewer::kCell, at.y() / TFrmInventoryViewer::kCell,
                         event->button() == Qt::RightButton);
    }

private:
    TFrmInventoryViewer& owner_;
};

// viewer_ and icons_ are built from the same connection, in member declaration order.
TFrmInventoryViewer::TFrmInventoryViewer(TPageContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), context_(context), viewer_(context.Connection()),
      icons_(IconTableLoader(context.Connection())) {
    setObjectName("FrmInventoryViewer");
    // The window deletes itself when closed, so pointers to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Inventory Info");
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    // The name entries come from the viewer each time the list is opened.
    name_ = new TDropDown("ComboBoxServerToon", kPickAToon, [this] { return viewer_.NameChoices(); });
    left->addWidget(name_);
    auto* packBox = new QWidget;
    auto* packLayout = new QVBoxLayout(packBox);
    packLayout->setContentsMargins(0, 0, 0, 0);
    packs_ = new QButtonGroup(this);
    auto* wearing = new QRadioButton("Wearing");
    wearing->setObjectName("RadioWearing");
    // Wearing has id -1 and the packs have ids 0 to 9, the values ChoosePack expects.
    packs_->addButton(wearing, -1);
    packLayout->addWidget(wearing);
    for (int pack = 0; pack <= 9; ++pack) {
        auto* radio = new QRadioButton(pack == 0 ? QString("Main") : QString("Pack %1").arg(pack));
        radio->setObjectName(QString("RadioPack%1").arg(pack));
        packs_->addButton(radio, pack);
        packLayout->addWidget(radio);
    }
    left->addWidget(packBox);
    auto* refresh = new QPushButton("Refresh");
    refresh->setObjectName("ButtonRefresh");
    left->addWidget(refresh);
    freeSpace_ = new QLabel;
    freeSpace_->setObjectName("LabelFreeSpace");
    left->addWidget(freeSpace_);
    left->addStretch(1);
    layout->addLayout(left);

    grid_ = new TPackGrid(*this);
    scroll_ = new QScrollArea;
    scroll_->setWidget(grid_);
    // The extra 24 pixels leave room for the vertical scroll bar beside the fixed-width grid.
    scroll_->setFixedWidth(grid_->width() + 24);
    layout->addWidget(scroll_);

    auto* right = new QVBoxLayout;
    itemName_ = new QLineEdit;
    itemName_->setObjectName("EditItemName");
    itemName_->setReadOnly(true);
    right->addWidget(itemName_);
    comment_ = new QPlainTextEdit;
    comment_->setObjectName("MemoComment");
    comment_->setPlaceholderText("Comment");
    comment_->setMaximumHeight(80);
    // The filter lets eventFilter see the comment box losing focus.
    comment_->installEventFilter(this);
    right->addWidget(comment_);
    memo_ = new QPlainTextEdit;
    memo_->setObjectName("Memo1");
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    right->addWidget(memo_, 1);
    layout->addLayout(right, 1);

    connect(name_, &TDropDown::Chosen, this, &TFrmInventoryViewer::ChooseName);
    connect(packs_, &QButtonGroup::idClicked, this, &TFrmInventoryViewer::ChoosePack);
    connect(refresh, &QPushButton::clicked, this, [this] {
        // The comment is saved before the items are loaded again, so an unsaved edit is not lost.
        viewer_.SaveComment();
        viewer_.LoadItems();
        Reload();
    });
    connect(comment_, &QPlainTextEdit::textChanged, this, [this] {
        // Only user typing reaches the viewer; text set by ShowSelection is skipped.
        if (!updating_) viewer_.EditComment(FromQString(comment_->toPlainText()));
    });
    resize(640, 620);
}

TFrmInventoryViewer::~TFrmInventoryViewer() = default;

QWidget* TFrmInventoryViewer::Grid() const {
    return grid_;
}

void TFrmInventoryViewer::ShowViewer(const std::string& server, const std::string& name) {
    setWindowTitle(ToQString(name));
    // The name is shown in the box without being offered as an entry.
    name_->ShowText(ToQString(name));
    viewer_.ShowViewer(server, name);
    Reload();
    show();
}

void TFrmInventoryViewer::ChooseName(const QString& name) {
    viewer_.ChooseName(FromQString(name));
    Reload();
}

void TFrmInventoryViewer::ChoosePack(int pack) {
    // The negative id of the Wearing button selects the worn items instead of a pack.
    if (pack < 0)
        viewer_.ChooseWearing();
    else
        viewer_.ChoosePack(pack);
    Reload();
}

void TFrmInventoryViewer::Reload() {
    updating_ = true;
    // The button matching the viewer's pack is checked; an id with no button is skipped.
    if (auto* b = packs_->button(viewer_.Wearing() ? -1 : viewer_.Pack())) b->setChecked(true);
    freeSpace_->setText(ToQString(viewer_.FreeSpaceText()));
    std::string memo;
    for (const auto& line : viewer_.MemoLines())
        memo += line + "\n";
    memo_->setPlainText(ToQString(memo));
    // The grid is resized to the new row count before it is repainted.
    grid_->Resize();
    grid_->update();
    updating_ = false;
    // ShowSelection runs after updating_ is lowered, and raises it again itself.
    ShowSelection();
}

void TFrmInventoryViewer::ShowSelection() {
    updating_ = true;
    itemName_->setText(ToQString(viewer_.SelectedName()));
    comment_->setPlainText(ToQString(viewer_.Comment()));
    updating_ = false;
    grid_->update();
}

// Both buttons select; only a right click on a cell holding an item opens the information window.
void TFrmInventoryViewer::ClickCell(int column, int row, bool right) {
    if (!viewer_.Select(column, row)) return;
    ShowSelection();
    if (!right) return;
    const auto item = viewer_.SelectedItem();
    if (!item) return;
    // The information window is created once, parented to this window, and reused for later right
    // clicks.
    if (!itemInfo_) itemInfo_ = new TfrmLodemereItemInfo(this);
    itemInfo_->ShowDescription(
        ToQString(ItemDescriptionHtml(*item, viewer_.Comment(), context_.Verbage(), context_.Grader())));
}

bool TFrmInventoryViewer::eventFilter(QObject* watched, QEvent* event) {
    // The event is still passed on to the base class, so the comment box handles its own focus
    // change.
    if (watched == comment_ && event->type() == QEvent::FocusOut) viewer_.SaveComment();
    return QWidget::eventFilter(watched, event);
}

void TFrmInventoryViewer::closeEvent(QCloseEvent* event) {
    // The comment is saved before the window closes and deletes itself.
    viewer_.SaveComment();
    QWidget::closeEvent(event);
}

} // namespace lodemere
