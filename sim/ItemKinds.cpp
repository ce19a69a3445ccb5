/*
 * Parses the tab-separated item kind table built into the program into item rows and named
 * material groups, throwing std::runtime_error that names the line of the first damaged one. The
 * constructor reads the lines in order and fills rows_ and materials_. Once every line is read, it
 * checks that each row's material group exists and indexes the rows by kind word. ItemKinds()
 * parses the table once on first use, and Kind, Find and Materials answer lookups against that one
 * table.
 */
#include "sim/ItemKinds.h"

#include <stdexcept>

#include "shared/TextHelpers.h"

namespace plm_embedded {
extern const char ItemKinds[];
extern const unsigned long ItemKinds_size;
} // namespace plm_embedded

namespace acsim {

namespace {
// Every parse error goes through here, so each message starts with the table name and the 1-based
// line number.
[[noreturn]] void Fail(int line, const std::string& why) {
    throw std::runtime_error("ItemKinds.tsv:" + std::to_string(line) + ": " + why);
}

// A decimal or 0x-prefixed number filling the whole field.
int64_t Number(const std::string& text, int line, const char* field) {
    try {
        size_t used = 0;
        // Base 0 lets the text be decimal or 0x-prefixed hex. The used count rejects trailing
        // text: "12x" stops at used 2 and fails, and empty text throws and is caught, so both end
        // in Fail.
        const long long n = std::stoll(text, &used, 0);
        if (used == text.size()) return n;
    } catch (const std::exception&) {
    }
    Fail(line, std::string(field) + " is not a number: \"" + text + "\"");
}

std::optional<int64_t> Optional(const std::string& text, int line, const char* field) {
    // "-" marks a field left blank; any other text must be a whole number, or the row fails.
    if (text == "-") return std::nullopt;
    return Number(text, line, field);
}

std::vector<int32_t> NumberList(const std::string& text, int line, const char* field) {
    std::vector<int32_t> out;
    for (const auto& part : shared::SplitText(text, ","))
        out.push_back(static_cast<int32_t>(Number(part, line, field)));
    if (out.empty()) Fail(line, std::string(field) + " is empty");
    return out;
}
} // namespace

ItemKindTable::ItemKindTable(std::string_view text) {
    int lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Moving past the newline ends the loop after a last line that has no newline.
        start = end + 1;
        ++lineNumber;
        // Dropping a trailing CR lets CRLF text parse the same as LF text.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const auto f = shared::SplitText(line, "\t");
        if (f[0] == "materials") {
            if (f.size() != 3) Fail(lineNumber, "a materials line has 3 fields");
            materials_[f[1]] = NumberList(f[2], lineNumber, "material");
        } else if (f[0] == "item") {
            if (f.size() != 14)
                Fail(lineNumber, "an item line has 14 fields, this one " + std::to_string(f.size()));
            ItemKindRow r;
            r.line = lineNumber;
            r.kind = f[1];
            r.name = f[2];
            if (r.kind.empty() || r.name.empty()) Fail(lineNumber, "a row needs a kind and a name");
            r.objectClass = static_cast<int>(Number(f[3], lineNumber, "class"));
            r.icons = NumberList(f[4], lineNumber, "icon");
            if (f[5] != "-") {
                // A field of digits only is a single material id; anything else is taken as a
                // group name, which is checked against materials_ after all lines are read.
                if (f[5].find_first_not_of("0123456789") == std::string::npos)
                    r.material = static_cast<int32_t>(Number(f[5], lineNumber, "material"));
                else
                    r.materialGroup = f[5];
            }
            // A blank stack field gives 0, which the row's Stackable() reads as not stackable.
            r.stackMax = Optional(f[6], lineNumber, "stack").value_or(0);
            r.value = Optional(f[7], lineNumber, "value");
            r.burden = Optional(f[8], lineNumber, "burden");
            r.skill = static_cast<int>(Optional(f[9], lineNumber, "skill").value_or(0));
            r.mastery = static_cast<int>(Optional(f[10], lineNumber, "mastery").value_or(0));
            r.slots = Optional(f[11], lineNumber, "slots").value_or(0);
            r.coverage = Optional(f[12], lineNumber, "coverage").value_or(0);
            r.ammo = static_cast<int>(Optional(f[13], lineNumber, "ammo").value_or(0));
            rows_.push_back(std::move(r));
        } else {
            Fail(lineNumber, "unknown table \"" + f[0] + "\"");
        }
    }
    // Pointers into rows_ are taken only after the last push_back, because an earlier growth could
    // move the rows. Checking here also lets a materials line come after the rows that use it.
    for (const auto& r : rows_) {
        if (!r.materialGroup.empty() && materials_.count(r.materialGroup) == 0)
            Fail(r.line, "no materials line for the group \"" + r.materialGroup + "\"");
        byKind_[r.kind].push_back(&r);
    }
}

const std::vector<const ItemKindRow*>& ItemKindTable::Kind(const std::string& kind) const {
    // A static empty vector keeps the returned reference valid for kinds the table lacks.
    static const std::vector<const ItemKindRow*> none;
    const auto it = byKind_.find(kind);
    return it == byKind_.end() ? none : it->second;
}

const ItemKindRow* ItemKindTable::Find(const std::string& kind, const std::string& name) const {
    // Searches in table order, so the first row with that name wins if a name repeats.
    for (const auto* r : Kind(kind))
        if (r->name == name) return r;
    return nullptr;
}

const std::vector<int32_t>& ItemKindTable::Materials(const std::string& group) const {
    const auto it = materials_.find(group);
    if (it == materials_.end()) throw std::runtime_error("no material group \"" + group + "\"");
    return it->second;
}

const ItemKindTable& ItemKinds() {
    // The table is parsed on the first call only; if parsing throws, the exception reaches the
    // caller and the next call parses again.
    static const ItemKindTable table(std::string_view(plm_embedded::ItemKinds, plm_embedded::ItemKinds_size));
    return table;
}

} // namespace acsim
