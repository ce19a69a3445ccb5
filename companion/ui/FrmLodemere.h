#pragma once
// The companion's main window: the server drop-down, the pages of the page list (MainPages), the inventory
// grid with its item view below the pages that show inventory rows, and the status labels. The core does the
// work; the window shows what it signals and hands it the user's choices. Questions go through the prompt
// service (dialogs, or a test's script).
#include <QLabel>
#include <QMainWindow>
#include <QSplitter>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>

#include <map>
#include <memory>

#include "companion/core/CompanionCore.h"
#include "companion/core/PageContext.h"
#include "companion/core/PromptService.h"
#include "companion/ui/DropDown.h"

namespace lodemere {

class TInventoryGridView;

class TfrmLodemere : public QMainWindow {
    Q_OBJECT
public:
    // The core must have started (Start answered true). prompts: null for the window's own dialogs.
    explicit TfrmLodemere(TCompanionCore& core, TPromptService* prompts = nullptr, QWidget* parent = nullptr);
    ~TfrmLodemere() override;

    // Messages the core raised before the window was shown.
    void ShowPendingMessages();

    TPageContext& Context() { return *context_; }
    QTabWidget* PageControl1() const { return pageControl1_; }
    // A page (or sub-page) by its object name, and showing it.
    QWidget* Page(const QString& objectName) const;
    void ShowPage(const QString& objectName);
    TInventoryGridView* GridView() const { return gridView_; }
    TDropDown* ServerBox() const { return comboBoxPickAServer_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildPages();
    void ApplyViewMode();
    void PageChanged();
    void FitSplitter();
    void LoadConfiguration();
    void SavePlacement();
    void Message(const QString& text);

    TCompanionCore& core_;
    std::unique_ptr<TPromptService> ownPrompts_;
    TPromptService* prompts_;
    std::unique_ptr<TPageContext> context_;
    TDropDown* comboBoxPickAServer_ = nullptr;
    QTabWidget* pageControl1_ = nullptr;
    QSplitter* splitter_ = nullptr;
    std::map<QString, QWidget*> pages_;      // by object name
    std::map<QString, QTabWidget*> holders_; // pages that hold sub-pages
    TInventoryGridView* gridView_ = nullptr;
    QLabel* sLabelFXActivity_ = nullptr;
    QLabel* sLabelFXActivity2_ = nullptr;
    QLabel* sLabelFXVersion_ = nullptr;
    QLabel* sLabelFXVersionPlimo_ = nullptr;
    QLabel* sLabelFXVersionFirebird_ = nullptr;
    QTimer placementTimer_;
    bool placementLoaded_ = false;
    QStringList pending_;
};

} // namespace lodemere
