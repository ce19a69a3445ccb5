#pragma once
// "Reference" -> "Spells": "Toon Related" (character, school and level drop-downs, the list radios, "Known",
// "Show") and "All spells" ("Find"), the grid with its row count, "Export Current", "Export All Spells" and
// "Update" from the template.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QWidget>

#include "companion/core/PageContext.h"
#include "companion/core/SpellsPage.h"
#include "companion/core/db/SqlTableModel.h"
#include "companion/ui/DropDown.h"

namespace lodemere {

class TSpellsTab : public QWidget {
    Q_OBJECT
public:
    explicit TSpellsTab(TPageContext& context, QWidget* parent = nullptr);

    void Show();
    void Find();
    void ExportCurrent();
    void ExportAll();
    void Update();

private:
    void RunGrid(const TBoundSql& statement);
    SpellList ChosenList() const;
    bool Export(const std::string& proposed);

    TPageContext& context_;
    TSpellIdCache recalls_;
    db::SqlTableModel model_;
    TDropDown* toon_;
    TDropDown* school_;
    TDropDown* level_;
    QRadioButton* rings_;
    QRadioButton* fellow_;
    QRadioButton* recallsRadio_;
    QRadioButton* schoolRadio_;
    QRadioButton* self_;
    QRadioButton* other_;
    QCheckBox* known_;
    QRadioButton* byId_;
    QRadioButton* byName_;
    QLineEdit* find_;
    QTableView* grid_;
    QLabel* count_;
    std::string exportKind_;
};

} // namespace lodemere
