/*
 * Holds the fixed table that pairs each panel role with a view control name and kind, and builds
 * the XML of the view that defines those controls. BoundControls is the single list the wrappers
 * are made from and that BoundControlIndex searches. BuildPanelViewXml describes each page as a
 * table of Items and writes them through the local Writer, which appends indented lines to one
 * string. For a bound control to connect, the XML must contain a control whose name is its view
 * name and whose progid suffix gives the kind the binding expects; otherwise Connect throws.
 */
#include "plugin/host/PanelView.h"

#include <vector>

namespace plimo {

using K = decal::ControlKind;

// A function-local static is built once, on the first call, and lives for the rest of the process;
// wrappers keep pointers to its entries, so it must not move or be rebuilt.
const std::array<TBoundControl, kBoundControlCount>& BoundControls() {
    // The order of the entries fixes each wrapper's index in TPanelControls.
    static const std::array<TBoundControl, kBoundControlCount> controls = {{
        {"ButtonChiefMakeIt", "ButtonChiefMakeIt", K::PushButton},
        {"ButtonChiefStep", "ButtonChiefStep", K::PushButton},
        {"ChoiceChiefGroup", "ChoiceChiefGroup", K::Choice},
        {"ChoiceFormula", "ChoiceFormula", K::Choice},
        {"DecalListFormula", "DecalListFormula", K::List},
        {"EditChiefQTY", "EditChiefQTY", K::Edit},
        {"ButtonChiefPause", "ButtonChiefPause", K::PushButton},
        {"ButtonChiefAbort", "ButtonChiefAbort", K::PushButton},
        {"ButtonChiefStackIt", "ButtonChiefStackIt", K::PushButton},
        {"ButtonChiefSortSalvage", "ButtonChiefSortSalvage", K::PushButton},
        {"ButtonSortTornPieces", "ButtonSortTornPieces", K::PushButton},
        {"checkboxInventoryEnable", "checkboxInventoryEnable", K::Checkbox},
        {"checkboxInventoryAutoInfo", "checkboxInventoryAutoInfo", K::Checkbox},
        {"checkboxClickForInfo", "checkboxClickForInfo", K::Checkbox},
        {"checkboxClickToFind", "checkboxClickToFind", K::Checkbox},
        {"buttonInvUpdateFull", "buttonInvUpdateFull", K::PushButton},
        {"InventoryMeter", "InventoryMeter", K::Progress},
        {"TheInventoryItems", "TheInventoryItems", K::List},
        {"buttonInventorySearch", "buttonInventorySearch", K::PushButton},
        {"buttonInventoryInfoOnSelected", "buttonInventoryInfoOnSelected", K::PushButton},
        {"TheInventorySearchEdit", "TheInventorySearchEdit", K::Edit},
        {"buttonInvQuickCheck", "buttonInvQuickCheck", K::PushButton},
        {"checkboxChiefEnable", "checkboxChiefEnable", K::Checkbox},
        {"LabelMaxQty", "LabelMaxQty", K::StaticText},
        {"LabelInventoryItem", "LabelInventoryItem", K::StaticText},
        {"EditBelowHealthQTY", "EditBelowHealthQTY", K::Edit},
        {"EditUntilHealthQTY", "EditUntilHealthQTY", K::Edit},
        {"ChoiceChiefHealVia", "ChoiceChiefHealVia", K::Choice},
        {"EditBelowStaminaQTY", "EditBelowStaminaQTY", K::Edit},
        {"EditUntilStaminaQTY", "EditUntilStaminaQTY", K::Edit},
        {"ChoiceChiefStaminaVia", "ChoiceChiefStaminaVia", K::Choice},
        {"EditBelowManaQTY", "EditBelowManaQTY", K::Edit},
        {"EditUntilManaQTY", "EditUntilManaQTY", K::Edit},
        {"ChoiceChiefManaVia", "ChoiceChiefManaVia", K::Choice},
        {"checkboxUbersEnable", "checkboxUbersEnable", K::Checkbox},
        {"checkboxUbersMajor", "checkboxUbersMajor", K::Checkbox},
        {"checkboxUbersEpic", "checkboxUbersEpic", K::Checkbox},
        {"checkboxUbersLegendary", "checkboxUbersLegendary", K::Checkbox},
        {"checkboxShowIDInfo", "checkboxShowIDInfo", K::Checkbox},
        {"checkboxShowGradeInfo", "checkboxShowGradeInfo", K::Checkbox},
        {"checkboxShowMax", "checkboxShowMax", K::Checkbox},
        {"checkboxSpam", "checkboxSpam", K::Checkbox},
        {"ButtonChiefLoadXML", "ButtonChiefLoadXML", K::PushButton},
        {"ButtonChiefSaveXML", "ButtonChiefSaveXML", K::PushButton},
        {"ButtonChiefCheck", "ButtonChiefCheck", K::PushButton},
        {"ChoiceFavorite", "ChoiceFavorite", K::Choice},
        {"ButtonDelFavorite", "ButtonDelFavorite", K::PushButton},
        {"ButtonADDFavorite", "ButtonAddFavorite", K::PushButton},
        {"ButtonChiefAddQueue", "ButtonChiefAddQueue", K::PushButton},
        {"CheckboxRunTo", "CheckboxRunTo", K::Checkbox},
        {"CheckboxCritters", "CheckboxCritters", K::Checkbox},
        {"CheckboxCrittersShowHealth", "CheckboxCrittersShowHealth", K::Checkbox},
        {"CheckboxPPLShowHealth", "CheckboxPPLShowHealth", K::Checkbox},
        {"CheckboxPPLShowVulns", "CheckboxPPLShowVulns", K::Checkbox},
        {"CheckboxCrittersShowVulns", "CheckboxCrittersShowVulns", K::Checkbox},
        {"CheckboxAcceptGreenTextRunTo", "CheckboxAcceptGreenTextRunTo", K::Checkbox},
        {"EditRunTo", "EditRunTo", K::Edit},
        {"ButtonRunTo", "ButtonRunTo", K::PushButton},
        {"CheckboxFellow", "CheckboxFellow", K::Checkbox},
        {"CheckboxPPL", "CheckboxPPL", K::Checkbox},
        {"CheckboxRareBrillTimerEnable", "CheckboxRareBrillTimerEnable", K::Checkbox},
        {"ChoiceToonName", "ChoiceToonName", K::Choice},
        {"EditPrimary", "EditPrimary", K::Edit},
        {"EditSecondary", "EditSecondary", K::Edit},
        {"EditLS", "EditLS", K::Edit},
        {"EditLifestone", "EditLifestone", K::Edit},
        {"DecalListTies", "DecalListTies", K::List},
    }};
    // Returned by reference, so callers read the one static table.
    return controls;
}

// A linear search where the first entry whose role or view name equals the text wins, so an entry
// whose role and view name differ is found by either. It returns -1 when nothing matches, and Find
// turns that into nullptr.
int BoundControlIndex(const std::string& roleOrViewName) {
    const auto& all = BoundControls();
    for (size_t i = 0; i < all.size(); ++i)
        if (roleOrViewName == all[i].Role || roleOrViewName == all[i].ViewName) return static_cast<int>(i);
    return -1;
}

namespace {

// Replaces the four characters that would start markup or end a double-quoted attribute; for
// example A&B "x" becomes A&amp;B &quot;x&quot;. Every other byte is copied unchanged.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One control of a page table: kind, name, place, size, caption (may be empty) and list columns.
struct Item {
    const char* kind;
    const char* name;
    int left, top, width, height;
    // Defaults to an empty literal; Control writes a text attribute only when this is not empty.
    const char* text = "";
    // When empty, the control is written as one self-closing tag; otherwise each pair becomes a
    // column child.
    std::vector<std::pair<const char*, const char*>> columns = {}; // name, kind
};

// Builds the document in out_ one indented line at a time. Callers pass the nesting depth and
// write their own closing tags, so opens and closes must pair up by hand.
class Writer {
public:
    void Line(int depth, const std::string& text) {
        // Two spaces per level, so depth 3 gives six spaces of indent.
        out_ += std::string(static_cast<size_t>(depth) * 2, ' ') + text + "\n";
    }

