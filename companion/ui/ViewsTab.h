#pragma once
// The "Views" page: the saved-view editor over TViewsPage. A view is chosen in the drop-down; the list box
// edits its filter, sort or display lines (chosen with the criteria selector) with the field list and the
// arrow buttons; simple conditions and statements have their own line editors.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include "companion/core/PageContext.h"
#include "companion/ui/DropDown.h"

namespace lodemere {

class TViewsTab : public QWidget {
    Q_OBJECT
public:
    explicit TViewsTab(TPageContext& context, QWidget* parent = nullptr);

private:
    ViewList Kind() const;
    std::vector<std::string> Lines() const;
    void Store(const std::vector<std::string>& lines, int select);
    void Refresh(int select = -1);
    void ShowCurrent();
    void HideEditors();
    void LineClicked();
    void RewriteSelected();
    void SaveStatement();
    void Message(const std::string& text);

    void ChooseView(const QString& name);
    void New();
    void Clone();
    void Save();
    void Delete();
    void Show();
    void UpdateViews();
    void Export();
    void Import();

    TPageContext& context_;
    TViewsPage& views_;
    TDropDown* comboBoxViews_;
    QComboBox* comboBoxViewInfo_;
    QListWidget* listBoxFilterList_;
    QListWidget* listBoxFieldList_;
    QComboBox* comboBoxFilterCondition_;
    QLineEdit* editFilterValue_;
    QLineEdit* editFilterStatement_;
    QPushButton* buttonSaveStatement_;
    QPushButton* buttonPlus_;
    QPushButton* buttonSave_;
    QPlainTextEdit* comments_;
    QPlainTextEdit* memo2_;
    bool updating_ = false;
};

} // namespace lodemere
