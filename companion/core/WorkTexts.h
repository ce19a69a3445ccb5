#pragma once
// Texts the work thread builds for the plugins and for files: the item information of an item (answer
// 25), the modifier form of the values in it, and the lines of a character's augmentation dump.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/items/VerbageClass.h"
#include "shared/InventoryInfo.h"

namespace lodemere {

// How long a line of the activity log may be, and how much of a received message's text it shows.
inline constexpr size_t kLogLineBytes = 4096;
inline constexpr size_t kLoggedTextBytes = 1000;

// The text as the log shows it: at most `limit` bytes, and when cut, " ... (N bytes)" after them.
std::string CutForLog(std::string_view text, size_t limit = kLoggedTextBytes);

// "0" for "NM", "1" and blanks; (v - 1) * 100 for values starting with "1" or "2", else v * 100, as
// "##.0" ("0" for negatives and ".0"); "Tilt" + the value when it is not a number.
std::string ModifierText(const std::string& value);

// The lines of an item's information: section heads start with ">", values with blanks.
std::vector<std::string> ItemInformationSections(const shared::InventoryInfo& item, const std::string& comment,
                                                 const plimo::TVerbageClass& verbage);
// The same lines as the plugin's panel shows them, word-wrapped at 50 columns.
std::vector<std::string> ItemInformationLines(const shared::InventoryInfo& item, const std::string& comment,
                                              const plimo::TVerbageClass& verbage);

struct TAugmentationDump {
    std::vector<std::string> lines;  // sorted
    std::string character;           // the last character named in the dump, else the one given
};
// Reads the line pairs of a character dump: augmentation values 1 to 10 become lines of the key as 3 hex
// digits, the value and the vocabulary's name and description.
TAugmentationDump ReadAugmentationDump(const std::vector<std::string>& lines, const std::string& character,
                                       const plimo::TVerbageClass& verbage);

} // namespace lodemere
