#pragma once
// What lies beneath the main window's "Views" and "Inventory" pages: the current view and its editor
// lists, the view buttons (New, Clone, Save, Delete, Show, Export, Import), the search box toggle and the
// item-class quick filter. The window binds its controls to these operations and shows the messages they
// answer; nothing here touches a widget. Statements run on the main data module's connection.
#include <optional>
#include <string>
#include <vector>

#include "companion/core/ViewSql.h"
#include "companion/core/ViewStore.h"
#include "companion/core/db/FbConnection.h"
#include "companion/core/db/SqlTableModel.h"
#include "plugin/items/VerbageClass.h"

namespace lodemere {

// The criteria selector of the view editor: which list the editor's list box shows.
enum class ViewList { Filter, Sort, Display };

// ---- editing the list box lines (selected: 0-based line, -1 for none; answers the line to select)
// ">": each field goes before the selected line (or to the end), the selection moving on with it.
int InsertFields(std::vector<std::string>& lines, int selected, const std::vector<std::string>& fields);
// "!=>": every field for which no line starts with its name (letter case ignored) is appended.
void AppendMissingFields(std::vector<std::string>& lines, const std::vector<std::string>& fields);
// "-", "^", "V".
int DeleteLine(std::vector<std::string>& lines, int selected);
int MoveLineUp(std::vector<std::string>& lines, int selected);
int MoveLineDown(std::vector<std::string>& lines, int selected);
// "+": appends "(1=1)" and answers its line.
int AddStatementLine(std::vector<std::string>& lines);
// A simple condition line rewritten from the condition and value boxes: its first piece, the condition and
// the value; a blank result deletes the line. Answers the line to select.
int RewriteCondition(std::vector<std::string>& lines, int selected, const std::string& condition,
                     const std::string& value);

// The inventory columns the field list offers.
const std::vector<std::string>& InventoryFieldNames();

class TViewsPage {
public:
    TViewsPage(db::FbConnection& connection, const plimo::TVerbageClass& verbage)
        : connection_(connection), store_(connection), verbage_(verbage) {}

    // Outside view mode the names with "+" (the views that come with the program) cannot be saved over.
    bool ViewMode = false;

    const TView& Current() const { return current_; }
    // The text of one list of the current view, and its lines (a list box holds lines).
    std::vector<std::string> Lines(ViewList list) const;
    void SetLines(ViewList list, const std::vector<std::string>& lines);
    void SetComments(const std::string& comments) { current_.comments = comments; }
    // The statement composed last (the statement box shows it).
    const TBoundSql& LastStatement() const { return lastStatement_; }

    std::vector<std::string> ListViewNames() { return store_.ListViewNames(); }
    // Choosing a view in the views drop-down: its stored texts become current.
    bool Choose(const std::string& name);
    // Whether "Save" may be used for the current name.
    bool SaveEnabled() const;

    // The buttons; each answers the message to show, empty when there is none.
    std::string New(const std::string& name);
    std::string Clone(const std::string& name);
    // Stores the current texts under the current name and composes the statement.
    std::string Save(const std::string& server);
    // Deletes the view named in the drop-down; the entry before the current one (in names, the drop-down's
    // list) becomes current when there is one.
    std::string Delete(const std::string& comboText, const std::vector<std::string>& names);
    // The current view's statement with the mule lines of server (the server drop-down's text); nothing
    // when a line of the view is refused (why in LastProblem).
    std::optional<TBoundSql> ComposeViewSql(const std::string& server);
    // "Show": the stored version of the current view in the grid. The grid is left as it is on failure.
    bool Show(const std::string& server, db::SqlTableModel& grid);
    // "Export current View ": the tagged text, or the refusal as the message. message gets the text to show.
    std::optional<std::string> Export(std::string& message);
    // "Import a View": saves the view of the text (over a view of that name) and makes it current.
    std::string Import(const std::string& text, const std::string& server);

    // The search box toggle: the first use saves the grid's statement and shows the search, the next one
    // empties the grid and gives that statement back.
    bool Filtering() const { return filtering_; }
    std::optional<TBoundSql> ToggleSearch(const std::string& server, const std::string& text,
                                          const TBoundSql& gridStatement, db::SqlTableModel& grid);
    // The free-text search of the main window; an empty optional with LastProblem on error (the window then
    // adds "Exception " + LastProblem() to the activity memo and "Exception FineItemName with error of " +
    // LastProblem() to the item-information box).
    std::optional<TBoundSql> SearchInventory(const std::string& server, const std::string& text);
    // The item-class quick filter ("Pick a Class"): class name or "All"; an unknown name does nothing.
    std::optional<TBoundSql> FilterByItemClass(const std::string& className, const std::string& server,
                                               const std::string& toon);

    const std::string& LastProblem() const { return problem_; }

private:
    std::string& ListText(ViewList list);
    bool ShowIn(db::SqlTableModel& grid, const TBoundSql& statement);

    db::FbConnection& connection_;
    TViewStore store_;
    const plimo::TVerbageClass& verbage_;
    TView current_;
    TBoundSql lastStatement_;
    TBoundSql savedGridStatement_;
    bool filtering_ = false;
    std::string problem_;
};

} // namespace lodemere
