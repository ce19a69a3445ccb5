#pragma once
// What lies beneath the "Quick" page: the item filter built from the kind radios, the coverage boxes and
// the spell boxes, applied to the grid's rows as its client-side filter; and the page's character choice.
#include <string>
#include <vector>

#include "companion/core/PageContext.h"

namespace lodemere {

// The kind radio buttons in their order ("All" sets no kind condition).
const std::vector<std::string>& QuickKinds();

enum class BodyPart { UpperLegs, LowerLegs, Chest, Abdomen, UpperArms, LowerArms, Head, Hands, Feet };

struct TQuickChoice {
    std::string kind = "All";
    bool underWear = false;
    bool outerWear = false;
    bool exactMatch = false; // "WIth items that exactly match below"
    std::vector<BodyPart> parts;
    bool wearing = false;     // "Wearing/Wielded"
    bool singleColor = false; // "Single Color Only"
    bool legendary = false, epic = false, major = false;
};

// The coverage mask of the checked body parts (under-wear and outer-wear bits as chosen).
int CoverageMask(const TQuickChoice& choice);
// The filter text; never empty, since items in storage chests are always left out. "Armour" and "Clothing"
// keep their item class also when no body part is checked.
std::string QuickFilterText(const TQuickChoice& choice);
// Whether the coverage group (and, with "Shield", the colour groups) belongs on the page for a kind.
bool QuickShowsCoverage(const std::string& kind);
bool QuickShowsColours(const std::string& kind);

class TQuickPage {
public:
    explicit TQuickPage(TPageContext& context) : context_(context) {}

    // A click on a kind, coverage or spell box: the grid's rows are narrowed by the filter (the grid opens
    // with every inventory row when it shows nothing). Answers the filter text (the statement box).
    std::string Apply(const TQuickChoice& choice);
    // The character drop-down: the item-class quick filter with "All" on the selected server and character.
    bool ChooseToon(const std::string& toon);

private:
    TPageContext& context_;
};

} // namespace lodemere
