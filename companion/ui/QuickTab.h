#pragma once
// The "Quick" page: item filters by kind, body coverage and spells over the grid's rows, and the character
// drop-down. The colour groups keep their places for the dye-colour search.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QWidget>

#include <map>

#include "companion/core/QuickPage.h"
#include "companion/ui/DropDown.h"

namespace lodemere {

class TQuickTab : public QWidget {
    Q_OBJECT
public:
    explicit TQuickTab(TPageContext& context, QWidget* parent = nullptr);

private:
    TQuickChoice Choice() const;
    void Apply();

    TPageContext& context_;
    TQuickPage page_;
    QButtonGroup* kinds_;
    QGroupBox* coverage_;
    QGroupBox* colours_;
    QCheckBox* underWear_;
    QCheckBox* outerWear_;
    QCheckBox* exact_;
    std::map<BodyPart, QCheckBox*> parts_;
    QCheckBox* wearing_;
    QCheckBox* singleColor_;
    QCheckBox* legendary_;
    QCheckBox* epic_;
    QCheckBox* major_;
    TDropDown* toon_;
    QPlainTextEdit* statement_;
};

} // namespace lodemere
