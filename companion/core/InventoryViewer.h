#pragma once
// What lies beneath an inventory viewer window: one pack of one character, the items a character wears, or
// the contents of a storage chest, laid out as the game lays out a pack (six items a row), with the selected
// item and its comment. Comments are read and saved under the viewer's own server.
#include <optional>
#include <string>
#include <vector>

#include "companion/core/db/FbConnection.h"
#include "shared/InventoryInfo.h"

namespace lodemere {

struct TViewerEntry {
    int seq = 0;
    int icon = 0, outline = 0, underlay = 0, overlay = 0;
    int itemClass = -1, material = 0; // the picture for an icon without one: the class's glyph, coloured
    std::string guid, name, equippedSlots, idTime;
};

class TInventoryViewer {
public:
    static constexpr int kColumns = 7; // column 0: the row number; 1 to 6: items
    static constexpr int kItemColumns = 6;
    static constexpr int kMinRows = 20;
    static constexpr const char* kChestPrefix = "Chest ";

    explicit TInventoryViewer(db::FbConnection& connection) : connection_(connection) {}

    // Opens on a character's worn items (pack 0, wearing) with nothing selected.
    void ShowViewer(const std::string& server, const std::string& name);
    // The name box: a character or "Chest " + a chest name. A chest shows its "Main" view.
    void ChooseName(const std::string& name);
    // "Main" (0), "Pack 1" to "Pack 9"; "Wearing".
    void ChoosePack(int pack);
    void ChooseWearing();
    // Reads the items again ("Refresh"); false when the read failed (what was read stays).
    bool LoadItems();

    const std::string& Server() const { return server_; }
    const std::string& Name() const { return name_; }
    int Pack() const { return pack_; }
    bool Wearing() const { return wearing_; }
    bool IsChest() const;
    const std::vector<TViewerEntry>& Entries() const { return entries_; }
    // ContainerSlot as three digits, GUID, item name, icon and identify time per item, sorted.
    const std::vector<std::string>& MemoLines() const { return memo_; }
    // The name box's choices: the server's characters, then "Chest " + each of its chests.
    std::vector<std::string> NameChoices();
    // "FreeSpace= " + the character's free pack slots.
    std::string FreeSpaceText();

    // ---- the grid: 7 columns, at least 20 rows and as many as the items need
    int RowCount() const;
    // The entry of a cell (column c of row r holds entry c + r * 6 - 1), or -1 for column 0 and empty cells.
    int EntryAt(int column, int row) const;

    // ---- selection and comment
    // Selects the item of a cell (saving the comment of the item selected before when it was changed);
    // false for a cell without an item (the selection stays as it was).
    bool Select(int column, int row);
    int Selected() const { return selected_; }
    const std::string& SelectedName() const;
    const std::string& Comment() const { return comment_; }
    void EditComment(const std::string& text);
    // Leaving the comment box: saves it when it was changed.
    bool SaveComment();
    // The selected item's stored record, for the item information window.
    std::optional<shared::InventoryInfo> SelectedItem();

private:
    db::FbConnection& connection_;
    std::string server_;
    std::string name_;
    int pack_ = 0;
    bool wearing_ = true;
    std::vector<TViewerEntry> entries_;
    std::vector<std::string> memo_;
    int selected_ = -1;
    std::string comment_;
    bool commentChanged_ = false;
};

} // namespace lodemere
