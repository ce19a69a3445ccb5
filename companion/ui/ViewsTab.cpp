/*
 * Edits the saved views held by the shared TViewsPage: each view has filter, sort and display
 * lines, plus comments, and can be saved, shown, exported and imported. The criteria selector
 * chooses which list Kind() returns; every edit reads that list through Lines(), changes a copy,
 * and writes it back with Store(), which redraws through Refresh(). updating_ is raised while
 * widgets are filled from code so the signal handlers do not write that text straight back into
 * the view. Context signals keep the page in step: a changed current view redraws everything, a
 * changed mode re-enables "Save", and a changed statement lands in the read-only memo.
 */
#include "companion/ui/ViewsTab.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "shared/TextHelpers.h"

namespace lodemere {

namespace {
// Asked by UpdateViews; only a confirmed answer runs the template import.
constexpr const char* kUpdateQuestion = "This will restore/update Views that I release,to when you installed "
                                        "Plimo.\r\nYou will loose any changes made "
                                        "to views I release. Continue?";

// Creates a named push button and runs the action on each click; the receiver is the connection's
// context, so the connection goes away with that widget.
QPushButton* Button(const QString& text, const QString& name, QWidget* receiver,
                    std::function<void()> action) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    QObject::connect(b, &QPushButton::clicked, receiver, [action] { action(); });
    return b;
}
} // namespace

