#pragma once
// The "Mule" page: the rules grid (options edited in place), the character and view drop-downs, "Add Mule",
// "Remove Mule", "Mark All", "Show", "Pickup", "Drop", "Protect", "UnProtect", "View Packs" (an inventory
// viewer on the character; several may be open at once), the protection date and the free pack space.
#include <QLabel>
#include <QTableWidget>
#include <QTextEdit>
#include <QWidget>

#include <vector>

#include "companion/core/MulePage.h"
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
    // Reads the rules of the selected server into the grid again.
    void RefreshRules();

private:
    void AddMuleClicked();
    void RemoveMuleClicked();
    void MarkAllClicked();
    void ShowCharacter();
    std::string Key() const;

    TPageContext& context_;
    TDropDown* toon_;
    TDropDown* view_;
    QLabel* protection_;
    QLabel* freeSpace_;
    QTableWidget* rules_;
    QTextEdit* memo_;
    std::vector<TMuleRule> shown_;
    bool filling_ = false;
};

} // namespace lodemere