    void Control(int depth, const Item& c) {
        const std::string kind = c.kind;
        // For {"Edit","EditChiefQTY",50,90,40,21} this starts <control name="EditChiefQTY"
        // progid="DecalControls.Edit" left="50" top="90" width="40" height="21" and the tag is not
        // closed yet.
        std::string tag = "<control name=\"" + Escape(c.name) + "\" progid=\"DecalControls." + kind +
                          "\" left=\"" + std::to_string(c.left) + "\" top=\"" + std::to_string(c.top) +
                          "\" width=\"" + std::to_string(c.width) + "\" height=\"" +
                          std::to_string(c.height) + "\"";
        // text points at an empty literal by default, so testing its first character tells whether
        // there is a caption.
        if (*c.text != '\0') tag += " text=\"" + Escape(c.text) + "\"";
        // The extra attributes depend only on the kind string, so every Edit gets the same font
        // size, image and text colour.
        if (kind == "Edit") tag += " fontsize=\"16\" imageportalsrc=\"4776\" textcolor=\"16777215\"";
        if (kind == "StaticText") tag += " fontstyle=\"bold\"";
        // Each progress control starts at 0 with a maximum of 100.
        if (kind == "Progress") tag += " value=\"0\" maxvalue=\"100\"";
        if (c.columns.empty()) {
            Line(depth, tag + "/>");
            return;
        }
        // With columns, the control gets an open tag, one column child per pair one level deeper,
        // and its own closing tag.
        Line(depth, tag + ">");
        for (const auto& [name, columnKind] : c.columns)
            Line(depth + 1,
                 std::string("<column name=\"") + name + "\" progid=\"DecalControls." + columnKind + "\"/>");
        Line(depth, "</control>");
    }

