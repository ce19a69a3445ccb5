/*
 * Builds the colour picker dialog and keeps its widgets in step with the TColourPicker it owns.
 * Every colour change, whether from a slider, a spin box or a screen sample, reaches Changed,
 * which packs the three bar values into one RGB value, hands it to the picker and shows the
 * picker's current match in the preview, closest named colour and nearest palette entry panels. A
 * 50 ms timer, running only while the dialog is shown, feeds Tick with the cursor position.
 * StartPicking grabs the mouse so that the next press lands in mousePressEvent, which samples once
 * more and ends picking. The double-click and reset handlers pass the picker's result to Done,
 * which closes the dialog only when a row was written.
 */
#include "companion/ui/ColourPickerForm.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

#include "companion/ui/DropDown.h"

namespace lodemere {

namespace {
// Splits a packed 0xRRGGBB value into its channels, e.g. 0x123456 gives red 18, green 52, blue 86;
// bits above the low 24 are ignored.
QColor ToColor(uint32_t rgb) {
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}
// A read-only edit, used for every shown value in the form; its maximum width is 70 pixels unless
// another is given.
QLineEdit* Edit(const char* name, int width = 70) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setMaximumWidth(width);
    return e;
}
// Six blanks on a colour, as the colour lists show each colour.
QString Swatch(uint32_t rgb) {
    return "<span style=\"background-color:#" + ToQString(plimo::Hex6(rgb & 0xFFFFFF)) +
           "\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</span>";
}
// Window-title captions while picking, indexed by the sampling method, which Method clamps to 0 to
// 2.
const char* const kMethodCaptions[] = {"Single Pixel...", "3x3 Average...", "5x5 Average..."};
} // namespace

TColourPanel::TColourPanel(const QString& caption, const QString& name, QWidget* parent) : QLabel(parent) {
    setObjectName(name);
    setToolTip(caption);
    setMinimumSize(56, 36);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setAutoFillBackground(true);
    ShowColour(0xAAAAAA);
}

// The colour is kept masked to 24 bits and painted as the label's window background, which
// autoFillBackground makes visible.
void TColourPanel::ShowColour(uint32_t rgb) {
    rgb_ = rgb & 0xFFFFFF;
    QPalette p = palette();
    p.setColor(QPalette::Window, ToColor(rgb_));
    setPalette(p);
}

// Disabled panels emit neither signal, so disabling a panel also turns off the action connected to
// it.
void TColourPanel::mouseDoubleClickEvent(QMouseEvent*) {
    if (isEnabled()) emit DoubleClicked();
}

void TColourPanel::mousePressEvent(QMouseEvent*) {
    if (isEnabled()) emit Clicked();
}

