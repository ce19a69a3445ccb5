#pragma once
// The "General" page: the server drop-down, the ready-made reports and the three exports.
#include <QWidget>

#include "companion/core/GeneralPage.h"
#include "companion/ui/DropDown.h"

namespace lodemere {

class TGeneralTab : public QWidget {
    Q_OBJECT
public:
    explicit TGeneralTab(TPageContext& context, QWidget* parent = nullptr);

private:
    TPageContext& context_;
    TGeneralPage page_;
    TDropDown* server_;
};

} // namespace lodemere
