/*
 * Builds the inventory page's three sub-pages (free-text search, saved views, and a filter by
 * class and character), each of which fills the context's shared grid model. Each action gets its
 * statement or result from context_.Views() and runs it on the grid or through the context.
 * Problems go to the context's log rather than to dialogs. Choosing a new server resets the
 * character drop-down to its kPickAToon prompt.
 */
#include "companion/ui/InventoryTab.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "companion/core/ItemQueries.h"
#include "plugin/items/VerbageTables.h"

namespace lodemere {

namespace {
std::vector<std::string> ClassNames() {
    // "All" comes first, followed by each class text in the vocabulary table's order.
    std::vector<std::string> names = {"All"};
    for (const auto& c : plimo::vocabulary::ObjectClassTable())
        names.emplace_back(c.text);
    return names;
}
} // namespace

TInventoryTab::TInventoryTab(TPageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget;
    pages->setObjectName("PageControlInventory");

    auto* search = new QWidget;
    auto* searchRow = new QHBoxLayout(search);
    searchRow->addWidget(new QLabel("Find"));
    editSearchName_ = new QLineEdit;
    editSearchName_->setObjectName("EditSearchName");
    editSearchName_->setPlaceholderText("words separated by ;  (!word leaves items out)");
    searchFilter_ = new QToolButton;
    searchFilter_->setObjectName("sSpeedButtonInventorySearchFilter");
    searchFilter_->setCheckable(true);
    searchFilter_->setText("Filter");
    searchFilter_->setToolTip("Use this to turn on and off filtering.");
    searchRow->addWidget(editSearchName_, 1);
    searchRow->addWidget(searchFilter_);
    connect(searchFilter_, &QToolButton::clicked, this, &TInventoryTab::ToggleSearch);
    // Return in the search box clicks Filter, so it also toggles; a second Return turns filtering
    // off.
    connect(editSearchName_, &QLineEdit::returnPressed, searchFilter_, &QToolButton::click);
    pages->addTab(search, "Search");

    auto* byView = new QWidget;
    auto* viewRow = new QHBoxLayout(byView);
    comboBoxMainView_ =
        new TDropDown("ComboBoxMainView", "Views", [this] { return context_.Views().ListViewNames(); });
    viewRow->addWidget(new QLabel("View"));
    viewRow->addWidget(comboBoxMainView_, 1);
    viewRow->addStretch(1);
    connect(comboBoxMainView_, &TDropDown::Chosen, this, &TInventoryTab::ShowView);
    pages->addTab(byView, "By View");

    auto* byClass = new QWidget;
    auto* classRow = new QHBoxLayout(byClass);
    comboBoxSelectClass_ = new TDropDown("ComboBoxSelectClass", "Pick a Class", ClassNames);
    comboBoxPickAToon_ =
        new TDropDown("ComboBoxPickAToon", kPickAToon, [this] { return context_.ToonChoices(true); });
    classRow->addWidget(new QLabel("Class"));
    classRow->addWidget(comboBoxSelectClass_);
    classRow->addWidget(new QLabel("Character"));
    classRow->addWidget(comboBoxPickAToon_);
    classRow->addStretch(1);
    connect(comboBoxSelectClass_, &TDropDown::Chosen, this, &TInventoryTab::FilterByClass);
    // Either drop-down filters again, using the current choice of both.
    connect(comboBoxPickAToon_, &TDropDown::Chosen, this, &TInventoryTab::FilterByClass);
    pages->addTab(byClass, "by Class");

    layout->addWidget(pages);
    layout->addStretch(1);
    connect(&context_, &TPageContext::ServerChanged, this,
            [this] { comboBoxPickAToon_->ShowText(kPickAToon); });
}

void TInventoryTab::ToggleSearch() {
    auto& views = context_.Views();
    // Read before the toggle, so that turning on can be told apart from turning off afterwards.
    const bool wasFiltering = views.Filtering();
    // The grid's current SQL and parameters go to ToggleSearch together with the search text.
    const TBoundSql gridStatement{context_.Grid().Sql(), context_.Grid().Params()};
    const auto statement = views.ToggleSearch(context_.ServerSelected(), FromQString(editSearchName_->text()),
                                              gridStatement, context_.Grid());
    // The button follows the views' filtering state, not its own checked toggle.
    searchFilter_->setChecked(views.Filtering());
    if (wasFiltering) {
        // Filtering off: the grid shows what it showed before the search.
        if (statement && !statement->sql.empty()) context_.RunGrid(*statement);
        return;
    }
    // When turning on, a missing statement counts as a failure; it is logged and added to the item
    // info text.
    if (!statement) {
        context_.Log("Exception " + views.LastProblem());
        context_.AddItemInfo("Exception FineItemName with error of " + views.LastProblem());
    }
}

void TInventoryTab::ShowView(const QString& name) {
    auto& views = context_.Views();
    views.Choose(FromQString(name));
    // The view change is announced before the grid is filled again.
    context_.AnnounceViewChanged();
    if (!views.Show(context_.ServerSelected(), context_.Grid())) context_.Log("View: " + views.LastProblem());
}

void TInventoryTab::FilterByClass() {
    const auto statement = context_.Views().FilterByItemClass(
        comboBoxSelectClass_->Choice(), context_.ServerSelected(), comboBoxPickAToon_->Choice());
    // A missing statement changes nothing.
    if (!statement) return;
    // Errors leave the grid empty, as the filter's statement cannot show anything then.
    std::string error;
    if (!context_.Grid().SetQuery(context_.Connection(), statement->sql, statement->params, &error))
        context_.Log("by Class: " + error);
}

} // namespace lodemere
