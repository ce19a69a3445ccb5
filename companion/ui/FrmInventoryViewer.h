#pragma once
// "Inventory Info": one pack of a character, its worn items, or a storage chest, as a grid of item icons laid
// out as the game lays out a pack. Left click selects an item (its name and comment, which can be edited);
// right click shows its full description in the "Item Information" window.
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QWidget>

#include "companion/core/InventoryViewer.h"
#include "companion/core/PageContext.h"
#include "companion/ui/DropDown.h"
#include "companion/ui/IconComposer.h"

namespace lodemere {

class TfrmLodemereItemInfo;
class TPackGrid;

class TFrmInventoryViewer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCell = 28;

    TFrmInventoryViewer(TPageContext& context, QWidget* parent = nullptr);
    ~TFrmInventoryViewer() override;

    // Opens on a character's worn items and shows the window.
    void ShowViewer(const std::string& server, const std::string& name);
    TInventoryViewer& Viewer() { return viewer_; }
    TIconComposer& Icons() { return icons_; }
    QWidget* Grid() const;
    TfrmLodemereItemInfo* ItemInfo() const { return itemInfo_; }

    // A click on a grid cell (what the mouse does).
    void ClickCell(int column, int row, bool right);
    // The radio buttons: 0 "Main", 1 to 9 "Pack n", -1 "Wearing".
    void ChoosePack(int pack);
    void ChooseName(const QString& name);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Reload();
    void ShowSelection();

    TPageContext& context_;
    TInventoryViewer viewer_;
    TIconComposer icons_;
    TDropDown* name_;
    QButtonGroup* packs_;
    QLabel* freeSpace_;
    QScrollArea* scroll_;
    TPackGrid* grid_;
    QLineEdit* itemName_;
    QPlainTextEdit* comment_;
    QPlainTextEdit* memo_;
    TfrmLodemereItemInfo* itemInfo_ = nullptr;
    bool updating_ = false;
};

} // namespace lodemere
