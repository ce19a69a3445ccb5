#include "companion/ui/DialogPrompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "companion/core/CompanionCore.h"
#include "companion/ui/FrmImportView.h"

namespace lodemere {

void TDialogPrompts::Message(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QString(), ToQString(text), QMessageBox::Ok, owner_);
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    box.exec();
}

bool TDialogPrompts::Confirm(const std::string& title, const std::string& question) {
    QMessageBox box(QMessageBox::Question, ToQString(title), ToQString(question),
                    QMessageBox::Yes | QMessageBox::No, owner_);
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> TDialogPrompts::Input(const std::string& title, const std::string& prompt,
                                                 const std::string& initial, bool multiLine) {
    if (multiLine) {
        TfrmImportView dialog(ToQString(title), ToQString(prompt), owner_);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return FromQString(dialog.Memo()->toPlainText());
    }
    bool ok = false;
    const QString text = QInputDialog::getText(owner_, ToQString(title), ToQString(prompt), QLineEdit::Normal,
                                               ToQString(initial), &ok);
    if (!ok) return std::nullopt;
    return FromQString(text);
}

std::optional<std::filesystem::path> TDialogPrompts::ChooseFile(const TFileRequest& request) {
    const QString filter = request.extension.empty()
                               ? QString("All files (*)")
                               : QString("%1 files (*.%2);;All files (*)")
                                     .arg(QString::fromStdString(request.extension))
                                     .arg(QString::fromStdString(request.extension).toLower());
    QString start = QString::fromStdString(request.folder.string());
    if (!request.proposedName.empty()) start += "/" + ToQString(request.proposedName);
    QFileDialog dialog(owner_, ToQString(request.title), start, filter);
    dialog.setAcceptMode(request.mode == FileChoice::Save ? QFileDialog::AcceptSave
                                                          : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.mode == FileChoice::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.extension.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.extension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().first().toStdString());
}

} // namespace lodemere