    // A page whose content is a fixed layout holding the items.
    void Page(int depth, const char* label, const std::vector<Item>& items) {
        // Items sit two levels below the page, inside a fixed layout, and their left and top are
        // positions within that layout.
        Line(depth, std::string("<page label=\"") + label + "\">");
        Line(depth + 1, "<control progid=\"DecalControls.FixedLayout\">");
        for (const auto& c : items)
            Control(depth + 2, c);
        Line(depth + 1, "</control>");
        Line(depth, "</page>");
    }

    // A page holding a notebook of two pages.
    void NotebookPage(int depth, const char* label, const char* notebook, int height, const char* first,
                      const std::vector<Item>& a, const char* second, const std::vector<Item>& b) {
        Line(depth, std::string("<page label=\"") + label + "\">");
        Line(depth + 1, "<control progid=\"DecalControls.FixedLayout\">");
        // The inner notebook is always 340 wide at the page's origin; only its height comes from
        // the caller.
        Line(depth + 2,
             std::string("<control name=\"") + notebook +
                 "\" progid=\"DecalControls.Notebook\" left=\"0\" top=\"0\" width=\"340\" height=\"" +
                 std::to_string(height) + "\">");
        // Both inner pages are full Page blocks nested one level inside the notebook control.
        Page(depth + 3, first, a);
        Page(depth + 3, second, b);
        Line(depth + 2, "</control>");
        Line(depth + 1, "</control>");
        Line(depth, "</page>");
    }

