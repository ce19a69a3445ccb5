/*
 * Builds the General page over the shared page context: a server drop-down kept in step with the
 * context, a grid of report buttons and a row of export buttons. Clicks hand the work to the
 * TGeneralPage member, so the tab only wires captions and button names to that member's calls.
 */
#include "companion/ui/GeneralTab.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "companion/core/ItemQueries.h"

namespace lodemere {

TGeneralTab::TGeneralTab(TPageContext& context, QWidget* parent)
    : QWidget(parent), context_(context), page_(context) {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    server_ =
        new TDropDown("sComboBoxGeneralPickAServer", kPickAServer, [this] { return context_.ServerNames(); });
    // An empty selection leaves the drop-down on its kPickAServer prompt.
    const std::string selected = context_.ServerSelected();
    if (!selected.empty()) server_->ShowText(ToQString(selected));
    top->addWidget(new QLabel("Server"));
    top->addWidget(server_);
    top->addStretch(1);
    layout->addLayout(top);
    connect(server_, &TDropDown::Chosen, this,
            [this](const QString& s) { context_.SetServerSelected(FromQString(s)); });
    // A server change raised by the context, from wherever it comes, is shown here, while choosing
    // here only sets the context.
    connect(&context_, &TPageContext::ServerChanged, server_, &TDropDown::ShowText);

    auto* reports = new QGroupBox("Reports");
    auto* grid = new QGridLayout(reports);
    int i = 0;
    for (const auto& report : GeneralReports()) {
        auto* button = new QPushButton(QString::fromLatin1(report.caption));
        button->setObjectName(QString("ButtonReport") + QString::number(i));
        const std::string caption = report.caption;
        connect(button, &QPushButton::clicked, this, [this, caption] { page_.RunReport(caption); });
        // Five buttons to a row: report 7 lands in row 1, column 2.
        grid->addWidget(button, i / 5, i % 5);
        ++i;
    }
    layout->addWidget(reports);

    auto* exports = new QGroupBox("Exports");
    auto* row = new QHBoxLayout(exports);
    // Pointers to TGeneralPage members let one loop make all three buttons; each action's
    // TExportResult is ignored.
    const std::pair<const char*, TExportResult (TGeneralPage::*)()> buttons[] = {
        {"Export Inventory", &TGeneralPage::ExportInventory},
        {"Export Current", &TGeneralPage::ExportCurrent},
        {"Export Trade List", &TGeneralPage::ExportTradeList},
    };
    for (const auto& [caption, action] : buttons) {
        auto* button = new QPushButton(caption);
        button->setObjectName(QString("Button") + QString(caption).remove(' '));
        connect(button, &QPushButton::clicked, this, [this, action] { (page_.*action)(); });
        row->addWidget(button);
    }
    row->addStretch(1);
    layout->addWidget(exports);
    layout->addStretch(1);
}

} // namespace lodemere
