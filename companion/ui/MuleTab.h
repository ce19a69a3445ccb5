#pragma once
// The "Mule" page: the character drop-down with the character's free pack space, and "View Packs", which
// opens an inventory viewer on the character (several may be open at once). The mule planner fills the rest
// of this page.
#include <QLabel>
#include <QWidget>

#include "companion/core/PageContext.h"
#include "companion/ui/DropDown.h"

namespace lodemere {

class TFrmInventoryViewer;

class TMuleTab : public QWidget {
    Q_OBJECT
public:
    explicit TMuleTab(TPageContext& context, QWidget* parent = nullptr);

    // "View Packs": a new viewer on the chosen character; null while the box reads "Pick a Toon".
    TFrmInventoryViewer* ViewPacks();

private:
    TPageContext& context_;
    TDropDown* toon_;
    QLabel* freeSpace_;
};

} // namespace lodemere
