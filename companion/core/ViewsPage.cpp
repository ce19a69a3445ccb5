/*
 * Editing logic of the views page and the inventory page's search. The free functions edit the
 * lines of one list box and return the index to select next, with -1 or any out-of-range index
 * meaning no selection. TViewsPage holds the view being edited in current_, loads and saves it
 * through store_, composes its statement with BuildViewSql and the mule lines of store_, and shows
 * statements in a grid. problem_ holds the reason of the last failed compose, search or show, and
 * lastStatement_ the last statement composed. ToggleSearch keeps filtering_ and
 * savedGridStatement_ between calls, so it alternates between showing a search and handing back
 * the grid's earlier statement.
 */
#include "companion/core/ViewsPage.h"

#include <algorithm>

#include "companion/core/InventorySearch.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "shared/TextHelpers.h"

namespace lodemere {

namespace {
// These texts are returned unchanged for the caller to show.
constexpr const char* kNameExists = "Unable to add because that view name already exits.";
constexpr const char* kPlusReserved =
    "Plus symbol cannot be used in view name. These are reserved for views created by author.";
constexpr const char* kInvalidImport = "Invalid view name. Will not import this.";

// A '+' anywhere in a name marks it reserved; only ViewMode lifts that.
bool HasPlus(const std::string& name) {
    return name.find('+') != std::string::npos;
}
bool Valid(const std::vector<std::string>& lines, int selected) {
    // Negative indexes, such as -1 for no selection, and indexes past the end are both invalid.
    return selected >= 0 && static_cast<size_t>(selected) < lines.size();
}
} // namespace

// ---------------------------------------------------------------- list box lines

int InsertFields(std::vector<std::string>& lines, int selected, const std::vector<std::string>& fields) {
    // With a valid selection the fields go before the selected line in their order and the
    // selection moves along with that line. Example: [A,B,C], selected 1, fields [X,Y] gives
    // [A,X,Y,B,C] and returns 3, still B. Without one they are appended and the index comes back
    // unchanged.
    for (const auto& f : fields) {
        if (Valid(lines, selected)) {
            lines.insert(lines.begin() + selected, f);
            ++selected;
        } else {
            lines.push_back(f);
        }
    }
    return selected;
}

void AppendMissingFields(std::vector<std::string>& lines, const std::vector<std::string>& fields) {
    // A field counts as present when any line starts with its name, letter case as StartsWithText
    // compares it.
    for (const auto& f : fields) {
        const bool present = std::any_of(lines.begin(), lines.end(),
                                         [&f](const std::string& l) { return shared::StartsWithText(f, l); });
        if (!present) lines.push_back(f);
    }
}

int DeleteLine(std::vector<std::string>& lines, int selected) {
    if (!Valid(lines, selected)) return selected;
    lines.erase(lines.begin() + selected);
    // The same index now selects the line that followed; when the last line went, the new last
    // line is selected, and an emptied list gives -1. Example: [A,B] with 1 selected gives [A] and
    // returns 0.
    return std::min(selected, static_cast<int>(lines.size()) - 1);
}

int MoveLineUp(std::vector<std::string>& lines, int selected) {
    // The first line, or no valid selection, leaves the list and index as they are.
    if (!Valid(lines, selected) || selected == 0) return selected;
    std::swap(lines[selected], lines[selected - 1]);
    return selected - 1;
}

int MoveLineDown(std::vector<std::string>& lines, int selected) {
    // The same holds for the last line.
    if (!Valid(lines, selected) || static_cast<size_t>(selected) + 1 == lines.size()) return selected;
    std::swap(lines[selected], lines[selected + 1]);
    return selected + 1;
}

int AddStatementLine(std::vector<std::string>& lines) {
    // A filter line that starts with "(" is taken as the view's own SQL, so "(1=1)" is a boolean
    // line that keeps every row until it is edited.
    lines.push_back("(1=1)");
    return static_cast<int>(lines.size()) - 1;
}

int RewriteCondition(std::vector<std::string>& lines, int selected, const std::string& condition,
                     const std::string& value) {
    if (!Valid(lines, selected)) return selected;
    // A blank line has no field to keep, so it is removed instead.
    if (shared::IsBlank(lines[selected])) return DeleteLine(lines, selected);
    // The first piece of the line is kept and condition and value are replaced. Example: "Burden >
    // 100" with "<" and "50" becomes "Burden < 50".
    lines[selected] = SplitCondition(lines[selected]).field + " " + condition + " " + value;
    return selected;
}

const std::vector<std::string>& InventoryFieldNames() {
    // Built once on the first call; the reference stays valid for the rest of the program.
    static const std::vector<std::string> names = {"ArmourLevel",
                                                   "Burden",
                                                   "Chest",
                                                   "Color1",
                                                   "Color2",
                                                   "Color3",
                                                   "Color4",
                                                   "Container",
                                                   "ContainerSlot",
                                                   "Coverage",
                                                   "Creator",
                                                   "Description",
                                                   "DMWarMonster",
                                                   "DMWarType",
                                                   "EquipableSlots",
                                                   "EquippedSlots",
                                                   "GUID",
                                                   "Hook",
                                                   "Icon",
                                                   "IconOutline",
                                                   "IconOverLay",
                                                   "IconUnderLay",
                                                   "IDTime",
                                                   "Imbue",
                                                   "ImbueID",
                                                   "Inscription",
                                                   "InscriptionAuthor",
                                                   "InvToonName",
                                                   "ItemCategory",
                                                   "ItemClass",
                                                   "ItemLevel",
                                                   "ItemLevelMax",
                                                   "ItemName",
                                                   "ItemType",
                                                   "ItemXP",
                                                   "ItemXPMax",
                                                   "KeyCount",
                                                   "LastTinkerer",
                                                   "MagicD",
                                                   "Mana",
                                                   "ManaCMod",
                                                   "ManaMax",
                                                   "ManaRate",
                                                   "Mastery",
                                                   "MaterialID",
                                                   "MaterialName",
                                                   "MeleeD",
                                                   "MissileType",
                                                   "MissleD",
                                                   "Model",
                                                   "OwnerID",
                                                   "Pack",
                                                   "ProtAcid",
                                                   "ProtBludgeon",
                                                   "ProtCold",
                                                   "ProtElectrical",
                                                   "ProtFire",
                                                   "ProtPiercing",
                                                   "ProtSlashing",
                                                   "Range",
                                                   "Rare",
                                                   "ReqLore",
                                                   "ReqRace",
                                                   "ReqRank",
                                                   "ReqSkill",
                                                   "ReqSkillLevel",
                                                   "ReqSkillName",
                                                   "Server",
                                                   "SetNumber",
                                                   "Slayer",
                                                   "SlayerID",
                                                   "SpecialProps",
                                                   "SpecialProps2",
                                                   "Spellcraft",
                                                   "SpellDescriptions",
                                                   "SpellNames",
                                                   "Stack",
                                                   "StackMax",
                                                   "TheUses",
                                                   "TheValue",
                                                   "TinkerCount",
                                                   "Toon",
                                                   "UberGrade",
                                                   "UsesMax",
                                                   "WeaponAttackMod",
                                                   "WeaponDamage",
                                                   "WeaponDamageBonus",
                                                   "WeaponDamageRange",
                                                   "WeaponDamageType",
                                                   "WeaponDefMod",
                                                   "WeaponSkill",
                                                   "WeaponSpeed",
                                                   "WeaponVariance",
                                                   "WieldReqAmount",
                                                   "WieldReqAttribute",
                                                   "WieldReqName",
                                                   "WieldReqType",
                                                   "Workmanship",
                                                   "WorkmanshipDivisor"};
    return names;
}

// ---------------------------------------------------------------- the current view

std::string& TViewsPage::ListText(ViewList list) {
    // The reference points into current_, so writing through it changes the view being edited;
    // Filter, and any value not listed, selects the filter text.
    switch (list) {
    case ViewList::Sort:
        return current_.sort;
    case ViewList::Display:
        return current_.display;
    case ViewList::Filter:
        break;
    }
    return current_.filter;
}

std::vector<std::string> TViewsPage::Lines(ViewList list) const {
    switch (list) {
    case ViewList::Sort:
        return shared::SplitLines(current_.sort);
    case ViewList::Display:
        return shared::SplitLines(current_.display);
    case ViewList::Filter:
        break;
    }
    return shared::SplitLines(current_.filter);
}

void TViewsPage::SetLines(ViewList list, const std::vector<std::string>& lines) {
    // The lines are joined back into the stored form, each followed by CR LF.
    ListText(list) = shared::LinesText(lines);
}

bool TViewsPage::Choose(const std::string& name) {
    // current_ is reset first, so a failed load leaves an empty view of that name rather than the
    // previous view.
    current_ = TView{name, "", "", "", ""};
    const auto stored = store_.LoadView(name);
    if (!stored) return false;
    current_ = *stored;
    return true;
}

bool TViewsPage::SaveEnabled() const {
    // Without ViewMode a reserved '+' name may be looked at but not saved.
    return ViewMode || !HasPlus(current_.name);
}

std::string TViewsPage::New(const std::string& name) {
    // A blank name does nothing and reports nothing.
    if (shared::IsBlank(name)) return {};
    if (store_.ViewNameExists(name)) return kNameExists;
    // The stored copy starts with empty lists, and so does the statement, since the earlier one
    // belonged to another view.
    store_.SaveView({name, "", "", "", ""});
    current_ = TView{name, "", "", "", ""};
    lastStatement_ = {};
    return {};
}

std::string TViewsPage::Clone(const std::string& name) {
    // The '+' check comes before the blank check, so a name holding '+' is refused even when it is
    // otherwise blank.
    if (!ViewMode && HasPlus(name)) return kPlusReserved;
    if (shared::IsBlank(name)) return {};
    if (store_.ViewNameExists(name)) return kNameExists;
    TView copy = current_;
    copy.name = name;
    store_.SaveView(copy);
    // The copy is reloaded from the store, so current_ matches what was saved.
    Choose(name);
    return {};
}

std::string TViewsPage::Save(const std::string& server) {
    // Nothing to save gives the same empty answer as success.
    if (!SaveEnabled() || shared::IsBlank(current_.name)) return {};
    if (!store_.SaveView(current_)) return store_.LastError();
    // The view is stored before its statement is composed, so a view with a refused line is still
    // saved and the refusal comes back as the message.
    if (!ComposeViewSql(server)) return problem_;
    return {};
}

std::string TViewsPage::Delete(const std::string& comboText, const std::vector<std::string>& names) {
    // The name deleted is the combo text, which need not be current_'s name; the answer is always
    // empty.
    store_.DeleteView(comboText);
    const auto at = std::find(names.begin(), names.end(), current_.name);
    // The view before the current one in names becomes current; when the current one is first or
    // not listed, current_ is kept.
    if (at != names.end() && at != names.begin()) Choose(*(at - 1));
    return {};
}

std::optional<TBoundSql> TViewsPage::ComposeViewSql(const std::string& server) {
    problem_.clear();
    try {
        // Only a refusal is caught here; any other exception from BuildViewSql reaches the caller.
        // Failed mule lookups come back as empty lines and leave their reason in the store's
        // LastError.
        lastStatement_ = BuildViewSql(server, current_.display, current_.filter, current_.sort,
                                      store_.MuleFilterLines(server, current_.name));
        return lastStatement_;
    } catch (const ViewSqlRefused& e) {
        problem_ = e.what();
        return std::nullopt;
    }
}

bool TViewsPage::ShowIn(db::SqlTableModel& grid, const TBoundSql& statement) {
    try {
        // A statement the engine refuses leaves the grid as it is.
        db::FbTransaction tx(connection_, db::TxMode::ReadOnly);
        // Preparing the text in a read-only transaction of its own lets the engine check it
        // without running it or binding parameters; only when that works does the grid get the
        // query.
        db::FbStatement check(tx, statement.sql);
    } catch (const std::exception& e) {
        problem_ = e.what();
        return false;
    }
    std::string error;
    if (!grid.SetQuery(connection_, statement.sql, statement.params, &error)) {
        problem_ = error;
        return false;
    }
    return true;
}

bool TViewsPage::Show(const std::string& server, db::SqlTableModel& grid) {
    // Reloading means the grid shows what is stored.
    Choose(current_.name); // the stored version: edits not saved yet are dropped
    const auto statement = ComposeViewSql(server);
    return statement && ShowIn(grid, *statement);
}

std::optional<std::string> TViewsPage::Export(std::string& message) {
    std::string text;
    // message holds the export error on failure and the success text otherwise.
    if (!ExportViewText(current_, text, message)) return std::nullopt;
    message = "View named " + current_.name + " has been copied into your clipboard.";
    return text;
}

std::string TViewsPage::Import(const std::string& text, const std::string& server) {
    if (shared::IsBlank(text)) return {};
    // The parsed view replaces current_ even when it is refused below.
    current_ = ParseViewText(text);
    lastStatement_ = {};
    if (!ViewMode && HasPlus(current_.name)) {
        // The name is cleared, so a later Save does nothing until a new name is given.
        current_.name.clear();
        return kInvalidImport;
    }
    // A view without a name is kept for editing but not stored.
    if (shared::IsBlank(current_.name)) return {};
    if (!store_.SaveView(current_)) return store_.LastError();
    if (!ComposeViewSql(server)) return problem_;
    return {};
}

// ---------------------------------------------------------------- inventory page

std::optional<TBoundSql> TViewsPage::SearchInventory(const std::string& server, const std::string& text) {
    // Any exception while composing, such as a failed comment scan, ends in problem_ and nullopt.
    problem_.clear();
    try {
        db::FbTransaction tx(connection_, db::TxMode::ReadOnly);
        return ComposeSearch(tx, server, text, SearchForm::MainWindow);
    } catch (const std::exception& e) {
        problem_ = e.what();
        return std::nullopt;
    }
}

std::optional<TBoundSql> TViewsPage::ToggleSearch(const std::string& server, const std::string& text,
                                                  const TBoundSql& gridStatement, db::SqlTableModel& grid) {
    // The second call of a pair: the grid is emptied and the statement it showed before the search
    // is handed back for the caller to show again.
    if (filtering_) {
        filtering_ = false;
        grid.Clear();
        return savedGridStatement_;
    }
    savedGridStatement_ = gridStatement;
    // Filtering counts as on even when the search fails, so the next call still restores the saved
    // statement.
    filtering_ = true;
    auto statement = SearchInventory(server, text);
    // A statement the grid refuses is still returned, with the reason in problem_.
    if (statement) ShowIn(grid, *statement);
    return statement;
}

std::optional<TBoundSql> TViewsPage::FilterByItemClass(const std::string& className,
                                                       const std::string& server, const std::string& toon) {
    const std::string number =
        shared::SameText(className, "All") ? "All" : verbage_.ObjectClassNumber(className);
    // An empty number means the class name is not known, and there is nothing to filter by.
    if (number.empty()) return std::nullopt;
    const bool anyToon = shared::SameText(toon, "All") || shared::SameText(toon, "Pick a Toon");
    // Any-server texts, a blank server and the any-toon texts all become empty, which
    // FilterByItemClassSql reads as no limit.
    return FilterByItemClassSql(number,
                                IsAnyServer(server) || shared::IsBlank(server) ? std::string() : server,
                                anyToon ? std::string() : toon);
}

} // namespace lodemere
