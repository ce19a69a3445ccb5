#pragma once
// The "Configurations" page: sub-pages "Options" (the automation switches handed to the work thread, view
// mode, and the maintenance buttons) and "Server setup" (the connection text, "Set", "FireWall").
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

#include "companion/core/ConfigurationsPage.h"
#include "companion/core/ToonQueuePage.h"

namespace lodemere {

class TConfigurationsTab : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kFirewallText =
        "Lodemere opens no firewall port itself. To share the database with other machines, start a Firebird "
        "server and allow TCP port 3050 to it in this machine's firewall, for example:\n"
        "    ufw allow 3050/tcp    or    firewall-cmd --add-port=3050/tcp --permanent\n"
        "The embedded database (a plain file path) needs no port at all.";

    explicit TConfigurationsTab(TPageContext& context, QWidget* parent = nullptr);

    // Shows the "Server setup" sub-page.
    void ShowServerSetup();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OptionsChanged();
    // "Auto toon switching" clicked: the character queue is filled or emptied.
    void AutoToonSwitchingClicked(bool checked);
    void ShowQueue();
    void Compress();

    TPageContext& context_;
    TConfigurationsPage page_;
    TToonQueuePage queuePage_;
    QListWidget* queue_;
    QTabWidget* pages_;
    QCheckBox* autoFullScan_;
    QCheckBox* autoToonSwitching_;
    QCheckBox* autoMule_;
    QCheckBox* paperDollGiver_;
    QLineEdit* toonToGiveoverChest_;
    QLineEdit* paperDollGiveTo_;
    QLineEdit* dataBaseName_;
    QPushButton* changeDialect_;
};

} // namespace lodemere
