#pragma once
// Statement texts of saved views, inventory searches and the item-class quick filter, composed as text with
// every value kept apart as a named parameter. Nothing a plugin or the search box sends becomes SQL text.
//
// A saved view carries SQL of its own by design: its boolean filter lines (those starting with "(") and its
// sort lines. Those lines are checked here before they are used (see SqlLineProblem) and the composed
// statement is meant to run in a read-only transaction; a line that could end the statement, start another
// or hide the rest of it is refused with ViewSqlRefused.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace lodemere {

using SqlParameters = std::vector<std::pair<std::string, std::string>>; // name, value as text

// A statement text and the values of its named parameters.
struct TBoundSql {
    std::string sql;
    SqlParameters params;
    bool operator==(const TBoundSql&) const = default;
};

// One saved view: the four line lists as stored (every line followed by CR LF; empty list = empty text).
struct TView {
    std::string name;
    std::string filter;
    std::string sort;
    std::string display;
    std::string comments;
    bool operator==(const TView&) const = default;
};

class ViewSqlRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The lines of a stored line list that carry anything (blank lines mean nothing in a view).
std::vector<std::string> ViewLines(const std::string& listText);

// The macros of a line starting with "(Exists(@" (letter case ignored): the first occurrence of each macro
// name is replaced by its sub-select. Any other line comes back unchanged.
std::string ExpandFilterMacros(const std::string& line);

// A simple filter condition "column condition value...": split at single blanks; the value is every piece
// after the second, joined by single blanks and trimmed.
struct TCondition {
    std::string field;
    std::string condition;
    std::string value;
};
TCondition SplitCondition(const std::string& line);

enum class SqlLineKind { Filter, Sort };
// Empty when a view's own SQL line may be used; otherwise why not. Refused outside text literals and quoted
// names: ";", "--" and "/*", parameter markers, unbalanced parentheses, an unterminated literal or quoted
// name, keywords of other statements or of writes (INSERT, UPDATE, DELETE, EXECUTE, GEN_ID, ...), and in a
// sort line a clause keyword outside parentheses (UNION, FROM, FOR, ROWS, ...).
std::string SqlLineProblem(const std::string& line, SqlLineKind kind);

// The statement of a view. display, filter and sort are stored line lists. The server condition is added
// when there are filter lines and the server is neither "All" nor "Pick a Server". extraFilter holds
// filter lines composed by the program itself (the mule lines) with their parameters; they are appended
// after the view's own lines. Throws ViewSqlRefused for a line that may not be used.
TBoundSql BuildViewSql(const std::string& server, const std::string& display, const std::string& filter,
                       const std::string& sort, const TBoundSql& extraFilter = {});

// The display lines the work thread forces on a view it runs for a plugin.
std::string PluginViewDisplay();

// ---- free-text search
struct TSearchTerms {
    std::vector<std::string> include;
    std::vector<std::string> exclude; // without their "!"
};
// Split at ";" (pieces are not trimmed; an empty text counts as one blank). A piece starting with "!" is an
// exclusion term.
TSearchTerms SplitSearchTerms(const std::string& text);

enum class SearchForm {
    MainWindow, // also searches set numbers and materials; a blank term matches nothing
    Plugin,     // the plugin's panel search
};

// The comments that hold each term, found first by one scan of the comments so that the search itself needs
// no join per inventory row: per term the (server, item id) of every comment holding it.
struct TCommentHits {
    std::vector<std::vector<std::pair<std::string, std::string>>> include, exclude;
};
// The statement of that scan: GUID, Server and one flag column per term (I0.., X0..). An empty server
// means every server.
TBoundSql CommentHitsSql(const std::string& server, const TSearchTerms& terms, SearchForm form);

// The search statement: an item is found when every inclusion term is in one of its searched columns or
// its comment (hits), and no exclusion term is. With SearchForm::MainWindow an empty server ("All",
// "Pick a Server") searches every server and the comment comes with the row.
TBoundSql SearchInventorySql(const std::string& server, const std::string& text, SearchForm form,
                             const TCommentHits& hits);

// True for the server drop-down's texts that mean "no particular server".
bool IsAnyServer(const std::string& server);

// The item-class quick filter: class number (decimal text) or "All"; server and character may be empty.
TBoundSql FilterByItemClassSql(const std::string& classNumber, const std::string& server,
                               const std::string& toon);

// ---- exchange text
// "Cannot export. you need to select a view first." as the error when the name is blank or "Views".
bool ExportViewText(const TView& view, std::string& text, std::string& error);
// Reads the tagged lines back; unknown lines and group tags are ignored.
TView ParseViewText(const std::string& text);

} // namespace lodemere
