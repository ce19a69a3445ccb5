/*
 * Turns the lines of a saved view, and the text of the search box, into SQL with named parameters,
 * and converts views to and from a tagged exchange text. BuildViewSql assembles the select, where
 * and order by parts from the display, filter and sort lines. Plain filter lines become column,
 * condition and parameter terms. Filter lines that start with "(" and all sort lines go in as raw
 * SQL, but only after SqlLineProblem finds nothing that could escape their place. Search runs in
 * two steps: CommentHitsSql finds the comments holding each term, and SearchInventorySql folds
 * those hits into per-term conditions. A rejected line raises ViewSqlRefused with the line quoted.
 */
#include "companion/core/ViewSql.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "shared/TextHelpers.h"

namespace lodemere {

using shared::SameText;
using shared::Trim;

namespace {

constexpr const char* kCrLf = "\r\n";

bool IsNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
// "$" is allowed after the first character, so a word such as RDB$SET_CONTEXT is read whole and
// can match the keyword lists.
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

// A plain column name, optionally qualified by its table ("Inventory.ItemName").
bool IsColumnName(const std::string& text) {
    size_t i = 0;
    // At most two name parts. "Inventory.ItemName" passes; "a.b.c", "a." and a name with a
    // trailing space fail, so callers trim first.
    for (int part = 0; part < 2; ++part) {
        if (i >= text.size() || !IsNameStart(text[i])) return false;
        while (i < text.size() && IsNameChar(text[i]))
            ++i;
        if (i == text.size()) return true;
        if (text[i] != '.') return false;
        ++i;
    }
    return false;
}

// A text value as a parameter of its own length: compared as the text literal it stands for would be, and
// never cut to the length of the column it meets.
std::string TextParameter(const std::string& name, const std::string& value) {
    // The length is at least 1, so an empty value still gets VARCHAR(1). For example, value "abc"
    // with name FilterValue1 becomes CAST(:FilterValue1 AS VARCHAR(3)).
    return "CAST(:" + name + " AS VARCHAR(" + std::to_string(std::max<size_t>(value.size(), 1)) + "))";
}

struct Macro {
    const char* name;
    const char* text;
};

// Each name is replaced by its subquery text inside a "(Exists(@...))" filter line; the table is
// built once, on first use.
const std::array<Macro, 4>& Macros() {
    static const std::array<Macro, 4> macros = {{
        {"@NearMaxArmour",
         "select 1 from inventory C where Inventory.GUID=c.GUID and Inventory.Workmanship>0 and "
         "C.ArmourLevel>0 and C.SpellDescriptions='' and C.Tinkercount=0 and C.ArmourLevel=(Select "
         "Max(ArmourLevel) "
         "from inventory b where b.WieldReqAmount=C.WieldReqAmount and b.ItemName=C.ItemName and "
         "b.WieldReqName=c.WIeldReqName) "},
        {"@NearMaxCasters",
         "Select 1 from inventory b,MaxStats where b.guid=inventory.guid and  b.TinkerCount=0 and "
         "b.Workmanship>0 and "
         "b.WieldReqAmount>10 and b.WieldReqName='WarMagic' and MaxStats.Mastery=b.Mastery  and "
         "MaxStats.MaxDMWarMonster>0 and MaxStats.WieldReqAmount=b.WieldReqAmount and "
         "(  ( (b.DMWarMonster-1)*100)/(MaxStats.MaxDMWarMonster) )>0.95"},
        {"@NearMaxMelee",
         "Select 1 from inventory b,MaxStats  where b.GUID=Inventory.GUID and b.TinkerCount=0 and "
         "b.Workmanship>0 and "
         "b.WieldReqAmount>10  and MaxStats.MaxMaxDamage>0 and MaxStats.WeaponSkill=b.WieldReqName  and "
         "MaxStats.Mastery=b.Mastery  and MaxStats.WieldReqAmount=b.WieldReqAmount and "
         "((b.WeaponDamage/MaxStats.MaxMaxDamage)*100)>95 "},
        {"@NearMaxMissile",
         "Select 1 from inventory b,MaxStats where b.GUID=Inventory.GUID and b.TinkerCount=0 and "
         "b.Workmanship>0 and "
         "b.WieldReqAmount>10  and b.WieldReqName='Missile' and MaxStats.Mastery=b.Mastery  and "
         "MaxStats.WieldReqAmount=b.WieldReqAmount and  "
         "((((b.DMWarMonster*5)+(b.WeaponDamageBonus-1)*100)/4)/((MaxStats.MaxDMWarMonster*5+ "
         "MaxStats.MaxDamageBonus)/4))>0.95"},
    }};
    return macros;
}

// Keywords that belong to another statement or to a write; none has a place in a view's filter or sort.
bool IsForeignKeyword(const std::string& upper) {
    static const std::array<const char*, 22> words = {
        "INSERT",    "UPDATE", "DELETE", "MERGE",           "EXECUTE",  "CREATE",    "ALTER",   "DROP",
        "RECREATE",  "GRANT",  "REVOKE", "COMMIT",          "ROLLBACK", "SAVEPOINT", "RELEASE", "DECLARE",
        "RETURNING", "INTO",   "GEN_ID", "RDB$SET_CONTEXT", "CONNECT",  "DISCONNECT"};
    // Compares whole upper-cased words, so a name such as INSERTED does not match INSERT.
    for (const char* w : words)
        if (upper == w) return true;
    return false;
}

// Clause keywords that outside parentheses would make a sort line more than one sort term.
bool IsClauseKeyword(const std::string& upper) {
    static const std::array<const char*, 13> words = {"UNION", "FROM",   "WHERE", "GROUP", "HAVING",
                                                      "ORDER", "PLAN",   "FOR",   "WITH",  "ROWS",
                                                      "FETCH", "OFFSET", "SELECT"};
    for (const char* w : words)
        if (upper == w) return true;
    return false;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

void Refuse(const char* what, const std::string& line, const std::string& problem) {
    // The message reads like: Filter line "x" refused: <problem>.
    throw ViewSqlRefused(std::string(what) + " " + Quoted(line) + " refused: " + problem);
}

std::string Upper(const std::string& s) {
    return shared::UpperAscii(s);
}

} // namespace

std::vector<std::string> ViewLines(const std::string& listText) {
    std::vector<std::string> out;
    // Lines are kept untrimmed; only blank ones are dropped.
    for (auto& line : shared::SplitLines(listText))
        if (!shared::IsBlank(line)) out.push_back(std::move(line));
    return out;
}

std::string ExpandFilterMacros(const std::string& line) {
    // Only lines that begin with "(Exists(@" are expanded; any other line is returned as it is.
    if (!shared::StartsWithText("(Exists(@", line)) return line;
    std::string out = line;
    for (const Macro& m : Macros()) {
        // The upper-cased copy is rebuilt on each round because an earlier replacement shifts
        // later positions. Only the first occurrence of each name is replaced, with letter case
        // ignored.
        const std::string upper = Upper(out);
        const size_t at = upper.find(Upper(m.name));
        if (at == std::string::npos) continue;
        out.replace(at, std::string(m.name).size(), m.text);
    }
    return out;
}

TCondition SplitCondition(const std::string& line) {
    // Splits at single spaces: the first piece is the field, the second the condition, and the
    // rest is joined back with spaces and trimmed. For example, "ItemName like Sword of" gives
    // ItemName, like and "Sword of".
    const auto pieces = shared::SplitText(line, " ");
    TCondition c;
    if (!pieces.empty()) c.field = pieces[0];
    if (pieces.size() > 1) c.condition = pieces[1];
    std::string rest;
    for (size_t i = 2; i < pieces.size(); ++i)
        rest += (i > 2 ? " " : "") + pieces[i];
    c.value = Trim(rest);
    return c;
}

std::string SqlLineProblem(const std::string& line, SqlLineKind kind) {
    int depth = 0;
    const size_t n = line.size();
    // One left-to-right pass. Quoted runs are skipped whole, so the checks below apply only to
    // text outside quotes.
    for (size_t i = 0; i < n;) {
        const char c = line[i];
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            bool closed = false;
            while (j < n) {
                if (line[j] == c) {
                    // A doubled quote is an escaped quote inside the run, as in 'it''s', and does
                    // not close it.
                    if (j + 1 < n && line[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                ++j;
            }
            if (!closed)
                return c == '\''
                           ? "a text literal is not closed, so it would swallow the rest of the statement"
                           : "a quoted name is not closed, so it would swallow the rest of the statement";
            i = j;
            continue;
        }
        if (c == ';') return "\";\" would end the statement";
        if (c == '-' && i + 1 < n && line[i + 1] == '-') return "\"--\" would hide the rest of the statement";
        if (c == '/' && i + 1 < n && line[i + 1] == '*') return "\"/*\" would hide the rest of the statement";
        // ":" or "?" would be a parameter marker, and binding belongs to the program, not to view
        // text.
        if (c == ':' || c == '?') return "a view line cannot hold parameters";
        if (c == '(') ++depth;
        // Depth may never drop below zero. Otherwise a line could close the parenthesis that wraps
        // it and attach text outside it.
        if (c == ')' && --depth < 0) return "\")\" closes a parenthesis the line did not open";
        if (IsNameStart(c)) {
            size_t j = i;
            while (j < n && IsNameChar(line[j]))
                ++j;
            const std::string word = Upper(line.substr(i, j - i));
            // Q directly followed by a quote starts a literal whose delimiters the quote scan
            // above does not follow.
            if (word == "Q" && j < n && line[j] == '\'')
                return "q-quoted text literals are not accepted in a view line";
            if (IsForeignKeyword(word)) return word + " belongs to another statement";
            // NEXT is refused only when the next word is VALUE, whatever whitespace lies between
            // them.
            if (word == "NEXT") {
                size_t k = j;
                while (k < n && std::isspace(static_cast<unsigned char>(line[k])))
                    ++k;
                size_t e = k;
                while (e < n && IsNameChar(line[e]))
                    ++e;
                if (Upper(line.substr(k, e - k)) == "VALUE") return "NEXT VALUE FOR would change a generator";
            }
            // Only sort lines are checked for clause keywords, and only at depth 0, so a subquery
            // in parentheses may still use them.
            if (kind == SqlLineKind::Sort && depth == 0 && IsClauseKeyword(word))
                return word + " outside parentheses would make more than one sort term";
            i = j;
            continue;
        }
        ++i;
    }
    if (depth != 0) return "its parentheses are not balanced";
    return {};
}

std::string PluginViewDisplay() {
    return shared::LinesText({"ICON", "Container", "OwnerID", "MaterialName", "ItemName", "Toon", "GUID"});
}

// Either text, in any letter case, means the query is not narrowed to one server.
bool IsAnyServer(const std::string& server) {
    return SameText(server, "All") || SameText(server, "Pick a Server");
}

TBoundSql BuildViewSql(const std::string& server, const std::string& display, const std::string& filter,
                       const std::string& sort, const TBoundSql& extraFilter) {
    TBoundSql out;
    // Select part.
    const auto shown = ViewLines(display);
    // An empty display list selects every column.
    if (shown.empty()) {
        out.sql = "Select * from Inventory";
    } else {
        std::vector<std::string> columns;
        const auto shownAlready = [&columns](const char* name) {
            return std::any_of(columns.begin(), columns.end(),
                               [name](const std::string& c) { return SameText(c, name); });
        };
        for (const auto& l : shown) {
            const std::string column = Trim(l);
            // Display lines are trimmed and must be plain column names; anything else is refused.
            if (!IsColumnName(column)) Refuse("Display line", l, "it is not a column name");
            columns.push_back(column);
        }
        // The columns every view shows. A column named twice would make a sort by it ambiguous.
        for (const char* always : {"Toon", "MaterialName", "GUID", "ID"})
            if (!shownAlready(always)) columns.push_back(always);
        out.sql = "Select " + shared::JoinText(columns, ",") + " from Inventory";
    }

    // Filter: the view's own lines, then the program's.
    std::vector<std::string> terms;
    int value = 0;
    for (const auto& raw : ViewLines(filter)) {
        // ViewLines dropped blank lines, so raw has a first character.
        if (raw[0] == '(') {
            const std::string line = ExpandFilterMacros(raw);
            if (const std::string problem = SqlLineProblem(line, SqlLineKind::Filter); !problem.empty())
                Refuse("Filter line", raw, problem);
            // Its own parentheses keep "(a) or (b)" from taking the following conditions into its "or".
            terms.push_back("(" + line + ")");
            continue;
        }
        // Every other line must read "field condition value". The value always travels as a
        // parameter, never as SQL text.
        const TCondition c = SplitCondition(raw);
        if (!IsColumnName(c.field)) Refuse("Filter line", raw, Quoted(c.field) + " is not a column name");
        static const std::array<const char*, 11> conditions = {
            "=", "<>", "!=", "^=", "<", "<=", ">", ">=", "like", "containing", "~="};
        bool known = false;
        for (const char* k : conditions)
            known = known || SameText(c.condition, k);
        if (!known) Refuse("Filter line", raw, Quoted(c.condition) + " is not a condition");
        // Numbered only by plain lines, so parameters run FilterValue1, FilterValue2 and so on,
        // whatever parenthesised lines come between.
        const std::string name = "FilterValue" + std::to_string(++value);
        terms.push_back(c.field + " " + c.condition + " " + TextParameter(name, c.value));
        out.params.emplace_back(name, c.value);
    }
    // The program's filter lines go in as they are, and its parameters follow the view's own.
    for (const auto& line : ViewLines(extraFilter.sql))
        terms.push_back(line);
    out.params.insert(out.params.end(), extraFilter.params.begin(), extraFilter.params.end());
    if (!terms.empty()) {
        out.sql += " Where ";
        for (size_t i = 0; i < terms.size(); ++i)
            out.sql += (i ? " and " : "") + terms[i];
        // The server condition is appended only inside a where clause that already holds terms.
        if (!IsAnyServer(server)) {
            out.sql += " and Server=:ViewServer";
            out.params.emplace_back("ViewServer", server);
        }
    }

    // Sort.
    const auto order = ViewLines(sort);
    if (!order.empty()) {
        // Every sort line is checked before any is used, then all are joined by commas as written.
        for (const auto& l : order)
            if (const std::string problem = SqlLineProblem(l, SqlLineKind::Sort); !problem.empty())
                Refuse("Sort line", l, problem);
        out.sql += " order by " + shared::JoinText(order, ",");
    }
    return out;
}

// ---------------------------------------------------------------- search

TSearchTerms SplitSearchTerms(const std::string& text) {
    TSearchTerms t;
    // Empty text becomes one include term " ". Pieces split at ";" are not trimmed. A leading "!"
    // makes an exclude term, so "sword;!broken" gives include {sword} and exclude {broken}.
    for (auto& piece : shared::SplitText(text.empty() ? std::string(" ") : text, ";")) {
        if (!piece.empty() && piece[0] == '!')
            t.exclude.push_back(piece.substr(1));
        else
            t.include.push_back(std::move(piece));
    }
    return t;
}

namespace {

std::string Length(const std::string& term) {
    // At least 1, so an empty term still makes a valid VARCHAR length.
    return std::to_string(std::max<size_t>(term.size(), 1));
}

// A whole number as the engine writes an integer column as text ("300", "-5"); only such a term can equal
// the text of a wield requirement or an armour level, so those columns are compared as numbers.
bool IsIntegerText(const std::string& term) {
    // An optional minus sign, then 1 to 10 digits with no leading zero, and the value must fit a
    // 32-bit integer. "-5" passes; "007", "-", "" and "3000000000" fail.
    size_t i = term.size() > 1 && term[0] == '-' ? 1 : 0;
    if (i >= term.size() || term.size() - i > 10) return false;
    if (term[i] == '0' && term.size() - i > 1) return false;
    for (size_t k = i; k < term.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(term[k]))) return false;
    const long long v = std::stoll(term);
    return v >= -2147483648LL && v <= 2147483647LL;
}

// More comments than this holding one term are looked up per row instead of being listed.
constexpr size_t kMaxListedHits = 200;

// The columns one term is looked for in, joined by "or": the text columns containing it, the wield
// requirement or armour level equal to it, and its comment (from the hits).
std::string TermConditions(const std::string& term, const std::string& like, const std::string& equal,
                           const std::vector<std::pair<std::string, std::string>>& hits, bool anyServer,
                           SearchForm form, SqlParameters& params, bool bind) {
    // The main window adds CR LF between tests and also searches MaterialName and SetNumber.
    const bool main = form == SearchForm::MainWindow;
    const std::string br = main ? std::string(kCrLf) : std::string();
    const std::string p = "CAST(:" + like + " AS VARCHAR(" + Length(term) + "))";
    std::string s = "(Inventory.Itemname CONTAINING " + p + ") or " + br;
    if (main)
        s += "(Inventory.MaterialName CONTAINING " + p + ") or " + br + "(Inventory.SetNumber CONTAINING " +
             p + ") or " + br;
    s += "(Inventory.SpellNames CONTAINING " + p + ") or " + br + "(Inventory.Slayer CONTAINING " + p +
         ") or " + br + "(Inventory.ReqSkillName CONTAINING " + p + ")";
    // When bind is false, the term's parameters are left unbound.
    if (bind) params.emplace_back(like, term);
    if (IsIntegerText(term)) {
        s += " or " + br + "(Inventory.WieldReqAmount=:" + equal + ") or " + br +
             "(Inventory.ArmourLevel=:" + equal + ")";
        if (bind) params.emplace_back(equal, term);
    }
    if (hits.empty()) return s;
    s += " or " + br;
    // Past 200 hits, the list is replaced by a per-row lookup of the term in ItemComments.
    if (hits.size() > kMaxListedHits) {
        s += "exists(select 1 from ItemComments C where C.GUID=Inventory.GUID and C.Server=Inventory.Server "
             "and "
             "C.Comments CONTAINING " +
             p + ")";
        return s;
    }
    std::string list;
    for (size_t k = 0; k < hits.size(); ++k) {
        const std::string g = like + "_" + std::to_string(k);
        // Across servers an item id alone is ambiguous, so each hit binds a server and GUID pair.
        // For example, the second hit of PLike0 binds PLike0_1S and PLike0_1.
        if (anyServer) {
            list +=
                std::string(k ? " or " : "") + "(Inventory.Server=:" + g + "S and Inventory.GUID=:" + g + ")";
            params.emplace_back(g + "S", hits[k].first);
        } else {
            list += std::string(k ? "," : "") + ":" + g;
        }
        // Hit parameters are bound even when bind is false.
        params.emplace_back(g, hits[k].second);
    }
    s += anyServer ? "(" + list + ")" : "(Inventory.GUID in (" + list + "))";
    return s;
}
} // namespace

TBoundSql CommentHitsSql(const std::string& server, const TSearchTerms& terms, SearchForm form) {
    TBoundSql out;
    // Searching across servers happens only in the main window; other forms always name a server.
    const bool anyServer = form == SearchForm::MainWindow && (IsAnyServer(server) || shared::IsBlank(server));
    std::vector<std::string> flags, conditions;
    const auto add = [&](const std::vector<std::string>& list, const char* prefix) {
        for (size_t n = 0; n < list.size(); ++n) {
            const std::string name = prefix + std::to_string(n);
            // Each term's test appears twice: as a named flag column, so the caller can tell which
            // terms a comment holds, and in the where clause.
            const std::string test =
                "(Comments CONTAINING CAST(:" + name + " AS VARCHAR(" + Length(list[n]) + ")))";
            flags.push_back(test + " as " + name);
            conditions.push_back(test);
            // In the main window a blank term stays unset and matches nothing.
            if (form != SearchForm::MainWindow || !shared::IsBlank(list[n]))
                out.params.emplace_back(name, list[n]);
        }
    };
    add(terms.include, "I");
    add(terms.exclude, "X");
    // One row per matching comment: GUID, Server, then one flag per term named I0, I1 and so on,
    // then X0 and so on.
    out.sql = "Select GUID,Server";
    for (const auto& f : flags)
        out.sql += "," + f;
    out.sql += " from ItemComments where ";
    if (!anyServer) {
        out.sql += "Server=:TheServer and ";
        out.params.emplace_back("TheServer", server);
    }
    // Only comments with text can hold a term (an index keeps them apart from the empty ones).
    out.sql += "octet_length(Comments)>0 and (" + shared::JoinText(conditions, " or ") + ")";
    return out;
}

TBoundSql SearchInventorySql(const std::string& server, const std::string& text, SearchForm form,
                             const TCommentHits& hits) {
    TBoundSql out;
    const bool main = form == SearchForm::MainWindow;
    const bool anyServer = main && (IsAnyServer(server) || shared::IsBlank(server));
    if (main) {
        // The comment comes along for the grid; the conditions below name only inventory columns, so the
        // engine filters the items first and joins only the rows it keeps. The comment of the same item on
        // the same server: item ids repeat across servers.
        out.sql = "Select Inventory.*,ItemComments.comments from Inventory Left Join ItemComments on "
                  "ItemComments.GUID=Inventory.GUID and ItemComments.Server=Inventory.Server";
    } else {
        out.sql =
            "Select Inventory.ICON,Inventory.ItemName,Inventory.MaterialName,Inventory.Toon,Inventory.GUID,"
            "Inventory.Container,Inventory.OwnerID,Inventory.Server from Inventory";
    }
    std::vector<std::string> conditions;
    if (!anyServer) {
        conditions.push_back("Inventory.Server=:TheServer");
        out.params.emplace_back("TheServer", server);
    }
    const TSearchTerms terms = SplitSearchTerms(text);
    // Yields an empty hit list when there are fewer hit lists than terms.
    const auto hitsOf = [](const auto& all, size_t n) {
        return n < all.size() ? all[n] : std::vector<std::pair<std::string, std::string>>{};
    };
    // In the main window a blank term keeps its parameters unset (NULL), so it matches nothing.
    const auto bind = [&](const std::string& term) { return !main || !shared::IsBlank(term); };
    // Every include term must match (the terms are joined by "and"), and within one term any
    // column may hold it.
    for (size_t n = 0; n < terms.include.size(); ++n) {
        const std::string& term = terms.include[n];
        conditions.push_back(" (" +
                             TermConditions(term, "PLike" + std::to_string(n), "P" + std::to_string(n),
                                            hitsOf(hits.include, n), anyServer, form, out.params,
                                            bind(term)) +
                             " ) ");
    }
    // An item is left out when any of the columns holds the term; a column without a value holds nothing.
    for (size_t n = 0; n < terms.exclude.size(); ++n) {
        const std::string& term = terms.exclude[n];
        // IS NOT TRUE keeps rows whose test is NULL as well as FALSE, so a term left unbound
        // excludes nothing.
        conditions.push_back(" ((" +
                             TermConditions(term, "PNotLike" + std::to_string(n), "PNot" + std::to_string(n),
                                            hitsOf(hits.exclude, n), anyServer, form, out.params,
                                            bind(term)) +
                             ") IS NOT TRUE) ");
    }
    if (!conditions.empty()) out.sql += " where " + shared::JoinText(conditions, " and ");
    return out;
}

TBoundSql FilterByItemClassSql(const std::string& classNumber, const std::string& server,
                               const std::string& toon) {
    TBoundSql out;
    std::vector<std::string> conditions;
    // A blank server, a blank toon or the class "All" adds no condition.
    if (!shared::IsBlank(server)) {
        conditions.push_back(" Server=:Server");
        out.params.emplace_back("Server", server);
    }
    if (!SameText(classNumber, "All")) {
        conditions.push_back(" ItemClass=:ItemClass");
        out.params.emplace_back("ItemClass", classNumber);
    }
    if (!shared::IsBlank(toon)) {
        conditions.push_back(" Toon=:Toon");
        out.params.emplace_back("Toon", toon);
    }
    out.sql = "Select * from Inventory";
    // Every item when nothing narrows the list.
    if (!conditions.empty()) out.sql += " where (" + shared::JoinText(conditions, " and ") + ")";
    out.sql += " order by Toon,Pack,ContainerSlot ";
    return out;
}

// ---------------------------------------------------------------- exchange text

namespace {
struct Group {
    const char* group;
    const char* item;
};
// The groups follow the same order as the lists in ExportViewText and ParseViewText: filter, sort,
// display, comments.
constexpr std::array<Group, 4> kGroups = {
    {{"Filters", "Item"}, {"Order", "OrderItem"}, {"Display", "DisplayItem"}, {"Comments", "CommentItem"}}};

// Removes the first occurrence of tag, letter case ignored.
void RemoveTag(std::string& line, const std::string& tag) {
    const size_t at = Upper(line).find(Upper(tag));
    if (at != std::string::npos) line.erase(at, tag.size());
}
} // namespace

bool ExportViewText(const TView& view, std::string& text, std::string& error) {
    // Refused when no real view is selected; "Views" is refused the same way as a blank name.
    if (shared::IsBlank(view.name) || SameText(view.name, "Views")) {
        error = "Cannot export. you need to select a view first.";
        return false;
    }
    // The text is "<Views>", an indented ViewName line, one block per group with a "<Item>line</>"
    // line for each list line, then "</Views>".
    std::vector<std::string> lines{"<Views>", "   <ViewName>" + view.name + "</ViewName>"};
    const std::array<const std::string*, 4> lists = {&view.filter, &view.sort, &view.display, &view.comments};
    for (size_t g = 0; g < kGroups.size(); ++g) {
        lines.push_back(std::string("   <") + kGroups[g].group + ">");
        for (const auto& l : shared::SplitLines(*lists[g]))
            lines.push_back(std::string("      <") + kGroups[g].item + ">" + l + "</>");
        lines.push_back(std::string("   </") + kGroups[g].group + ">");
    }
    lines.push_back("</Views>");
    text = shared::LinesText(lines);
    return true;
}

TView ParseViewText(const std::string& text) {
    TView v;
    const std::array<std::string*, 4> lists = {&v.filter, &v.sort, &v.display, &v.comments};
    for (const auto& raw : shared::SplitLines(text)) {
        // Lines are trimmed before matching, so indentation does not matter. A line that matches
        // no tag is ignored.
        std::string line = Trim(raw);
        if (shared::StartsWithText("<ViewName>", line)) {
            RemoveTag(line, "<ViewName>");
            RemoveTag(line, "</ViewName>");
            v.name = line;
            continue;
        }
        for (size_t g = 0; g < kGroups.size(); ++g) {
            const std::string open = std::string("<") + kGroups[g].item + ">";
            // The "<" at the front keeps "<Item>" from matching "<OrderItem>" and the other item
            // tags.
            if (!shared::StartsWithText(open, line)) continue;
            line.erase(0, open.size());
            // The closing tag the export wrote is the one at the end; a "</>" inside the line is its own.
            if (!shared::CutSuffix("</>", line)) RemoveTag(line, "</>");
            *lists[g] += line + kCrLf;
            break;
        }
    }
    return v;
}

} // namespace lodemere
