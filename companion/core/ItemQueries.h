#pragma once
// Lookups the main window's pages and the inventory viewer share, on the main data module's connection.
// Every value is a bound parameter; each catches its own errors and answers nothing or an empty list.
#include <optional>
#include <string>
#include <vector>

#include "companion/core/db/FbConnection.h"
#include "shared/InventoryInfo.h"

namespace lodemere {

// Texts of the drop-downs that mean "nothing chosen".
inline constexpr const char* kPickAServer = "Pick a Server";
inline constexpr const char* kPickAToon = "Pick a Toon";
inline constexpr const char* kPickServerFirst = "Err you need to pick a server first";
// True for "All", "Pick a Server", "Pick a Toon" and blank.
bool IsNoChoice(const std::string& text);

// The item of an INVENTORY row by its ID, or by server and GUID.
std::optional<shared::InventoryInfo> ReadItemById(db::FbConnection& connection, const std::string& id);
std::optional<shared::InventoryInfo> ReadItemByGuid(db::FbConnection& connection, const std::string& server,
                                                    const std::string& guid);
// The comment of an item (ItemComments by server and GUID), empty when none.
std::string ReadItemComment(db::FbConnection& connection, const std::string& server, const std::string& guid);
// Stores the comment of an item (updating its row or adding one); false on error.
bool SaveItemComment(db::FbConnection& connection, const std::string& server, const std::string& guid,
                     const std::string& comment);

// "Select Distinct Server FROM Inventory order by Server".
std::vector<std::string> ServerNames(db::FbConnection& connection);
// The characters of a server from TOONS, sorted.
std::vector<std::string> ToonNames(db::FbConnection& connection, const std::string& server);
// The chest names of a server ("Select Distinct chest FROM Inventory where Server=:Server and chest>''").
std::vector<std::string> ChestNames(db::FbConnection& connection, const std::string& server);
// The free pack slots of a character (key server + "-" + character): 102 plus 24 per carried pack, less the
// items carried in packs that are neither worn, packs nor foci. Empty when the character has no row.
std::string FreeSpace(db::FbConnection& connection, const std::string& key);

} // namespace lodemere