TMainForm::TMainForm(TMainDcs& dcs, const TColourSetKey& key, QWidget* parent)
    : QDialog(parent), picker_(dcs, key) {
    setObjectName("MainForm");
    setWindowTitle("RGB Colour Picker");
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    auto* barsBox = new QGridLayout;
    const char* names[3] = {"TrackR", "TrackG", "TrackB"};
    const char* captions[3] = {"R", "G", "B"};
    for (int i = 0; i < 3; ++i) {
        bars_[i] = new QSlider(Qt::Horizontal);
        bars_[i]->setObjectName(names[i]);
        bars_[i]->setRange(0, 255);
        spins_[i] = new QSpinBox;
        spins_[i]->setRange(0, 255);
        barsBox->addWidget(new QLabel(captions[i]), i, 0);
        barsBox->addWidget(bars_[i], i, 1);
        barsBox->addWidget(spins_[i], i, 2);
        // A slider move copies its value into the spin box and recomputes the colour. The spin box
        // then sends the same value back to the slider, which does not signal again for an
        // unchanged value, so the two do not loop.
        connect(bars_[i], &QSlider::valueChanged, this, [this, i](int v) {
            spins_[i]->setValue(v);
            Changed();
        });
        // Typing in a spin box moves the slider, and the slider's signal above then runs Changed.
        connect(spins_[i], qOverload<int>(&QSpinBox::valueChanged), bars_[i], &QSlider::setValue);
    }
    left->addLayout(barsBox);
    auto* row = new QHBoxLayout;
    preview_ = new TColourPanel("The colour chosen", "PanelPreview");
    hexPicking_ = Edit("EditHexColorPicking");
    row->addWidget(preview_);
    row->addWidget(hexPicking_);
    magnifier_ = new QLabel;
    magnifier_->setObjectName("ImageMagnifier");
    magnifier_->setFixedSize(48, 48);
    magnifier_->setFrameShape(QFrame::Box);
    row->addWidget(magnifier_);
    cursor_ = new QLabel;
    cursor_->setObjectName("LabelCursorPosition");
    cursor_->setMinimumWidth(70);
    row->addWidget(cursor_);
    left->addLayout(row);
    pick_ = new QPushButton("&Pick From Screen");
    pick_->setObjectName("ButtonPickFromScreen");
    pick_->setToolTip("Use then click on paper doll.");
    auto* options = new QHBoxLayout;
    method_ = new QComboBox;
    method_->setObjectName("ComboBoxMethod");
    method_->addItems({"Single pixel", "3 x 3 average", "5 x 5 average"});
    // The combo starts at the stored method; later changes are written back through SetMethod.
    method_->setCurrentIndex(Method());
    connect(method_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int m) { SetMethod(m); });
    options->addWidget(pick_);
    options->addWidget(new QLabel("Options: sampling"));
    options->addWidget(method_);
    left->addLayout(options);
    status_ = new QLabel;
    status_->setObjectName("LabelStatus");
    status_->setWordWrap(true);
    left->addWidget(status_);
    auto* lists = new QHBoxLayout;
    auto* showDcs = new QCheckBox("Show DCS Palette");
    showDcs->setObjectName("CheckBoxShowDCSPalette");
    auto* showDcs2 = new QCheckBox("Show DCS2 Palette");
    showDcs2->setObjectName("CheckBoxShowDCS2Palette");
    lists->addWidget(showDcs);
    lists->addWidget(showDcs2);
    left->addLayout(lists);
    list_ = new QTextEdit;
    list_->setObjectName("RichEditPalette");
    list_->setReadOnly(true);
    // Hidden until one of the two palette check boxes is on.
    list_->setVisible(false);
    left->addWidget(list_, 1);
    layout->addLayout(left, 1);

    auto* right = new QGridLayout;
    int r = 0;
    const auto place = [&](TColourPanel* panel, const char* caption, QWidget* a = nullptr, QWidget* b = nullptr) {
        right->addWidget(new QLabel(caption), r, 0);
        right->addWidget(panel, r, 1);
        if (a) right->addWidget(a, r, 2);
        if (b) right->addWidget(b, r, 3);
        ++r;
    };
    current_ = new TColourPanel("The colour stored now", "PanelCurrentColour");
    defaultA_ = new TColourPanel("Default A", "PanelCurrent");
    defaultB_ = new TColourPanel("Default B", "PanelInverted");
    dcs_ = new TColourPanel("Closest DCS Color.", "PanelDCS");
    nearest_ = new TColourPanel("Nearest DCS2 color - double-click to set this colour.", "PanelColorSolid");
    defaultAText_ = Edit("EditDCSDefaultA");
    dcsHtml_ = Edit("EditDCSHTML");
    dcsName_ = Edit("EditDCSColorName", 140);
    nearestColour_ = Edit("EditNearestDCSColor");
    nearestIndex_ = Edit("EditDCSClosestColorName");
    place(current_, "Current");
    place(defaultA_, "Default A", defaultAText_);
    place(defaultB_, "Default B");
    place(dcs_, "Closest DCS Color.", dcsHtml_, dcsName_);
    place(nearest_, "Nearest palette entry", nearestColour_, nearestIndex_);
    // The palette's entry at the item's own offset, and the palette's bitmap ("Show DCS2 Palette").
    sameOffset_ = new TColourPanel("The palette's entry at the same offset", "PanelOffSetPalleteSameOffset");
    place(sameOffset_, "Same offset");
    paletteImage_ = new QLabel;
    paletteImage_->setObjectName("ImagePalette");
    paletteImage_->setVisible(false);
    // The palette picture spans all four columns under the panels.
    right->addWidget(paletteImage_, r++, 0, 1, 4);
    // View mode: where the colour comes from, and the item.
    viewModeBox_ = new QWidget;
    viewModeBox_->setObjectName("PanelViewMode");
    auto* vm = new QGridLayout(viewModeBox_);
    vm->setContentsMargins(0, 0, 0, 0);
    paletteEdit_ = Edit("EditPalette");
    offsetEdit_ = Edit("EditOffSet");
    nearestIndexNumber_ = Edit("EditNearestIndex");
    itemPicture_ = new QLabel;
    itemPicture_->setObjectName("ImageItem");
    itemPicture_->setFixedSize(32, 32);
    vm->addWidget(new QLabel("Palette"), 0, 0);
    vm->addWidget(paletteEdit_, 0, 1);
    vm->addWidget(new QLabel("OffSet"), 0, 2);
    vm->addWidget(offsetEdit_, 0, 3);
    vm->addWidget(new QLabel("Entry"), 1, 0);
    vm->addWidget(nearestIndexNumber_, 1, 1);
    vm->addWidget(itemPicture_, 0, 4, 2, 1);
    viewModeBox_->setVisible(false);
    right->addWidget(viewModeBox_, r++, 0, 1, 4);
    // The palette is shown as six hex digits and the offset as four.
    paletteEdit_->setText(ToQString(plimo::HexDigits(static_cast<uint64_t>(picker_.Palette()), 6)));
    offsetEdit_->setText(ToQString(plimo::HexDigits(static_cast<uint64_t>(picker_.Offset()), 4)));
    auto* reset = new QPushButton("&ReSet this color ");
    reset->setObjectName("ButtonReset");
    right->addWidget(reset, r, 0, 1, 2);
    right->setRowStretch(r + 1, 1);
    layout->addLayout(right);

    // The defaults of the palette.
    if (picker_.HasDefault()) {
        defaultA_->ShowColour(picker_.DefaultA());
        defaultB_->ShowColour(picker_.DefaultB());
        defaultAText_->setText(ToQString(picker_.PaletteValue()));
        // The Current panel is enabled only when the palette has defaults; while disabled, its
        // double-click does nothing.
        current_->setEnabled(true);
    } else {
        defaultA_->ShowColour(0xAAAAAA);
        defaultB_->ShowColour(0xAAAAAA);
        defaultAText_->setText("NA");
        current_->setEnabled(false);
    }
    // Without a stored row the Current panel keeps the 0xAAAAAA it was built with.
    if (picker_.RowExists()) current_->ShowColour(static_cast<uint32_t>(ShownColour(picker_.Row())));
    status_->setText(ToQString(picker_.StatusText()));

    connect(defaultA_, &TColourPanel::DoubleClicked, this, &TMainForm::DoubleClickDefaultA);
    connect(defaultB_, &TColourPanel::DoubleClicked, this, &TMainForm::DoubleClickDefaultB);
    connect(nearest_, &TColourPanel::DoubleClicked, this, &TMainForm::DoubleClickNearest);
    // A double-click on the Current panel runs the same action as one on the nearest entry panel.
    connect(current_, &TColourPanel::DoubleClicked, this, &TMainForm::DoubleClickNearest);
    connect(dcs_, &TColourPanel::DoubleClicked, this, &TMainForm::DoubleClickClosestDcs);
    connect(reset, &QPushButton::clicked, this, &TMainForm::ClickReset);
    connect(pick_, &QPushButton::clicked, this, &TMainForm::StartPicking);
    // The two check boxes exclude each other: turning one on turns the other off, and the list
    // stays visible while either is on. This one lists the named colours in hue order, each with a
    // swatch, its hex text and its name, both escaped for HTML; text that does not parse as hex
    // gets a 0xAAAAAA swatch.
    connect(showDcs, &QCheckBox::toggled, this, [this, showDcs, showDcs2](bool on) {
        if (on) {
            showDcs2->setChecked(false);
            QString html;
            for (const auto& c : picker_.Dcs().ColorSystem().ColoursByHue()) {
                const auto rgb = plimo::ParseHexText(c.rgb);
                html += Swatch(rgb ? static_cast<uint32_t>(*rgb) : 0xAAAAAA) + "&nbsp;&nbsp;" +
                        ToQString(c.rgb).toHtmlEscaped() + " " + ToQString(c.name).toHtmlEscaped() + "<br>";
            }
            list_->setHtml("<tt>" + html + "</tt>");
        }
        list_->setVisible(showDcs->isChecked() || showDcs2->isChecked());
    });
    // Shows or hides the palette bitmap first, then lists each palette entry with its index as
    // four hex digits and its swatch.
    connect(showDcs2, &QCheckBox::toggled, this, [this, showDcs, showDcs2](bool on) {
        ShowPaletteList(on);
        if (on) {
            showDcs->setChecked(false);
            QString html;
            const auto entries = picker_.PaletteEntries();
            if (entries.empty())
                html = ToQString(picker_.PaletteList().front()).toHtmlEscaped();
            for (size_t i = 0; i < entries.size(); ++i) {
                const auto rgb = plimo::ParseHexText(entries[i]);
                html += ToQString(plimo::HexDigits(i, 4)) + " " + Swatch(rgb ? static_cast<uint32_t>(*rgb) : 0xAAAAAA) +
                        "&nbsp;&nbsp;" + ToQString(entries[i]) + "<br>";
            }
            list_->setHtml("<tt>" + html + "</tt>");
        }
        list_->setVisible(showDcs->isChecked() || showDcs2->isChecked());
    });
    // The default source captures the whole primary screen; with no screen the image is null and
    // SampleAt does nothing.
    screen_ = [] {
        QScreen* s = QGuiApplication::primaryScreen();
        return s ? s->grabWindow(0).toImage() : QImage();
    };
    // The timer is created stopped: showEvent starts it and hideEvent stops it, so sampling runs
    // only while the form is shown.
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(QCursor::pos()); });
}

