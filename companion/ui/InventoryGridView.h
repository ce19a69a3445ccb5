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

#include "companion/core/ColourTools.h"
#include "companion/core/InventoryPage.h"

namespace lodemere {

class TColourPanel;

class TInventoryGridView : public QWidget {
    Q_OBJECT
public:
    explicit TInventoryGridView(TPageContext& context, QWidget* parent = nullptr);

    QTableView* Grid() const { return grid_; }
    const std::optional<TShownItem>& Shown() const { return shown_; }
    // Shows the item of a grid row (what selecting the row does).
    void ShowRow(int row);
    // The item's colour panel n (1..4) and its caption panel.
    TColourPanel* ColourPanel(int n) const { return colourPanels_[n - 1]; }
    TColourPanel* CaptionPanel(int n) const { return captionPanels_[n - 1]; }
    // A click on colour panel n: the colour picker for that colour set, modal, the main window hidden.
    void OpenPicker(int n);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SaveComment();
    void ClearItem();
    void ShowColours();

    TPageContext& context_;
    TInventoryPage page_;
    QTableView* grid_;
    QLabel* name_;
    QLabel* place_;
    QTextBrowser* description_;
    QPlainTextEdit* comment_;
    std::optional<TShownItem> shown_;
    TColourPanel* colourPanels_[4];
    TColourPanel* captionPanels_[4];
};

} // namespace lodemere
