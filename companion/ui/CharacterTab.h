#pragma once
// The "Character Information" page: a character of the selected server, its values, and one of its five
// lists (skills regrouped, attributes, followers, titles, augmentations) chosen with the radio buttons.
#include <QButtonGroup>
#include <QTableWidget>
#include <QWidget>

#include "companion/core/CharacterPage.h"
#include "companion/core/PageContext.h"
#include "companion/ui/DropDown.h"

namespace lodemere {

class TCharacterTab : public QWidget {
    Q_OBJECT
public:
    explicit TCharacterTab(TPageContext& context, QWidget* parent = nullptr);

private:
    void Load(const QString& toon);
    void ShowList();

    TPageContext& context_;
    TCharacterSheet sheet_;
    TDropDown* toon_;
    QTableWidget* values_;
    QTableWidget* list_;
    QButtonGroup* lists_;
};

} // namespace lodemere
