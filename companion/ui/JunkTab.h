#pragma once
// The developer page "junk" (view mode): the activity log with its "Clear" button, and the SQL box whose
// "sql" button runs its text in the grid (the reports write their statements here).
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include "companion/core/PageContext.h"

namespace lodemere {

class TJunkTab : public QWidget {
    Q_OBJECT
public:
    explicit TJunkTab(TPageContext& context, QWidget* parent = nullptr);

private:
    TPageContext& context_;
    QPlainTextEdit* memo1_;
    QLineEdit* editWhereClause_;
};

} // namespace lodemere
