#pragma once
// "Reference" -> "Max Stats": the best values seen per weapon and caster kind (MAXSTATS), and "Import" of a
// plugin's MaxStats.dat.
#include <QTableView>
#include <QWidget>

#include "companion/core/PageContext.h"
#include "companion/core/db/SqlTableModel.h"

namespace lodemere {

class TMaxStatsTab : public QWidget {
    Q_OBJECT
public:
    explicit TMaxStatsTab(TPageContext& context, QWidget* parent = nullptr);
    void Reload();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Import();

    TPageContext& context_;
    db::SqlTableModel model_;
    QTableView* grid_;
};

} // namespace lodemere
