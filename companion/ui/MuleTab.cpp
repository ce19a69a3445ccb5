#include "companion/ui/MuleTab.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "companion/core/ItemQueries.h"
#include "companion/ui/FrmInventoryViewer.h"

namespace lodemere {

TMuleTab::TMuleTab(TPageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox("Character");
    auto* row = new QHBoxLayout(box);
    toon_ = new TDropDown("sComboBoxPickAMule", kPickAToon, [this] { return context_.ToonChoices(false); });
    freeSpace_ = new QLabel;
    freeSpace_->setObjectName("sLabelFreeSpace");
    auto* viewPacks = new QPushButton("View Packs");
    viewPacks->setObjectName("sButtonViewPacks");
    row->addWidget(toon_);
    row->addWidget(freeSpace_);
    row->addWidget(viewPacks);
    row->addStretch(1);
    layout->addWidget(box);
    layout->addStretch(1);
    connect(toon_, &TDropDown::Chosen, this, [this](const QString& toon) {
        if (IsNoChoice(FromQString(toon))) return;
        freeSpace_->setText(
            ToQString("FreeSpace= " +
                      FreeSpace(context_.Connection(), context_.ServerSelected() + "-" + FromQString(toon))));
    });
    connect(viewPacks, &QPushButton::clicked, this, &TMuleTab::ViewPacks);
    connect(&context_, &TPageContext::ServerChanged, this, [this] {
        toon_->ShowText(kPickAToon);
        freeSpace_->clear();
    });
}

TFrmInventoryViewer* TMuleTab::ViewPacks() {
    const std::string toon = toon_->Choice();
    if (IsNoChoice(toon)) return nullptr;
    auto* viewer = new TFrmInventoryViewer(context_, window());
    viewer->ShowViewer(context_.ServerSelected(), toon);
    return viewer;
}

} // namespace lodemere
