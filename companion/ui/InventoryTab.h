#pragma once
// The "Inventory" page: the sub-pages "Search" (the free-text search toggle), "By View" (a saved view in the
// grid) and "by Class" (the item-class quick filter). The grid and the item view lie below the pages.
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

#include "companion/core/PageContext.h"
#include "companion/ui/DropDown.h"

namespace lodemere {

class TInventoryTab : public QWidget {
    Q_OBJECT
public:
    explicit TInventoryTab(TPageContext& context, QWidget* parent = nullptr);

private:
    void ToggleSearch();
    void ShowView(const QString& name);
    void FilterByClass();

    TPageContext& context_;
    QLineEdit* editSearchName_;
    QToolButton* searchFilter_;
    TDropDown* comboBoxMainView_;
    TDropDown* comboBoxSelectClass_;
    TDropDown* comboBoxPickAToon_;
};

} // namespace lodemere
