#pragma once
// "Colour Picker": corrects the screen colour stored for one colour set of an item. Three colour bars (or
// the eye dropper, which samples the screen under the cursor) choose a colour; the panels offer the
// palette's two defaults, the nearest named dye colour and the nearest palette entry, and a double-click on
// one of them (or "&ReSet this color ") writes the row and closes the picker.
#include <QComboBox>
#include <QDialog>
#include <QTextEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <functional>

#include "companion/core/ColourTools.h"

namespace lodemere {

// A panel that shows a colour and reports double-clicks.
class TColourPanel : public QLabel {
    Q_OBJECT
public:
    explicit TColourPanel(const QString& caption, const QString& name, QWidget* parent = nullptr);
    void ShowColour(uint32_t rgb);
    uint32_t Colour() const { return rgb_; }

signals:
    void DoubleClicked();
    void Clicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    uint32_t rgb_ = 0;
};

class TMainForm : public QDialog {
    Q_OBJECT
public:
    TMainForm(TMainDcs& dcs, const TColourSetKey& key, QWidget* parent = nullptr);

    TColourPicker& Picker() { return picker_; }
    // The bars' colour (what a change of any bar or a sample sets).
    void SetBars(uint32_t rgb);
    // The sampling method: 0 one pixel, 1 3 × 3 average, 2 5 × 5 average, kept as "Method" in the
    // picker's options file of the companion home (written as 0 when missing).
    int Method();
    void SetMethod(int method);
    // Where the eye dropper samples: the screen by default; tests give a picture.
    void SetScreenSource(std::function<QImage()> source) { screen_ = std::move(source); }
    // Starts picking; a click (SampleAt) takes the colour under the cursor and ends it.
    void StartPicking();
    bool Picking() const { return picking_; }
    void SampleAt(const QPoint& globalPos);
    // The 50 ms timer's work while the picker is visible: the cursor position, the sample under the cursor
    // in the magnifier and, while picking, in the bars.
    void Tick(const QPoint& globalPos);
    // View mode (the developer's): the palette and offset edits and the item's picture are shown as well.
    void SetViewMode(bool on);
    void SetItemPicture(const QImage& picture);

    // The actions as the panels' double-clicks run them; true when the row was written (the form closes).
    bool DoubleClickDefaultA();
    bool DoubleClickDefaultB();
    bool DoubleClickNearest();
    bool DoubleClickClosestDcs();
    bool ClickReset();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Changed();
    void ShowPaletteList(bool on);
    bool Done(bool written);

    TColourPicker picker_;
    QSlider* bars_[3];
    QSpinBox* spins_[3];
    TColourPanel* preview_;
    TColourPanel* current_;
    TColourPanel* defaultA_;
    TColourPanel* defaultB_;
    TColourPanel* dcs_;
    TColourPanel* nearest_;
    QLineEdit* hexPicking_;
    QLineEdit* defaultAText_;
    QLineEdit* dcsHtml_;
    QLineEdit* dcsName_;
    QLineEdit* nearestColour_;
    QLineEdit* nearestIndex_;
    QLabel* status_;
    QLabel* magnifier_;
    QLabel* cursor_;
    TColourPanel* sameOffset_;
    QLabel* paletteImage_;
    QWidget* viewModeBox_;
    QLineEdit* paletteEdit_;
    QLineEdit* offsetEdit_;
    QLineEdit* nearestIndexNumber_;
    QLabel* itemPicture_;
    QTextEdit* list_;
    QComboBox* method_;
    QPushButton* pick_;
    QTimer timer_;
    std::function<QImage()> screen_;
    bool picking_ = false;
    bool updating_ = false;
};

} // namespace lodemere
