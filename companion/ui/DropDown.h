#pragma once
// A drop-down list that fills itself each time it opens (the pages' "Pick a Server" and "Pick a Toon"
// boxes): the filler gives the entries; the text shown before the first choice is the box's placeholder.
#include <QComboBox>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace lodemere {

class TDropDown : public QComboBox {
    Q_OBJECT
public:
    using Filler = std::function<std::vector<std::string>()>;

    TDropDown(const QString& objectName, const QString& placeholder, Filler filler,
              QWidget* parent = nullptr);

    // Fills the entries again (what opening the list does), keeping the current text when it is among them.
    void Refill();
    // Shows a text without offering it as an entry (the server chosen elsewhere, "Pick a Toon").
    void ShowText(const QString& text);
    std::string Choice() const;
    // What a user's choice of an entry does (the list is filled first); false when the text is no entry.
    bool Choose(const QString& text);

    void showPopup() override;

signals:
    // The user chose an entry.
    void Chosen(const QString& text);

private:
    QString placeholder_;
    Filler filler_;
    bool filling_ = false;
};

// The pages' texts to and from Qt.
QStringList ToQStringList(const std::vector<std::string>& texts);

} // namespace lodemere