    std::string out_;
};

} // namespace

std::string BuildPanelViewXml(const std::string& version) {
    // Each table is one page. A name is tied to a wrapper only when it is a view name in
    // BoundControls, so captions such as LabelGrp are shown but never looked up. A bound name must
    // use the kind its binding expects, or Connect reports it as of another kind.
    const std::vector<Item> chefMain = {
        {"Checkbox", "checkboxChiefEnable", 275, 10, 45, 17, "Enable"},
        {"StaticText", "LabelGrp", 10, 10, 30, 14, "Grp"},
        {"Choice", "ChoiceChiefGroup", 50, 10, 200, 20},
        {"StaticText", "LabelFormula", 10, 40, 30, 14, "Itm"},
        {"Choice", "ChoiceFormula", 50, 40, 270, 20},
        {"StaticText", "LabelFav", 10, 65, 30, 14, "Fav:"},
        {"Choice", "ChoiceFavorite", 50, 65, 270, 20},
        {"StaticText", "LabelQty", 10, 90, 30, 14, "Qty"},
        {"Edit", "EditChiefQTY", 50, 90, 40, 21},
        {"StaticText", "LabelMaxQty", 10, 115, 100, 14, "Max Qty:"},
        {"PushButton", "ButtonChiefMakeIt", 100, 90, 50, 20, "Make"},
        {"PushButton", "ButtonChiefStep", 100, 115, 50, 20, "Step"},
        {"PushButton", "ButtonChiefPause", 160, 90, 50, 20, "Pause"},
        {"PushButton", "ButtonADDFavorite", 160, 115, 50, 20, "Add Fav"},
        {"PushButton", "ButtonChiefAbort", 220, 90, 50, 20, "Abort"},
        {"PushButton", "ButtonDelFavorite", 220, 115, 50, 20, "Del Fav"},
        {"PushButton", "ButtonChiefAddQueue", 280, 90, 50, 20, "Add Q"},
        {"PushButton", "ButtonChiefCheck", 280, 115, 50, 20, "Check"},
        {"List", "DecalListFormula", 10, 140, 330, 130, "", {{"jcolTitlesColumn", "TextColumn"}}},
    };
    // Second inner page of the Chef notebook; its Edit and Choice controls are all bound, and the
    // labels above them are not.
    const std::vector<Item> chefOptions = {
        {"StaticText", "LabelChiefBelow", 60, 5, 40, 14, "Below"},
        {"StaticText", "LabelChiefUntil", 110, 5, 40, 14, "Until"},
        {"StaticText", "LabelChiefVIA", 160, 5, 40, 14, "VIA"},
        {"StaticText", "LabelChiefHealth", 5, 30, 40, 14, "Health"},
        {"Edit", "EditBelowHealthQTY", 60, 30, 40, 21},
        {"Edit", "EditUntilHealthQTY", 110, 30, 40, 21},
        {"Choice", "ChoiceChiefHealVia", 160, 30, 90, 20},
        {"StaticText", "LabelChiefStamina", 5, 60, 50, 14, "Stamina"},
        {"Edit", "EditBelowStaminaQTY", 60, 60, 40, 21},
        {"Edit", "EditUntilStaminaQTY", 110, 60, 40, 21},
        {"Choice", "ChoiceChiefStaminaVia", 160, 60, 90, 20},
        {"StaticText", "LabelChiefMana", 5, 90, 40, 14, "Mana"},
        {"Edit", "EditBelowManaQTY", 60, 90, 40, 21},
        {"Edit", "EditUntilManaQTY", 110, 90, 40, 21},
        {"Choice", "ChoiceChiefManaVia", 160, 90, 90, 20},
        {"StaticText", "LabelChiefRecipies", 5, 190, 60, 14, "Recipes"},
        {"PushButton", "ButtonChiefLoadXML", 70, 190, 50, 20, "Load"},
        {"PushButton", "ButtonChiefSaveXML", 130, 190, 50, 20, "Save"},
    };
    // A plain page with no inner notebook, so its items are written straight into the page's fixed
    // layout.
    const std::vector<Item> ubers = {
        {"Checkbox", "checkboxUbersEnable", 10, 30, 105, 17, "Enable"},
        {"Checkbox", "checkboxUbersMajor", 10, 60, 105, 17, "Majors Only"},
        {"Checkbox", "checkboxUbersEpic", 120, 60, 105, 17, "Epic Only"},
        {"Checkbox", "checkboxUbersLegendary", 230, 60, 105, 17, "Legendary Only"},
        {"Checkbox", "checkboxShowIDInfo", 10, 80, 105, 17, "Show Info"},
        {"Checkbox", "checkboxShowGradeInfo", 10, 100, 105, 17, "Show Grade"},
        {"Checkbox", "checkboxShowMax", 10, 120, 135, 17, "Show Max"},
        {"Checkbox", "checkboxSpam", 10, 140, 135, 17, "Suppress Spam"},
    };
    // The list's three pairs become three column children, with an icon column first, and a
    // selection in it reports a column and a row.
    const std::vector<Item> inventoryMain = {
        {"Edit", "TheInventorySearchEdit", 8, 8, 121, 21},
        {"PushButton", "buttonInventorySearch", 142, 8, 60, 20, "Search"},
        {"PushButton", "buttonInventoryInfoOnSelected", 142, 30, 60, 20, "Info"},
        {"Checkbox", "checkboxInventoryEnable", 205, 10, 70, 17, "Enable"},
        {"Checkbox", "checkboxInventoryAutoInfo", 205, 30, 70, 17, "Auto Info"},
        {"StaticText", "LabelInventoryItem", 8, 60, 150, 14, "Item click to "},
        {"Checkbox", "checkboxClickForInfo", 180, 60, 70, 17, "See Info"},
        {"Checkbox", "checkboxClickToFind", 260, 60, 70, 17, "Find"},
        {"List",
         "TheInventoryItems",
         8,
         80,
         330,
         180,
         "",
         {{"InvColIcon", "IconColumn"}, {"InvColName", "TextColumn"}, {"InvColToon", "TextColumn"}}},
    };
    // The progress control gets value 0 and maximum 100 from Control, so it starts empty.
    const std::vector<Item> inventoryOptions = {
        {"PushButton", "buttonInvUpdateFull", 8, 170, 60, 20, "Full"},
        {"PushButton", "buttonInvQuickCheck", 80, 170, 60, 20, "Quick Check"},
        {"Progress", "InventoryMeter", 8, 200, 245, 15},
    };
    // The left and top values here are positions on this page's own layout, even where they repeat
    // numbers used on the Chef page.
    const std::vector<Item> misc = {
        {"PushButton", "ButtonChiefStackIt", 280, 90, 50, 20, "Stack"},
        {"PushButton", "ButtonChiefSortSalvage", 30, 90, 70, 20, "Srt Salvage"},
        {"PushButton", "ButtonSortTornPieces", 30, 120, 70, 20, "Srt Torn"},
    };
    // Every caption here reuses one name, which is not in BoundControls, so no wrapper ever looks
    // these up. The doubled backslashes in the last literal are C++ escapes and put single
    // backslashes into the text.
    const std::vector<Item> friends = {
        {"StaticText", "LabelFriendsInfo", 5, 30, 300, 14, "Sorta helps with Friends Panel atm. :)"},
        {"StaticText", "LabelFriendsInfo", 5, 50, 300, 14, "Do /Friends  or /Friends Old   for each Toon."},
        {"StaticText", "LabelFriendsInfo", 5, 90, 300, 14, "This will create a master Friends List."},
        {"StaticText", "LabelFriendsInfo", 5, 130, 300, 14,
         "Do /Friends Load    and Master List will be added"},
        {"StaticText", "LabelFriendsInfo", 5, 150, 300, 14, "                   to your friends panel"},
        {"StaticText", "LabelFriendsInfo", 5, 190, 300, 14, "/Plimo Help is also available"},
        {"StaticText", "LabelFriendsInfo", 5, 210, 300, 14,
         "btw U can edit ..\\Program Files\\Vorda\\FriendsMasterList.txt"},
    };
    // Mixes bound checkboxes and an edit with unbound labels; the quotes in no caption here need
    // escaping, but any in future captions would be escaped.
    const std::vector<Item> huds = {
        {"Checkbox", "CheckboxRunTo", 5, 10, 60, 17, "RunTo"},
        {"Checkbox", "CheckboxAcceptGreenTextRunTo", 75, 10, 160, 17, "Accept Green Text RunTo."},
        {"StaticText", "LabelRunTo", 5, 30, 60, 14, "RunTo"},
        {"Edit", "EditRunTo", 75, 30, 100, 21},
        {"PushButton", "ButtonRunTo", 180, 30, 50, 20, "Show"},
        {"StaticText", "LabelRunToInfo", 10, 60, 375, 14,
         "In Chat can do /RunTo 23.N, 45E  to set and /RunTo to clear."},
        {"StaticText", "LabelCritters", 5, 100, 50, 14, "Critters"},
        {"Checkbox", "CheckboxCritters", 55, 100, 70, 17, "Name"},
        {"Checkbox", "CheckboxCrittersShowHealth", 115, 100, 70, 17, "Health"},
        {"Checkbox", "CheckboxCrittersShowVulns", 175, 100, 70, 17, "Vuln"},
        {"StaticText", "LabelPPL", 5, 130, 50, 14, "Fellow"},
        {"Checkbox", "CheckboxFellow", 55, 130, 105, 17, "Name"},
        {"StaticText", "LabelPPL", 5, 160, 50, 14, "People"},
        {"Checkbox", "CheckboxPPL", 55, 160, 70, 17, "Name"},
        {"Checkbox", "CheckboxPPLShowHealth", 115, 160, 70, 17, "Health"},
        {"Checkbox", "CheckboxPPLShowVulns", 175, 160, 70, 17, "Vuln"},
        {"Checkbox", "CheckboxRareBrillTimerEnable", 5, 200, 105, 17, "Rare Timer"},
    };
    // The list at the bottom has one text column and is bound, like the choice and the four edits
    // above it.
    const std::vector<Item> ties = {
        {"StaticText", "LabelPrimary", 5, 10, 60, 14, "Toon"},
        {"Choice", "ChoiceToonName", 80, 10, 200, 20},
        {"StaticText", "LabelPrimary", 5, 40, 60, 14, "Primary"},
        {"Edit", "EditPrimary", 80, 40, 200, 21},
        {"StaticText", "LabelSecondary", 5, 70, 60, 14, "Secondary"},
        {"Edit", "EditSecondary", 80, 70, 200, 21},
        {"StaticText", "LabelLS", 5, 100, 60, 14, "LS Tie"},
        {"Edit", "EditLS", 80, 100, 200, 21},
        {"StaticText", "LabelLifestone", 5, 130, 60, 14, "Lifestone"},
        {"Edit", "EditLifestone", 80, 130, 200, 21},
        {"List", "DecalListTies", 10, 170, 330, 100, "", {{"jcolTiesColumn", "TextColumn"}}},
    };

    Writer w;
    // An XML declaration comes first, then the root view element with its size and the escaped
    // version in its title; for example, version 1.2 gives title="Plimo 1.2".
    w.Line(0, "<?xml version=\"1.0\"?>");
    w.Line(0,
           "<view icon=\"11411\" title=\"" + Escape("Plimo " + version) + "\" height=\"340\" width=\"350\">");
    w.Line(1, "<control progid=\"DecalControls.FixedLayout\">");
    // The outer notebook is 340 by 300 inside a view of 350 by 340, and every top-level page is
    // written at depth 3 inside it.
    w.Line(2,
           "<control name=\"Notebook1\" progid=\"DecalControls.Notebook\" left=\"0\" top=\"0\" width=\"340\" "
           "height=\"300\">");
    // Pages appear in the outer notebook in the order of these calls.
    w.NotebookPage(3, "Chef", "Notebook1", 300, "Main", chefMain, "Options", chefOptions);
    w.Page(3, "Ubers", ubers);
    // The Inventory inner notebook is given a height of 400, more than the outer notebook's 300.
    w.NotebookPage(3, "Inventory", "Notebook2", 400, "Main", inventoryMain, "Options", inventoryOptions);
    w.Page(3, "Misc", misc);
    w.Page(3, "Friends", friends);
    w.Page(3, "Huds", huds);
    w.Page(3, "Ties", ties);
    // Closes the outer notebook, the outer layout and the view in reverse order of their opens, at
    // depths 2, 1 and 0.
    w.Line(2, "</control>");
    w.Line(1, "</control>");
    w.Line(0, "</view>");
    // Every line, including the last, ends in a newline.
    return w.out_;
}

} // namespace plimo