// Draws the palette bitmap one pixel per entry, entry i at column i mod width and row i div width,
// then enlarges it so its width comes near 256. Example: width 16 gives scale 16, and offset 20
// lies at column 4, row 1, so frames go around the 16-pixel square at (64, 16): a white one two
// pixels out and a black one one pixel out.
void TMainForm::ShowPaletteList(bool on) {
    paletteImage_->setVisible(on);
    if (!on) return;
    // The Same offset panel shows the second default when there is one, else 0xAAAAAA.
    sameOffset_->ShowColour(picker_.HasDefault() ? picker_.DefaultB() : 0xAAAAAA);
    const auto& bitmap = picker_.PaletteBitmap();
    if (!bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0) {
        paletteImage_->setText("Unable to obtain Palette.");
        return;
    }
    // The bitmap enlarged, the entry at the item's offset framed.
    QImage image(bitmap->Width(), bitmap->Height(), QImage::Format_RGB32);
    for (size_t i = 0; i < bitmap->EntryCount(); ++i) {
        const int x = static_cast<int>(i) % bitmap->Width(), y = static_cast<int>(i) / bitmap->Width();
        // Entries without a value are painted 0xAAAAAA, and alpha is forced opaque.
        image.setPixel(x, y, 0xFF000000u | bitmap->Entry(i).value_or(0xAAAAAA));
    }
    // Bitmaps 256 or more entries wide keep scale 1.
    const int scale = std::max(1, 256 / bitmap->Width());
    QPixmap picture = QPixmap::fromImage(image.scaled(image.width() * scale, image.height() * scale));
    // The frame is drawn only when the offset falls inside the entries.
    if (picker_.Offset() >= 0 && static_cast<size_t>(picker_.Offset()) < bitmap->EntryCount()) {
        QPainter painter(&picture);
        const int x = static_cast<int>(picker_.Offset()) % bitmap->Width() * scale;
        const int y = static_cast<int>(picker_.Offset()) / bitmap->Width() * scale;
        painter.setPen(Qt::white);
        painter.drawRect(x - 2, y - 2, scale + 3, scale + 3);
        painter.setPen(Qt::black);
        painter.drawRect(x - 1, y - 1, scale + 1, scale + 1);
    }
    paletteImage_->setPixmap(picture);
}

