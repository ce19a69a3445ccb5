/*
 * Builds the "Import a View" dialog: a caption, a prompt label, a growing text memo and
 * Import/Cancel buttons.
 */
#include "companion/ui/FrmImportView.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace lodemere {

TfrmImportView::TfrmImportView(const QString& caption, const QString& prompt, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    setObjectName("frmImportView");
    auto* layout = new QVBoxLayout(this);
    // The label and memo get no parent here; adding them to the layout gives them the dialog as
    // parent.
    layout->addWidget(new QLabel(prompt));
    memo_ = new QPlainTextEdit;
    memo_->setObjectName("Memo1");
    // Stretch 1 lets the memo take the height the dialog gains.
    layout->addWidget(memo_, 1);
    auto* buttons = new QDialogButtonBox;
    // Import has the accept role, so it ends the dialog with Accepted through the accepted signal.
    auto* import = buttons->addButton("Import", QDialogButtonBox::AcceptRole);
    import->setObjectName("ButtonImport");
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(520, 360);
}

} // namespace lodemere
