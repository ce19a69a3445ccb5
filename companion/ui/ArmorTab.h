#pragma once
// The "Armor Assist" page: the wearer and their limits (level from the character row, a manual override),
// the characters whose items may be used, the wanted spells with weights, the wanted loot set, items locked
// in or left out, a minimum armour level; "Find" runs the suit search on a worker thread with progress and
// "Cancel"; the best suits are listed with each piece, its owner and where it lies; "Show" puts the chosen
// suit's items in the inventory grid, "Export" writes it as text and "Plan moves" writes the mule plan that
// brings it to the wearer.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QWidget>

#include <atomic>
#include <memory>
#include <thread>

#include "companion/core/ArmorPage.h"
#include "companion/core/PageContext.h"
#include "companion/ui/DropDown.h"

namespace lodemere {

class TArmorTab : public QWidget {
    Q_OBJECT
public:
    explicit TArmorTab(TPageContext& context, QWidget* parent = nullptr);
    ~TArmorTab() override;

    // The wearer was chosen: their limits, the holders, the spells and sets found, the item list.
    void LoadWearer();
    // "Find": starts the search; false when one runs already or nothing can be searched.
    bool Find();
    bool Searching() const { return worker_.joinable(); }
    const TSuitRequest& Request() const { return request_; }
    const std::vector<TSuit>& Suits() const { return suits_; }
    int ChosenSuit() const;
    // "Plan moves" for the chosen suit; the plan's result.
    TSuitPlan PlanMoves();

signals:
    void SearchFinished();

private:
    TSuitRequest BuildRequest();
    void Finished(TSuitResult result);
    void ShowSuit();
    void ExportSuit();
    void StopWorker();

    TPageContext& context_;
    TDropDown* wearer_;
    QSpinBox* level_;
    QCheckBox* ignoreWield_;
    QSpinBox* minArmour_;
    QComboBox* set_;
    QSpinBox* setPieces_;
    QListWidget* owners_;
    QTableWidget* spells_;
    QTableWidget* items_;
    QPushButton* find_;
    QPushButton* cancel_;
    QProgressBar* progress_;
    QListWidget* suitList_;
    QTableWidget* suit_;
    QLabel* summary_;

    TSuitRequest request_;
    std::vector<TSuit> suits_;
    std::vector<TSuitItem> shownItems_;
    std::atomic<bool> stop_{false};
    int generation_ = 0; // the search whose answer is awaited (main thread only)
    std::thread worker_;
};

} // namespace lodemere
