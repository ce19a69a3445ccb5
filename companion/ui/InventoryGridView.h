#pragma once
// The inventory grid (IB_Grid1, over the main data module's inventory dataset) with the item view of its
// selected row: the item's name and place, its rich-text description with the grade lines, its comment
// (edited in place, saved on leaving the box or choosing another row), and "Delete Toon", "Delete GUID" and
// "All". It lies below the pages that show inventory rows.
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextBrowser>
#include <QWidget>

#include <optional>

#include "companion/core/InventoryPage.h"

namespace lodemere {

class TInventoryGridView : public QWidget {
    Q_OBJECT
public:
    explicit TInventoryGridView(TPageContext& context, QWidget* parent = nullptr);

    QTableView* Grid() const { return grid_; }
    const std::optional<TShownItem>& Shown() const { return shown_; }
    // Shows the item of a grid row (what selecting the row does).
    void ShowRow(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SaveComment();
    void ClearItem();

    TPageContext& context_;
    TInventoryPage page_;
    QTableView* grid_;
    QLabel* name_;
    QLabel* place_;
    QTextBrowser* description_;
    QPlainTextEdit* comment_;
    std::optional<TShownItem> shown_;
};

} // namespace lodemere