void TMainForm::SetViewMode(bool on) {
    viewModeBox_->setVisible(on);
}

// The item's picture is scaled to 32 by 32 whatever its size, without keeping its proportions.
void TMainForm::SetItemPicture(const QImage& picture) {
    itemPicture_->setPixmap(QPixmap::fromImage(picture.scaled(32, 32)));
}

void TMainForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    timer_.start();
}

void TMainForm::hideEvent(QHideEvent* event) {
    timer_.stop();
    QDialog::hideEvent(event);
}

void TMainForm::Tick(const QPoint& globalPos) {
    cursor_->setText(QString("%1, %2").arg(globalPos.x()).arg(globalPos.y()));
    SampleAt(globalPos);
}

// Reads the ini file in the DCS folder on every call, so a value written by SetMethod is seen at
// once. A missing key is first written as 0, and any stored value is clamped to 0 to 2, e.g. 7
// reads as 2.
int TMainForm::Method() {
    QSettings s(ToQString(picker_.Dcs().Folder() + "RGB Colour Picker.ini"), QSettings::IniFormat);
    if (!s.contains("Method")) s.setValue("Method", 0);
    return std::clamp(s.value("Method", 0).toInt(), 0, 2);
}

// Writes the clamped value, then moves the combo only if it differs. Since the combo's change
// signal calls back here, this check ends the round trip after one pass.
void TMainForm::SetMethod(int method) {
    QSettings(ToQString(picker_.Dcs().Folder() + "RGB Colour Picker.ini"), QSettings::IniFormat)
        .setValue("Method", std::clamp(method, 0, 2));
    if (method_->currentIndex() != std::clamp(method, 0, 2)) method_->setCurrentIndex(std::clamp(method, 0, 2));
}

