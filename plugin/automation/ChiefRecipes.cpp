/*
 * Reads and writes the crafter's recipe file as lines of simple tags, one field per line inside
 * "<formula>" blocks. Parsing drops repeats by an uppercase identity and puts blank products and
 * groups under "empty". Writing orders the rows by group and then by product, through the same
 * group and product listings the panel uses. A second reader merges recipe lines from a category
 * and attribute format into existing rows, matched by source and destination. IsTool tells tool
 * names by uppercase substring.
 */
#include "plugin/automation/ChiefRecipes.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "shared/Collation.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace {

// The row's fields by their tags in the file, in the order a row is written.
struct TField {
    const char* Tag;
    // A pointer to the row's string member, so one table both reads and writes every field.
    std::string TRecipeRow::*Member;
};
// The order here fixes both the field order of written rows and which tag a line is checked
// against first.
constexpr TField kFields[] = {
    {"Make", &TRecipeRow::Make},       {"Src", &TRecipeRow::Src},
    {"Dest", &TRecipeRow::Dest},       {"GroupName", &TRecipeRow::GroupName},
    {"Skill", &TRecipeRow::Skill},     {"SkillLevel", &TRecipeRow::SkillLevel},
    {"diff", &TRecipeRow::Diff},       {"Health", &TRecipeRow::Health},
    {"Mana", &TRecipeRow::Mana},       {"quantity", &TRecipeRow::Quantity},
    {"SrcType", &TRecipeRow::SrcType}, {"DestType", &TRecipeRow::DestType},
};

// The text between the first ">" and the first "</" of the line; blank when either is missing.
std::string ElementText(const std::string& line) {
    const size_t open = line.find('>');
    const size_t close = line.find("</");
    // "<Make>Bread</Make>" gives "Bread"; a line without ">" or "</", or with "</" before the
    // first ">", gives blank.
    if (open == std::string::npos || close == std::string::npos || close < open + 1) return {};
    return line.substr(open + 1, close - open - 1);
}

bool LessText(const std::string& a, const std::string& b) {
    return shared::LocaleCompareText(a, b) < 0;
}

// Distinct texts, sorted with case ignored.
std::vector<std::string> SortedDistinct(std::vector<std::string> texts) {
    // Exact sorting and unique drop only exact repeats, so "Apple" and "apple" both stay. The
    // stable, case-ignoring sort then keeps their exact order among ties.
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    std::stable_sort(texts.begin(), texts.end(), LessText);
    return texts;
}

bool NameCharacter(char c) {
    // Characters that may sit inside an attribute name, used to reject a match that is only the
    // tail of a longer name.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == ':' || c == '.';
}

} // namespace

std::string RecipeIdentity(const TRecipeRow& row) {
    // The identity is case-insensitive on all four fields; group "Food", make "Bread", source
    // "Flour" and destination "Water" give "FOOD|BREAD|FLOUR|WATER".
    return shared::UpperAscii(row.GroupName) + "|" + shared::UpperAscii(row.Make) + "|" +
           shared::UpperAscii(row.Src) + "|" + shared::UpperAscii(row.Dest);
}

TRecipeFile ParseRecipeText(std::string_view text) {
    TRecipeFile file;
    std::set<std::string> seen;
    TRecipeRow row;
    bool inRow = false;
    for (const std::string& raw : shared::SplitLines(text)) {
        const std::string line = shared::Trim(raw);
        if (shared::StartsWithText("<formula>", line)) {
            row = {};
            inRow = true;
            continue;
        }
        // Lines outside a formula block are ignored.
        if (!inRow) continue;
        if (shared::StartsWithText("</formula>", line)) {
            inRow = false;
            const std::string identity = RecipeIdentity(row);
            // The first row with an identity wins and later ones are only reported. The identity
            // is taken before blanks become "empty", so blank and "empty" groups differ.
            if (!seen.insert(identity).second) {
                file.Duplicates.push_back(identity);
                continue;
            }
            if (shared::IsBlank(row.Make)) row.Make = "empty";
            if (shared::IsBlank(row.GroupName)) row.GroupName = "empty";
            // Count is reset for every row read.
            row.Count = "0";
            file.Rows.push_back(row);
            continue;
        }
        // A tag includes its ">", so "<Src>" never takes a "<SrcType>" line.
        const TField* match = nullptr;
        for (const TField& field : kFields)
            if (match == nullptr && shared::StartsWithText(std::string("<") + field.Tag + ">", line))
                match = &field;
        // Unknown tags are ignored, and a repeated tag overwrites the earlier value.
        if (match != nullptr) row.*(match->Member) = ElementText(line);
    }
    return file;
}

