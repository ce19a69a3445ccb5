/*
 * Lists the game's titles whose title, quest or flag text contains the filter, then searches the
 * selected server's characters for a chosen group of those titles. The constructor builds a filter
 * row, a multi-select title list and a three-column holders grid, and wires both the "List" button
 * and Enter in the filter to ListTitles. ListTitles refills the list and rebuilds names_, the
 * id-to-name pairs that Search later uses to spell out each character's missing titles. Search
 * takes the ids stored on the selected list items and writes one grid row per returned holder.
 */
#include "companion/ui/TitlesTab.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "companion/core/ReferencePage.h"
#include "companion/ui/DropDown.h"

namespace lodemere {

TTitlesTab::TTitlesTab(TPageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* filterRow = new QHBoxLayout;
    filter_ = new QLineEdit;
    filter_->setObjectName("EditTitleFilter");
    filter_->setPlaceholderText("title, quest or flag contains");
    auto* list = new QPushButton("List");
    list->setObjectName("ButtonListTitles");
    filterRow->addWidget(filter_, 1);
    filterRow->addWidget(list);
    left->addLayout(filterRow);
    titles_ = new QListWidget;
    titles_->setObjectName("ListBoxTitles");
    // Extended selection lets several titles be picked at once, and Search treats them as one
    // group.
    titles_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    left->addWidget(titles_, 1);
    auto* search = new QPushButton("Search characters");
    search->setObjectName("ButtonSearchTitles");
    left->addWidget(search);
    layout->addLayout(left, 1);

    holders_ = new QTableWidget;
    holders_->setObjectName("GridTitleHolders");
    holders_->setColumnCount(3);
    holders_->setHorizontalHeaderLabels({"Character", "Earned", "Missing"});
    holders_->horizontalHeader()->setStretchLastSection(true);
    holders_->verticalHeader()->setDefaultSectionSize(20);
    holders_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(holders_, 2);

    connect(list, &QPushButton::clicked, this, &TTitlesTab::ListTitles);
    connect(filter_, &QLineEdit::returnPressed, this, &TTitlesTab::ListTitles);
    connect(search, &QPushButton::clicked, this, &TTitlesTab::Search);
}

void TTitlesTab::ListTitles() {
    // The list and names_ are cleared together so names_ always holds exactly the titles now
    // shown.
    titles_->clear();
    names_.clear();
    for (const auto& t : lodemere::ListTitles(context_.Connection(), FromQString(filter_->text()))) {
        // A title with a flag is shown with the flag in parentheses after two spaces, e.g. a name
        // and flag become "Name  (flag)"; without one only the name appears.
        auto* item =
            new QListWidgetItem(ToQString(t.name + (t.flagFor.empty() ? "" : "  (" + t.flagFor + ")")));
        // The title id rides on the item so Search can read it back without parsing the shown
        // text.
        item->setData(Qt::UserRole, t.id);
        titles_->addItem(item);
        names_.emplace_back(t.id, t.name);
    }
}

void TTitlesTab::Search() {
    std::vector<int> ids;
    for (auto* item : titles_->selectedItems())
        ids.push_back(item->data(Qt::UserRole).toInt());
    // Sorting makes the id list passed to the search independent of the order the items were
    // selected in.
    std::sort(ids.begin(), ids.end());
    // Linear lookup in names_; an id with no entry is shown as its number instead.
    const auto nameOf = [this](int id) {
        for (const auto& [n, name] : names_)
            if (n == id) return name;
        return std::to_string(id);
    };
    const auto holders = SearchTitleHolders(context_.Connection(), context_.ServerSelected(), ids);
    holders_->setRowCount(static_cast<int>(holders.size()));
    for (size_t r = 0; r < holders.size(); ++r) {
        const auto& h = holders[r];
        std::string missing;
        for (int id : h.missing)
            missing += (missing.empty() ? "" : ", ") + nameOf(id);
        const int row = static_cast<int>(r);
        holders_->setItem(row, 0, new QTableWidgetItem(ToQString(h.toon)));
        // The "Earned" cell counts against the whole selected group, e.g. a character holding two
        // of three chosen titles shows "2 of 3".
        holders_->setItem(row, 1,
                          new QTableWidgetItem(QString("%1 of %2").arg(h.earned.size()).arg(ids.size())));
        holders_->setItem(row, 2, new QTableWidgetItem(ToQString(missing)));
    }
    holders_->resizeColumnToContents(0);
}

} // namespace lodemere
