#pragma once
// The crafter's recipe table as text: one row per recipe ("formula"), the recipe file it is read from and
// written to, the outside recipe format it can import, and the tools that a recipe never uses up.
#include <string>
#include <string_view>
#include <vector>

namespace plimo {

// One recipe row: use Src on Dest to make Make. A product with several rows has alternative methods, tried
// in table order.
struct TRecipeRow {
    std::string Make, Src, Dest, GroupName, Skill, SkillLevel, Diff, Health, Mana, Quantity, SrcType,
        DestType;
    // The last count of the product seen: "0" after load, "-1" not yet counted (check mode).
    std::string Count = "0";
};

// Group, product, component 1 and component 2, upper-cased and joined with "|": two rows of one identity are
// one recipe.
std::string RecipeIdentity(const TRecipeRow& row);

// What a recipe file holds: the rows in file order (blank products and groups read "empty"), and the
// identities of the rows left out because an earlier row had them.
struct TRecipeFile {
    std::vector<TRecipeRow> Rows;
    std::vector<std::string> Duplicates;
};
TRecipeFile ParseRecipeText(std::string_view text);

// The file's text: for each group (sorted, case ignored), for each of its products (sorted), every row of the
// table with that product not written yet, in table order. written tells how many rows went in.
std::string RecipeFileText(const std::vector<TRecipeRow>& rows, size_t* written = nullptr);

// The distinct group names, sorted with case ignored; the products of one group (exact match), sorted, once
// per row.
std::vector<std::string> RecipeGroups(const std::vector<TRecipeRow>& rows);
std::vector<std::string> RecipeProductsInGroup(const std::vector<TRecipeRow>& rows, const std::string& group);

// The value of a whole attribute of an XML-like line: name="value"; the name must start the line or follow
// a character that cannot be part of a name, so "on" never matches inside "icon". Empty when absent.
std::string AttributeValue(std::string_view line, std::string_view name);

// Merges the outside format's recipes ("<Category name=" and "<Recipe name" lines) into rows: a recipe whose
// use and on match a row's Src and Dest (case ignored) replaces that row's group and its product, skill and
// difficulty where the import has them; any other is appended. report gets the "Merge ..." and "Add ..."
// lines; the answer is the number of recipe lines.
int ImportRecipeText(std::string_view text, std::vector<TRecipeRow>& rows, std::vector<std::string>& report);

// A component whose upper-cased name holds one of the tool words; a tool is never used up.
bool IsTool(std::string_view name);

} // namespace plimo