std::string RecipeFileText(const std::vector<TRecipeRow>& rows, size_t* written) {
    std::string out = "<Plimo>\r\n<formulas>\r\n";
    // Rows are matched by product name in any group, so a product found under two groups is
    // written under the first; done stops it being written twice.
    std::vector<bool> done(rows.size(), false);
    size_t count = 0;
    for (const std::string& group : RecipeGroups(rows)) {
        for (const std::string& product : SortedDistinct(RecipeProductsInGroup(rows, group))) {
            for (size_t i = 0; i < rows.size(); ++i) {
                if (done[i] || rows[i].Make != product) continue;
                done[i] = true;
                ++count;
                out += "   <formula>\r\n";
                for (const TField& field : kFields)
                    out += std::string("      <") + field.Tag + ">" + rows[i].*(field.Member) + "</" +
                           field.Tag + ">\r\n";
                out += "   </formula>\r\n";
            }
        }
    }
    out += "</formulas>\r\n</Plimo>\r\n";
    // written is optional and receives the number of rows written.
    if (written != nullptr) *written = count;
    return out;
}

std::vector<std::string> RecipeGroups(const std::vector<TRecipeRow>& rows) {
    std::vector<std::string> groups;
    for (const auto& row : rows)
        groups.push_back(row.GroupName);
    return SortedDistinct(groups);
}

std::vector<std::string> RecipeProductsInGroup(const std::vector<TRecipeRow>& rows,
                                               const std::string& group) {
    std::vector<std::string> products;
    for (const auto& row : rows)
        if (row.GroupName == group) products.push_back(row.Make);
    // The products of a group are not made distinct here; a product made several ways appears once
    // per row.
    std::stable_sort(products.begin(), products.end(), LessText);
    return products;
}

std::string AttributeValue(std::string_view line, std::string_view name) {
    const std::string key = std::string(name) + "=\"";
    for (size_t at = line.find(key); at != std::string_view::npos; at = line.find(key, at + 1)) {
        // Looking for name in `skillname="a" name="b"` skips the first hit, because "l" precedes
        // it, and returns b.
        if (at > 0 && NameCharacter(line[at - 1])) continue;
        const size_t start = at + key.size();
        // A value with no closing quote runs to the end of the line.
        const size_t end = line.find('"', start);
        return std::string(
            line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    }
    // An absent attribute gives blank.
    return {};
}

int ImportRecipeText(std::string_view text, std::vector<TRecipeRow>& rows, std::vector<std::string>& report) {
    std::string category;
    bool display = false;
    int recipes = 0;
    // lineNumber starts at -1 so that the first line reported is 0.
    int lineNumber = -1;
    for (const std::string& raw : shared::SplitLines(text)) {
        ++lineNumber;
        const std::string line = shared::Trim(raw);
        if (shared::StartsWithText("<Category name=", line)) {
            category = AttributeValue(line, "name");
            // Each category line sets the group and the display flag for the recipe lines after
            // it.
            display = shared::SameText(AttributeValue(line, "display"), "True");
            continue;
        }
        if (!shared::StartsWithText("<Recipe name", line)) continue;
        ++recipes;
        const std::string product = AttributeValue(line, "name"), use = AttributeValue(line, "use"),
                          on = AttributeValue(line, "on"), skill = AttributeValue(line, "skill"),
                          diff = AttributeValue(line, "diff");
        // Categories not displayed get a "z" prefix on their group, for example "Cooking" becomes
        // "zCooking".
        const std::string group = display ? category : "z" + category;
        bool merged = false;
        // Every row with the same source and destination is updated, not only the first. Its group
        // is always replaced, while blank attributes keep the old make, skill and difficulty.
        for (auto& row : rows) {
            if (!shared::SameText(row.Src, use) || !shared::SameText(row.Dest, on)) continue;
            merged = true;
            row.GroupName = group;
            if (!shared::IsBlank(product)) row.Make = product;
            if (!shared::IsBlank(skill)) row.Skill = skill;
            if (!shared::IsBlank(diff)) row.Diff = diff;
            report.push_back("Merge " + row.Make + " skill=" + row.Skill + " Diff=" + row.Diff +
                             " qty=" + row.Quantity);
        }
        if (merged) continue;
        TRecipeRow row;
        row.Make = product;
        row.Src = use;
        row.Dest = on;
        row.Skill = skill;
        row.Diff = diff;
        row.GroupName = group;
        // A new row has blank quantity, health, mana and types.
        rows.push_back(row);
        report.push_back("Add " + std::to_string(lineNumber) + " Make=" + product + " skill=" + skill +
                         " Diff=" + diff + " qty=");
    }
    // The result counts recipe lines read, whether they were merged or added.
    return recipes;
}

bool IsTool(std::string_view name) {
    static const char* const kTools[] = {"ALEMBIC",         "BAKING PAN",        "BARBED FLETCHING TOOL",
                                         "CARVING KNIFE",   "COOKING POT",       "CRUCIBLE",
                                         "EYE DROPPER",     "FRYING PAN",        "HEAVY GRINDER",
                                         "METAL PRESS",     "MORTAR AND PESTLE", "NOODLE CUTTER",
                                         "SKEWER",          "SPLITTING TOOL",    "WEDDING CAKE KNIFE",
                                         "WHITTLING KNIFE", "BREW KETTLE"};
    const std::string upper = shared::UpperAscii(name);
    for (const char* tool : kTools)
        if (upper.find(tool) != std::string::npos) return true;
    return false;
}

} // namespace plimo
