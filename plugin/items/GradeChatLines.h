#pragma once
// The chat lines that grading shows for one identified item, chosen by the options of the "Ubers"
// page. The hub writes them with its chat writer; what runs at all (the page's enable box, repeats,
// object classes) is the hub's decision before it asks.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/items/ItemRecord.h"
#include "plugin/items/UberGradeClass.h"

namespace plimo {

struct UbersChatOptions {
    bool ShowGradeInfo = false;  // checkboxShowGradeInfo
    bool UbersMajor = false;     // checkboxUbersMajor: only majors
    bool UbersEpic = false;      // checkboxUbersEpic: only epics
    bool UbersLegendary = false; // checkboxUbersLegendary: only legendaries
    bool ShowMax = false;        // checkboxShowMax
    bool ShowIDInfo = false;     // checkboxShowIDInfo
};

struct GradeChatLine {
    std::string text;
    std::optional<int> colour; // nullopt: the chat writer's default colour

    bool operator==(const GradeChatLine&) const = default;
};

inline constexpr int kGradeHighlightColour = 15;
inline constexpr int kGradePlainColour = 10;

// Runs the grading texts the options ask for on the item (its UberGrade is written by them) and
// returns the lines to show, in order. colourNote is appended to the identify line (" Colors: ...").
std::vector<GradeChatLine> GradeChatLines(TUberGradeClass& grade, ItemRecord& item,
                                          const UbersChatOptions& options, std::string_view colourNote = {});

} // namespace plimo