TViewsTab::TViewsTab(TPageContext& context, QWidget* parent)
    : QWidget(parent), context_(context), views_(context.Views()) {
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    // The drop-down asks views_ for the current view names through this callback instead of
    // holding a fixed list.
    comboBoxViews_ = new TDropDown("ComboBoxViews", "Views", [this] { return views_.ListViewNames(); });
    top->addWidget(new QLabel("View"));
    top->addWidget(comboBoxViews_, 1);
    top->addWidget(Button("New", "ButtonNewView", this, [this] { New(); }));
    top->addWidget(Button("Clone", "ButtonCloneView", this, [this] { Clone(); }));
    // Kept as a member so its enabled state can follow views_.SaveEnabled().
    buttonSave_ = Button("Save", "ButtonSaveView", this, [this] { Save(); });
    top->addWidget(buttonSave_);
    top->addWidget(Button("Delete", "ButtonDeleteView", this, [this] { Delete(); }));
    top->addWidget(Button("Show", "ButtonShowView", this, [this] { Show(); }));
    layout->addLayout(top);
    connect(comboBoxViews_, &TDropDown::Chosen, this, &TViewsTab::ChooseView);

    auto* editor = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    comboBoxViewInfo_ = new QComboBox;
    comboBoxViewInfo_->setObjectName("ComboBoxViewInfo");
    // The item order is what Kind() decodes: index 0 is Filter, 1 is Sort by, 2 is Display.
    comboBoxViewInfo_->addItems({"Filter", "Sort by", "Display"});
    left->addWidget(comboBoxViewInfo_);
    listBoxFilterList_ = new QListWidget;
    listBoxFilterList_->setObjectName("ListBoxFilterList");
    left->addWidget(listBoxFilterList_, 1);
    auto* conditionRow = new QHBoxLayout;
    comboBoxFilterCondition_ = new QComboBox;
    comboBoxFilterCondition_->setObjectName("ComboBoxFilterCondition");
    // Editable, so a condition other than the listed operators can be typed.
    comboBoxFilterCondition_->setEditable(true);
    comboBoxFilterCondition_->addItems({"<>", "<", "<=", "=", ">", ">=", "like "});
    editFilterValue_ = new QLineEdit;
    editFilterValue_->setObjectName("EditFilterValue");
    conditionRow->addWidget(comboBoxFilterCondition_);
    conditionRow->addWidget(editFilterValue_, 1);
    left->addLayout(conditionRow);
    auto* statementRow = new QHBoxLayout;
    editFilterStatement_ = new QLineEdit;
    editFilterStatement_->setObjectName("EditFilterStatement");
    buttonSaveStatement_ = Button("Save", "ButtonSaveStatement", this, [this] { SaveStatement(); });
    statementRow->addWidget(editFilterStatement_, 1);
    statementRow->addWidget(buttonSaveStatement_);
    left->addLayout(statementRow);
    editor->addLayout(left, 3);

    auto* arrows = new QVBoxLayout;
    // Wraps a line edit: it hands a copy of the current list and the selected row to change, then
    // stores the result and selects the row change returns.
    const auto edit = [this](std::function<int(std::vector<std::string>&, int)> change) {
        return [this, change] {
            auto lines = Lines();
            const int sel = change(lines, listBoxFilterList_->currentRow());
            Store(lines, sel);
        };
    };
    arrows->addWidget(
        Button(">", "ButtonAddField", this, edit([this](std::vector<std::string>& lines, int sel) {
                   // The chosen field names are collected in the field list's order, which is
                   // sorted.
                   std::vector<std::string> fields;
                   for (int i = 0; i < listBoxFieldList_->count(); ++i)
                       if (listBoxFieldList_->item(i)->isSelected())
                           fields.push_back(FromQString(listBoxFieldList_->item(i)->text()));
                   return InsertFields(lines, sel, fields);
               })));
    arrows->addWidget(
        Button("!=>", "ButtonAddMissingFields", this, edit([](std::vector<std::string>& lines, int sel) {
                   // Adds every inventory field not yet in the list and keeps the current
                   // selection.
                   AppendMissingFields(lines, InventoryFieldNames());
                   return sel;
               })));
    // DeleteLine, MoveLineUp and MoveLineDown already take the lines and selected row and return
    // the row to select, so they plug straight into edit.
    arrows->addWidget(Button("-", "ButtonDeleteLine", this, edit(DeleteLine)));
    arrows->addWidget(Button("^", "ButtonLineUp", this, edit(MoveLineUp)));
    arrows->addWidget(Button("V", "ButtonLineDown", this, edit(MoveLineDown)));
    // After the new statement line is stored and selected, LineClicked opens its editor and focus
    // moves there, ready for typing.
    buttonPlus_ = Button("+", "ButtonAddStatement", this, [this] {
        auto lines = Lines();
        const int sel = AddStatementLine(lines);
        Store(lines, sel);
        LineClicked();
        editFilterStatement_->setFocus();
    });
    arrows->addWidget(buttonPlus_);
    arrows->addStretch(1);
    editor->addLayout(arrows);

    listBoxFieldList_ = new QListWidget;
    listBoxFieldList_->setObjectName("ListBoxFieldList");
    listBoxFieldList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sorting keeps the field list alphabetical whatever order InventoryFieldNames() returns.
    listBoxFieldList_->setSortingEnabled(true);
    for (const auto& f : InventoryFieldNames())
        listBoxFieldList_->addItem(ToQString(f));
    editor->addWidget(listBoxFieldList_, 2);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Comments"));
    comments_ = new QPlainTextEdit;
    comments_->setObjectName("EditViewComments");
    right->addWidget(comments_, 1);
    right->addWidget(new QLabel("Statement"));
    memo2_ = new QPlainTextEdit;
    memo2_->setObjectName("Memo2");
    // Read-only: it only displays the last statement, exported text or pasted import text.
    memo2_->setReadOnly(true);
    right->addWidget(memo2_, 2);
    auto* exchange = new QHBoxLayout;
    exchange->addWidget(Button("Update Views", "ButtonUpdateViews", this, [this] { UpdateViews(); }));
    exchange->addWidget(Button("Export current View ", "ButtonExportView", this, [this] { Export(); }));
    exchange->addWidget(Button("Import a View", "ButtonImportView", this, [this] { Import(); }));
    right->addLayout(exchange);
    editor->addLayout(right, 3);
    layout->addLayout(editor, 1);

    // Changing the list kind closes any open line editor and selects the first line of the new
    // list.
    connect(comboBoxViewInfo_, &QComboBox::currentIndexChanged, this, [this] {
        HideEditors();
        Refresh(0);
    });
    connect(listBoxFilterList_, &QListWidget::itemClicked, this, &TViewsTab::LineClicked);
    // Guarded because LineClicked sets this text from code, which also fires currentTextChanged;
    // the value editor below uses textEdited, which fires only for typing, so it needs no guard.
    connect(comboBoxFilterCondition_, &QComboBox::currentTextChanged, this, [this] {
        if (!updating_) RewriteSelected();
    });
    connect(editFilterValue_, &QLineEdit::textEdited, this, &TViewsTab::RewriteSelected);
    // editingFinished fires on Enter and on loss of focus; SaveStatement ignores it unless the
    // statement editor is open on a line.
    connect(editFilterStatement_, &QLineEdit::editingFinished, this, &TViewsTab::SaveStatement);
    // Guarded because ShowCurrent's setPlainText fires textChanged too.
    connect(comments_, &QPlainTextEdit::textChanged, this, [this] {
        if (!updating_) views_.SetComments(FromQString(comments_->toPlainText()));
    });
    connect(&context_, &TPageContext::CurrentViewChanged, this, &TViewsTab::ShowCurrent);
    connect(&context_, &TPageContext::ViewModeChanged, this,
            [this] { buttonSave_->setEnabled(views_.SaveEnabled()); });
    connect(&context_, &TPageContext::StatementChanged, memo2_, &QPlainTextEdit::setPlainText);
    // Starts with every line editor hidden and the current view shown.
    HideEditors();
    ShowCurrent();
}

