#include "companion/ui/QuickTab.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "companion/core/ItemQueries.h"

namespace lodemere {

namespace {
const std::pair<BodyPart, const char*> kParts[] = {
    {BodyPart::UpperLegs, "Upper legs"},
    {BodyPart::LowerLegs, "Lower legs"},
    {BodyPart::Chest, "Chest"},
    {BodyPart::Abdomen, "Abdomen"},
    {BodyPart::UpperArms, "Upper arms"},
    {BodyPart::LowerArms, "Lower arms"},
    {BodyPart::Head, "Head"},
    {BodyPart::Hands, "Hands"},
    {BodyPart::Feet, "Feet"},
};

QCheckBox* Box(const char* caption, const QString& name) {
    auto* b = new QCheckBox(caption);
    b->setObjectName(name);
    return b;
}
} // namespace

TQuickTab::TQuickTab(TPageContext& context, QWidget* parent)
    : QWidget(parent), context_(context), page_(context) {
    auto* layout = new QHBoxLayout(this);

    auto* kindBox = new QGroupBox("Kind");
    auto* kindLayout = new QGridLayout(kindBox);
    kinds_ = new QButtonGroup(this);
    int id = 0;
    for (const auto& kind : QuickKinds()) {
        auto* radio = new QRadioButton(ToQString(kind));
        radio->setObjectName("RadioKind" + ToQString(kind).remove(' '));
        kinds_->addButton(radio, id);
        kindLayout->addWidget(radio, id % 9, id / 9);
        ++id;
    }
    kinds_->button(0)->setChecked(true);
    layout->addWidget(kindBox);

    auto* middle = new QVBoxLayout;
    coverage_ = new QGroupBox("Coverage");
    coverage_->setObjectName("GroupCoverage");
    auto* coverageLayout = new QGridLayout(coverage_);
    underWear_ = Box("Under Wear", "CheckBoxUnderWear");
    outerWear_ = Box("Outer Wear", "CheckBoxOuterWear");
    exact_ = Box("WIth items that exactly match below", "CheckBoxExactMatch");
    coverageLayout->addWidget(underWear_, 0, 0);
    coverageLayout->addWidget(outerWear_, 0, 1);
    coverageLayout->addWidget(exact_, 1, 0, 1, 3);
    int n = 0;
    for (const auto& [part, caption] : kParts) {
        auto* b = Box(caption, QString("CheckBox") + QString(caption).remove(' '));
        parts_[part] = b;
        coverageLayout->addWidget(b, 2 + n / 3, n % 3);
        ++n;
    }
    middle->addWidget(coverage_);

    auto* more = new QGroupBox("Items");
    auto* moreLayout = new QGridLayout(more);
    wearing_ = Box("Wearing/Wielded", "CheckBoxWearing");
    singleColor_ = Box("Single Color Only", "CheckBoxSingleColor");
    legendary_ = Box("Legendary", "CheckBoxLegendary");
    epic_ = Box("Epic", "CheckBoxEpic");
    major_ = Box("Major", "CheckBoxMajor");
    moreLayout->addWidget(wearing_, 0, 0);
    moreLayout->addWidget(singleColor_, 0, 1);
    moreLayout->addWidget(legendary_, 1, 0);
    moreLayout->addWidget(epic_, 1, 1);
    moreLayout->addWidget(major_, 1, 2);
    middle->addWidget(more);

    // The colour search fills this group (dye colours).
    colours_ = new QGroupBox("Colours");
    colours_->setObjectName("GroupColours");
    auto* coloursLayout = new QVBoxLayout(colours_);
    auto* placeholder = new QLabel("Colour search comes with the dye colours.");
    placeholder->setEnabled(false);
    coloursLayout->addWidget(placeholder);
    middle->addWidget(colours_);
    middle->addStretch(1);
    layout->addLayout(middle);

    auto* right = new QVBoxLayout;
    auto* toonRow = new QHBoxLayout;
    toon_ = new TDropDown("ComboBoxQuickToon", kPickAToon, [this] { return context_.ToonChoices(true); });
    toonRow->addWidget(new QLabel("Character"));
    toonRow->addWidget(toon_, 1);
    right->addLayout(toonRow);
    right->addWidget(new QLabel("Filter"));
    statement_ = new QPlainTextEdit;
    statement_->setObjectName("Memo2Quick");
    statement_->setReadOnly(true);
    statement_->setMaximumHeight(90);
    right->addWidget(statement_);
    right->addStretch(1);
    layout->addLayout(right, 1);

    connect(kinds_, &QButtonGroup::idClicked, this, &TQuickTab::Apply);
    for (QCheckBox* b : {underWear_, outerWear_, exact_, wearing_, singleColor_, legendary_, epic_, major_})
        connect(b, &QCheckBox::clicked, this, &TQuickTab::Apply);
    for (auto& [part, box] : parts_)
        connect(box, &QCheckBox::clicked, this, &TQuickTab::Apply);
    connect(toon_, &TDropDown::Chosen, this, [this](const QString& toon) {
        if (!page_.ChooseToon(FromQString(toon))) return;
        kinds_->button(0)->setChecked(true);
        coverage_->setVisible(false);
        colours_->setVisible(false);
    });
    connect(&context_, &TPageContext::ServerChanged, this, [this] { toon_->ShowText(kPickAToon); });
    // Hidden groups keep their room, so the page does not change its height with the kind.
    for (QWidget* group : {static_cast<QWidget*>(coverage_), static_cast<QWidget*>(colours_)}) {
        QSizePolicy policy = group->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        group->setSizePolicy(policy);
        group->setVisible(false);
    }
}

TQuickChoice TQuickTab::Choice() const {
    TQuickChoice c;
    c.kind = FromQString(kinds_->checkedButton()->text());
    c.underWear = underWear_->isChecked();
    c.outerWear = outerWear_->isChecked();
    c.exactMatch = exact_->isChecked();
    for (const auto& [part, box] : parts_)
        if (box->isChecked()) c.parts.push_back(part);
    c.wearing = wearing_->isChecked();
    c.singleColor = singleColor_->isChecked();
    c.legendary = legendary_->isChecked();
    c.epic = epic_->isChecked();
    c.major = major_->isChecked();
    return c;
}

void TQuickTab::Apply() {
    const TQuickChoice c = Choice();
    coverage_->setVisible(QuickShowsCoverage(c.kind));
    colours_->setVisible(QuickShowsColours(c.kind));
    statement_->setPlainText(ToQString(page_.Apply(c)));
}

} // namespace lodemere
