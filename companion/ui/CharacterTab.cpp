/*
 * Shows one character's sheet of the selected server in two tables: its field and value pairs on
 * the left and, on the right, whichever list the radio buttons pick. Choosing a character in the
 * drop-down runs Load, which reads the whole sheet once into sheet_ and fills both tables.
 * Clicking a radio button runs only ShowList, which redraws the right table from the kept sheet
 * without going back to the database. A change of server resets the drop-down's text to the
 * placeholder but leaves both tables as they were.
 */
#include "companion/ui/CharacterTab.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "companion/core/ItemQueries.h"

namespace lodemere {

namespace {
// The radio buttons in their order; a button's id in lists_ is its index here, which ShowList uses
// to look the list up.
const std::pair<const char*, CharacterList> kLists[] = {
    {"Skills", CharacterList::Skills},       {"Attributes", CharacterList::Attributes},
    {"Followers", CharacterList::Followers}, {"Titles", CharacterList::Titles},
    {"Augmentations", CharacterList::Augs},
};

// Rebuilds a table from scratch. The headers set the first column count, and a row with more cells
// than headers widens the table, e.g. two headers and a three-cell row leave three columns, the
// third without a label. Rows with fewer cells leave their trailing cells empty.
void Fill(QTableWidget* table, const QStringList& headers,
          const std::vector<std::vector<std::string>>& rows) {
    table->clear();
    table->setColumnCount(static_cast<int>(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->setRowCount(static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            if (static_cast<int>(c) >= table->columnCount()) table->setColumnCount(static_cast<int>(c) + 1);
            table->setItem(static_cast<int>(r), static_cast<int>(c),
                           new QTableWidgetItem(ToQString(rows[r][c])));
        }
    table->resizeColumnsToContents();
}
} // namespace

TCharacterTab::TCharacterTab(TPageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    toon_ = new TDropDown("ComboBoxCharacter", kPickAToon, [this] { return context_.ToonChoices(false); });
    top->addWidget(new QLabel("Character"));
    top->addWidget(toon_);
    lists_ = new QButtonGroup(this);
    int id = 0;
    for (const auto& [caption, list] : kLists) {
        auto* radio = new QRadioButton(caption);
        radio->setObjectName(QString("RadioButton") + caption);
        lists_->addButton(radio, id++);
        top->addWidget(radio);
    }
    // Skills is checked from the start, so ShowList has a list even before any click.
    lists_->button(0)->setChecked(true);
    top->addStretch(1);
    layout->addLayout(top);

    auto* body = new QHBoxLayout;
    values_ = new QTableWidget;
    values_->setObjectName("IB_GridToonInfo");
    values_->verticalHeader()->setVisible(false);
    values_->verticalHeader()->setDefaultSectionSize(20);
    values_->horizontalHeader()->setStretchLastSection(true);
    values_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    body->addWidget(values_, 1);
    list_ = new QTableWidget;
    list_->setObjectName("GridToonList");
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->setDefaultSectionSize(20);
    body->addWidget(list_, 2);
    layout->addLayout(body, 1);

    connect(toon_, &TDropDown::Chosen, this, &TCharacterTab::Load);
    connect(lists_, &QButtonGroup::idClicked, this, &TCharacterTab::ShowList);
    connect(&context_, &TPageContext::ServerChanged, this, [this] { toon_->ShowText(kPickAToon); });
}

void TCharacterTab::Load(const QString& toon) {
    // The placeholder entry of the drop-down loads nothing and leaves the tables and sheet_ as
    // they are.
    if (IsNoChoice(FromQString(toon))) return;
    sheet_ = LoadCharacterSheet(context_.Connection(), context_.ServerSelected(), FromQString(toon));
    std::vector<std::vector<std::string>> rows;
    for (const auto& [name, value] : sheet_.values)
        rows.push_back({name, value});
    Fill(values_, {"Field", "Value"}, rows);
    ShowList();
}

void TCharacterTab::ShowList() {
    // checkedId is -1 when no button is checked; max turns that into 0, the Skills list.
    const CharacterList list = kLists[std::max(0, lists_->checkedId())].second;
    std::vector<std::vector<std::string>> rows;
    for (const auto& line : sheet_.Lines(list))
        rows.push_back(CharacterLineCells(line));
    Fill(list_, ToQStringList(CharacterListColumns(list)), rows);
}

} // namespace lodemere
