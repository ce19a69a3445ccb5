#pragma once
// "Import a View": a box for the tagged text of a view and the buttons "Import" and "Cancel". The box is
// emptied when the dialog is shown.
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>

namespace lodemere {

class TfrmImportView : public QDialog {
    Q_OBJECT
public:
    TfrmImportView(const QString& caption, const QString& prompt, QWidget* parent = nullptr);
    QPlainTextEdit* Memo() const { return memo_; }

private:
    QPlainTextEdit* memo_;
};

} // namespace lodemere
