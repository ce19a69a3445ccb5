#pragma once
// The reference rows the companion ships in its template database.
#include <string>
#include <vector>

namespace lodemere {

struct ReferenceTitle {
    int id;
    const char* name;
};

// The game's character titles by number (numbers the game never used are left out).
const std::vector<ReferenceTitle>& ReferenceTitles();

struct CoreView {
    std::string name;     // contains "+": refreshed from the template, never saved over by the user
    std::string filter;   // line lists: every line followed by CR LF
    std::string orderBy;
    std::string display;
    std::string comments;
};

const std::vector<CoreView>& CoreViews();

} // namespace lodemere
