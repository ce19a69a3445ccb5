// Build-time tool: turns the vocabulary data file (Vocabulary.tsv) into VerbageTables.cpp, the compiled
// tables behind TVerbageClass. The data file is the only place the game's words are written down.
//
//   GenerateVerbageTables <Vocabulary.tsv> <VerbageTables.cpp>
//
// Every line is "table<TAB>number<TAB>text", augmentation lines add "<TAB>description<TAB>yes|no";
// lines starting with '#' and empty lines are skipped. The tool refuses unknown tables, malformed
// numbers, numbers out of ascending order and object classes whose number is not their position,
// so a damaged data file fails the build instead of producing wrong lookups.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Entry {
    long number = 0;
    std::vector<std::string> fields; // text, then description and flag for augmentations
};

// Table name in the data file -> the accessor it becomes.
const std::vector<std::pair<std::string, std::string>> kTables = {
    {"slayer", "SlayerTable"},           {"race", "RaceTable"},         {"mastery", "MasteryTable"},
    {"objectclass", "ObjectClassTable"}, {"material", "MaterialTable"}, {"skill", "SkillTable"},
    {"attribute", "AttributeTable"},     {"lootset", "LootSetTable"},   {"title", "TitleTable"},
};

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        auto tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return parts;
        start = tab + 1;
    }
}

// A C++ string literal holding exactly the bytes of text; bytes outside printable ASCII become
// three-digit octal escapes, which cannot swallow a following digit.
std::string Literal(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f || c == '?') { // '?' too: no trigraph can form
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

[[noreturn]] void Fail(const std::string& file, int line, const std::string& why) {
    std::cerr << file << ":" << line << ": " << why << "\n";
    std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: GenerateVerbageTables <Vocabulary.tsv> <VerbageTables.cpp>\n";
        return 2;
    }
    const std::string inName = argv[1];
    std::ifstream in(inName, std::ios::binary);
    if (!in) Fail(inName, 0, "cannot open");

    std::map<std::string, std::vector<Entry>> tables;
    std::vector<Entry> augmentations;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto parts = SplitTabs(line);
        const std::string& table = parts[0];
        const bool isAug = table == "augmentation";
        bool known = isAug;
        for (const auto& t : kTables)
            known = known || t.first == table;
        if (!known) Fail(inName, lineNo, "unknown table '" + table + "'");
        if (parts.size() != (isAug ? 5u : 3u)) Fail(inName, lineNo, "wrong number of fields");
        if (isAug && parts[4] != "yes" && parts[4] != "no") Fail(inName, lineNo, "flag must be yes or no");

        Entry e;
        std::size_t used = 0;
        try {
            e.number = std::stol(parts[1], &used);
        } catch (...) {
            used = 0;
        }
        if (used == 0 || used != parts[1].size()) Fail(inName, lineNo, "bad number '" + parts[1] + "'");
        e.fields.assign(parts.begin() + 2, parts.end());

        auto& list = isAug ? augmentations : tables[table];
        if (!list.empty() && list.back().number >= e.number)
            Fail(inName, lineNo, "numbers of a table must ascend");
        if (table == "objectclass" && e.number != static_cast<long>(list.size()))
            Fail(inName, lineNo, "object class numbers must be their positions from 0");
        list.push_back(std::move(e));
    }

    std::ostringstream out;
    out << "// Generated from "
        << "Vocabulary.tsv by GenerateVerbageTables; do not edit.\n"
        << "#include \"plugin/items/VerbageTables.h\"\n\n"
        << "namespace plimo::vocabulary {\n\nnamespace {\n\n";
    for (const auto& [name, accessor] : kTables) {
        const auto& list = tables[name];
        if (list.empty()) Fail(inName, lineNo, "table '" + name + "' is empty");
        out << "constexpr NumberedText k" << accessor << "[] = {\n";
        for (const auto& e : list)
            out << "    {" << e.number << ", " << Literal(e.fields[0]) << "},\n";
        out << "};\n\n";
    }
    if (augmentations.empty()) Fail(inName, lineNo, "augmentation table is empty");
    out << "constexpr AugmentationEntry kAugmentationTable[] = {\n";
    for (const auto& e : augmentations)
        out << "    {" << e.number << ", " << Literal(e.fields[0]) << ", " << Literal(e.fields[1]) << ", "
            << (e.fields[2] == "yes" ? "true" : "false") << "},\n";
    out << "};\n\n} // namespace\n\n";
    for (const auto& [name, accessor] : kTables)
        out << "std::span<const NumberedText> " << accessor << "() { return k" << accessor << "; }\n";
    out << "std::span<const AugmentationEntry> AugmentationTable() { return kAugmentationTable; }\n\n"
        << "} // namespace plimo::vocabulary\n";

    const std::string text = out.str();
    const std::string tmp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        o << text;
        if (!o) Fail(tmp, 0, "cannot write");
    }
    if (std::rename(tmp.c_str(), argv[2]) != 0) Fail(argv[2], 0, "cannot replace");
    return 0;
}