ViewList TViewsTab::Kind() const {
    // Any index other than 1 or 2, including -1 when nothing is chosen, counts as the filter list.
    switch (comboBoxViewInfo_->currentIndex()) {
    case 1:
        return ViewList::Sort;
    case 2:
        return ViewList::Display;
    default:
        return ViewList::Filter;
    }
}

std::vector<std::string> TViewsTab::Lines() const {
    return views_.Lines(Kind());
}

// Writes the whole list back into the current view before redrawing, so the list box always
// mirrors views_.
void TViewsTab::Store(const std::vector<std::string>& lines, int select) {
    views_.SetLines(Kind(), lines);
    Refresh(select);
}

void TViewsTab::Refresh(int select) {
    updating_ = true;
    listBoxFilterList_->clear();
    listBoxFilterList_->addItems(ToQStringList(Lines()));
    // A row outside the list, including the default -1, leaves nothing selected.
    if (select >= 0 && select < listBoxFilterList_->count()) listBoxFilterList_->setCurrentRow(select);
    // "+" adds a statement line, which only the filter list uses, so it is hidden for sort and
    // display lists.
    buttonPlus_->setVisible(Kind() == ViewList::Filter);
    updating_ = false;
}

void TViewsTab::ShowCurrent() {
    updating_ = true;
    const auto& v = views_.Current();
    // A view with an empty name shows the text "Views" in the drop-down.
    comboBoxViews_->ShowText(ToQString(v.name.empty() ? std::string("Views") : v.name));
    comments_->setPlainText(ToQString(v.comments));
    buttonSave_->setEnabled(views_.SaveEnabled());
    updating_ = false;
    HideEditors();
    // Redraws the lines without a selection, since the row chosen before may not exist in the new
    // view.
    Refresh();
}

void TViewsTab::HideEditors() {
    for (QWidget* w : std::initializer_list<QWidget*>{comboBoxFilterCondition_, editFilterValue_,
                                                      editFilterStatement_, buttonSaveStatement_})
        w->setVisible(false);
}

void TViewsTab::LineClicked() {
    HideEditors();
    const int row = listBoxFilterList_->currentRow();
    // Only filter lines have editors; sort and display lines, and clicks with no row, leave
    // everything hidden.
    if (Kind() != ViewList::Filter || row < 0) return;
    const std::string line = Lines().at(static_cast<size_t>(row));
    updating_ = true;
    // A line starting with "(" is a statement edited whole; any other line is split into a
    // condition and a value for the two smaller editors.
    if (!line.empty() && line[0] == '(') {
        editFilterStatement_->setText(ToQString(line));
        editFilterStatement_->setVisible(true);
        buttonSaveStatement_->setVisible(true);
    } else {
        const auto c = SplitCondition(line);
        comboBoxFilterCondition_->setCurrentText(ToQString(c.condition));
        editFilterValue_->setText(ToQString(c.value));
        comboBoxFilterCondition_->setVisible(true);
        editFilterValue_->setVisible(true);
    }
    updating_ = false;
}

