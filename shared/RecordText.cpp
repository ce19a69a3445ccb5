/*
 * Builds and reads the 0xFF-delimited record texts. CleanFieldValue and CleanListLine rewrite
 * every byte that SplitRecordText or ListFieldLines would read as a terminator, count the rewrites
 * and send at most one note per value through the optional callback. ListFieldText joins cleaned
 * lines with 0xFE and ListFieldLines splits them back, so a list of cleaned lines comes back with
 * the same lines, empty ones included.
 */
#include "shared/RecordText.h"

#include "shared/PWStringList.h"
#include "shared/TextHelpers.h"

namespace shared {

std::string CleanFieldValue(std::string_view value, FieldKind kind, std::string_view record,
                            std::string_view field, const RecordRepairNote& note) {
    std::string out(value);
    // FreeText line breaks become blanks before the loop, so they are not counted and raise no
    // note; Plain and List values take the same path below and have CR and LF counted.
    if (kind == FieldKind::FreeText) out = LineBreaksToBlanks(out);
    size_t repaired = 0;
    for (char& ch : out) {
        // A 0xFE byte is left alone here; only list lines treat it as a separator.
        if (ch == kFieldEnd) {
            ch = '?';
            ++repaired;
        } else if (ch == '\r' || ch == '\n') {
            ch = ' ';
            ++repaired;
        }
    }
    // No note when nothing was replaced or no callback was given; a value with two 0xFF bytes and
    // one LF reports "3 separator byte(s) replaced".
    if (repaired > 0 && note)
        note(std::string(record) + " field " + std::string(field) + ": " + std::to_string(repaired) +
             " separator byte(s) replaced");
    return out;
}

namespace {
std::string CleanListLine(std::string_view line, const RecordRepairNote& note) {
    std::string out(line);
    size_t repaired = 0;
    for (char& ch : out) {
        // Unlike a field value, a list line also loses every 0xFE, since ListFieldLines would
        // split it there.
        if (ch == kFieldEnd || ch == kListLineEnd) {
            ch = '?';
            ++repaired;
        } else if (ch == '\r' || ch == '\n') {
            ch = ' ';
            ++repaired;
        }
    }
    if (repaired > 0 && note)
        note("List line: " + std::to_string(repaired) + " separator byte(s) replaced");
    return out;
}
} // namespace

std::vector<std::string_view> SplitRecordText(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char ch = text[i];
        if (ch == kFieldEnd || ch == '\r' || ch == '\n') {
            lines.push_back(text.substr(start, i - start));
            // CR LF is consumed as one terminator, but a 0xFF followed by CR LF ends two lines:
            // "a\xFF\r\nb" yields "a", "" and "b".
            i += (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // The views point into text, which must outlive the result; a trailing terminator adds no
    // empty last field.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string ListFieldText(const std::vector<std::string>& lines, const RecordRepairNote& note) {
    std::string out;
    for (const auto& line : lines) {
        out += CleanListLine(line, note);
        // The last line is terminated too, so ["a", ""] becomes "a\xFE\xFE" and ListFieldLines
        // gives back the same two lines.
        out += kListLineEnd;
    }
    return out;
}

std::string ListFieldText(const TPWStringList& lines, const RecordRepairNote& note) {
    return ListFieldText(lines.Keys(), note);
}

// Empty interior lines are kept; a trailing 0xFE adds no empty line and an empty field gives no
// lines.
std::vector<std::string> ListFieldLines(std::string_view field) {
    return SplitText(field, std::string_view(&kListLineEnd, 1));
}

} // namespace shared
