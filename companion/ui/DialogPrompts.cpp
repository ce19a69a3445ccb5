/*
 * Implements the prompt service with Qt modal dialogs parented to the owner widget. Each method
 * builds its dialog on the stack, runs it with exec(), and turns a cancel or close into
 * std::nullopt, or into false for Confirm. Texts pass between std::string and QString through
 * ToQString and FromQString. The multi-line input reuses the "Import a View" dialog instead of a
 * plain input box.
 */
#include "companion/ui/DialogPrompts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include "companion/core/CompanionCore.h"
#include "companion/ui/FrmImportView.h"

namespace lodemere {

void TDialogPrompts::Message(const std::string& text) {
    // The box has no icon and an empty title; the owner makes it modal to the window.
    QMessageBox box(QMessageBox::NoIcon, QString(), ToQString(text), QMessageBox::Ok, owner_);
    // The stay-on-top hint is added to the flags the box already has, so it cannot end up behind
    // other windows.
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    box.exec();
}

bool TDialogPrompts::Confirm(const std::string& title, const std::string& question) {
    QMessageBox box(QMessageBox::Question, ToQString(title), ToQString(question),
                    QMessageBox::Yes | QMessageBox::No, owner_);
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    // Only an explicit Yes gives true; No or closing the box gives false.
    return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> TDialogPrompts::Input(const std::string& title, const std::string& prompt,
                                                 const std::string& initial, bool multiLine) {
    // On this path the text comes back from the dialog's memo as plain text once Import is
    // pressed.
    if (multiLine) {
        TfrmImportView dialog(ToQString(title), ToQString(prompt), owner_);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return FromQString(dialog.Memo()->toPlainText());
    }
    bool ok = false;
    const QString text = QInputDialog::getText(owner_, ToQString(title), ToQString(prompt), QLineEdit::Normal,
                                               ToQString(initial), &ok);
    // ok is false only when the box is cancelled; an accepted empty line returns an empty string,
    // not nullopt.
    if (!ok) return std::nullopt;
    return FromQString(text);
}

std::optional<std::filesystem::path> TDialogPrompts::ChooseFile(const TFileRequest& request) {
    // The extension appears as given in the label and lower-cased in the pattern: "CSV" gives "CSV
    // files (*.csv);;All files (*)"; no extension offers all files only.
    const QString filter = request.extension.empty()
                               ? QString("All files (*)")
                               : QString("%1 files (*.%2);;All files (*)")
                                     .arg(QString::fromStdString(request.extension))
                                     .arg(QString::fromStdString(request.extension).toLower());
    QString start = QString::fromStdString(request.folder.string());
    // A proposed name is joined to the folder so the dialog opens with that file name filled in.
    if (!request.proposedName.empty()) start += "/" + ToQString(request.proposedName);
    QFileDialog dialog(owner_, ToQString(request.title), start, filter);
    dialog.setAcceptMode(request.mode == FileChoice::Save ? QFileDialog::AcceptSave
                                                          : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet; opening requires an existing file.
    dialog.setFileMode(request.mode == FileChoice::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A typed name without a suffix gets the extension appended.
    if (!request.extension.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.extension));
    // Only the first selected file is returned; a rejected dialog or an empty selection gives
    // nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().first().toStdString());
}

std::optional<TLogin> TDialogPrompts::Login(const std::string& title, const std::string& prompt,
                                            const std::string& user) {
    QDialog dialog(owner_);
    dialog.setWindowTitle(ToQString(title));
    // The layout and every widget are children of the stack dialog, so they are destroyed with it
    // when the method returns.
    auto* layout = new QFormLayout(&dialog);
    auto* text = new QLabel(ToQString(prompt), &dialog);
    text->setWordWrap(true);
    layout->addRow(text);
    auto* userEdit = new QLineEdit(ToQString(user), &dialog);
    auto* passwordEdit = new QLineEdit(&dialog);
    passwordEdit->setEchoMode(QLineEdit::Password);
    layout->addRow("User", userEdit);
    layout->addRow("Password", passwordEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    // Focus goes to the password, since the user field is already filled from the argument.
    passwordEdit->setFocus();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Both fields are returned as typed, empty ones included.
    return TLogin{FromQString(userEdit->text()), FromQString(passwordEdit->text())};
}

} // namespace lodemere
