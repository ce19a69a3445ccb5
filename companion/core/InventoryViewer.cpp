/*
 * Backs an inventory viewer window over one server. ShowViewer sets the server and name and loads
 * the items. The Choose methods switch the name, the pack or the worn items, each first saving a
 * changed comment. LoadItems then rebuilds the entries and memo lines from a read-only query
 * chosen by chest, worn or pack mode. The grid maps cells to entry indexes, six per row, and
 * Select, EditComment and SaveComment track the selected entry's comment, writing it only when it
 * was edited.
 */
#include "companion/core/InventoryViewer.h"

#include <algorithm>
#include <memory>

#include "companion/core/ItemQueries.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "shared/TextHelpers.h"

namespace lodemere {

namespace {
// Ends with "where " so each query appends only its condition and ordering.
constexpr const char* kColumnsSql =
    "Select "
    "ItemName,MaterialName,EQUIPPEDSLOTS,ICon,IconOutLine,IconUnderLay,IconOverLay,IDTIME,GUID,CONTAINERSLOT,"
    "ItemClass,MaterialID FROM inventory where ";
// Packs (and storage chests) and foci hold items; they are not shown as items.
constexpr int kContainerClass = 10;
// Compared with each row's ItemClass; a row of either class is skipped.
constexpr int kFociClass = 38;
} // namespace

bool TInventoryViewer::IsChest() const {
    // A name such as "Chest Vault" selects chest mode, and the chest's own name is what follows
    // the prefix.
    return shared::StartsWithText(kChestPrefix, name_);
}

void TInventoryViewer::ShowViewer(const std::string& server, const std::string& name) {
    server_ = server;
    name_ = name;
    // Opening does not save a pending comment; ChooseName, ChoosePack, ChooseWearing and Select do
    // that first.
    pack_ = 0;
    wearing_ = true;
    selected_ = -1;
    comment_.clear();
    commentChanged_ = false;
    LoadItems();
}

void TInventoryViewer::ChooseName(const std::string& name) {
    SaveComment();
    name_ = name;
    selected_ = -1;
    comment_.clear();
    // A character keeps its current pack or worn choice; only a chest is reset to its main view.
    if (IsChest()) {
        pack_ = 0;
        wearing_ = false;
    }
    LoadItems();
}

void TInventoryViewer::ChoosePack(int pack) {
    SaveComment();
    pack_ = pack;
    wearing_ = false;
    selected_ = -1;
    comment_.clear();
    LoadItems();
}

void TInventoryViewer::ChooseWearing() {
    SaveComment();
    pack_ = 0;
    wearing_ = true;
    selected_ = -1;
    comment_.clear();
    LoadItems();
}

bool TInventoryViewer::LoadItems() {
    entries_.clear();
    // Both are cleared before the query, so after a failure they hold only the rows read before
    // the error.
    memo_.clear();
    try {
        db::FbTransaction tx(connection_, db::TxMode::ReadOnly);
        std::unique_ptr<db::FbStatement> st;
        if (IsChest()) {
            // With "Chest Vault" the bound chest name is "Vault".
            const std::string chest = name_.substr(std::string(kChestPrefix).size());
            if (!wearing_ && pack_ == 0) {
                // The chest's main view shows every item in it, whatever pack of the chest holds it.
                st = std::make_unique<db::FbStatement>(
                    tx, std::string(kColumnsSql) +
                            "Server=:Server and Chest=:Chest Order by Container,Containerslot");
            } else {
                st = std::make_unique<db::FbStatement>(
                    tx, std::string(kColumnsSql) + "Server=:Server and Chest=:Chest and Pack=:Pack Order by "
                                                   "Container,Containerslot");
                // The bound pack is -99 when wearing is chosen, -11 for pack 1, and the pack
                // number otherwise.
                st->SetInt64("Pack", wearing_ ? -99 : pack_ == 1 ? -11 : pack_);
            }
            st->SetText("Server", server_);
            st->SetText("Chest", chest);
        } else if (wearing_) {
            st = std::make_unique<db::FbStatement>(
                tx, std::string(kColumnsSql) +
                        "InvToonName=:InvToonName and (EQUIPPEDSLOTS>0 or CONTAINERSLOT=-1) "
                        " and Chest='' Order by Containerslot");
            // The holder key is the server, a dash and the name: server "A" and name "B" give
            // "A-B".
            st->SetText("InvToonName", server_ + "-" + name_);
        } else {
            st = std::make_unique<db::FbStatement>(
                tx, std::string(kColumnsSql) +
                        "InvToonName=:InvToonName and EQUIPPEDSLOTS=0 and Containerslot<>-1 "
                        "and Pack=:Pack and Chest='' Order by Containerslot");
            st->SetText("InvToonName", server_ + "-" + name_);
            st->SetInt64("Pack", pack_);
        }
        db::FbCursor cur = st->Open();
        while (cur.Next()) {
            const auto itemClass = cur.Int64("ItemClass", -1);
            // A row of these classes is skipped before seq is taken, so seq is the entry's index
            // in entries_, not its row position.
            if (itemClass == kContainerClass || itemClass == kFociClass) continue;
            TViewerEntry e;
            e.seq = static_cast<int>(entries_.size());
            e.icon = static_cast<int>(cur.Int64("ICon"));
            e.outline = static_cast<int>(cur.Int64("IconOutLine"));
            e.underlay = static_cast<int>(cur.Int64("IconUnderLay"));
            e.overlay = static_cast<int>(cur.Int64("IconOverLay"));
            e.itemClass = static_cast<int>(itemClass);
            e.material = static_cast<int>(cur.Int64("MaterialID"));
            e.guid = cur.Text("GUID");
            const std::string material = shared::Trim(cur.Text("MaterialName"));
            const std::string itemName = cur.Text("ItemName");
            e.name = shared::ShownItemName(material, itemName);
            e.equippedSlots = cur.Text("EQUIPPEDSLOTS");
            e.idTime = cur.Text("IDTIME");
            // The slot is padded to three digits so the later string sort puts slot 7 ("007")
            // before slot 12 ("012").
            memo_.push_back(shared::PadLeft(cur.Text("CONTAINERSLOT"), 3, '0') + ", " + e.guid + ", " +
                            itemName + ", " + cur.Text("ICon") + ", " + e.idTime);
            entries_.push_back(std::move(e));
        }
    } catch (const std::exception& e) {
        connection_.WriteLog(std::string("Inventory viewer: ") + e.what());
        // Sorting on failure too keeps the partial memo in the same order as a complete one.
        std::sort(memo_.begin(), memo_.end());
        return false;
    }
    std::sort(memo_.begin(), memo_.end());
    return true;
}

std::vector<std::string> TInventoryViewer::NameChoices() {
    // Without a chosen server the list holds only the prompt text.
    if (IsNoChoice(server_)) return {kPickServerFirst};
    std::vector<std::string> out = ToonNames(connection_, server_);
    for (const auto& chest : ChestNames(connection_, server_))
        out.push_back(kChestPrefix + chest);
    return out;
}

std::string TInventoryViewer::FreeSpaceText() {
    return "FreeSpace= " + FreeSpace(connection_, server_ + "-" + name_);
}

int TInventoryViewer::RowCount() const {
    // The row count is the number of entries divided by six, rounded up, but at least kMinRows:
    // 125 entries need 21 rows, and 13 entries still get 20.
    const int needed = static_cast<int>((entries_.size() + kItemColumns - 1) / kItemColumns);
    return std::max(kMinRows, needed);
}

int TInventoryViewer::EntryAt(int column, int row) const {
    if (column < 1 || column > kItemColumns || row < 0) return -1;
    // Column 3 of row 2 gives 3 + 12 - 1 = 14; an index past the last entry is an empty cell.
    const int index = column + row * kItemColumns - 1;
    return index < static_cast<int>(entries_.size()) ? index : -1;
}

bool TInventoryViewer::Select(int column, int row) {
    const int index = EntryAt(column, row);
    if (index < 0) return false;
    // The previous item's changed comment is saved before the selection moves, and only when the
    // new cell holds an item.
    SaveComment();
    selected_ = index;
    comment_ = ReadItemComment(connection_, server_, entries_[static_cast<size_t>(index)].guid);
    commentChanged_ = false;
    return true;
}

const std::string& TInventoryViewer::SelectedName() const {
    static const std::string none;
    // A static empty string keeps the returned reference valid when nothing is selected.
    return selected_ < 0 ? none : entries_[static_cast<size_t>(selected_)].name;
}

void TInventoryViewer::EditComment(const std::string& text) {
    // Setting the same text again leaves the changed flag as it was.
    if (text == comment_) return;
    comment_ = text;
    commentChanged_ = true;
}

bool TInventoryViewer::SaveComment() {
    // The range check also covers a selection left over when a reload returns fewer entries.
    if (!commentChanged_ || selected_ < 0 || selected_ >= static_cast<int>(entries_.size())) return false;
    // The flag is cleared before writing, so a second call does nothing until the next edit,
    // whatever the save returns.
    commentChanged_ = false;
    return SaveItemComment(connection_, server_, entries_[static_cast<size_t>(selected_)].guid, comment_);
}

std::optional<shared::InventoryInfo> TInventoryViewer::SelectedItem() {
    if (selected_ < 0) return std::nullopt;
    // The record is read fresh from the database by the selected entry's GUID on the viewer's
    // server.
    return ReadItemByGuid(connection_, server_, entries_[static_cast<size_t>(selected_)].guid);
}

} // namespace lodemere
