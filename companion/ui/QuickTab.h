#pragma once
// The "Quick" page: item filters by kind, body coverage and spells over the grid's rows, and the character
// drop-down, and the colour search: items whose colour rows match an RGB colour, exactly or closely, or
// whose colour sets hold a colour value.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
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

    // "On": the colour search with the RGB box when the HSL box holds six hexadecimal digits of a colour.
    void ColourSearchOn();
    // "Off": the search without colour.
    void ColourSearchOff();
    // "Color": the HSL box read as a colour value.
    void ColourValueFilter();
    // A colour caption panel of the item view: both boxes take its colour and the search runs.
    void SearchColour(uint32_t rgb);

private:
    TQuickChoice Choice() const;
    void Apply();

    TPageContext& context_;
    TQuickPage page_;
    QButtonGroup* kinds_;
    QGroupBox* coverage_;
    QGroupBox* colours_;
    QLineEdit* rgbFiltered_;
    QLineEdit* hslFind_;
    QCheckBox* closest_;
    QRadioButton* findOn_;
    QRadioButton* findOff_;
    QRadioButton* findValue_;
    QLabel* swatch_;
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
