/*
 * Builds the quick page: a column of kind radios, checkbox groups for coverage and item traits, a
 * colour search group, and a character picker over a read-only box that shows the filter. Any
 * click on a kind or checkbox gathers every control into a TQuickChoice, shows or hides the
 * coverage and colour groups for that kind, and displays the filter text from the page logic. The
 * colour buttons instead send the choice, with the colour boxes, to the context's colour tools.
 * Other pages can start a colour search through the context's ColourSearchRequested signal.
 */
#include "companion/ui/QuickTab.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "companion/core/ColourTools.h"
#include "companion/core/ItemQueries.h"
#include "companion/ui/NamedControls.h"
#include "plugin/display/DyeColours.h"
#include "shared/TextHelpers.h"

namespace lodemere {

namespace {
// Sets the order of the body-part checkboxes in the coverage grid; each caption without spaces
// also makes the object name, e.g. "Upper legs" gives "CheckBoxUpperlegs".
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
    // Kind ids run from 0 in QuickKinds order, in columns of nine: id 10 lands in row 1, column 1.
    for (const auto& kind : QuickKinds()) {
        auto* radio = new QRadioButton(ToQString(kind));
        radio->setObjectName("RadioKind" + ToQString(kind).remove(' '));
        kinds_->addButton(radio, id);
        kindLayout->addWidget(radio, id % 9, id / 9);
        ++id;
    }
    // The first kind starts checked; this and Choice() dereference the checked button, so
    // QuickKinds must yield at least one kind.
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
        // Three parts per row below the two rows of Wear checkboxes: "Head" (n = 6) goes to row 4,
        // column 0.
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
    auto* coloursLayout = new QGridLayout(colours_);
    rgbFiltered_ = new QLineEdit;
    rgbFiltered_->setObjectName("sEditRGBFiltered");
    rgbFiltered_->setMaxLength(6);
    rgbFiltered_->setToolTip("The colour searched for, six hexadecimal digits (RRGGBB).");
    hslFind_ = new QLineEdit;
    hslFind_->setObjectName("sEditDCS2ColorHSLFind");
    hslFind_->setToolTip("Hue, saturation and luminance (six hexadecimal digits); a colour value for \"Color\".");
    swatch_ = new QLabel;
    swatch_->setObjectName("PanelColourFind");
    swatch_->setFixedSize(36, 20);
    swatch_->setFrameShape(QFrame::Panel);
    swatch_->setAutoFillBackground(true);
    closest_ = Check("Closest", "sCheckBoxClosestColor", true);
    findOn_ = Radio("On", "sRadioButtonFindColor");
    findOff_ = Radio("Off", "sRadioButtonFindColorOff");
    findValue_ = Radio("Color", "sRadioButtonColorValue");
    findOff_->setChecked(true);
    coloursLayout->addWidget(new QLabel("RGB"), 0, 0);
    coloursLayout->addWidget(rgbFiltered_, 0, 1);
    coloursLayout->addWidget(swatch_, 0, 2);
    coloursLayout->addWidget(new QLabel("HSL"), 1, 0);
    coloursLayout->addWidget(hslFind_, 1, 1);
    coloursLayout->addWidget(closest_, 1, 2);
    coloursLayout->addWidget(findOn_, 2, 0);
    coloursLayout->addWidget(findOff_, 2, 1);
    coloursLayout->addWidget(findValue_, 2, 2);
    connect(findOn_, &QRadioButton::clicked, this, &TQuickTab::ColourSearchOn);
    connect(findOff_, &QRadioButton::clicked, this, &TQuickTab::ColourSearchOff);
    connect(findValue_, &QRadioButton::clicked, this, &TQuickTab::ColourValueFilter);
    // The swatch shows the parsed colour only for a value of at most 0xFFFFFF, e.g. "FF0000" shows
    // red; text that fails to parse, or is too large, shows grey AAAAAA.
    connect(rgbFiltered_, &QLineEdit::textChanged, this, [this](const QString& text) {
        const auto v = plimo::ParseHexText(FromQString(text));
        QPalette p = swatch_->palette();
        p.setColor(QPalette::Window, v && *v <= 0xFFFFFF ? QColor::fromRgb(static_cast<QRgb>(*v)) : QColor(0xAA, 0xAA, 0xAA));
        swatch_->setPalette(p);
    });
    connect(&context_, &TPageContext::ColourSearchRequested, this, [this](quint32 rgb) { SearchColour(rgb); });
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

