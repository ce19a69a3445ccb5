#pragma once
// The comparisons the string lists sort and search with. Texts are Windows-1252 bytes.
#include <string_view>

namespace shared {

// Folds one Windows-1252 byte to lower case (ASCII and the accented letters of the code page).
unsigned char FoldCase(unsigned char c);

// The list's locale comparison, case ignored: hyphen and apostrophe weigh nothing at first, as in a
// word sort, and only break ties; so "co-op" sorts next to "coop". Zero only for texts equal but for case.
int LocaleCompareText(std::string_view a, std::string_view b);

// The string-sort rule: hyphen and apostrophe are ordinary symbols. With case significant, texts that
// differ only in case put lower case first.
int StringSortCompare(std::string_view a, std::string_view b, bool ignoreCase);

// Byte by byte; a text sorts before every longer text that begins with it.
int OrdinalCompare(std::string_view a, std::string_view b);

} // namespace shared
