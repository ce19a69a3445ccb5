#pragma once
// The companion's main window: caption, status labels, the activity log and the pages. The core does the
// work; the window shows what it signals and hands it the user's choices. Pages other than
// "Configurations" are filled by their own features.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>

#include <functional>

#include "companion/core/CompanionCore.h"

namespace lodemere {

class TfrmLodemere : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kConfigurationsPage = 4;
    static constexpr int kServerSetupPage = 1;
    static constexpr const char* kFirewallText =
        "Lodemere opens no firewall port itself. To share the database with other machines, start a Firebird "
        "server and allow TCP port 3050 to it in this machine's firewall, for example:\n"
        "    ufw allow 3050/tcp    or    firewall-cmd --add-port=3050/tcp --permanent\n"
        "The embedded database (a plain file path) needs no port at all.";

    explicit TfrmLodemere(TCompanionCore& core, QWidget* parent = nullptr);

    // Message boxes go through this hook, so tests can answer them; by default a modal box.
    std::function<void(const QString&)> ShowMessageTopMost;
    // Messages the core raised before the window was shown.
    void ShowPendingMessages();

    QTabWidget* PageControl1() const { return pageControl1_; }
    QTabWidget* PageControlConfig() const { return sPageControl1_; }
    QPlainTextEdit* Memo1() const { return memo1_; }
    QLineEdit* EditDataBaseName() const { return editDataBaseName_; }
    QPushButton* ButtonSet() const { return button6_; }
    QPushButton* ButtonFireWall() const { return buttonFireWall_; }
    QLabel* LabelActivity() const { return sLabelFXActivity_; }
    QLabel* LabelActivity2() const { return sLabelFXActivity2_; }
    QCheckBox* CheckBoxAutoFullScan() const { return sCheckBoxAutoFullScan_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Button6Click();
    void OptionsChanged();
    void Message(const QString& text);

    TCompanionCore& core_;
    QTabWidget* pageControl1_ = nullptr;
    QTabWidget* sPageControl1_ = nullptr;
    QPlainTextEdit* memo1_ = nullptr;
    QPlainTextEdit* richEditItemInfo_ = nullptr;
    QLineEdit* editDataBaseName_ = nullptr;
    QPushButton* button6_ = nullptr;
    QPushButton* buttonFireWall_ = nullptr;
    QLabel* sLabelFXActivity_ = nullptr;
    QLabel* sLabelFXActivity2_ = nullptr;
    QLabel* sLabelFXVersion_ = nullptr;
    QLabel* sLabelFXVersionFirebird_ = nullptr;
    QCheckBox* sCheckBoxAutoFullScan_ = nullptr;
    QCheckBox* sCheckBoxAutoToonSwitching_ = nullptr;
    QCheckBox* sCheckBoxAutoMule_ = nullptr;
    QCheckBox* sCheckBoxPaperDollGiver_ = nullptr;
    QLineEdit* sEditToonToGiveoverChest_ = nullptr;
    QLineEdit* sEditPaperDollGiveToToonName_ = nullptr;
    QStringList pending_;
    bool shown_ = false;
};

} // namespace lodemere