    // Only user clicks reach Apply; setting a button from code, as the character handler does,
    // recomputes nothing.
    connect(kinds_, &QButtonGroup::idClicked, this, &TQuickTab::Apply);
    for (QCheckBox* b : {underWear_, outerWear_, exact_, wearing_, singleColor_, legendary_, epic_, major_})
        connect(b, &QCheckBox::clicked, this, &TQuickTab::Apply);
    for (auto& [part, box] : parts_)
        connect(box, &QCheckBox::clicked, this, &TQuickTab::Apply);
    connect(toon_, &TDropDown::Chosen, this, [this](const QString& toon) {
        // When ChooseToon refuses the name nothing changes; otherwise the kind goes back to the
        // first and both optional groups hide, without a new filter.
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
    // The kind is read back from the radio's caption, so the caption must be the kind string
    // exactly.
    c.kind = FromQString(kinds_->checkedButton()->text());
    c.underWear = underWear_->isChecked();
    c.outerWear = outerWear_->isChecked();
    c.exactMatch = exact_->isChecked();
    // Parts come out in BodyPart key order, because parts_ is a std::map, not in the kParts order.
    for (const auto& [part, box] : parts_)
        if (box->isChecked()) c.parts.push_back(part);
    c.wearing = wearing_->isChecked();
    c.singleColor = singleColor_->isChecked();
    c.legendary = legendary_->isChecked();
    c.epic = epic_->isChecked();
    c.major = major_->isChecked();
    return c;
}

void TQuickTab::ColourSearchOn() {
    // Checking "On" here as well covers calls from SearchColour that were not a click.
    findOn_->setChecked(true);
    const std::string hsl = shared::Trim(FromQString(hslFind_->text()));
    const auto packed = plimo::ParseHexText(hsl);
    // The HSL box, trimmed, must be exactly six characters that parse as hex and are not zero;
    // otherwise the search does not run and the filter stays as it was.
    if (hsl.size() != 6 || !packed || *packed == 0) return;
    const auto rgb = plimo::ParseHexText(FromQString(rgbFiltered_->text()));
    if (!rgb || *rgb > 0xFFFFFF) return;
    // The RGB box is rewritten in Hex6 form before the search, so the box shows the value actually
    // searched for.
    rgbFiltered_->setText(ToQString(plimo::Hex6(*rgb)));
    statement_->setPlainText(ToQString(context_.Colours().FindItemsByColour(
        plimo::Hex6(*rgb), closest_->isChecked(), Choice(), FromQString(toon_->currentText()))));
}

void TQuickTab::ColourSearchOff() {
    findOff_->setChecked(true);
    statement_->setPlainText(ToQString(
        context_.Colours().FindItemsByColour("", closest_->isChecked(), Choice(), FromQString(toon_->currentText()))));
}

void TQuickTab::ColourValueFilter() {
    findValue_->setChecked(true);
    // Text that is empty, not a number, or at most zero leaves the filter unchanged.
    const int64_t value = shared::IntOrDefault(shared::Trim(FromQString(hslFind_->text())), 0);
    if (value <= 0) return;
    statement_->setPlainText(ToQString(context_.Colours().FilterByColorValue(value, Choice())));
}

void TQuickTab::SearchColour(uint32_t rgb) {
    // The search runs only when HslBoxText produces six hex digits that are not zero, because
    // ColourSearchOn checks the HSL box again.
    hslFind_->setText(ToQString(HslBoxText(rgb)));
    rgbFiltered_->setText(ToQString(plimo::Hex6(rgb)));
    ColourSearchOn();
}

void TQuickTab::Apply() {
    const TQuickChoice c = Choice();
    // Group visibility follows the kind on every apply, so a change of kind shows or hides them at
    // once.
    coverage_->setVisible(QuickShowsCoverage(c.kind));
    colours_->setVisible(QuickShowsColours(c.kind));
    statement_->setPlainText(ToQString(page_.Apply(c)));
}

} // namespace lodemere