void TViewsTab::RewriteSelected() {
    auto lines = Lines();
    // RewriteCondition rebuilds the selected line from the condition and value now in the editors
    // and returns the row to keep selected.
    const int sel = RewriteCondition(lines, listBoxFilterList_->currentRow(),
                                     FromQString(comboBoxFilterCondition_->currentText()),
                                     FromQString(editFilterValue_->text()));
    Store(lines, sel);
}

void TViewsTab::SaveStatement() {
    const int row = listBoxFilterList_->currentRow();
    // Nothing is saved unless the statement editor is open and a row is selected.
    if (!editFilterStatement_->isVisible() || row < 0) return;
    auto lines = Lines();
    // The row is checked against a fresh copy of the lines before the whole line is replaced by
    // the edited text.
    if (static_cast<size_t>(row) >= lines.size()) return;
    lines[static_cast<size_t>(row)] = FromQString(editFilterStatement_->text());
    Store(lines, row);
}

void TViewsTab::Message(const std::string& text) {
    // The page's methods return an empty string when there is nothing to report, so no empty
    // message box is shown.
    if (!text.empty()) context_.Prompts().Message(text);
}

void TViewsTab::ChooseView(const QString& name) {
    views_.Choose(FromQString(name));
    ShowCurrent();
}

void TViewsTab::New() {
    const auto name = context_.Prompts().Input("New View", "What is the name?");
    // A cancelled prompt yields no name, and nothing is created.
    if (!name) return;
    Message(views_.New(*name));
    ShowCurrent();
}

void TViewsTab::Clone() {
    // The comment box is copied into the view first so the clone carries the comments as they
    // stand on screen.
    views_.SetComments(FromQString(comments_->toPlainText()));
    const auto name = context_.Prompts().Input("Clone View", "What is the name?");
    if (!name) return;
    Message(views_.Clone(*name));
    ShowCurrent();
}

void TViewsTab::Save() {
    views_.SetComments(FromQString(comments_->toPlainText()));
    Message(views_.Save(context_.ServerSelected()));
    // After saving, the memo shows the SQL of the statement the page last built.
    memo2_->setPlainText(ToQString(views_.LastStatement().sql));
}

void TViewsTab::Delete() {
    const auto names = views_.ListViewNames();
    // The delete takes the name in the drop-down together with the full name list.
    Message(views_.Delete(FromQString(comboBoxViews_->currentText()), names));
    ShowCurrent();
}

void TViewsTab::Show() {
    // A failed show is logged with the page's own description of the problem instead of a message
    // box.
    if (!views_.Show(context_.ServerSelected(), context_.Grid()))
        context_.Log("View: " + views_.LastProblem());
    ShowCurrent();
    memo2_->setPlainText(ToQString(views_.LastStatement().sql));
}

void TViewsTab::UpdateViews() {
    // The import runs only when confirmed; the progress text is cleared and "Done." is shown in
    // both cases.
    if (context_.Prompts().Confirm("Confirmation", kUpdateQuestion))
        context_.Core().DataModule().ImportViewsFromTemplate();
    context_.ShowProgress("");
    context_.Prompts().Message("Done.");
    ShowCurrent();
}

void TViewsTab::Export() {
    std::string message;
    // The page fills message and returns the text only when there is something to export; the text
    // goes both to the memo and to the clipboard.
    const auto text = views_.Export(message);
    if (text) {
        memo2_->setPlainText(ToQString(*text));
        QGuiApplication::clipboard()->setText(ToQString(*text));
    }
    Message(message);
}

void TViewsTab::Import() {
    const auto text = context_.Prompts().Input("Import a View", "Paste the text of a view.", {}, true);
    // A cancelled prompt or blank paste stops here; otherwise the pasted text is shown before it
    // is imported into the selected server's views.
    if (!text || shared::IsBlank(*text)) return;
    memo2_->setPlainText(ToQString(*text));
    Message(views_.Import(*text, context_.ServerSelected()));
    ShowCurrent();
}

} // namespace lodemere
