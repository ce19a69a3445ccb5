/*
 * Combo box whose entries are rebuilt from its filler whenever the popup opens or a choice is made
 * in code. filling_ is raised around each programmatic change, so the activated handler emits
 * Chosen only outside those changes. A text that is not an entry is kept as a first item so it can
 * stay shown.
 */
#include "companion/ui/DropDown.h"

#include "companion/core/CompanionCore.h"

namespace lodemere {

QStringList ToQStringList(const std::vector<std::string>& texts) {
    QStringList out;
    for (const auto& t : texts)
        out.append(ToQString(t));
    return out;
}

TDropDown::TDropDown(const QString& objectName, const QString& placeholder, Filler filler, QWidget* parent)
    : QComboBox(parent), placeholder_(placeholder), filler_(std::move(filler)) {
    setObjectName(objectName);
    // Sized for 14 characters so the box does not grow or shrink with the entries.
    setMinimumContentsLength(14);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ShowText(placeholder);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (!filling_) emit Chosen(itemText(index));
    });
}

void TDropDown::ShowText(const QString& text) {
    filling_ = true;
    int at = findText(text);
    // A text not in the list is inserted at the top to be shown; the next Refill clears it away.
    if (at < 0) {
        insertItem(0, text);
        at = 0;
    }
    setCurrentIndex(at);
    filling_ = false;
}

void TDropDown::Refill() {
    if (!filler_) return;
    const QString current = currentText();
    filling_ = true;
    clear();
    addItems(ToQStringList(filler_()));
    // After the rebuild the old text is looked up again; if it is gone it is put back as the first
    // item, or the placeholder is when nothing was shown.
    const int at = findText(current);
    if (at >= 0) {
        setCurrentIndex(at);
    } else {
        insertItem(0, current.isEmpty() ? placeholder_ : current);
        setCurrentIndex(0);
    }
    filling_ = false;
}

bool TDropDown::Choose(const QString& text) {
    // The list is refilled first so the text is matched against current entries; Chosen is emitted
    // here directly because setCurrentIndex does not raise activated.
    Refill();
    const int at = findText(text);
    if (at < 0) return false;
    setCurrentIndex(at);
    emit Chosen(text);
    return true;
}

std::string TDropDown::Choice() const {
    return FromQString(currentText());
}

void TDropDown::showPopup() {
    // Entries are rebuilt just before the list drops down.
    Refill();
    QComboBox::showPopup();
}

} // namespace lodemere