void TMainForm::SetBars(uint32_t rgb) {
    // updating_ silences the Changed call from each slider's signal, so the picker gets one colour
    // with all three new channels rather than three half-changed ones. The single Changed at the
    // end does the work.
    updating_ = true;
    bars_[0]->setValue(static_cast<int>((rgb >> 16) & 0xFF));
    bars_[1]->setValue(static_cast<int>((rgb >> 8) & 0xFF));
    bars_[2]->setValue(static_cast<int>(rgb & 0xFF));
    updating_ = false;
    Changed();
}

// Packs the bars high to low, e.g. 18, 52, 86 gives 0x123456, then shows what the picker worked
// out. When no match is found the panel goes to 0, but the text edits keep their previous text.
void TMainForm::Changed() {
    if (updating_) return;
    const uint32_t rgb = (static_cast<uint32_t>(bars_[0]->value()) << 16) |
                         (static_cast<uint32_t>(bars_[1]->value()) << 8) | static_cast<uint32_t>(bars_[2]->value());
    picker_.SetColour(rgb);
    const auto& p = picker_.Current();
    preview_->ShowColour(p.rgb);
    hexPicking_->setText(ToQString(p.hex));
    if (p.dcsFound) {
        dcs_->ShowColour(p.dcsColour);
        dcsHtml_->setText(ToQString(p.dcsHtml));
        dcsName_->setText(ToQString(p.dcsName));
    } else {
        dcs_->ShowColour(0);
    }
    if (p.nearestFound) {
        nearest_->ShowColour(p.nearestColour);
        nearestColour_->setText(ToQString(p.nearestValue));
        nearestIndex_->setText(ToQString(p.nearestIndexText));
        nearestIndexNumber_->setText(QString::number(p.nearestIndex));
    } else {
        nearest_->ShowColour(0);
    }
}

// grabMouse sends the next press to this form wherever the cursor is, so mousePressEvent can end
// the picking.
void TMainForm::StartPicking() {
    picking_ = true;
    pick_->setEnabled(false);
    setWindowTitle(QString("Picking ") + kMethodCaptions[Method()]);
    grabMouse();
}

void TMainForm::SampleAt(const QPoint& globalPos) {
    const QImage screen = screen_ ? screen_() : QImage();
    if (screen.isNull()) return;
    // Alpha is dropped from each pixel before sampling.
    const auto pixel = [&screen](int x, int y) { return static_cast<uint32_t>(screen.pixel(x, y)) & 0xFFFFFF; };
    const uint32_t rgb = SampleColour(pixel, screen.width(), screen.height(), globalPos.x(), globalPos.y(), Method());
    // A 12 by 12 square around the cursor is shown four times larger in the 48 by 48 magnifier.
    const QRect around(globalPos.x() - 6, globalPos.y() - 6, 12, 12);
    magnifier_->setPixmap(QPixmap::fromImage(screen.copy(around).scaled(48, 48)));
    // The bars follow the cursor only while picking; otherwise only the magnifier updates.
    if (picking_) SetBars(rgb);
}

void TMainForm::mousePressEvent(QMouseEvent* event) {
    // Outside picking, presses go to the dialog as usual.
    if (!picking_) return QDialog::mousePressEvent(event);
    SampleAt(event->globalPosition().toPoint());
    picking_ = false;
    releaseMouse();
    pick_->setEnabled(true);
    setWindowTitle("RGB Colour Picker");
}

// accept closes the dialog with an accepted result only after a write; otherwise the picker stays
// open.
bool TMainForm::Done(bool written) {
    if (written) accept();
    return written;
}

bool TMainForm::DoubleClickDefaultA() {
    return Done(picker_.ChooseDefaultA());
}
bool TMainForm::DoubleClickDefaultB() {
    return Done(picker_.ChooseDefaultB());
}
bool TMainForm::DoubleClickNearest() {
    return Done(picker_.ChooseNearestEntry());
}
bool TMainForm::DoubleClickClosestDcs() {
    return Done(picker_.ChooseClosestDcs());
}
bool TMainForm::ClickReset() {
    return Done(picker_.Reset());
}

} // namespace lodemere
