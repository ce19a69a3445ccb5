#pragma once
// Helpers for the record texts that cross between the deliverables: every field followed by the byte
// 0xFF, list fields made of lines each followed by the byte 0xFE, no header and no escaping.
// Because nothing is escaped, a value must never hold a byte that ends a field when read back (0xFF, CR,
// LF) and a list line never a 0xFE; the builders replace such bytes (0xFF and 0xFE by "?", CR and LF by a
// blank) and report where. A 0xFE elsewhere is an ordinary letter and stays.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace shared {

class TPWStringList;

inline constexpr char kFieldEnd = '\xFF';
inline constexpr char kListLineEnd = '\xFE';

// Receives one line per field a builder had to repair, for the caller's log.
using RecordRepairNote = std::function<void(const std::string& line)>;

// How a field's value is made safe for the text form.
enum class FieldKind : unsigned char {
    Plain,    // any CR, LF or 0xFF is repaired and reported
    FreeText, // CR and LF become blanks as a matter of course (LineBreaksToBlanks); 0xFF is repaired
    List,     // lines joined by 0xFE (ListFieldText); CR, LF and 0xFF are repaired
};

// The value as the text form carries it. `record` and `field` name it in the repair note.
std::string CleanFieldValue(std::string_view value, FieldKind kind, std::string_view record,
                            std::string_view field, const RecordRepairNote& note);

// The fields of a record text. The text is read as its receiver always read it: every 0xFF is a line
// end like CR LF, and CR, LF or CR LF also end a line; a last line without terminator counts.
std::vector<std::string_view> SplitRecordText(std::string_view text);

// A list field from its lines: every line followed by 0xFE (no lines: an empty text). Line bytes that
// would break the field or the record are repaired and reported.
std::string ListFieldText(const std::vector<std::string>& lines, const RecordRepairNote& note = {});
std::string ListFieldText(const TPWStringList& lines, const RecordRepairNote& note = {});
// The lines of a list field (a last line without 0xFE counts; no empty last line is made up).
std::vector<std::string> ListFieldLines(std::string_view field);

} // namespace shared
