/*
 * Shows an item's HTML description in a top-level window of its own, 420 x 520 to start; each
 * ShowDescription call replaces the text and brings the window forward.
 */
#include "companion/ui/FrmLodemereItemInfo.h"

#include <QVBoxLayout>

namespace lodemere {

TfrmLodemereItemInfo::TfrmLodemereItemInfo(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmLodemereItemInfo");
    setWindowTitle("Item Information");
    auto* layout = new QVBoxLayout(this);
    text_ = new QTextBrowser;
    text_->setObjectName("RichEditItemInfo");
    layout->addWidget(text_);
    resize(420, 520);
}

void TfrmLodemereItemInfo::ShowDescription(const QString& html) {
    text_->setHtml(html);
    show();
    raise();
}

} // namespace lodemere
